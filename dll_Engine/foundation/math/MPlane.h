#pragma once

#include "foundation/math/MVector3.h"
#include "foundation/math/MVector4.h"

namespace MMath {

// The points p with normal . p = d.
class MPlane {
public:
    MVector3 normal;
    float d;

    MPlane() : d(0) {}
    MPlane(const MVector3& n, float d_) : normal(n), d(d_) {}
    MPlane(const MVector3& p0, const MVector3& p1, const MVector3& p2) : d(0) { Init(p0, p1, p2); }

    int Init(const MVector3& n, float d_) {
        normal = n;
        d = d_;
        return 1;
    }
    // The plane a x + b y + c z + w = 0.
    int Init(const MVector4& v) {
        normal.Set(v.x, v.y, v.z);
        d = -v.w;
        return 1;
    }
    // 0 (raw normal, d unchanged) when the three points span no plane.
    int Init(const MVector3& p0, const MVector3& p1, const MVector3& p2);

    float Dist(const MVector3& p) const { return normal.Dot(p) - d; }
    // Dist moved towards 0 by tol; 0 within tol.
    float Dist(const MVector3& p, float tol) const;
    MVector3 Project(const MVector3& p) const { return p - normal * Dist(p); }
    void Find2PlaneAxis(MVector3& u, MVector3& v) const;

    MPlane operator-() const { return MPlane(-normal, -d); }
    MPlane operator+(const MVector3& v) const { return MPlane(normal, d + normal.Dot(v)); }
    MPlane operator-(const MVector3& v) const { return MPlane(normal, d - normal.Dot(v)); }

    // Where the ray from origin along dir meets the plane; 0 when parallel or
    // behind. out is written only on success.
    int Intersect(const MVector3& origin, const MVector3& dir, MVector3& out) const;
    // A point of the line where the two planes meet.
    int Intersect(const MPlane& other, MVector3& out) const;
};

} // namespace MMath
