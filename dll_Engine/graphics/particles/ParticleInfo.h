#pragma once

#include <cstdint>

// What the owner keeps beside each particle: its age and lifetime (0 or
// less: none), its size and growth per second, and its source.
struct ParticleInfo {
    float age = 0.0f;
    float lifetime = 0.0f;
    float size = 0.0f;
    float growth = 0.0f;
    int32_t sourceIndex = 0;
};

static_assert(sizeof(ParticleInfo) == 20, "particle infos are 20 bytes");
