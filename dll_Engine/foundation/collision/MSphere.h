#pragma once

#include "foundation/collision/MVolume.h"

namespace MCore {
namespace MCollision {

// A sphere; only the x component of the scale counts.
// Starts a cache line, so that the poses, scale, offset and own fields a
// tick moves and reads take two or three lines however it was allocated.
class alignas(64) MSphere : public MVolume {
public:
    MSphere();
    explicit MSphere(float r);
    MSphere(const MSphere& other) = default;
    MSphere& operator=(const MSphere& other) = default;

    // radius0 = r, radius = r scale.x.
    void SetRadius(float r);
    float GetRadius() const { return radius; }
    float GetRadius0() const { return radius0; }

    void AddPoint(const MMath::MVector3& p) override;
    int Intersect(const MRay& ray, MMath::MVector3& hit, float& dist) const final;
    int Intersect(const MSegment& seg, MMath::MVector3& hit, float& dist) const final;
    int Overlap(const MVolume* other) const final;
    // Two spheres meet (touching counts); inline for the octree's walk.
    static int SpheresOverlap(const MSphere& a, const MSphere& b) {
        const float r = a.radius + b.radius;
        const MMath::MVector3 d = a.GetPosition() - b.GetPosition();
        return r * r >= d.LengthSqr() ? 1 : 0;
    }
    int PointIn(const MMath::MVector3& p) const override;
    void SetScale(const MMath::MVector3& s) override;
    void Render(_COLOR c) override;
    void KeepScaleState() override;
    void RestoreScaleState() override;

    static int m_sphereGLListID;

private:
    friend class MCollisionSkin;
    float radius0, radius;
    float keptRadius;
};

} // namespace MCollision
} // namespace MCore
