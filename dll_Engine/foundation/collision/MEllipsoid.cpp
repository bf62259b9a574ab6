/*
 * Answers point, ray and segment tests by turning the query into the ellipsoid's own frame and
 * dividing by the radii, which makes the shape a unit sphere. The tests read the scaled radii,
 * while the base radii are kept beside them so that each new scale starts from the base.
 */
#include "foundation/collision/MEllipsoid.h"

#include "foundation/collision/MRay.h"
#include "foundation/collision/MSegment.h"
#include "foundation/math/GeomRoutines.h"

using MMath::MQuat;
using MMath::MVector3;

namespace MCore {
namespace MCollision {

MEllipsoid::MEllipsoid() : radii(0.1f, 0.1f, 0.1f), radii0(0.1f, 0.1f, 0.1f) {
    type = MBV_ELLIPSOID;
}

MEllipsoid::MEllipsoid(const MVector3& r) : MEllipsoid() {
    SetRadius(r);
}

void MEllipsoid::SetRadius(const MVector3& r) {
    radii0 = r;
    radii = r;
    radii.Scale(scale);
}

void MEllipsoid::AddPoint(const MVector3& p) {
    // Each radius grows on its world axis to reach the point.
    const MVector3 d = (GetPosition() - p).GetAbs();
    for (int i = 0; i < 3; ++i)
        if (d[i] > radii[i])
            radii[i] = d[i];
    radii0 = radii;
}

int MEllipsoid::PointIn(const MVector3& p) const {
    MVector3 l = GetOrientation().InvXform(p - GetPosition());
    for (int i = 0; i < 3; ++i)
        l[i] *= 1.0f / radii[i];
    // A point exactly on the surface is outside: with radii (2,1,1), local (1,0,0) gives 0.25 and
    // is in, (2,0,0) gives 1 and is not.
    return l.LengthSqr() < 1.0f ? 1 : 0;
}

int MEllipsoid::Intersect(const MRay& ray, MVector3& hit, float& dist) const {
    const MQuat& q = GetOrientation();
    MVector3 o = q.InvXform(ray.origin - GetPosition());
    MVector3 v = q.InvXform(ray.direction);
    for (int i = 0; i < 3; ++i) {
        o[i] /= radii[i];
        v[i] /= radii[i];
    }
    float r1 = 0, r2 = 0;
    // The divided direction is not made unit length again, so the roots still measure along the
    // original ray. With radii 2, origin x -6 and direction +x, o is -3 and v 0.5; the roots are 4
    // and 8, and 4 leads to x -2.
    const int n = solveQuadraticEquation(v.Dot(v), 2 * o.Dot(v), o.Dot(o) - 1, &r1, &r2);
    // One root must lie ahead; of two the smaller must, so a ray from inside
    // finds nothing.
    if (n == 0 || r1 < 0)
        return 0;
    MVector3 local = o + v * r1;
    local.Scale(radii);
    return TakeLocalContact(local, ray, hit, dist);
}

int MEllipsoid::Intersect(const MSegment& seg, MVector3& hit, float& dist) const {
    return SegmentThroughRay(seg, hit, dist);
}

int MEllipsoid::Overlap(const MVolume*) const {
    return 0;
}

void MEllipsoid::SetScale(const MVector3& s) {
    MVolume::SetScale(s);
    // Starting from the base keeps scales from piling up: base 2 scaled by 3, then by 0.5, ends at
    // 1, not 3.
    radii = radii0;
    radii.Scale(s);
}

void MEllipsoid::KeepScaleState() {
    MVolume::KeepScaleState();
    keptRadii = radii;
}

void MEllipsoid::RestoreScaleState() {
    MVolume::RestoreScaleState();
    radii = keptRadii;
}

} // namespace MCollision
} // namespace MCore
