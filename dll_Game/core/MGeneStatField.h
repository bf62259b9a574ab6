#pragma once

#include <cstdint>

// Damage a party dealt with one weapon or gene.
struct MGeneStatField {
    int32_t unused = 0;
    float damage = 0.0f;
};
