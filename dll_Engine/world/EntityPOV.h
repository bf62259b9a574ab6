#pragma once

#include "foundation/Handle.h"
#include "foundation/math/Quaternion.h"

#include <cstdint>

// The motion of one entity as the network layer exchanges it. The world
// reads and writes the handle and the four motion fields; the rest belong
// to the network layer.
struct EntityPOV {
    Handle handle;
    float position[3] = {0, 0, 0};
    Quaternion orientation;
    float velocity[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0};

    bool netFlag0 = false;
    float netVector0[3] = {0, 0, 0};
    bool netFlag1 = false;
    int32_t netInt0 = 0;
    int32_t netInt1 = 0;
    bool netFlag2 = false;
    bool netFlag3 = false;
    float netVectors[6][3] = {};
    float netScale = 1.0f;
    int32_t netInts[3] = {0, 0, 0};
    Handle netHandle;
};
