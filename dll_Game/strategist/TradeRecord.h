#pragma once

#include "foundation/Handle.h"
#include "foundation/math/Quaternion.h"
#include "world/Group.h"

#include <cstdint>
#include <string>

// One trade run of a trader party: the convoy that follows its leader.
class TradeRecord {
public:
    TradeRecord(const Handle& leaderHandle, int kind, const std::string& name);

    // "SlowMove" of the whole convoy to the leader's place, sent by the leader.
    void moveConvoy();
    // Every convoy ship is removed from the world.
    void disband();
    // The shipment's set spawned out of sight, facing the leader; false when
    // nothing came of it.
    bool spawnConvoy();
    // The convoy shows through a tunnel after the delay.
    bool appear(float delay);
    // One tick of the record's state.
    void advance();

    int32_t kind;
    std::string name;
    Handle leader;
    Handle tunnel;
    Group convoy;
    float spawnPoint[3] = {0.0f, 0.0f, 0.0f};
    Quaternion orientation;
    float timer = 2.0f;
    bool spawned = false;
    bool appeared = false;
    Handle defenceRegion;
    int32_t defenceGoal = -1;
    int32_t state = 0;
};
