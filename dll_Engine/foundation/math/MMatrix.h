#pragma once

#include "foundation/math/MQuat.h"
#include "foundation/math/MVector3.h"
#include "foundation/math/MVector4.h"

namespace MMath {

// How a builder combines its matrix N with this one: 0 post-multiplies
// (this = this x N, N acts first), anything else pre-multiplies
// (this = N x this, N acts last).
typedef int _MOpCombineType;

// Rows right, up, at, position: the column-major layout of OpenGL. M[r][c] is
// component c of stored row r; a vector is transformed as
// v' = v.x right + v.y up + v.z at + v.w position, and A x B applies B first.
class MMatrix {
public:
    MVector4 m[4];

    MMatrix() { Identity(); }
    explicit MMatrix(const float* p) { Init(p); }

    MMatrix& Identity();
    MMatrix& Zero();
    void Init(const MMatrix& o) { *this = o; }
    void Init(const float* p);
    // M[r][c] = p[4c + r].
    void InitFromTransposed(const float* p);
    void Init(const MVector3& right, const MVector3& up, const MVector3& at, const MVector3& position);
    void InitFromTransposed(const MVector3& a, const MVector3& b, const MVector3& c,
                            const MVector3& position);

    // The fourth component becomes 1.
    void SetRight(const MVector3& v) { m[0].Set(v.x, v.y, v.z, 1.0f); }
    void SetUp(const MVector3& v) { m[1].Set(v.x, v.y, v.z, 1.0f); }
    void SetAt(const MVector3& v) { m[2].Set(v.x, v.y, v.z, 1.0f); }
    void SetPosition(float x, float y, float z) { m[3].Set(x, y, z, 1.0f); }
    void SetPosition(const MVector3& v) { m[3].Set(v.x, v.y, v.z, 1.0f); }
    void SetPosition(const MVector4& v) { m[3] = v; }
    MVector4 GetPosition() const { return m[3]; }
    MVector4 GetUp() const { return m[1]; }
    // (0, 0, 0, 1) outside 0..3.
    MVector4 Row(int i) const;
    MVector4 Column(int i) const;

    // The n-th of the 16 stored floats.
    float& operator[](int n) { return m[(n >> 2) & 3][n & 3]; }
    float operator[](int n) const { return m[(n >> 2) & 3][n & 3]; }
    // Conventional row i, column j: the stored M[j][i].
    float& operator()(int i, int j) { return m[j & 3][i & 3]; }
    float operator()(int i, int j) const { return m[j & 3][i & 3]; }
    float* Ptr() { return &m[0].x; }
    const float* Ptr() const { return &m[0].x; }

    MMatrix& Transpose();
    MMatrix operator*(const MMatrix& n) const;
    MMatrix& operator*=(const MMatrix& n);
    MMatrix operator+(const MMatrix& n) const;
    MMatrix& operator+=(const MMatrix& n);
    MMatrix operator*(float s) const;
    MMatrix& operator*=(float s);
    // Left unchanged when the determinant is at most 1e-6 in magnitude.
    void Invert();

    void SetScale(float x, float y, float z, _MOpCombineType mode);
    void SetScale(float s, _MOpCombineType mode) { SetScale(s, s, s, mode); }
    void SetScale(const MVector3& s, _MOpCombineType mode) { SetScale(s.x, s.y, s.z, mode); }
    void Translate(float x, float y, float z, _MOpCombineType mode);
    void Translate(const MVector3& v, _MOpCombineType mode) { Translate(v.x, v.y, v.z, mode); }
    void Translate(const MVector4& v, _MOpCombineType mode);
    // Degrees: a about y, b about -x, c about -z; a vector turns about z first.
    void Rotate(float a, float b, float c, _MOpCombineType mode);
    // Degrees about the normalised axis, right-handed.
    void Rotate(float angle, const MVector3& axis, _MOpCombineType mode);
    void Rotate(const MQuat& q, _MOpCombineType mode);
    // A placement (local-to-world) matrix whose +z looks from eye at target.
    void SetLookAt(const MVector3& target, const MVector3& up);
    void SetLookAt(const MVector3& eye, const MVector3& target, const MVector3& up);
    void SetPerspective(float l, float r, float b, float t, float n, float f);
    void SetPerspective(float fovy, float aspect, float n, float f);
    void SetOrtho(float l, float r, float b, float t, float n, float f);

private:
    void Combine(const MMatrix& n, _MOpCombineType mode);
};

// A point (w = 1) transformed by the matrix; w is dropped.
MVector3 operator*(const MVector3& v, const MMatrix& m);
MVector3 operator*(const MMatrix& m, const MVector3& v);
MVector3& operator*=(MVector3& v, const MMatrix& m);
MVector4 operator*(const MVector4& v, const MMatrix& m);
MVector4 operator*(const MMatrix& m, const MVector4& v);
MVector4& operator*=(MVector4& v, const MMatrix& m);

} // namespace MMath
