#include "foundation/math/MPlane.h"

#include <cmath>

namespace MMath {

int MPlane::Init(const MVector3& p0, const MVector3& p1, const MVector3& p2) {
    normal = (p1 - p0).Cross(p2 - p0); // (p2 - p0) x (p1 - p0)
    if (!normal.Normalize())
        return 0;
    d = p0.Dot(normal);
    return 1;
}

float MPlane::Dist(const MVector3& p, float tol) const {
    const float s = Dist(p);
    if (s < -tol)
        return s + tol;
    if (s > tol)
        return s - tol;
    return 0;
}

void MPlane::Find2PlaneAxis(MVector3& u, MVector3& v) const {
    // The coordinate axis of the normal's smallest component.
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    if (ay > ax)
        u = az > ax ? MVector3(1, 0, 0) : MVector3(0, 0, 1);
    else
        u = az > ay ? MVector3(0, 1, 0) : MVector3(0, 0, 1);
    u = u - normal * u.Dot(normal);
    u.Normalize();
    v = normal.Cross(u); // u x normal
}

int MPlane::Intersect(const MVector3& origin, const MVector3& dir, MVector3& out) const {
    const float a = dir.Dot(normal);
    if (std::fabs(a) <= EPSILON)
        return 0;
    const float t = (origin.Dot(normal) - d) / a;
    if (!(t <= 0))
        return 0;
    out = origin - dir * t;
    return 1;
}

int MPlane::Intersect(const MPlane& other, MVector3& out) const {
    MVector3 line = normal.Cross(other.normal); // other.normal x normal
    if (!line.Normalize())
        return 0;
    const float c = other.normal.Dot(normal);
    const float k = 1 - c * c;
    if (std::fabs(k) <= EPSILON)
        return 0;
    out = (normal * (d - c * other.d) + other.normal * (other.d - c * d)) / k;
    return 1;
}

} // namespace MMath
