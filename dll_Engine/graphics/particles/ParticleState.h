#pragma once

#include "foundation/math/Quaternion.h"

// One tick's record of a particle: where it is, how it faces and looks.
struct ParticleState {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float facing[3] = {0.0f, 0.0f, 1.0f};
    float up[3] = {0.0f, 1.0f, 0.0f};
    Quaternion spin;
    Quaternion orientation;
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    float size = 0.0f;
    float length = 0.0f;
    float texOffset = 0.0f;
    float opacity = 0.0f;
};
