#include "foundation/math/MGeometry.h"

#include <cmath>

namespace MMath {

MVector3 MGeometry::ProjectPointOnLine(const MVector3& p, const MVector3& a, const MVector3& b) {
    const float e = std::fabs((a.y - p.y) * (b.x - a.x) - (b.y - a.y) * (a.x - p.x)) /
                    std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
    // Rounding can take the difference a hair below 0 for a point on the line.
    float s2 = (p - a).LengthSqr() - e * e;
    if (s2 < 0)
        s2 = 0;
    return a + (b - a).Normalized() * std::sqrt(s2);
}

float MGeometry::CosOfAngleBetweenTwoLines(const MVector3& o, const MVector3& a, const MVector3& b) {
    const MVector3 da = a - o, db = b - o;
    if (da.Length() < EPSILON || db.Length() < EPSILON)
        return 0;
    return da.Normalized().Dot(db.Normalized());
}

} // namespace MMath
