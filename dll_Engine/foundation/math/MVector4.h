/*
 * Adds a fourth float, w, to the shared component-wise arithmetic. The inherited operators,
 * comparisons and Normalize act on all four components, though lengths read only x, y and z:
 * adding two points leaves w at 2. MVector3.h and this header include each other; whichever comes
 * first, MVector3 is complete before MVector4 is defined.
 */
#pragma once

#include "foundation/math/MVector3.h"

#include <cmath>

namespace MMath {

// Four floats; as a point w is 1. Dot, Distance, LengthSqr and Length use
// x, y, z only.
class MVector4 : public MVectorOps<MVector4, 4> {
public:
    float x, y, z, w;

    // Normalized() also returns this (0, 0, 0, 1) for a vector too short to normalise.
    MVector4() : x(0), y(0), z(0), w(1) {}
    MVector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    explicit MVector4(const float* p) : x(p[0]), y(p[1]), z(p[2]), w(p[3]) {}
    // w becomes 1.
    MVector4(const MVector3& v) : x(v.x), y(v.y), z(v.z), w(1) {}
    MVector4& operator=(const MVector3& v) {
        Set(v);
        return *this;
    }

    void Set(float x_, float y_, float z_, float w_) {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }
    void Set(const MVector4& v) { *this = v; }
    void Set(const MVector3& v) { Set(v.x, v.y, v.z, 1.0f); }
    void Get(float& x_, float& y_, float& z_, float& w_) const {
        x_ = x;
        y_ = y;
        z_ = z;
        w_ = w;
    }
    float X() const { return x; }
    float Y() const { return y; }
    float Z() const { return z; }
    float W() const { return w; }
    float X(float v) { return x = v; }
    float Y(float v) { return y = v; }
    float Z(float v) { return z = v; }
    float W(float v) { return w = v; }
    // The mask wraps the index: 4 reads x and -1 reads w, where MVector3 would answer z for both.
    float& operator[](int i) { return (&x)[i & 3]; }
    float operator[](int i) const { return (&x)[i & 3]; }
    operator float*() { return &x; }
    operator const float*() const { return &x; }

    // Component i is v[i+1] * this[i+2] - v[i+2] * this[i+1], indices modulo 4.
    MVector4 Cross(const MVector4& v) const {
        MVector4 r;
        for (int i = 0; i < 4; ++i)
            r[i] = v[(i + 1) & 3] * (*this)[(i + 2) & 3] - v[(i + 2) & 3] * (*this)[(i + 1) & 3];
        return r;
    }
    float Dot(const MVector4& v) const { return x * v.x + y * v.y + z * v.z; }
    float LengthSqr() const { return x * x + y * y + z * z; }
    // x, y, z summed in double precision.
    float Length() const { return (float)std::sqrt((double)x * x + (double)y * y + (double)z * z); }
    // Nonzero flags pick the components that count: for (3, 7, 4), Length(1, 0, 1) is sqrt(9 + 16)
    // = 5.
    float Length(int fx, int fy, int fz) const {
        double sum = 0;
        if (fx)
            sum += (double)x * x;
        if (fy)
            sum += (double)y * y;
        if (fz)
            sum += (double)z * z;
        return (float)std::sqrt(sum);
    }
};

// operator[] and the float pointer conversions walk on from &x, which needs the members without
// gaps.
static_assert(sizeof(MVector4) == 4 * sizeof(float), "four packed floats");

inline MVector3::MVector3(const MVector4& v) : x(v.x), y(v.y), z(v.z) {}

} // namespace MMath
