#pragma once

namespace MMath {

// The tolerance of the library: the single-precision value of 1e-6, compared
// with less-than-or-equal unless a routine says otherwise.
const float EPSILON = 1e-6f;
// Degrees to radians. Deliberately this double, not the full-precision pi/180:
// every machine must turn the same angle into the same radians.
const double DEG2RAD = 0.017453292519943;
const float PI_F = 3.1415927f;

} // namespace MMath
