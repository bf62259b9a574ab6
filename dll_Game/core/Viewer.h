#pragma once

#include <cstdint>

// A source of sight of one tick: what a party's entity sees from where.
struct Viewer {
    int32_t owner; // party index
    float position[3];
    float radius;
    float sight;
};
