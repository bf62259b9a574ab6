#pragma once

#include <cstdint>

class Tag;

// A blinking light on a ship's body; its four times are at least 0.01 s.
struct SignalLightTag {
    static constexpr float MIN_TIME = 0.01f;
    Tag* tag = nullptr;
    int32_t image = 0;
    int32_t activatesOn = 0;
    bool on = true;
    int32_t color = 0;
    float rgb[3] = {1.0f, 1.0f, 1.0f};
    float size = 1.0f;
    float distanceScaling = 0.5f;
    float delay = 0.0f;
    float fadeInTime = 0.2f;
    float stayTime = 0.4f;
    float fadeOutTime = 0.4f;
    float quietTime = 0.3f;
};
