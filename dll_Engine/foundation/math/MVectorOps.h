#pragma once

#include "foundation/math/MathConst.h"

namespace MMath {

// The component-wise operations that MVector2, MVector3 and MVector4 share:
// V is the vector type, N its number of components (all of them take part).
// V gives operator[], Length() and a default value, which is what Normalized()
// answers for a vector too short to normalise.
template <class V, int N> class MVectorOps {
public:
    V operator-() const {
        V r;
        for (int i = 0; i < N; ++i)
            r[i] = -self()[i];
        return r;
    }
    V operator+(const V& v) const {
        V r(self());
        return r += v;
    }
    V operator-(const V& v) const {
        V r(self());
        return r -= v;
    }
    V operator*(float s) const {
        V r(self());
        return r *= s;
    }
    V operator/(float s) const {
        V r(self());
        return r /= s;
    }
    V& operator+=(const V& v) {
        for (int i = 0; i < N; ++i)
            self()[i] += v[i];
        return self();
    }
    V& operator-=(const V& v) {
        for (int i = 0; i < N; ++i)
            self()[i] -= v[i];
        return self();
    }
    V& operator*=(float s) {
        for (int i = 0; i < N; ++i)
            self()[i] *= s;
        return self();
    }
    V& operator/=(float s) {
        for (int i = 0; i < N; ++i)
            self()[i] /= s;
        return self();
    }
    // Every component, exactly.
    bool operator==(const V& v) const {
        for (int i = 0; i < N; ++i)
            if (!(self()[i] == v[i]))
                return false;
        return true;
    }
    bool operator!=(const V& v) const { return !(*this == v); }

    float Distance(const V& v) const { return (self() - v).Length(); }
    // 0 and unchanged when the length is at most EPSILON; else every
    // component is divided by the length and the answer is 1.
    int Normalize() {
        const float len = self().Length();
        if (len <= EPSILON)
            return 0;
        self() /= len;
        return 1;
    }
    V Normalized() const {
        V v(self());
        if (!v.Normalize())
            return V();
        return v;
    }
    // The length when it is at most 1, else its reciprocal.
    float Magnitude() const {
        const float len = self().Length();
        return len <= 1.0f ? len : 1.0f / len;
    }

private:
    V& self() { return static_cast<V&>(*this); }
    const V& self() const { return static_cast<const V&>(*this); }
};

template <class V, int N> V operator*(float s, const MVectorOps<V, N>& v) {
    return v * s;
}

} // namespace MMath
