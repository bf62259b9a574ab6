#pragma once

#include "foundation/MRefCount.h"
#include "foundation/collision/MVolumeTickFrame.h"
#include "foundation/math/MQuat.h"
#include "foundation/math/MVector3.h"
#include "foundation/FloatBits.h"

#include <cstdint>
#include <cstring>

struct CollisionTag;

namespace MCore {
namespace MCollision {

class MCollisionSkin;
class MRay;
class MSegment;

// Volume kinds, as GetType answers them.
enum MBOUNDVOLUME { MBV_VOLUME = 0, MBV_BOX = 1, MBV_SPHERE = 2, MBV_ELLIPSOID = 3, MBV_SKIN = 4 };

// The base of the collision geometry. Every volume answers whether a point
// lies inside, whether another volume overlaps it and where a segment or ray
// first meets it, always at its next pose; it follows its owner's pose and
// scale. Its key orders skins in the octree, so that every machine visits them
// in the same order: it comes from MOcTree::GetUniqueID at construction and
// again at assignment, and is kept by a copy.
class MVolume : public MRefCount {
public:
    enum _COLOR {
        WHITE0 = 0,
        WHITE = 1,
        BLACK = 2,
        GREEN = 3,
        BLUE = 4,
        RED = 5,
        YELLOW = 6,
        CYAN = 7,
        MAGENTA = 8,
        ORANGE = 9,
        GREY = 10
    };

    MVolume();
    explicit MVolume(CollisionTag* tag);
    MVolume(const MVolume& other);
    MVolume& operator=(const MVolume& other);
    ~MVolume() override {}

    // Grow the volume to hold the points (read in the volume's frame), one
    // AddPoint each.
    virtual void AddPoints(const MMath::MVector3* points, unsigned count);
    virtual void AddPoint(const MMath::MVector3& p);
    // 1 with a contact nearer than dist (then hit and dist are written), else 0.
    virtual int Intersect(const MRay& ray, MMath::MVector3& hit, float& dist) const;
    virtual int Intersect(const MSegment& seg, MMath::MVector3& hit, float& dist) const;
    virtual int Overlap(const MVolume* other) const;
    virtual int PointIn(const MMath::MVector3& p) const;
    virtual void SetScale(const MMath::MVector3& s);
    // Next orientation q, next position p + q applied to the offset.
    virtual void SetTransform(const MMath::MQuat& q, const MMath::MVector3& p);
    // Final: every query and tick step reads them, so they are inlined.
    virtual const MMath::MVector3& GetScale() const final { return scale; }
    virtual const MMath::MVector3& GetPosition() const final {
        return frame.pose[MVolumeTickFrame::NEXT].position;
    }
    virtual const MMath::MQuat& GetOrientation() const final {
        return frame.pose[MVolumeTickFrame::NEXT].orientation;
    }
    // previous = current, current = next.
    virtual void Advance();
    // A volume whose Advance is put off (a skin and its bounding parts: the
    // tick's end then touches one field, not every part's poses) makes up the
    // shifts it owes here; every read of the previous or current pose and
    // every change of a pose comes here first. A plain volume owes what its
    // parent skin owes it, if anything.
    virtual void SettlePoses() const;
    // What Advance and SetTransform do for a volume of a kind that keeps
    // them, without the virtual call: a skin's parts are such volumes (their
    // skin settles them first).
    void ShiftPoses() {
        frame.pose[MVolumeTickFrame::PREVIOUS] = frame.pose[MVolumeTickFrame::CURRENT];
        frame.pose[MVolumeTickFrame::CURRENT] = frame.pose[MVolumeTickFrame::NEXT];
    }
    // Whether a zero offset's turn can be left out for (q, p), worked out
    // once for the parts that share a pose. Turning a zero offset by a quaternion of parts below 2 gives
    // signed zeros only (2w stays finite, so no zero meets an infinity), and adding a signed zero to a
    // non-zero number that is not a NaN returns it unchanged: then the turn can be left out without changing
    // a bit.
    static bool ZeroOffsetKeepsPosition(const MMath::MQuat& q, const MMath::MVector3& p) {
        const uint32_t TWO = 0x40000000u, INFINITE = 0x7f800000u;
        if ((MagnitudeBits(q.x) | MagnitudeBits(q.y) | MagnitudeBits(q.z) | MagnitudeBits(q.w)) >= TWO)
            return false;
        // Above zero and at most infinite: not zero, not a NaN.
        return MagnitudeBits(p.x) - 1 < INFINITE && MagnitudeBits(p.y) - 1 < INFINITE &&
               MagnitudeBits(p.z) - 1 < INFINITE;
    }
    // SetTransform without the settling: the caller has settled the poses.
    void SetNextPose(const MMath::MQuat& q, const MMath::MVector3& p, bool zeroOffsetKeeps) {
        MVolumeTickFrame::Pose& next = frame.pose[MVolumeTickFrame::NEXT];
        next.orientation = q;
        if (zeroOffsetKeeps &&
            (MagnitudeBits(offset.x) | MagnitudeBits(offset.y) | MagnitudeBits(offset.z)) == 0)
            next.position = p;
        else
            next.position = p + q.Xform(offset);
    }
    // A loaded match puts the next pose back as it was saved, bit for bit.
    void RestoreNextPose(const MVolumeTickFrame::Pose& pose) {
        SettlePoses();
        frame.pose[MVolumeTickFrame::NEXT] = pose;
    }
    // Follow the owner tag, else the parent.
    virtual void Update();
    // Debug drawing through OpenGL.
    virtual void Render(_COLOR c);

    int GetType() const { return type; }
    CollisionTag* GetOwnerTag() const { return ownerTag; }
    // Also reads the three poses from the tag when it is not null.
    void SetOwnerTag(CollisionTag* tag);
    // The old parent first settles what it owes this volume.
    void SetParent(MCollisionSkin* p);
    MCollisionSkin* GetParent() const { return parent; }
    // The three poses become (q, p); the owner tag is read again; then the scale.
    void Initialize(const MMath::MQuat& q, const MMath::MVector3& p, const MMath::MVector3& s);
    uint32_t GetKey() const { return key; }
    // A loaded match gives its skins their saved keys back, each while it
    // stands in no tree (the tree sorts by the key it was entered with).
    void SetKey(uint32_t k) { key = k; }
    const MMath::MVector3& GetOffset() const { return offset; }
    // The centre relative to the parent's origin, already scaled.
    void SetOffset(const MMath::MVector3& o) { offset = o; }
    const MVolumeTickFrame& GetTickFrame() const {
        SettlePoses();
        return frame;
    }
    // Not under a tag, or under an enabled one.
    bool IsEnabled() const;

    static MMath::MVector3 GetColor(int c);

    // Keeps the scale-dependent state so that a temporary rescaling can be
    // undone bit for bit (a local query must not change shared state).
    virtual void KeepScaleState();
    virtual void RestoreScaleState();

protected:
    // The segment test through the ray test: a point segment asks PointIn
    // (dist 0 on success, hit untouched); otherwise a ray from start along
    // the segment, whose contact counts only within the segment's length.
    int SegmentThroughRay(const MSegment& seg, MMath::MVector3& hit, float& dist) const;
    // A contact found in the volume's own frame, taken when it lies nearer
    // the ray's origin than dist (then hit and dist are written).
    int TakeLocalContact(const MMath::MVector3& local, const MRay& ray, MMath::MVector3& hit,
                         float& dist) const;
    // The position drawn: previous + (current - previous) time in tick.
    MMath::MVector3 DrawPosition() const;
    MMath::MQuat DrawOrientation() const;

    MCollisionSkin* parent;
    int type;
    // A skin's: the advances it has not yet made (two leave every pose at the
    // next one), and whether every child is a plain box, sphere or ellipsoid
    // of the skin, whose advance is put off with the skin's. Here they share
    // the first cache line with what every call reads.
    mutable uint8_t owedShifts = 0;
    bool lazyChildren = true;
    CollisionTag* ownerTag;
    uint32_t key;

private:
    // Only a temporary rescaling reads these: they come before the poses, so
    // that the next pose shares its cache line with the scale, the offset
    // and the kind's own fields (a sphere's radius), which tests read with it.
    MMath::MVector3 keptScale, keptOffset;

protected:
    MVolumeTickFrame frame;
    MMath::MVector3 scale;
    MMath::MVector3 offset;

private:
    static uint32_t MagnitudeBits(float f) { return FloatBits::of(f) & 0x7fffffffu; }
};

} // namespace MCollision
} // namespace MCore
