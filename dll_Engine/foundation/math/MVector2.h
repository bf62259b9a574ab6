#pragma once

#include "foundation/math/MVectorOps.h"

#include <cmath>

namespace MMath {

// A pair of floats, also read as texture coordinates U, V.
class MVector2 : public MVectorOps<MVector2, 2> {
public:
    float x, y;

    MVector2() : x(0), y(0) {}
    MVector2(float x_, float y_) : x(x_), y(y_) {}
    explicit MVector2(const float* p) : x(p[0]), y(p[1]) {}

    void Set(float x_, float y_) {
        x = x_;
        y = y_;
    }
    void Set(const MVector2& v) { *this = v; }
    void Get(float& x_, float& y_) const {
        x_ = x;
        y_ = y;
    }
    float X() const { return x; }
    float Y() const { return y; }
    float U() const { return x; }
    float V() const { return y; }
    float X(float v) { return x = v; }
    float Y(float v) { return y = v; }
    float U(float v) { return x = v; }
    float V(float v) { return y = v; }
    float& operator[](int i) { return i == 0 ? x : y; }
    float operator[](int i) const { return i == 0 ? x : y; }

    using MVectorOps<MVector2, 2>::operator*;
    // Component-wise product.
    MVector2 operator*(const MVector2& v) const { return MVector2(x * v.x, y * v.y); }
    // True when both components are smaller.
    bool operator<(const MVector2& v) const { return x < v.x && y < v.y; }

    MVector2 Swap() const { return MVector2(y, x); }
    float Dot(const MVector2& v) const { return x * v.x + y * v.y; }
    float LengthSqr() const { return x * x + y * y; }
    float Length() const { return std::sqrt(x * x + y * y); }
};

static_assert(sizeof(MVector2) == 2 * sizeof(float), "two packed floats");

} // namespace MMath
