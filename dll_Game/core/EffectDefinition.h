#pragma once

#include "core/WeaponEffectParams.h"

#include <cstdint>

// One loaded ".eff" file: up to twenty entries, the first count in use.
struct EffectDefinition {
    enum { MAX_ENTRIES = 20 };

    int32_t count = 0;
    WeaponEffectParams entries[MAX_ENTRIES];
};
