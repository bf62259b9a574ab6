#pragma once

#include "entities/FiredWeaponEffect.h"

// The running entries of one fired effect definition, index = entry position.
// Also the value of the script type Effect. Least form: the records and
// clearing; saving and comparing come with the firing.
class EffectId {
public:
    enum { NUM_ENTRIES = 20 };

    // Every record inactive.
    void clear() {
        for (FiredWeaponEffect& e : entries)
            e.active = false;
    }

    FiredWeaponEffect entries[NUM_ENTRIES];
};

static_assert(sizeof(EffectId) == 880, "twenty fired entries");
