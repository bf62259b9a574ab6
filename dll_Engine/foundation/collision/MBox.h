#pragma once

#include "foundation/collision/MVolume.h"
#include "foundation/FloatBits.h"

namespace MCore {
namespace MCollision {

class MSphere;

// An oriented box: its corners in its own frame relative to its position.
// The default box is empty and ready to grow.
// Starts a cache line, so that the poses, scale, offset and own fields a
// tick moves and reads take two or three lines however it was allocated.
class alignas(64) MBox : public MVolume {
public:
    MBox();
    MBox(const MMath::MVector3& min, const MMath::MVector3& max);
    MBox(const MBox& other) = default;
    MBox& operator=(const MBox& other) = default;

    // Stores the corners as both the scaled and unscaled ones.
    void Set(const MMath::MVector3& min, const MMath::MVector3& max);
    const MMath::MVector3& GetMin() const { return min; }
    const MMath::MVector3& GetMax() const { return max; }
    MMath::MVector3 GetCenter() const { return (max + min) / 2; }
    MMath::MVector3 GetExtents() const { return ((max - min) / 2).GetAbs(); }

    void AddPoint(const MMath::MVector3& p) override;
    int Intersect(const MRay& ray, MMath::MVector3& hit, float& dist) const final;
    int Intersect(const MSegment& seg, MMath::MVector3& hit, float& dist) const final;
    int Overlap(const MVolume* other) const final;
    int PointIn(const MMath::MVector3& p) const override;
    void SetScale(const MMath::MVector3& s) override;
    void Render(_COLOR c) override;
    void KeepScaleState() override;
    void RestoreScaleState() override;

    // Sphere against box: the sum of squared distances outside the box
    // along its axes, against the radius squared.
    static int SphereOverlap(const MSphere& sphere, const MBox& box);
    // The same for a sphere at centre c of radius r and a box that is not
    // turned and sits at the origin, corners mn and mx (the octree's cells):
    // the very same arithmetic, without the frame change.
    static int AlignedSphereOverlap(const MMath::MVector3& c, float r, const MMath::MVector3& mn,
                                    const MMath::MVector3& mx) {
        float s = 0;
        for (int i = 0; i < 3; ++i) {
            if (c[i] < mn[i])
                s += (c[i] - mn[i]) * (c[i] - mn[i]);
            else if (c[i] > mx[i])
                s += (c[i] - mx[i]) * (c[i] - mx[i]);
        }
        return r * r >= s ? 1 : 0;
    }
    // Whether the box is not turned and sits at the origin.
    // By the bits, as every walk asks it of the root: zeros of either sign
    // and a w of exactly one.
    bool IsAligned() const {
        const MVolumeTickFrame::Pose& next = frame.pose[MVolumeTickFrame::NEXT];
        const MMath::MQuat& q = next.orientation;
        const MMath::MVector3& p = next.position;
        const float zeros[6] = {q.x, q.y, q.z, p.x, p.y, p.z};
        uint32_t any = 0;
        for (float z : zeros)
            any |= FloatBits::of(z);
        return (any & 0x7fffffffu) == 0 && FloatBits::of(q.w) == 0x3f800000u;
    }
    // Oriented boxes by separating axes, with a slack of one unit.
    static int BoxOverlap(const MBox& a, const MBox& b);

    static int m_boxGLListID;

private:
    MMath::MVector3 min, max;
    MMath::MVector3 min0, max0;
    MMath::MVector3 keptMin, keptMax;
};

} // namespace MCollision
} // namespace MCore
