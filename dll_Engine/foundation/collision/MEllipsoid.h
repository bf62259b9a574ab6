#pragma once

#include "foundation/collision/MVolume.h"

namespace MCore {
namespace MCollision {

// An ellipsoid whose axes are those of its orientation. It overlaps nothing;
// it answers point, ray and segment tests.
// Starts a cache line, so that the poses, scale, offset and own fields a
// tick moves and reads take two or three lines however it was allocated.
class alignas(64) MEllipsoid : public MVolume {
public:
    MEllipsoid();
    explicit MEllipsoid(const MMath::MVector3& r);
    MEllipsoid(const MEllipsoid& other) = default;
    MEllipsoid& operator=(const MEllipsoid& other) = default;

    // radii0 = r, radii = r times the scale.
    void SetRadius(const MMath::MVector3& r);
    const MMath::MVector3& GetRadius() const { return radii; }
    const MMath::MVector3& GetRadius0() const { return radii0; }

    void AddPoint(const MMath::MVector3& p) override;
    int Intersect(const MRay& ray, MMath::MVector3& hit, float& dist) const final;
    int Intersect(const MSegment& seg, MMath::MVector3& hit, float& dist) const final;
    int Overlap(const MVolume* other) const override;
    int PointIn(const MMath::MVector3& p) const override;
    void SetScale(const MMath::MVector3& s) override;
    void Render(_COLOR c) override;
    void KeepScaleState() override;
    void RestoreScaleState() override;

    static int m_ellipsoidGLListID;

private:
    friend class MCollisionSkin;
    // The scaled radii first: every test and re-index reads them.
    MMath::MVector3 radii, radii0;
    MMath::MVector3 keptRadii;
};

} // namespace MCollision
} // namespace MCore
