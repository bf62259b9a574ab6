#include "foundation/math/MMatrix.h"

#include "foundation/math/Transcendental.h"

#include <cmath>

namespace MMath {

namespace {

float det3(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// The identity but M[i][i] = M[j][j] = cos, M[i][j] = -sin and M[j][i] = sin
// of deg degrees.
MMatrix planeTurn(int i, int j, float deg) {
    const double r = deg * DEG2RAD;
    const float c = (float)MMath::cos(r), s = (float)MMath::sin(r);
    MMatrix n;
    n.m[i][i] = c;
    n.m[i][j] = -s;
    n.m[j][i] = s;
    n.m[j][j] = c;
    return n;
}

} // namespace

MMatrix& MMatrix::Identity() {
    m[0].Set(1, 0, 0, 0);
    m[1].Set(0, 1, 0, 0);
    m[2].Set(0, 0, 1, 0);
    m[3].Set(0, 0, 0, 1);
    return *this;
}

MMatrix& MMatrix::Zero() {
    for (MVector4& r : m)
        r.Set(0, 0, 0, 0);
    return *this;
}

void MMatrix::Init(const float* p) {
    for (int n = 0; n < 16; ++n)
        (*this)[n] = p[n];
}

void MMatrix::InitFromTransposed(const float* p) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = p[4 * c + r];
}

void MMatrix::Init(const MVector3& right, const MVector3& up, const MVector3& at, const MVector3& position) {
    m[0].Set(right.x, right.y, right.z, 0);
    m[1].Set(up.x, up.y, up.z, 0);
    m[2].Set(at.x, at.y, at.z, 0);
    m[3].Set(position.x, position.y, position.z, 1);
}

void MMatrix::InitFromTransposed(const MVector3& a, const MVector3& b, const MVector3& c,
                                 const MVector3& position) {
    Identity();
    for (int r = 0; r < 3; ++r) {
        m[r][0] = a[r];
        m[r][1] = b[r];
        m[r][2] = c[r];
    }
    m[3].Set(position.x, position.y, position.z, 1);
}

MVector4 MMatrix::Row(int i) const {
    if (i < 0 || i > 3)
        return MVector4(0, 0, 0, 1);
    return m[i];
}

MVector4 MMatrix::Column(int i) const {
    if (i < 0 || i > 3)
        return MVector4(0, 0, 0, 1);
    return MVector4(m[0][i], m[1][i], m[2][i], m[3][i]);
}

MMatrix& MMatrix::Transpose() {
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c) {
            const float t = m[r][c];
            m[r][c] = m[c][r];
            m[c][r] = t;
        }
    return *this;
}

MMatrix MMatrix::operator*(const MMatrix& n) const {
    // P[r][c] = sum over k of N[r][k] M[k][c]: each row of N transformed by
    // this matrix.
    MMatrix p;
    for (int r = 0; r < 4; ++r)
        p.m[r] = n.m[r] * *this;
    return p;
}

MMatrix& MMatrix::operator*=(const MMatrix& n) {
    *this = *this * n;
    return *this;
}

MMatrix MMatrix::operator+(const MMatrix& n) const {
    MMatrix p(*this);
    p += n;
    return p;
}

MMatrix& MMatrix::operator+=(const MMatrix& n) {
    for (int r = 0; r < 4; ++r)
        m[r] += n.m[r];
    return *this;
}

MMatrix MMatrix::operator*(float s) const {
    MMatrix p(*this);
    p *= s;
    return p;
}

MMatrix& MMatrix::operator*=(float s) {
    for (MVector4& r : m)
        r *= s;
    return *this;
}

void MMatrix::Invert() {
    // Cofactor of every element from the 3 x 3 minor that leaves out its row
    // and column.
    float cof[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float v[9];
            int k = 0;
            for (int rr = 0; rr < 4; ++rr) {
                if (rr == r)
                    continue;
                for (int cc = 0; cc < 4; ++cc)
                    if (cc != c)
                        v[k++] = m[rr][cc];
            }
            const float d = det3(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
            cof[r][c] = ((r + c) & 1) ? -d : d;
        }
    float det = m[0][0] * cof[0][0];
    det += m[0][1] * cof[0][1];
    det += m[0][2] * cof[0][2];
    det += m[0][3] * cof[0][3];
    if (std::fabs(det) <= EPSILON)
        return;
    // The adjugate is the transposed cofactor matrix.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = cof[c][r] / det;
}

void MMatrix::Combine(const MMatrix& n, _MOpCombineType mode) {
    if (mode == 0)
        *this = *this * n;
    else
        *this = n * *this;
}

void MMatrix::SetScale(float x, float y, float z, _MOpCombineType mode) {
    MMatrix n;
    n.m[0][0] = x;
    n.m[1][1] = y;
    n.m[2][2] = z;
    Combine(n, mode);
}

void MMatrix::Translate(float x, float y, float z, _MOpCombineType mode) {
    MMatrix n;
    n.m[3].Set(x, y, z, 1);
    Combine(n, mode);
}

void MMatrix::Translate(const MVector4& v, _MOpCombineType mode) {
    MMatrix n;
    n.m[3] = v;
    Combine(n, mode);
}

void MMatrix::Rotate(float a, float b, float c, _MOpCombineType mode) {
    MMatrix rot;
    if (a != 0)
        rot = rot * planeTurn(0, 2, a);
    if (b != 0)
        rot = rot * planeTurn(1, 2, b);
    if (c != 0)
        rot = rot * planeTurn(0, 1, c);
    Combine(rot, mode);
}

void MMatrix::Rotate(float angle, const MVector3& axis, _MOpCombineType mode) {
    const MVector3 u = axis.Normalized();
    const double r = angle * DEG2RAD;
    const float c = (float)MMath::cos(r), s = (float)MMath::sin(r);
    const float k = 1 - c;
    MMatrix n;
    n.m[0][0] = u.x * u.x + c * (1 - u.x * u.x);
    n.m[1][1] = u.y * u.y + c * (1 - u.y * u.y);
    n.m[2][2] = u.z * u.z + c * (1 - u.z * u.z);
    n.m[1][0] = k * u.x * u.y - u.z * s;
    n.m[0][1] = k * u.x * u.y + u.z * s;
    n.m[2][0] = k * u.x * u.z + u.y * s;
    n.m[0][2] = k * u.x * u.z - u.y * s;
    n.m[2][1] = k * u.y * u.z - u.x * s;
    n.m[1][2] = k * u.y * u.z + u.x * s;
    Combine(n, mode);
}

void MMatrix::Rotate(const MQuat& q, _MOpCombineType mode) {
    MMatrix n;
    q.ToMatrix(n);
    Combine(n, mode);
}

void MMatrix::SetLookAt(const MVector3& target, const MVector3& up) {
    SetLookAt(MVector3(m[3].x, m[3].y, m[3].z), target, up);
}

void MMatrix::SetLookAt(const MVector3& eye, const MVector3& target, const MVector3& up) {
    MVector3 f = target - eye;
    f.Normalize();
    MVector3 right = f.Cross(up); // up x f
    right.Normalize();
    MVector3 u = right.Cross(f); // f x right
    u.Normalize();
    Init(right, u, f, eye);
}

void MMatrix::SetPerspective(float l, float r, float b, float t, float n, float f) {
    if (l == r || b == t || n == f)
        return;
    Zero();
    m[0][0] = 2 * n / (r - l);
    m[1][1] = 2 * n / (t - b);
    m[2][0] = (r + l) / (r - l);
    m[2][1] = (t + b) / (t - b);
    m[2][3] = -1;
    if (f == -1.0f) {
        // The far plane at infinity.
        m[2][2] = -1;
        m[3][2] = -2 * n;
    } else {
        m[2][2] = (n + f) / (n - f);
        m[3][2] = 2 * n * f / (n - f);
    }
}

void MMatrix::SetPerspective(float fovy, float aspect, float n, float f) {
    const float rad = (float)(fovy * DEG2RAD);
    const float h = (float)MMath::tan(rad / 2) * n;
    SetPerspective(-h * aspect, h * aspect, -h, h, n, f);
}

void MMatrix::SetOrtho(float l, float r, float b, float t, float n, float f) {
    Zero();
    m[0][0] = 2 / (r - l);
    m[1][1] = 2 / (t - b);
    m[2][2] = 2 / (n - f);
    m[3][0] = (r + l) / (l - r);
    m[3][1] = (t + b) / (b - t);
    m[3][2] = (n + f) / (n - f);
    m[3][3] = 1;
}

MVector3 operator*(const MVector3& v, const MMatrix& m) {
    // As a point: w = 1 adds the position row exactly.
    return MVector3(MVector4(v) * m);
}

MVector3 operator*(const MMatrix& m, const MVector3& v) {
    return v * m;
}

MVector3& operator*=(MVector3& v, const MMatrix& m) {
    v = v * m;
    return v;
}

MVector4 operator*(const MVector4& v, const MMatrix& mm) {
    const MVector4* M = mm.m;
    MVector4 out;
    for (int c = 0; c < 4; ++c) {
        float sum = v.x * M[0][c];
        sum += v.y * M[1][c];
        sum += v.z * M[2][c];
        sum += v.w * M[3][c];
        out[c] = sum;
    }
    return out;
}

MVector4 operator*(const MMatrix& m, const MVector4& v) {
    return v * m;
}

MVector4& operator*=(MVector4& v, const MMatrix& m) {
    v = v * m;
    return v;
}

} // namespace MMath
