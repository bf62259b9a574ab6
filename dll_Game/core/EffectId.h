#pragma once

#include "core/FiredWeaponEffect.h"

class File;

// The running entries of one fired effect definition, index = entry
// position. Also the value of the script type Effect, copied bit for bit.
class EffectId {
public:
    enum { NUM_ENTRIES = 20 };

    // Every record inactive.
    void clear() {
        for (FiredWeaponEffect& e : entries)
            e.active = false;
    }
    // Active flags equal, kinds equal where active, masks and visual ids equal.
    bool operator==(const EffectId& other) const;
    bool operator!=(const EffectId& other) const { return !(*this == other); }
    // "%d fired" with the number of active records.
    void toString(char* out) const;
    int countActive() const;
    void save(File* file, int indent) const;
    // False, every record untouched, for a count above 20, an index outside
    // 0..19 or lines that end too early.
    bool load(File* file);

    FiredWeaponEffect entries[NUM_ENTRIES];
};

static_assert(sizeof(EffectId) == 880, "twenty fired entries");
static_assert(alignof(EffectId) == 4, "fired entries pack on words");
