#pragma once

#include "foundation/math/Quaternion.h"

#include <cstdint>

// Where a party may start: read from the world's "def.txt".
struct StartPosition {
    enum { SET_NAME_SIZE = 50 };

    bool hasSubstituteSet() const { return substituteSet[0] != 0; }

    int32_t index = 0;
    float position[3] = {0, 0, 0};
    Quaternion orientation;
    int32_t bloodAmount = 0;
    // The set spawned in place of the default one; empty for none.
    char substituteSet[SET_NAME_SIZE] = {};
};
