#pragma once

#include "core/EffectId.h"
#include "core/WeaponEffectParams.h"

#include <cstdint>

// One loaded ".eff" file: up to twenty entries, the first count in use.
struct EffectDefinition {
    enum { MAX_ENTRIES = 20 };

    // The entries in use, for a walk over them.
    struct InUse {
        WeaponEffectParams* first;
        WeaponEffectParams* last;
        WeaponEffectParams* begin() const { return first; }
        WeaponEffectParams* end() const { return last; }
    };

    // How many entries are in use: the count, within the table.
    int used() const { return count < 0 ? 0 : count > MAX_ENTRIES ? int(MAX_ENTRIES) : int(count); }
    InUse inUse() { return {entries, entries + used()}; }

    int32_t count = 0;
    WeaponEffectParams entries[MAX_ENTRIES];
};

// A fired effect keeps a record for each entry in use.
static_assert(int(EffectDefinition::MAX_ENTRIES) == int(EffectId::NUM_ENTRIES), "a record for each entry");
