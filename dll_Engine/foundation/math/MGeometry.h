#pragma once

#include "foundation/math/MVector3.h"

namespace MMath {

class MGeometry {
public:
    // p moved onto the line a-b (its distance from the line measured in the
    // x-y plane), on the side of a towards b.
    static MVector3 ProjectPointOnLine(const MVector3& p, const MVector3& a, const MVector3& b);
    // 0 when either side is shorter than 1e-6.
    static float CosOfAngleBetweenTwoLines(const MVector3& o, const MVector3& a, const MVector3& b);
};

} // namespace MMath
