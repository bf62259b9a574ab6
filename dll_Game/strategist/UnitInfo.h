#pragma once

#include "foundation/TRecycled.h"
#include "world/Group.h"

#include <cstdint>
#include <string>

class DNA;
class Entity;

// One entry of a computer party's unit catalogue: a type of ship it owns and
// may build again, with the counts the production keeps. Two entries describe
// the same type when their prototype names (without regard to case), their
// category, cost, base production time, upgrade flags and genes agree.
class UnitInfo : public TRecycled<UnitInfo> {
public:
    static const char* getClassName() { return "Game.UnitInfo"; }
    // The module-wide id counter: 0 when a match starts, only grows.
    static int32_t nextUnitId;

    UnitInfo();
    // The type of a ship entity (null or no ship: an empty entry).
    explicit UnitInfo(Entity* shipEntity);
    ~UnitInfo();
    UnitInfo(const UnitInfo&) = delete;
    UnitInfo& operator=(const UnitInfo&) = delete;

    bool sameType(const UnitInfo& other) const;

    int32_t unitId = 0;
    std::string prototype;
    DNA* dna; // owned
    float cost = 0.0f;
    float baseProductionTime = 0.0f;
    int32_t category = 0;
    int32_t material = 0;
    int32_t upgradeFlags = 0;
    int32_t producible = 1;
    int32_t ordered = 0;
    int32_t count = 0;
    Group reserved;
    Group ships;
    Group producers;
    int32_t designFlags = 0;
};
