/*
 * Supplies the default behaviour of a collision volume: tests that report no contact, and the
 * upkeep of its previous, current and next poses. A new pose comes from the owner tag, else from
 * the parent skin, and enters at the next slot; advancing shifts it towards the previous one, and
 * drawing blends the two older slots. A parent may put off those shifts, so they are settled here
 * before an older pose is read or a pose is changed. Scale and offset change together, and the
 * next position takes up a changed offset only when the transform is set again.
 */
#include "foundation/collision/MVolume.h"

#include "foundation/collision/MCollisionEnv.h"
#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MOcTree.h"
#include "foundation/collision/MRay.h"
#include "foundation/collision/MSegment.h"

#include <cstdint>
#include <cstring>

using MMath::MQuat;
using MMath::MVector3;

namespace MCore {
namespace MCollision {

MVolume::MVolume()
    : parent(nullptr), type(MBV_VOLUME), ownerTag(nullptr), key(MOcTree::GetUniqueID()), scale(1, 1, 1),
      offset(0, 0, 0) {}

MVolume::MVolume(CollisionTag* tag) : MVolume() {
    SetOwnerTag(tag);
}

// GetTickFrame settles the source first, so the copied poses are up to date and the new volume
// rightly starts with owedShifts at 0.
MVolume::MVolume(const MVolume& o)
    : MRefCount(o), parent(o.parent), type(o.type), ownerTag(o.ownerTag), key(o.key), frame(o.GetTickFrame()),
      scale(o.scale), offset(o.offset) {}

MVolume& MVolume::operator=(const MVolume& o) {
    if (this == &o)
        return *this;
    parent = o.parent;
    type = o.type;
    ownerTag = o.ownerTag;
    // Shifts still owed would otherwise land on the copied poses.
    SettlePoses();
    frame = o.GetTickFrame();
    scale = o.scale;
    offset = o.offset;
    key = MOcTree::GetUniqueID();
    return *this;
}

void MVolume::AddPoints(const MVector3* points, unsigned count) {
    for (unsigned i = 0; i < count; ++i)
        AddPoint(points[i]);
}
void MVolume::AddPoint(const MVector3&) {}
int MVolume::Intersect(const MRay&, MVector3&, float&) const {
    return 0;
}
int MVolume::Intersect(const MSegment&, MVector3&, float&) const {
    return 0;
}
int MVolume::Overlap(const MVolume*) const {
    return 0;
}
int MVolume::PointIn(const MVector3&) const {
    return 0;
}
void MVolume::Render(_COLOR) {}

int MVolume::SegmentThroughRay(const MSegment& seg, MVector3& hit, float& dist) const {
    if (!seg.notPoint) {
        if (!PointIn(seg.start))
            return 0;
        dist = 0;
        return 1;
    }
    // Works on copies, because a contact past the segment's end must leave hit and dist untouched:
    // with a segment of length 3, a ray contact 5 from the start is refused.
    float d = dist;
    MVector3 h;
    if (!Intersect(MRay(seg.start, seg.end - seg.start), h, d))
        return 0;
    if (h.Distance(seg.start) > seg.Length())
        return 0;
    hit = h;
    dist = d;
    return 1;
}

int MVolume::TakeLocalContact(const MVector3& local, const MRay& ray, MVector3& hit, float& dist) const {
    const MVector3 world = GetOrientation().Xform(local) + GetPosition();
    const float d = world.Distance(ray.origin);
    // An equal distance is refused, so the contact found first stays; a NaN distance fails the
    // comparison too.
    if (!(d < dist))
        return 0;
    hit = world;
    dist = d;
    return 1;
}

// Takes the old scale out of the offset and puts the new one in: an offset of 2 under scale 2
// becomes 3 under scale 3.
void MVolume::SetScale(const MVector3& s) {
    MVector3 o = offset;
    o.Scale(scale.Inverted());
    o.Scale(s);
    offset = o;
    scale = s;
}

void MVolume::SettlePoses() const {
    if (parent)
        parent->SettlePoses();
}

void MVolume::SetParent(MCollisionSkin* p) {
    // Must run while parent still names the old skin, since a plain volume settles through it.
    SettlePoses();
    if (parent && parent != p)
        parent->ChildReparented();
    parent = p;
}

void MVolume::SetTransform(const MQuat& q, const MVector3& p) {
    SettlePoses();
    SetNextPose(q, p, ZeroOffsetKeepsPosition(q, p));
}

// Positions 1, 2, 3 from previous to next become 2, 3, 3.
void MVolume::Advance() {
    SettlePoses();
    ShiftPoses();
}

void MVolume::Update() {
    SettlePoses();
    // The tag wins over the parent, and its pose is taken without adding the offset; the parent's
    // goes through SetTransform, which adds the turned offset. With neither, the next pose stays.
    if (ownerTag) {
        MVolumeTickFrame::Pose& next = frame.pose[MVolumeTickFrame::NEXT];
        MCollisionEnv::tagPose(ownerTag, MVolumeTickFrame::NEXT, next.orientation, next.position);
    } else if (parent) {
        SetTransform(parent->GetOrientation(), parent->GetPosition());
    }
}

void MVolume::SetOwnerTag(CollisionTag* tag) {
    ownerTag = tag;
    if (!tag)
        return;
    SettlePoses();
    for (int i : {MVolumeTickFrame::NEXT, MVolumeTickFrame::PREVIOUS, MVolumeTickFrame::CURRENT})
        MCollisionEnv::tagPose(tag, i, frame.pose[i].orientation, frame.pose[i].position);
}

void MVolume::Initialize(const MQuat& q, const MVector3& p, const MVector3& s) {
    SettlePoses();
    for (MVolumeTickFrame::Pose& pose : frame.pose) {
        pose.orientation = q;
        pose.position = p;
    }
    if (ownerTag)
        SetOwnerTag(ownerTag);
    SetScale(s);
}

bool MVolume::IsEnabled() const {
    // The null check comes first, so the hook is asked only about a real tag.
    return !ownerTag || MCollisionEnv::tagEnabled(ownerTag);
}

MVector3 MVolume::GetColor(int c) {
    static const MVector3 colors[11] = {
        {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {0, 1, 0},    {0, 0, 1},          {1, 0, 0},
        {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 0.5f, 0}, {0.5f, 0.5f, 0.5f},
    };
    // Numbers outside 0 to 10 give white.
    return c >= 0 && c < 11 ? colors[c] : colors[0];
}

void MVolume::KeepScaleState() {
    keptScale = scale;
    keptOffset = offset;
}

void MVolume::RestoreScaleState() {
    scale = keptScale;
    offset = keptOffset;
}

// With previous 10, current 14 and a time in tick of 0.5, the result is 12.
MVector3 MVolume::DrawPosition() const {
    SettlePoses();
    const MVector3& a = frame.pose[MVolumeTickFrame::PREVIOUS].position;
    const MVector3& b = frame.pose[MVolumeTickFrame::CURRENT].position;
    return a + (b - a) * MCollisionEnv::timeInTick();
}

MQuat MVolume::DrawOrientation() const {
    SettlePoses();
    const MQuat& a = frame.pose[MVolumeTickFrame::PREVIOUS].orientation;
    const MQuat& b = frame.pose[MVolumeTickFrame::CURRENT].orientation;
    return a + (b - a) * MCollisionEnv::timeInTick();
}

} // namespace MCollision
} // namespace MCore
