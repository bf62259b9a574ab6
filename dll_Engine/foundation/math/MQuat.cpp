#include "foundation/math/MQuat.h"

#include "foundation/math/MMatrix.h"
#include "foundation/math/Transcendental.h"

#include <cmath>

namespace MMath {

namespace {

float clampUnit(float v) {
    return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
}

// v + 2w (u x v) + 2 u x (u x v), conventional cross products.
MVector3 turn(const MVector3& u, float w, const MVector3& v) {
    const MVector3 uv = v.Cross(u);
    const MVector3 uuv = uv.Cross(u);
    return v + uv * (2 * w) + uuv * 2.0f;
}

} // namespace

MQuat& MQuat::Postmult(const MQuat& q) {
    *this = Hamilton(*this, q);
    return *this;
}

MQuat& MQuat::Premult(const MQuat& q) {
    *this = Hamilton(q, *this);
    return *this;
}

MQuat& MQuat::Mult(const MQuat& q, int mode) {
    return mode == 1 ? Premult(q) : Postmult(q);
}

float MQuat::GetMagnitude() const {
    return std::sqrt(GetMagnitudeSquared());
}

int MQuat::Normalize() {
    const float n = x * x + y * y + z * z + w * w;
    if (std::fabs((double)n - 1.0) < 1e-6)
        return 1;
    if (n < 1e-12f) {
        SetIdentity();
        return 0;
    }
    const float r = (float)(1.0 / std::sqrt((double)n));
    *this *= r;
    return 1;
}

void MQuat::Normalize(const MQuat& q) {
    const float m = q.GetMagnitude();
    Set(q.x / m, q.y / m, q.z / m, q.w / m);
}

MQuat& MQuat::FromRadAngleAndAxis(float angle, const MVector3& axis, int normalise) {
    const MVector3 a = normalise ? axis.Normalized() : axis;
    const float s = MMath::sin(angle / 2);
    Set(s * a.x, s * a.y, s * a.z, MMath::cos(angle / 2));
    return *this;
}

MQuat& MQuat::FromDegAngleAndAxis(float angle, const MVector3& axis, int normalise) {
    return FromRadAngleAndAxis((float)(angle * DEG2RAD), axis, normalise);
}

MQuat& MQuat::FromEulerDeg(float a, float b, float c) {
    const double A = a * DEG2RAD / 2, B = b * DEG2RAD / 2, C = c * DEG2RAD / 2;
    const float sA = (float)MMath::sin(A), cA = (float)MMath::cos(A);
    const float sB = (float)MMath::sin(B), cB = (float)MMath::cos(B);
    const float sC = (float)MMath::sin(C), cC = (float)MMath::cos(C);
    x = sC * cB * cA - cC * sB * sA;
    y = cA * cC * sB + sC * cB * sA;
    z = sA * cB * cC - cA * sC * sB;
    w = sA * sC * sB + cA * cB * cC;
    return *this;
}

float MQuat::RadAngle() const {
    return 2 * MMath::acos(clampUnit(w));
}

float MQuat::DegAngle() const {
    return (float)(MMath::acos(clampUnit(w)) / DEG2RAD * 2);
}

MVector3 MQuat::Axis() const {
    const float s = MMath::sin(MMath::acos(clampUnit(w)));
    if (std::fabs(s) <= EPSILON)
        return MVector3(0, 1, 0);
    MVector3 a = MVector3(x, y, z) / s;
    a.Normalize();
    if (a == MVector3())
        return MVector3(0, 1, 0);
    return a;
}

MVector3 MQuat::Xform(const MVector3& v) const {
    return turn(MVector3(x, y, z), w, v);
}

MVector3 MQuat::InvXform(const MVector3& v) const {
    return turn(MVector3(-x, -y, -z), w, v);
}

MQuat& MQuat::Deriv(const MQuat& q, const MVector3& omega) {
    *this = Hamilton(q, MQuat(omega.x, omega.y, omega.z, 0)) * 0.5f;
    return *this;
}

void MQuat::ToMatrix(MMatrix& m) const {
    m.m[0][0] = 1 - 2 * (y * y + z * z);
    m.m[0][1] = 2 * (x * y + z * w);
    m.m[0][2] = 2 * (x * z - y * w);
    m.m[1][0] = 2 * (x * y - z * w);
    m.m[1][1] = 1 - 2 * (x * x + z * z);
    m.m[1][2] = 2 * (y * z + x * w);
    m.m[2][0] = 2 * (x * z + y * w);
    m.m[2][1] = 2 * (y * z - x * w);
    m.m[2][2] = 1 - 2 * (x * x + y * y);
    m.m[3].Set(0, 0, 0, 1);
}

MQuat& MQuat::FromMatrix(const MMatrix& mm) {
    const MVector4* M = mm.m;
    const float t = M[0][0] + M[1][1] + M[2][2];
    if (t > 0) {
        float s = std::sqrt(t + 1);
        w = s / 2;
        s = 0.5f / s;
        x = (M[1][2] - M[2][1]) * s;
        y = (M[2][0] - M[0][2]) * s;
        z = (M[0][1] - M[1][0]) * s;
    } else {
        static const int next[3] = {1, 2, 0};
        int i = 0;
        if (M[1][1] > M[0][0])
            i = 1;
        if (M[2][2] > M[i][i])
            i = 2;
        const int j = next[i], k = next[j];
        float s = std::sqrt(M[i][i] - M[j][j] - M[k][k] + 1);
        float q[3];
        q[i] = s / 2;
        s = 0.5f / s;
        w = (M[j][k] - M[k][j]) * s;
        q[j] = (M[i][j] + M[j][i]) * s;
        q[k] = (M[i][k] + M[k][i]) * s;
        x = q[0];
        y = q[1];
        z = q[2];
    }
    Normalize();
    return *this;
}

MQuat& MQuat::Slerp(const MQuat& a0, const MQuat& b, float t) {
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    MQuat a = a0;
    float c = a.Dot(b);
    if (c < 0) {
        a = -a;
        c = -c;
    }
    if (c > 1)
        c = 1;
    float s0, s1;
    if (1 - c >= 0.05f) {
        const float theta = MMath::acos(clampUnit(c));
        const float r = 1.0f / MMath::sin(theta);
        s0 = MMath::sin((1 - t) * theta) * r;
        s1 = MMath::sin(t * theta) * r;
    } else {
        s0 = 1 - t;
        s1 = t;
    }
    *this = a * s0 + b * s1;
    Normalize();
    return *this;
}

MQuat& MQuat::FromDirection(const MVector3& dir, const MVector3& up) {
    SetIdentity();
    if (std::fabs(dir.Length()) <= EPSILON)
        return *this;
    const MVector3 n = dir.Normalized();
    const float c = n.Dot(MVector3(0, 0, 1));
    if (std::fabs(c - 1) <= EPSILON)
        return *this;
    if (std::fabs(c + 1) <= EPSILON)
        return FromRadAngleAndAxis(PI_F, MVector3(0, 1, 0), 0);
    MVector3 axis = n.Cross(MVector3(0, 0, 1));
    axis.Normalize();
    FromRadAngleAndAxis(MMath::acos(clampUnit(c)), axis, 0);
    if (up == MVector3(0, 1, 0))
        return *this;

    const MVector3 p = up - n * up.Dot(n);
    const MVector3 r = Xform(MVector3(0, 1, 0));
    float angle = 0;
    const float lr = r.Length(), lp = p.Length();
    if (lr >= EPSILON && lp >= EPSILON) {
        const float k = r.Dot(p) / (lr * lp);
        angle = k >= 1 ? 0.0f : (k <= -1 ? PI_F : MMath::acos(k));
    }
    MVector3 rollAxis = p.Cross(r);
    // r and p both lie across n, so their cross product runs along n; when
    // they are opposite it vanishes and n itself is the roll axis.
    if (rollAxis.Length() > EPSILON)
        rollAxis.Normalize();
    else
        rollAxis = n;
    MQuat roll;
    roll.FromRadAngleAndAxis(angle, rollAxis, 0);
    return Premult(roll);
}

} // namespace MMath
