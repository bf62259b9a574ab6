#pragma once

#include <cstdint>

// An obstacle of one tick: ships steer around it. Also the element of a
// party's forbidden spheres.
struct MovingSphere {
    int32_t id; // the entity handle's unique id
    float radius;
    float position[3];
    float velocity[3];
};
