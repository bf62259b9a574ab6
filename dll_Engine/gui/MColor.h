#pragma once

namespace MsGUI {

// Red, green, blue and alpha, each normally 0 to 1; opaque white by default.
struct MColor {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    MColor() = default;
    MColor(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

    void SetColor(float r_, float g_, float b_, float a_) {
        r = r_;
        g = g_;
        b = b_;
        a = a_;
    }
};

} // namespace MsGUI
