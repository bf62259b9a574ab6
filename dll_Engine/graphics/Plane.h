#pragma once

// A plane a x + b y + c z + d = 0 whose normal (a, b, c) points inward: a
// point is in front of it when the sum is positive.
struct Plane {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;

    float distance(const float* p) const { return a * p[0] + b * p[1] + c * p[2] + d; }
};
