#pragma once

#include "foundation/Handle.h"
#include "foundation/TRecycled.h"
#include "world/Group.h"

#include <cstdint>

// A point of interest of a computer party: a region entity, a station or a
// fixed point, with the entities gathered for it.
class StrategicArea : public TRecycled<StrategicArea> {
public:
    enum Kind : int32_t { REGION = 1, STATION = 2, POINT = 3 };
    static const char* getClassName() { return "Game.StrategicArea"; }

    StrategicArea() = default;
    StrategicArea(const Handle& entity, const float* point, int kind, float radius, int owner, uint8_t flag);

    // Of a region or a station the entity's current place while it exists,
    // else the stored point.
    void getPosition(float out[3]);
    // A region area takes its entity's radius, the others their own.
    float getRadius();
    // The strength of the members that `party` regards hostile, alive and
    // grown, of targetParty alone unless it is -1.
    float partyStrength(int party, int targetParty);
    // The strength of the ships inside the area hostile to `party`.
    float enemyStrength(int party);

    Handle handle;
    float position[3] = {0.0f, 0.0f, 0.0f};
    int32_t tag = 0;
    int32_t kind = POINT;
    Group members;
    uint8_t flag = 0;
    float radius = 800.0f;
    int32_t owner = -1;
};
