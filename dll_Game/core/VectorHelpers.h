#pragma once

// 3-vector arithmetic of the ship code, in float precision; vectors are
// three floats, destination first.
const float VECTOR_TOLERANCE = 1e-6f;

float floatAbs(float x);
float floatSqrt(float x);
// Rounds the magnitude to a whole number of steps, half up, keeping the sign.
float roundToStep(float value, float step);
// dst = src, or (0, 0, 0) for no src.
void vectorCopyOrZero(float* dst, const float* src);
void vectorAdd(float* dst, const float* a, const float* b);
void vectorSubtract(float* dst, const float* a, const float* b);
void vectorScale(float* dst, const float* src, float s);
// a + s x b.
void vectorAddScaled(float* dst, const float* a, const float* b, float s);
float vectorLength(const float* v);
float vectorLengthSquared(const float* v);
// Leaves dst as it was for a vector too short to have a direction.
void vectorNormalize(float* dst, const float* src);
// The angle in radians, 0 when either vector is too short.
float vectorAngle(const float* a, const float* b);
// proj = the part of v along axis, rest = v - proj; either may be null.
void vectorProject(const float* v, const float* axis, float* proj, float* rest);
void vectorCross(float* dst, const float* a, const float* b);
