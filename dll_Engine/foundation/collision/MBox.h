#pragma once

#include "foundation/collision/MVolume.h"

namespace MCore {
namespace MCollision {

class MSphere;

// An oriented box: its corners in its own frame relative to its position.
// The default box is empty and ready to grow.
class MBox : public MVolume {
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
