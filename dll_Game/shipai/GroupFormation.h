#pragma once

#include "foundation/math/MVector3.h"
#include "world/Group.h"

#include <utility>
#include <vector>

class Ship;

// Places the ships of a group side by side around a destination, so that a
// group move does not send every ship to one point. It lives for one call:
// built, asked for its slots once, released. It only reads the ships.
class GroupFormation {
public:
    // A ship and the point it is sent to.
    using Slot = std::pair<Ship*, MMath::MVector3>;
    enum { LINE_ABREAST = 1 };

    explicit GroupFormation(Group group);
    virtual ~GroupFormation();
    GroupFormation(const GroupFormation&) = delete;
    GroupFormation& operator=(const GroupFormation&) = delete;

    // One slot per ship, in formation order; kinds other than 1 give none.
    std::vector<Slot> ComputeSlots(const MMath::MVector3& destination, const MMath::MVector3& direction,
                                   int kind);
    // The ship of the formation's first member; null when it has none.
    Ship* GetLeader();
    Group& GetGroup() { return group; }
    const std::vector<Ship*>& GetShips() const { return ships; }
    int GetKind() const { return kind; }
    const MMath::MVector3& GetReferencePoint() const { return referencePoint; }
    const std::vector<MMath::MVector3>& GetSlotOffsets() const { return slotOffsets; }

    // Ends the speed limit of every member's behaviour. For callers inside
    // the tick only (the arrival through a jump gate); the interface's move
    // leaves the ships alone.
    void EndSpeedLimits();

    // The radius of a ship's collision sphere.
    static float radiusOf(Ship* s);

private:
    void rebuildShipList();
    void sortShips();
    void refillGroup();

    Group group;
    std::vector<Ship*> ships;
    int kind = 0;
    MMath::MVector3 referencePoint;
    std::vector<MMath::MVector3> slotOffsets;
};
