/*
 * Builds, combines and converts rotations stored as four floats. Products go through one helper,
 * and the angle forms work with half the turn. The spline constructor draws on much of the rest:
 * it aligns the signs of its keys, derives control points through log and exp, then blends with
 * three spherical interpolations. Conjugates stand in for inverses in rotateVector and the control
 * points, so those need unit length.
 */
#include "foundation/math/Quaternion.h"

#include "foundation/math/GeomRoutines.h"
#include "foundation/math/MQuat.h"
#include "foundation/math/MathConst.h"
#include "foundation/math/Transcendental.h"
#include "foundation/FloatBits.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const float EPS = MMath::EPSILON;

// Rounding can carry a cosine just past 1 or -1; the clamp brings it back for acos. NaN fails both
// comparisons and passes through.
float clampUnit(float v) {
    return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
}
double clampUnit(double v) {
    return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v);
}

// The Hamilton product p q; MQuat keeps the one formula for both classes.
Quaternion product(const Quaternion& p, const Quaternion& q) {
    return MMath::MQuat().Mult(p, q);
}

bool isSeparator(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == ')' || c == '(' || c == ',';
}

} // namespace

Quaternion::Quaternion(float rx, float ry, float rz) {
    const float v[3] = {rx, ry, rz};
    const float g = vectorLength(v);
    if (g == 0) {
        // No turn, as most entities make each tick: cos 0 and sin 0 exactly,
        // without the library.
        w = 1.0f;
        // The product keeps the sign of a negative zero, as s * rx below would.
        x = 0.0f * rx;
        y = 0.0f * ry;
        z = 0.0f * rz;
        return;
    }
    w = MMath::cos(g / 2);
    const float s = MMath::sin(g / 2);
    // Avoids dividing by a tiny g; at g = 1e-6 the components are at most about 5e-13, practically
    // no turn.
    if (g <= EPS) {
        x = s * rx;
        y = s * ry;
        z = s * rz;
    } else {
        x = s * rx / g;
        y = s * ry / g;
        z = s * rz / g;
    }
}

Quaternion::Quaternion(const Quaternion& a, const Quaternion& b0, float t, bool shortest) {
    Quaternion b = b0;
    double c = (double)a.w * b.w + (double)a.x * b.x + (double)a.y * b.y + (double)a.z * b.z;
    // b and -b are the same rotation, so flipping the sign swaps the long arc for the short one.
    if (c < 0 && shortest) {
        b.negate();
        c = -c;
    }
    float s0, s1;
    // From c = 0.99 up, theta is below about 0.14 and its sine becomes a poor divisor, so plain
    // linear weights serve.
    if (1.0 - c > 0.01) {
        const float theta = (float)MMath::acos(clampUnit(c));
        const float st = MMath::sin(theta);
        s0 = MMath::sin((1 - t) * theta) / st;
        s1 = MMath::sin(t * theta) / st;
    } else {
        s0 = 1 - t;
        s1 = t;
    }
    w = s0 * a.w + s1 * b.w;
    x = s0 * a.x + s1 * b.x;
    y = s0 * a.y + s1 * b.y;
    z = s0 * a.z + s1 * b.z;
    // Linear weights cut across the arc: halfway at c = 0.99 the length is only about 0.9975.
    normalize();
}

Quaternion::Quaternion(const Quaternion& q0, const Quaternion& q1, const Quaternion& q2, const Quaternion& q3,
                       float t) {
    Quaternion a = q0, b = q1, c = q2, d = q3;
    // The order matters: each key is aligned with its predecessor after that one may itself have
    // been flipped.
    if (a.dot(b) < 0)
        b.negate();
    if (b.dot(c) < 0)
        c.negate();
    if (c.dot(d) < 0)
        d.negate();
    Quaternion s1, s2;
    // s1 and s2 bend the curve near b and c. The final blend weight 2t(1 - t) is 0 at both ends
    // and 0.5 halfway, so the curve still passes through b at t = 0 and c at t = 1.
    s1.squadIntermediate(a, b, c);
    s2.squadIntermediate(b, c, d);
    const Quaternion r1(b, c, t, true);
    const Quaternion r2(s1, s2, t, true);
    *this = Quaternion(r1, r2, 2 * t * (1 - t), true);
}

void Quaternion::getValue(float out[4]) const {
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

void Quaternion::getValue(float* a, float* b, float* c, float* d) const {
    *a = x;
    *b = y;
    *c = z;
    *d = w;
}

Quaternion& Quaternion::negate() {
    setValue(-w, -x, -y, -z);
    return *this;
}

Quaternion& Quaternion::conjugate() {
    setValue(w, -x, -y, -z);
    return *this;
}

Quaternion& Quaternion::add(const Quaternion& q) {
    setValue(w + q.w, x + q.x, y + q.y, z + q.z);
    return *this;
}

Quaternion& Quaternion::sub(const Quaternion& q) {
    setValue(w - q.w, x - q.x, y - q.y, z - q.z);
    return *this;
}

Quaternion& Quaternion::mul(float s) {
    setValue(w * s, x * s, y * s, z * s);
    return *this;
}

Quaternion& Quaternion::div(float s) {
    if (std::fabs(s) <= EPS)
        return *this;
    return mul(1.0f / s);
}

Quaternion& Quaternion::mul(const Quaternion& q) {
    *this = product(*this, q);
    return *this;
}

Quaternion& Quaternion::div(const Quaternion& q) {
    Quaternion inv = q;
    inv.invert();
    return mul(inv);
}

float Quaternion::dot(const Quaternion& q) const {
    return w * q.w + x * q.x + y * q.y + z * q.z;
}

float Quaternion::norm2() const {
    return w * w + x * x + y * y + z * z;
}

float Quaternion::norm() const {
    return std::sqrt(norm2());
}

Quaternion& Quaternion::normalize() {
    const float m = norm();
    if (m <= EPS)
        return *this;
    return mul(1.0f / m);
}

Quaternion& Quaternion::invert() {
    // The limit applies to the squared length: a length of 0.0005 (norm2 2.5e-7) stays as it is,
    // while normalize would still scale it.
    const float n = norm2();
    if (n <= EPS)
        return *this;
    const float r = 1.0f / n;
    setValue(w * r, -x * r, -y * r, -z * r);
    return *this;
}

void Quaternion::fromAngleAndAxis(const float in[4]) {
    const float s = MMath::sin(in[0] / 2);
    setValue(MMath::cos(in[0] / 2), s * in[1], s * in[2], s * in[3]);
}

void Quaternion::toAngleAndAxis(float out[4]) const {
    // acos covers 0 to pi, so the angle covers 0 to 2 pi: w = -0.5 gives about 4.19.
    out[0] = 2 * MMath::acos(clampUnit(w));
    // Without a turn the axis is undefined and the sine too small to divide by; +y is an arbitrary
    // unit axis.
    if (std::fabs(out[0]) <= EPS) {
        out[1] = 0;
        out[2] = 1;
        out[3] = 0;
        return;
    }
    const float r = 1.0f / MMath::sin(out[0] / 2);
    out[1] = x * r;
    out[2] = y * r;
    out[3] = z * r;
}

// Takes v as a quaternion with w = 0. The conjugate equals the inverse only at unit length; a
// length of 2 would stretch v by 4.
void Quaternion::rotateVector(float v[3]) const {
    Quaternion inv = *this;
    inv.conjugate();
    const Quaternion r = product(product(*this, Quaternion(0, v[0], v[1], v[2])), inv);
    v[0] = r.x;
    v[1] = r.y;
    v[2] = r.z;
}

void Quaternion::fromDirection(const float dir[3], const float* up) {
    const float len = vectorLength(dir);
    if (len <= EPS) {
        reset();
        return;
    }
    float n[3];
    scaleVector3(n, dir, 1.0f / len);
    const float c = n[2];
    // Along +z or -z the cross product below vanishes and gives no axis, hence the two early
    // answers.
    if (c == 1.0f) {
        reset();
        return;
    }
    if (c == -1.0f) {
        const float halfTurn[4] = {MMath::PI_F, 0, 1, 0};
        fromAngleAndAxis(halfTurn);
        return;
    }
    const float zAxis[3] = {0, 0, 1};
    float aa[4];
    crossVector3(aa + 1, zAxis, n);
    // fromAngleAndAxis uses the axis as given, and the cross product of two unit vectors is only
    // as long as the sine of their angle.
    normalizeVector3(aa + 1, aa + 1);
    aa[0] = MMath::acos(clampUnit(c));
    fromAngleAndAxis(aa);
    if (!up)
        return;

    const float origin[3] = {0, 0, 0};
    float p[3] = {up[0], up[1], up[2]};
    pointToPlaneProjection(up, origin, n, p);
    // r becomes the place where the first turn took local +y; the roll about n then carries it to
    // p.
    float r[3] = {0, 1, 0};
    rotateVector(r);
    float roll[4];
    crossVector3(roll + 1, r, p);
    // r and p both lie across n, so their cross product runs along n; when
    // they are opposite it vanishes and n itself is the roll axis.
    if (vectorLength(roll + 1) <= EPS)
        roll[1] = n[0], roll[2] = n[1], roll[3] = n[2];
    normalizeVector3(roll + 1, roll + 1);
    roll[0] = angleBetweenVectors(r, p);
    // The roll stands on the left of the product because the left factor acts last; being about n,
    // it leaves the direction alone.
    Quaternion rq;
    rq.fromAngleAndAxis(roll);
    *this = product(rq, *this);
}

// For a unit quaternion the result is the axis times half the turn: 90 degrees about z has w = z =
// 0.7071 and gives (0, 0, 0.7854). Near w = 1 theta / s tends to 1, so the vector part itself
// serves.
void Quaternion::log(float out[3]) const {
    if (std::fabs(w) < 1.0f) {
        const float theta = MMath::acos(clampUnit(w));
        const float s = MMath::sin(theta);
        if (std::fabs(s) > 0.001f) {
            const float k = theta / s;
            out[0] = k * x;
            out[1] = k * y;
            out[2] = k * z;
            return;
        }
    }
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void Quaternion::exp(const float v[3]) {
    const float theta = vectorLength(v);
    w = MMath::cos(theta);
    const float s = MMath::sin(theta);
    if (s > 0.001f) {
        const float k = s / theta;
        x = k * v[0];
        y = k * v[1];
        z = k * v[2];
    } else {
        x = v[0];
        y = v[1];
        z = v[2];
    }
}

// Computes q exp(-(log(q* next) + log(q* prev)) / 4). With evenly spaced keys about one axis the
// two logs cancel and the result is q itself.
void Quaternion::squadIntermediate(const Quaternion& prev, const Quaternion& q, const Quaternion& next) {
    Quaternion inv = q;
    inv.conjugate();
    float ln[3], lp[3];
    product(inv, next).log(ln);
    product(inv, prev).log(lp);
    const float v[3] = {-(ln[0] + lp[0]) / 4, -(ln[1] + lp[1]) / 4, -(ln[2] + lp[2]) / 4};
    Quaternion e;
    e.exp(v);
    *this = product(q, e);
}

void Quaternion::setPrecission() {
    float* parts[4] = {&x, &y, &z, &w};
    for (float* f : parts) {
        *f = FloatBits::toFloat(FloatBits::of(*f) & ~3u);
        // Negative zero becomes plain 0 here too; toIntString would otherwise print it as
        // -2147483648.
        if (std::fabs(*f) <= EPS)
            *f = 0;
    }
}

void Quaternion::toString(char* buf) const {
    std::snprintf(buf, STRING_SIZE, "%f %f %f %f", w, x, y, z);
}

void Quaternion::toIntString(char* buf) const {
    std::snprintf(buf, STRING_SIZE, "%d %d %d %d", FloatBits::signedOf(w), FloatBits::signedOf(x),
                  FloatBits::signedOf(y), FloatBits::signedOf(z));
}

char* Quaternion::fromString(char* text, bool asBits) {
    if (!text)
        return nullptr;
    float v[4];
    char* pos = text;
    for (int i = 0; i < 4; ++i) {
        while (*pos && isSeparator(*pos))
            ++pos;
        if (!*pos)
            return nullptr;
        char* token = pos;
        while (*pos && !isSeparator(*pos))
            ++pos;
        // Noted before the cut overwrites the character: if the text ends early, the loop must
        // stop before it reads beyond the terminator.
        const bool atEnd = *pos == 0;
        *pos = 0;
        v[i] = asBits ? parseFloatBits(token) : (float)std::strtod(token, nullptr);
        ++pos;
        if (atEnd && i < 3)
            return nullptr;
    }
    // Stored only once all four are read, so a failure leaves the quaternion alone, though the
    // text may already be cut.
    setValue(v[0], v[1], v[2], v[3]);
    return pos;
}
