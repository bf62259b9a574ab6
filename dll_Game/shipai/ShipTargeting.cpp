// Targeting, ranges and weapons. Least forms: the target is resolved and
// its state kept; ranges and weapon release come with the combat actions.
#include "shipai/ShipScript.h"

#include "ships/Ship.h"
#include "world/Entity.h"
#include "world/World.h"

namespace {
enum { TARGET_TYPE_BITS = 1 | 512 | 0x4000 };
}

void ShipScript::setTarget(const Handle& h) {
    World* w = World::current();
    Handle copy = h;
    Entity* t = w && !copy.isDummy() ? w->getEntity(copy) : nullptr;
    targetTag = nullptr;
    if (!t) {
        target.setDummy();
        targetTypeBits = 0;
        targetState = -1;
        return;
    }
    target = t->getHandle();
    targetTypeBits = int32_t(t->getType()) & TARGET_TYPE_BITS;
    targetState = t == entity ? 4 : 2;
    targetDistance = t == entity ? 0.0f : entity->distanceTo(t);
}

void ShipScript::computeRange(int, OrderEntry* entry, bool apply) {
    if (!entry || !apply || !ship)
        return;
    entry->nearRange = 0.0f;
    entry->farRange = ship->weaponRange;
}

void ShipScript::releaseWeapons() {
    if (!ship)
        return;
    for (Weapon& w : ship->weaponBlocks)
        w.workTarget.setDummy();
}

void ShipScript::validateTarget() {
    if (targetState != 2 && targetState != 5)
        return;
    World* w = World::current();
    if (!w || !w->getEntity(target))
        targetState = 3;
}
