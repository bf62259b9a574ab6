/*
 * Keeps a pose that it deletes with itself, so a copy needs its own clone, while animations are
 * only borrowed.
 */
#include "graphics/body/PhysicsSector.h"

#include "graphics/anim/BoneAnimation.h"
#include "graphics/physics/TickPhysicsObject.h"

PhysicsSector::PhysicsSector(const PhysicsSector& other)
    : TRecycled(), index(other.index), pose(new TickPhysicsObject(*other.pose)) {}

PhysicsSector::~PhysicsSector() {
    delete pose;
}

void PhysicsSector::advance() {
    pose->advance();
}

// Null detaches the current animation.
void PhysicsSector::setAnimation(BoneAnimation* a) {
    animation = a;
    if (animation)
        animation->resetTime();
}
