#pragma once

// The simulation's own transcendental functions. Players on other machines,
// other C libraries or other compilers must compute every value of the world
// bit for bit alike, and the C library's last bits differ between versions
// and between compilers' built-in expansions. These are made of additions,
// multiplications, divisions and square roots only, which IEEE rounds the
// same everywhere, and they are within 2 ulp of the exact result over the
// whole domain. The float forms compute in double and round once.
//
// Outside the domain: sin, cos and tan of an infinity are NaN; asin and acos
// clamp their argument to [-1, 1] (acos(1.0000001f) is 0, as a dot product of
// two unit vectors may come out a little above 1); log of a negative number
// is NaN, of zero -infinity. A NaN argument gives a NaN.

namespace MMath {

float sin(float x);
double sin(double x);
float cos(float x);
double cos(double x);
// Both from one argument reduction.
void sincos(float x, float* s, float* c);
void sincos(double x, double* s, double* c);
float tan(float x);
double tan(double x);
float asin(float x);
double asin(double x);
float acos(float x);
double acos(double x);
float atan(float x);
double atan(double x);
// The angle of (x, y) in [-pi, pi], signed as y, with the C library's
// results for zeros and infinities.
float atan2(float y, float x);
double atan2(double y, double x);
float log(float x);
double log(double x);
float log10(float x);
double log10(double x);
float cbrt(float x);
double cbrt(double x);
// e^x: 0 below the least subnormal's range, infinity above the largest
// double's.
double exp(double x);

} // namespace MMath
