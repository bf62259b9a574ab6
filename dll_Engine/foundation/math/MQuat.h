#pragma once

#include "foundation/math/MVector3.h"
#include "foundation/math/Quaternion.h"

namespace MMath {

class MMatrix;

// A Hamilton quaternion x, y, z, w with the scalar part last (Quaternion
// keeps it first). The default is the identity.
class MQuat {
public:
    float x, y, z, w;

    MQuat() : x(0), y(0), z(0), w(1) {}
    explicit MQuat(float s) : x(s), y(s), z(s), w(s) {}
    MQuat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    MQuat(const Quaternion& q) : x(q.x), y(q.y), z(q.z), w(q.w) {}
    // FromRadAngleAndAxis(angle, axis, 0).
    MQuat(float angle, const MVector3& axis) { FromRadAngleAndAxis(angle, axis, 0); }
    MQuat& operator=(const Quaternion& q) {
        Set(q.x, q.y, q.z, q.w);
        return *this;
    }
    operator Quaternion() const { return Quaternion(w, x, y, z); }

    void Set(float x_, float y_, float z_, float w_) {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }
    void SetIdentity() { Set(0, 0, 0, 1); }
    float X() const { return x; }
    float Y() const { return y; }
    float Z() const { return z; }
    float W() const { return w; }
    float& operator[](int i) { return (&x)[i & 3]; }
    float operator[](int i) const { return (&x)[i & 3]; }

    MQuat operator-() const { return MQuat(-x, -y, -z, -w); }
    MQuat operator+(const MQuat& q) const { return MQuat(x + q.x, y + q.y, z + q.z, w + q.w); }
    MQuat operator-(const MQuat& q) const { return MQuat(x - q.x, y - q.y, z - q.z, w - q.w); }
    MQuat operator*(float s) const { return MQuat(x * s, y * s, z * s, w * s); }
    MQuat& operator+=(const MQuat& q) {
        Set(x + q.x, y + q.y, z + q.z, w + q.w);
        return *this;
    }
    MQuat& operator-=(const MQuat& q) {
        Set(x - q.x, y - q.y, z - q.z, w - q.w);
        return *this;
    }
    MQuat& operator*=(float s) {
        Set(x * s, y * s, z * s, w * s);
        return *this;
    }
    // Multiplies by 1/s; no test for 0.
    MQuat& operator/=(float s) { return *this *= 1.0f / s; }
    // this = this q.
    MQuat& operator*=(const MQuat& q) { return Postmult(q); }
    bool operator==(const MQuat& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const MQuat& q) const { return !(*this == q); }

    MQuat& Postmult(const MQuat& q);
    MQuat& Premult(const MQuat& q);
    // this = a b; neither may be this quaternion. Inline: every turn of a
    // body and a bone goes through it.
    MQuat& Mult(const MQuat& a, const MQuat& b) {
        *this = Hamilton(a, b);
        return *this;
    }
    static MQuat Hamilton(const MQuat& a, const MQuat& b) {
        return MQuat(
            a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    }
    // mode 1: this = q this; otherwise this = this q.
    MQuat& Mult(const MQuat& q, int mode);

    float Dot(const MQuat& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
    float GetMagnitudeSquared() const { return x * x + y * y + z * z + w * w; }
    float GetMagnitude() const;
    // 1, or 0 when the quaternion was too small and became the identity.
    int Normalize();
    // this = q divided by its magnitude (no test for 0).
    void Normalize(const MQuat& q);
    MQuat Normalized() const {
        MQuat q(*this);
        q.Normalize();
        return q;
    }

    // angle in radians; the axis is normalised first when normalise is set.
    MQuat& FromRadAngleAndAxis(float angle, const MVector3& axis, int normalise);
    MQuat& FromDegAngleAndAxis(float angle, const MVector3& axis, int normalise);
    // a about z, b about y, c about x (degrees); a vector turns about x first.
    MQuat& FromEulerDeg(float a, float b, float c);
    float RadAngle() const;
    float DegAngle() const;
    MVector3 Axis() const;

    MVector3 Xform(const MVector3& v) const;
    void Xform(const MVector3& v, MVector3& out) const { out = Xform(v); }
    MVector3 InvXform(const MVector3& v) const;
    void InvXform(const MVector3& v, MVector3& out) const { out = InvXform(v); }
    // this = 0.5 q (omega, 0): the derivative under the body-frame angular
    // velocity omega.
    MQuat& Deriv(const MQuat& q, const MVector3& omega);

    // Writes the rotation part and row 3; M[0..2][3] keep their values.
    void ToMatrix(MMatrix& m) const;
    MQuat& FromMatrix(const MMatrix& m);
    MQuat& Slerp(const MQuat& a, const MQuat& b, float t);
    // Turns the local +z axis onto dir and the local +y axis towards up.
    MQuat& FromDirection(const MVector3& dir, const MVector3& up = MVector3(0, 1, 0));
};

} // namespace MMath
