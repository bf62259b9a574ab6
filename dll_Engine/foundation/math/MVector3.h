#pragma once

#include "foundation/math/MVectorOps.h"

#include <cmath>

namespace MMath {

class MVector4;

// Three floats: a point or a direction.
class MVector3 : public MVectorOps<MVector3, 3> {
public:
    float x, y, z;

    MVector3() : x(0), y(0), z(0) {}
    MVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    explicit MVector3(const float* p) : x(p[0]), y(p[1]), z(p[2]) {}
    // Drops w.
    explicit MVector3(const MVector4& v);

    void Set(float x_, float y_, float z_) {
        x = x_;
        y = y_;
        z = z_;
    }
    void Set(const MVector3& v) { *this = v; }
    void Get(float& x_, float& y_, float& z_) const {
        x_ = x;
        y_ = y;
        z_ = z;
    }
    float X() const { return x; }
    float Y() const { return y; }
    float Z() const { return z; }
    float X(float v) { return x = v; }
    float Y(float v) { return y = v; }
    float Z(float v) { return z = v; }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    const float* Ptr() const { return &x; }
    float* Ptr() { return &x; }

    // Component-wise product, in place.
    MVector3& Scale(const MVector3& v) {
        x *= v.x;
        y *= v.y;
        z *= v.z;
        return *this;
    }
    // Component-wise reciprocal; a zero component stays 0.
    MVector3 Inverted() const {
        return MVector3(x != 0 ? 1.0f / x : 0.0f, y != 0 ? 1.0f / y : 0.0f, z != 0 ? 1.0f / z : 0.0f);
    }
    MVector3 GetAbs() const { return MVector3(std::fabs(x), std::fabs(y), std::fabs(z)); }
    MVector3& Abs() {
        *this = GetAbs();
        return *this;
    }
    // a.Cross(b) is the conventional b x a; the whole library relies on it.
    MVector3 Cross(const MVector3& v) const {
        return MVector3(v.y * z - v.z * y, v.z * x - v.x * z, v.x * y - v.y * x);
    }
    float Dot(const MVector3& v) const { return x * v.x + y * v.y + z * v.z; }
    float LengthSqr() const { return x * x + y * y + z * z; }
    // Summed in single precision, rounded after each term.
    float Length() const {
        float sum = x * x;
        sum += y * y;
        sum += z * z;
        return std::sqrt(sum);
    }
    float Length(int fx, int fy, int fz) const {
        float sum = 0;
        if (fx)
            sum += x * x;
        if (fy)
            sum += y * y;
        if (fz)
            sum += z * z;
        return std::sqrt(sum);
    }
};

static_assert(sizeof(MVector3) == 3 * sizeof(float), "three packed floats");

} // namespace MMath

// MVector4 and the conversion from it.
#include "foundation/math/MVector4.h"
