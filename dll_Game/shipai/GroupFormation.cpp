/*
 * Sorts a group's ships and spreads them along a line through the destination, at right angles to
 * the heading. The first ship takes the destination itself and the rest go alternately to its two
 * sides, spaced by their collision radii. The ship pointers and the group's handles are kept in
 * the same order, so each reordering of ships is followed by refillGroup, and GetLeader can read
 * the first handle. ComputeSlots first rebuilds and sorts the list, which drops members that are
 * gone or are not ships.
 */
#include "shipai/GroupFormation.h"

#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MSphere.h"
#include "foundation/math/MQuat.h"
#include "foundation/math/Transcendental.h"
#include "shipai/ShipScript.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/EntityType.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float TWO_PI = 6.28318530718f;
const MMath::MVector3 UP(0.0f, 1.0f, 0.0f);

MMath::MVector3 positionOf(Ship* s) {
    float p[3] = {0.0f, 0.0f, 0.0f};
    s->getEntity()->getPosition(p, 1);
    return MMath::MVector3(p);
}

// Motherships first, fighters before the other categories, one category by
// increasing radius.
bool before(Ship* x, Ship* y) {
    // Two motherships each rank before the other, which std::sort does not allow. The exchange
    // loop in sortShips makes a fixed number of comparisons, so it ends all the same.
    if (x->category == Ship::MOTHERSHIP)
        return true;
    if (x->category == y->category)
        return GroupFormation::radiusOf(x) < GroupFormation::radiusOf(y);
    if (y->category == Ship::MOTHERSHIP)
        return false;
    return x->category == Ship::FIGHTER;
}

} // namespace

float GroupFormation::radiusOf(Ship* s) {
    Entity* e = s ? s->getEntity() : nullptr;
    MCore::MCollision::MCollisionSkin* skin = e ? e->getCoarseSkin() : nullptr;
    const MCore::MCollision::MSphere* sphere = skin ? skin->Sphere() : nullptr;
    // A ship without a sphere counts as radius 0 and takes up no room in the line.
    return sphere ? sphere->GetRadius() : 0.0f;
}

GroupFormation::GroupFormation(Group from) : group(from) {
    rebuildShipList();
    sortShips();
}

// A formation only reads its ships: the speed limits of a gate's arrivals
// are ended by the gate's script inside the tick, never from a frame.
GroupFormation::~GroupFormation() = default;

void GroupFormation::EndSpeedLimits() {
    // Goes through the group's handles, not the ship pointers, so each member is looked up again
    // at the time of the call.
    for (int i = 0; i < group.getSize(); ++i) {
        Entity* e = group.getEntity(i);
        if (ShipScript* script = ShipScript::of(e))
            script->updateMaxSpeed();
    }
}

void GroupFormation::rebuildShipList() {
    ships.clear();
    Group kept;
    for (int i = 0; i < group.getSize(); ++i) {
        Entity* e = group.getEntity(i);
        Ship* s = e && (e->getType() & EntityType::SHIP) ? Ship::of(e) : nullptr;
        if (s) {
            ships.push_back(s);
            kept.add(e->getHandle());
        } else if (!slotOffsets.empty() && ships.size() < slotOffsets.size()) {
            slotOffsets.pop_back();
        }
    }
    group = kept;
}

void GroupFormation::refillGroup() {
    group.clear();
    for (Ship* s : ships)
        group.add(s->getEntity()->getHandle());
}

void GroupFormation::sortShips() {
    const std::size_t n = ships.size();
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = j + 1; i < n; ++i)
            if (before(ships[i], ships[j]))
                std::swap(ships[i], ships[j]);
    refillGroup();
}

Ship* GroupFormation::GetLeader() {
    Entity* e = group.isEmpty() ? nullptr : group.getEntity(0);
    return e ? Ship::of(e) : nullptr;
}

std::vector<GroupFormation::Slot> GroupFormation::ComputeSlots(const MMath::MVector3& destination,
                                                               const MMath::MVector3& heading,
                                                               int formationKind) {
    rebuildShipList();
    sortShips();
    kind = formationKind;
    std::vector<Slot> slots;
    if (kind != LINE_ABREAST || ships.empty())
        return slots;

    MMath::MVector3 direction = heading;
    direction.Normalize();
    const MMath::MVector3 sideA = MMath::MQuat(-1.5707964f, UP).Xform(direction);
    const MMath::MVector3 sideB = sideA * -1.0f;

    const int n = int(ships.size());
    const int start = ships[0]->category == Ship::MOTHERSHIP ? 1 : 0;
    // With no mothership this reverses the sorted list, so the ships sorted last stand nearest the
    // middle: of five ships, 0 swaps with 4 and 1 with 3. A mothership in front keeps its place.
    for (int lo = start, hi = n - 1; lo < n / 2 && lo < hi; ++lo, --hi)
        std::swap(ships[std::size_t(lo)], ships[std::size_t(hi)]);
    refillGroup();

    int s = 0;
    if (n >= 2) {
        const MMath::MVector3 e = positionOf(ships[1]) - positionOf(ships[0]);
        // Rounding can leave a normalized component just above 1, where the arc cosine has no
        // value, hence the clamp. The angle is taken from x and the sign of z, so it is exact only
        // for a level heading.
        const float c = std::min(1.0f, std::max(-1.0f, MMath::MVector3(1.0f, 0.0f, 0.0f).Dot(direction)));
        float angle = MMath::acos(c);
        if (direction.z < 0.0f)
            angle = TWO_PI - angle;
        // The sign of z, after turning the line from ship 0 to ship 1 by the heading's angle,
        // picks the sides: s = 1 sends ships 1, 3, 5 to side A, s = 0 sends them to side B.
        if (MMath::MQuat(angle, UP).Xform(e).z > 0.0f)
            s = 1;
    }

    float extentA = 0.0f;
    float extentB = 0.0f;
    for (int i = 0; i < n; ++i) {
        Ship* ship = ships[std::size_t(i)];
        const float d = 1.1f * radiusOf(ship);
        if (i == 0 && ship->category == Ship::MOTHERSHIP) {
            slots.emplace_back(ship, destination);
            extentA += d;
            extentB += d;
            continue;
        }
        // An extent is the length already taken on one side. Three ships of radius 10 give d = 11:
        // ship 0 stands at 0 and sets both extents to 11, then ships 1 and 2 stand 22 out on
        // opposite sides, leaving 2 between neighbouring spheres.
        const bool onA = (i & 1) == s;
        float& extent = onA ? extentA : extentB;
        float l = extent + (i > 0 ? d : 0.0f);
        slots.emplace_back(ship, destination + (onA ? sideA : sideB) * l);
        if (i > 0) {
            extent = l + d;
        } else {
            extentA += d;
            extentB += d;
        }
    }

    referencePoint = slots.front().second;
    slotOffsets.clear();
    for (const Slot& slot : slots)
        slotOffsets.push_back(slot.second - referencePoint);
    return slots;
}
