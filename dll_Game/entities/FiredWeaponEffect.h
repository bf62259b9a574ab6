#pragma once

#include "foundation/Handle.h"

#include <cstdint>

// What one fired effect entry started, so that it can be stopped and saved.
// Least form: the record; firing fills it in (the firing code comes with the
// effects it starts).
struct FiredWeaponEffect {
    bool active = false;
    int32_t kind = 0;
    int32_t eventMask = 0;
    Handle target;
    Handle carrier;
    int32_t modifier = 0;
    int32_t visualId = -1;
    Handle sound;
};

static_assert(sizeof(FiredWeaponEffect) == 11 * 4, "a fired entry is eleven words");
