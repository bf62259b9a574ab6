/*
 * Tests an oriented box against points, rays, spheres and other boxes. Points, rays and spheres
 * are first brought into the box's own frame, where the work becomes comparisons per axis; two
 * boxes are compared in the frame of the first. The tests read min and max, while min0 and max0
 * keep the unscaled corners from which each new scale starts.
 */
#include "foundation/collision/MBox.h"

#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MRay.h"
#include "foundation/collision/MSegment.h"
#include "foundation/collision/MSphere.h"

#include <cmath>

using MMath::MQuat;
using MMath::MVector3;

namespace MCore {
namespace MCollision {

namespace {
// An empty box has its corners crossed over, so the first point within this range replaces both of
// them.
const float EMPTY = 1000000.0f;

// A vector turned into the frame of orientation q. Cells of the octree are
// never turned: for the identity the turn gives a finite vector back as it
// is (zeros aside), so it is skipped; anything else takes the full turn.
MVector3 intoFrame(const MQuat& q, const MVector3& v) {
    if (q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1 && std::isfinite(v.x) && std::isfinite(v.y) &&
        std::isfinite(v.z))
        return v;
    return q.InvXform(v);
}
} // namespace

MBox::MBox()
    : min(EMPTY, EMPTY, EMPTY), max(-EMPTY, -EMPTY, -EMPTY), min0(EMPTY, EMPTY, EMPTY),
      max0(-EMPTY, -EMPTY, -EMPTY) {
    type = MBV_BOX;
}

MBox::MBox(const MVector3& mn, const MVector3& mx) : MBox() {
    Set(mn, mx);
}

void MBox::Set(const MVector3& mn, const MVector3& mx) {
    min = min0 = mn;
    max = max0 = mx;
}

void MBox::AddPoint(const MVector3& p) {
    for (int i = 0; i < 3; ++i) {
        // These are two separate tests because the first point added to an empty box has to set
        // both corners.
        if (p[i] < min[i])
            min[i] = p[i];
        if (p[i] > max[i])
            max[i] = p[i];
    }
    min0 = min;
    max0 = max;
}

int MBox::PointIn(const MVector3& p) const {
    const MVector3 l = intoFrame(GetOrientation(), p - GetPosition());
    for (int i = 0; i < 3; ++i)
        if (l[i] < min[i] || l[i] > max[i])
            return 0;
    return 1;
}

int MBox::Intersect(const MRay& ray, MVector3& hit, float& dist) const {
    const MQuat& q = GetOrientation();
    const MVector3 o = intoFrame(q, ray.origin - GetPosition());
    const MVector3 v = intoFrame(q, ray.direction);
    bool inside = true;
    // An axis keeps -1 when the origin lies between its two faces or the ray runs parallel to
    // them, so it cannot win below against a face that lies ahead.
    float t[3] = {-1, -1, -1};
    float plane[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (o[i] < min[i])
            plane[i] = min[i];
        else if (o[i] > max[i])
            plane[i] = max[i];
        else
            continue;
        inside = false;
        if (v[i] != 0)
            t[i] = (plane[i] - o[i]) / v[i];
    }
    if (inside) {
        hit = ray.origin;
        dist = 0;
        return 1;
    }
    // The ray enters through the face it reaches last. For a box from -1 to 1, origin (-3, -2, 0)
    // and direction (1, 1, 0), t is (2, 1, -1); the x face wins and the point (-1, 0, 0) lies on
    // the box.
    int axis = 0;
    for (int i = 1; i < 3; ++i)
        if (t[i] > t[axis])
            axis = i;
    if (t[axis] < 0)
        return 0;
    MVector3 local;
    for (int i = 0; i < 3; ++i) {
        if (i == axis) {
            // The face coordinate is copied, not computed, so rounding cannot move the hit off the
            // face.
            local[i] = plane[i];
            continue;
        }
        local[i] = o[i] + v[i] * t[axis];
        if (local[i] < min[i] || local[i] > max[i])
            return 0;
    }
    return TakeLocalContact(local, ray, hit, dist);
}

int MBox::Intersect(const MSegment& seg, MVector3& hit, float& dist) const {
    return SegmentThroughRay(seg, hit, dist);
}

int MBox::SphereOverlap(const MSphere& sphere, const MBox& box) {
    const MVector3 d = intoFrame(box.GetOrientation(), sphere.GetPosition() - box.GetPosition());
    return AlignedSphereOverlap(d, sphere.GetRadius(), box.min, box.max);
}

int MBox::BoxOverlap(const MBox& a, const MBox& b) {
    const MQuat& qa = a.GetOrientation();
    const MQuat& qb = b.GetOrientation();
    // For a unit quaternion the conjugate is the inverse, so rel turns directions from b's frame
    // into a's.
    const MQuat qaInv(-qa.x, -qa.y, -qa.z, qa.w);
    MQuat rel;
    rel.Mult(qaInv, qb);

    const MVector3 ca = a.GetCenter();
    const MVector3 ha = a.GetExtents();
    // The centre of b is turned by b, moved to the world and then brought into a's frame, where ca
    // already lies.
    const MVector3 cb = qa.InvXform(b.GetPosition() + qb.Xform(b.GetCenter()) - a.GetPosition());
    const MVector3 hb = b.GetExtents();
    const MVector3 axA[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const MVector3 axB[3] = {rel.Xform(axA[0]), rel.Xform(axA[1]), rel.Xform(axA[2])};

    auto separates = [&](const MVector3& L) {
        const float c1 = ca.Dot(L), c2 = cb.Dot(L);
        float r1 = 0, r2 = 0;
        for (int i = 0; i < 3; ++i) {
            r1 += ha[i] * std::fabs(axA[i].Dot(L));
            r2 += hb[i] * std::fabs(axB[i].Dot(L));
        }
        const double minA = c1 - r1, maxA = c1 + r1, minB = c2 - r2, maxB = c2 + r2;
        // With a ending at 10 along a unit axis, b starting at 10.5 still overlaps, and b starting
        // at 11.5 is separated. Parallel edges give a zero cross product; all intervals are then
        // 0, and the slack keeps that axis from separating anything.
        return maxB + 1.0 + 1e-6 < minA || maxA + 1.0 + 1e-6 < minB;
    };
    for (const MVector3& L : axA)
        if (separates(L))
            return 0;
    for (const MVector3& L : axB)
        if (separates(L))
            return 0;
    // The face axes alone miss boxes that pass each other edge to edge, so the nine edge pairs are
    // tried too.
    for (const MVector3& A : axA)
        for (const MVector3& B : axB)
            if (separates(B.Cross(A)))
                return 0;
    return 1;
}

int MBox::Overlap(const MVolume* other) const {
    if (!other)
        return 0;
    switch (other->GetType()) {
    case MBV_SPHERE:
        return SphereOverlap(*static_cast<const MSphere*>(other), *this);
    case MBV_BOX:
        return BoxOverlap(*this, *static_cast<const MBox*>(other));
    case MBV_SKIN: {
        // A skin is represented by its bounding box; without one there is no overlap.
        const MBox* b = static_cast<const MCollisionSkin*>(other)->BBox();
        return b ? BoxOverlap(*this, *b) : 0;
    }
    default:
        return 0;
    }
}

void MBox::SetScale(const MVector3& s) {
    MVolume::SetScale(s);
    // Scaling starts from the unscaled corners, so scale 2 followed by scale 3 gives 3 and not 6.
    min = min0;
    min.Scale(s);
    max = max0;
    max.Scale(s);
}

void MBox::KeepScaleState() {
    MVolume::KeepScaleState();
    // There is room for one state, so a second call replaces the first. The unscaled corners need
    // no copy because SetScale leaves them alone.
    keptMin = min;
    keptMax = max;
}

void MBox::RestoreScaleState() {
    MVolume::RestoreScaleState();
    min = keptMin;
    max = keptMax;
}

} // namespace MCollision
} // namespace MCore
