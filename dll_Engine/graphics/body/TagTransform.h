#pragma once

#include "foundation/math/Quaternion.h"

// The cache of a tag's world pose: one entry per tick record, stamped with
// the tick it was computed in (-1 = empty).
struct TagTransform {
    int stamps[3] = {-1, -1, -1};
    float positions[3][3] = {};
    Quaternion orientations[3];
};
