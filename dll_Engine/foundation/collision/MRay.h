#pragma once

#include "foundation/math/MVector3.h"

namespace MCore {
namespace MCollision {

// A half line: origin and a unit direction; the point at distance t is
// origin + direction t.
class MRay {
public:
    MRay() : direction(0, 0, 1) {}
    // The direction is normalised (a zero direction stays zero).
    MRay(const MMath::MVector3& o, const MMath::MVector3& dir) : origin(o), direction(dir) {
        direction.Normalize();
    }
    virtual ~MRay() {}

    MMath::MVector3 PointAt(float t) const { return origin + direction * t; }

    MMath::MVector3 origin;
    MMath::MVector3 direction;
};

} // namespace MCollision
} // namespace MCore
