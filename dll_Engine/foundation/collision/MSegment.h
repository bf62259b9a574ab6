#pragma once

#include "foundation/math/MVector3.h"

namespace MCore {
namespace MCollision {

// From start to end; notPoint is true when the two differ. The point at
// distance t is start + (end - start).Normalized() t.
class MSegment {
public:
    MSegment() : notPoint(false) {}
    MSegment(const MMath::MVector3& s, const MMath::MVector3& e) : start(s), end(e), notPoint(s != e) {}
    virtual ~MSegment() {}

    void Set(const MMath::MVector3& s, const MMath::MVector3& e) {
        start = s;
        end = e;
        notPoint = s != e;
    }
    float Length() const { return start.Distance(end); }
    MMath::MVector3 Direction() const { return (end - start).Normalized(); }
    MMath::MVector3 PointAt(float t) const { return start + Direction() * t; }

    MMath::MVector3 start;
    MMath::MVector3 end;
    bool notPoint;
};

} // namespace MCollision
} // namespace MCore
