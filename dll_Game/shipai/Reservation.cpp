#include "shipai/Reservation.h"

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
    held = MSmartPtr<MCollisionSkin>(new MCollisionSkin(ship->getHandle(), MCore::MCollision::CS_COARSE));
    held->AddChild(new MSphere(ship->getAvoidanceRadius() > 1.0f ? ship->getAvoidanceRadius() : 1.0f));
    float at[3] = {0.0f, 0.0f, 0.0f};
    ship->getPosition(at, TickPhysicsObject::NEXT);
    if (restored)
        for (int i = 0; i < 3; ++i)
            at[i] = restoredAt[i];
    restored = false;
    moveTo(ship, at);
    return held.get();
}

void Reservation::restore(const float* point) {
    if (held || !point)
        return;
    restored = true;
    for (int i = 0; i < 3; ++i)
        restoredAt[i] = point[i];
}

void Reservation::moveTo(Entity* ship, const float* point) {
    MOcTree* t = tree();
    if (!held || !t || !ship)
        return;
    float at[3] = {0.0f, 0.0f, 0.0f};
    ship->getPosition(at, TickPhysicsObject::NEXT);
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
