/*
 * Arithmetic on three-float vectors, with fixed answers for those too short to have a direction.
 * Sums, differences and scaling go component by component, so dst may be one of the inputs;
 * normalising, angles and projection build on them and share VECTOR_TOLERANCE.
 */
#include "core/VectorHelpers.h"

#include "foundation/math/Transcendental.h"

#include <cmath>

float floatAbs(float x) {
    return std::fabs(x);
}

float floatSqrt(float x) {
    return std::sqrt(x);
}

// The step must not be 0. For -7.5 and step 5 the sign is -1 and 1.5 + 0.5 truncates to 2, giving
// -10; -7 gives -5.
float roundToStep(float value, float step) {
    float sign = value * step < 0 ? -1.0f : 1.0f;
    return step * sign * std::trunc(value * sign / step + 0.5f);
}

void vectorCopyOrZero(float* dst, const float* src) {
    for (int i = 0; i < 3; ++i)
        dst[i] = src ? src[i] : 0.0f;
}

void vectorAdd(float* dst, const float* a, const float* b) {
    for (int i = 0; i < 3; ++i)
        dst[i] = a[i] + b[i];
}

void vectorSubtract(float* dst, const float* a, const float* b) {
    for (int i = 0; i < 3; ++i)
        dst[i] = a[i] - b[i];
}

void vectorScale(float* dst, const float* src, float s) {
    for (int i = 0; i < 3; ++i)
        dst[i] = s * src[i];
}

void vectorAddScaled(float* dst, const float* a, const float* b, float s) {
    for (int i = 0; i < 3; ++i)
        dst[i] = a[i] + s * b[i];
}

float vectorLengthSquared(const float* v) {
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

float vectorLength(const float* v) {
    return std::sqrt(vectorLengthSquared(v));
}

void vectorNormalize(float* dst, const float* src) {
    float length = vectorLength(src);
    if (length <= VECTOR_TOLERANCE)
        return;
    vectorScale(dst, src, 1.0f / length);
}

namespace {

float dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // namespace

float vectorAngle(const float* a, const float* b) {
    float la = vectorLength(a);
    float lb = vectorLength(b);
    if (la <= VECTOR_TOLERANCE || lb <= VECTOR_TOLERANCE)
        return 0;
    float c = dot(a, b) / (la * lb);
    // Rounding can push the cosine of parallel vectors slightly past 1 or -1, where acos has no
    // answer.
    if (c >= 1)
        return 0;
    if (c <= -1)
        return 3.1415927f;
    return MMath::acos(c);
}

void vectorProject(const float* v, const float* axis, float* proj, float* rest) {
    float along[3] = {0, 0, 0};
    // The tolerance meets the squared length here, so vectors up to about 0.001 long count as
    // zero.
    if (vectorLengthSquared(v) <= VECTOR_TOLERANCE) {
        vectorCopyOrZero(proj ? proj : along, nullptr);
        if (rest)
            vectorCopyOrZero(rest, nullptr);
        return;
    }
    float axisSquared = dot(axis, axis);
    // The axis need not have unit length: v (3, 4, 0) on axis (2, 0, 0) gives t = 6 / 4 = 1.5, so
    // proj is (3, 0, 0) and rest (0, 4, 0). A zero axis leaves all of v in rest.
    float t = axisSquared != 0 ? dot(v, axis) / axisSquared : 0.0f;
    vectorScale(along, axis, t);
    // v is read again for rest after this write, so proj must not be v when both are wanted.
    if (proj)
        vectorCopyOrZero(proj, along);
    if (rest)
        vectorSubtract(rest, v, along);
}

void vectorCross(float* dst, const float* a, const float* b) {
    // Locals hold the result until all inputs are read, so dst may be a or b.
    float x = a[1] * b[2] - a[2] * b[1];
    float y = a[2] * b[0] - a[0] * b[2];
    float z = a[0] * b[1] - a[1] * b[0];
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}
