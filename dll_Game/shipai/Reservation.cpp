/*
 * Manages the collision skin that marks a ship's reserved spot. skin makes it lazily through make
 * and hands it to moveTo, which places it and enters it into the tree; the destructor and fields
 * take it out again. The tree is looked up from the current world at each use, so every path copes
 * with there being none.
 */
#include "shipai/Reservation.h"

#include "core/StateFields.h"
#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MOcTree.h"
#include "foundation/collision/MSphere.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "world/Entity.h"
#include "world/World.h"

using MCore::MSmartPtr;
using MCore::MCollision::MCollisionSkin;
using MCore::MCollision::MOcTree;
using MCore::MCollision::MSphere;

namespace {
MOcTree* tree() {
    World* w = World::current();
    return w ? w->GetCollisionTree() : nullptr;
}
} // namespace

Reservation::~Reservation() {
    if (held)
        if (MOcTree* t = tree())
            t->RemoveBody(held);
}

MCollisionSkin* Reservation::skin(Entity* ship) {
    if (held || !ship || !tree())
        return held.get();
    // The sphere is at least 1 in radius: an avoidance radius of 0.4 gives 1, one of 30 gives 30.
    make(ship, ship->getAvoidanceRadius() > 1.0f ? ship->getAvoidanceRadius() : 1.0f);
    float at[3] = {0.0f, 0.0f, 0.0f};
    ship->getPosition(at, TickPhysicsObject::NEXT);
    moveTo(ship, at);
    return held.get();
}

void Reservation::moveTo(Entity* ship, const float* point) {
    MOcTree* t = tree();
    if (!held || !t || !ship)
        return;
    float at[3] = {0.0f, 0.0f, 0.0f};
    ship->getPosition(at, TickPhysicsObject::NEXT);
    // Only x and z come from the point; the height is the ship's own for the next tick.
    held->SetTransform(MMath::MQuat(), MMath::MVector3(point[0], at[1], point[2]));
    held->Update();
    t->AddBody(held);
}

bool Reservation::position(float* out) const {
    if (!held)
        return false;
    const MMath::MVector3& p = held->GetPosition();
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
    return true;
}

void Reservation::make(Entity* ship, float size) {
    held = MSmartPtr<MCollisionSkin>(new MCollisionSkin(ship->getHandle(), MCore::MCollision::CS_COARSE));
    held->AddChild(new MSphere(size));
    radius = size;
}

void Reservation::fields(StateFields& v, Entity* ship) {
    bool holds = bool(held);
    float at[3] = {0.0f, 0.0f, 0.0f};
    position(at);
    float size = radius;
    v.flag("spotHeld", holds);
    if (!holds && !v.reading())
        return;
    // The loaded state has no spot, so one held now leaves the tree before its pointer is dropped.
    if (v.reading() && !holds) {
        if (held)
            if (MOcTree* t = tree())
                t->RemoveBody(held);
        held = MSmartPtr<MCollisionSkin>();
        return;
    }
    v.floats("spot", at, 3);
    v.f32("spotRadius", size);
    MOcTree* t = tree();
    if (v.reading() && v.good() && t && ship) {
        // Written so that a NaN fails too. The check comes before the old skin is touched, so a
        // bad size leaves it in place.
        if (!(size > 0.0f && size < 1.0e6f)) {
            v.fail();
            return;
        }
        // make replaces the pointer, so the old skin must leave the tree while it can still be
        // named.
        if (held)
            t->RemoveBody(held);
        make(ship, size);
        held->SetTransform(MMath::MQuat(), MMath::MVector3(at[0], at[1], at[2]));
        held->Update();
        t->AddBody(held);
    }
    // Comes last so that on loading the skin's own fields go into the newly made skin.
    if (held)
        skinFields(v, "spotSkin", *held);
}
