/*
 * Answers whether a sphere holds a point, is hit by a ray or segment, or overlaps another volume.
 * The tests use the scaled radius, which SetRadius and SetScale derive from radius0 and the x
 * scale. Both Intersect methods handle points inside the sphere first and leave the entry from
 * outside to entryAlong.
 */
#include "foundation/collision/MSphere.h"

#include "foundation/collision/MBox.h"
#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MRay.h"
#include "foundation/collision/MSegment.h"

#include <cmath>

using MMath::MVector3;

namespace MCore {
namespace MCollision {

namespace {
// Where the line from o along the unit direction u enters the sphere of
// radius r around c: false when the centre lies behind o or the line misses.
bool entryAlong(const MVector3& c, float r, const MVector3& o, const MVector3& u, float& t) {
    // The term h is the squared half chord. For a centre 10 ahead and 3 aside with radius 5, h is
    // 25 - 109 + 100 = 16 and t is 10 - 4 = 6. A line that only grazes the sphere counts as a
    // miss.
    const MVector3 m = c - o;
    const float k = m.Dot(u);
    if (k < 0)
        return false;
    const float h = r * r - m.Dot(m) + k * k;
    if (h <= 0)
        return false;
    t = k - std::sqrt(h);
    return true;
}
} // namespace

MSphere::MSphere() : radius0(0.1f), radius(0.1f), keptRadius(0.1f) {
    type = MBV_SPHERE;
}

MSphere::MSphere(float r) : MSphere() {
    SetRadius(r);
}

void MSphere::SetRadius(float r) {
    radius0 = r;
    radius = r * scale.x;
}

void MSphere::AddPoint(const MVector3& p) {
    const float d = GetPosition().Distance(p);
    if (d > radius)
        radius = d;
    radius0 = radius;
}

int MSphere::PointIn(const MVector3& p) const {
    return GetPosition().Distance(p) <= radius ? 1 : 0;
}

int MSphere::Intersect(const MRay& ray, MVector3& hit, float& dist) const {
    if (PointIn(ray.origin)) {
        hit = ray.origin;
        dist = 0;
        return 1;
    }
    float t;
    // On entry dist is the farthest distance still of interest; hit and dist change only on a
    // nearer hit.
    if (!entryAlong(GetPosition(), radius, ray.origin, ray.direction, t) || !(t < dist))
        return 0;
    hit = ray.PointAt(t);
    dist = t;
    return 1;
}

int MSphere::Intersect(const MSegment& seg, MVector3& hit, float& dist) const {
    const float len = seg.Length();
    // An end inside the sphere is answered first, with the end itself as the hit and the full
    // length as the distance.
    if (PointIn(seg.end) && len <= dist) {
        dist = len;
        hit = seg.end;
        return 1;
    }
    if (std::fabs(len) <= MMath::EPSILON)
        return 0;
    if (PointIn(seg.start)) {
        dist = 0;
        hit = seg.start;
        return 1;
    }
    const MVector3 u = seg.Direction();
    float t;
    if (!entryAlong(GetPosition(), radius, seg.start, u, t) || len < t || !(t < dist))
        return 0;
    dist = t;
    hit = seg.start + u * t;
    return 1;
}

int MSphere::Overlap(const MVolume* other) const {
    if (!other)
        return 0;
    switch (other->GetType()) {
    case MBV_BOX:
        return MBox::SphereOverlap(*this, *static_cast<const MBox*>(other));
    case MBV_SPHERE:
        return SpheresOverlap(*this, *static_cast<const MSphere*>(other));
    // A skin is tested through its own bounding sphere; without one there is no overlap.
    case MBV_SKIN: {
        const MSphere* s = static_cast<const MCollisionSkin*>(other)->Sphere();
        return s ? Overlap(s) : 0;
    }
    default:
        return 0;
    }
}

void MSphere::SetScale(const MVector3& s) {
    MVolume::SetScale(s);
    // Starts from radius0, so repeated calls do not multiply up.
    radius = radius0 * s.x;
}

void MSphere::KeepScaleState() {
    MVolume::KeepScaleState();
    keptRadius = radius;
}

// Expects an earlier KeepScaleState; until then keptRadius is the constructor's 0.1.
void MSphere::RestoreScaleState() {
    MVolume::RestoreScaleState();
    radius = keptRadius;
}

} // namespace MCollision
} // namespace MCore
