#pragma once

#include "foundation/Handle.h"
#include "foundation/TRecycled.h"

#include <cstdint>

class File;

// What one fired effect entry started, so that it can be stopped later and
// saved with the match. Plain words and handles: records are copied whole
// (modifier states, script values) and never own what they name.
class FiredWeaponEffect : public TRecycled<FiredWeaponEffect> {
public:
    static const char* getClassName() { return "Game.FiredWeaponEffect"; }

    // Ends what the record started when it is active and its mask shares a
    // bit with mask; the record becomes inactive.
    void stop(int mask);
    // One line per item, each beginning with indent tabs.
    void save(File* file, int indent) const;
    // False, the record unchanged, when the lines end too early.
    bool load(File* file);

    bool active = false;
    int32_t kind = 0;
    int32_t eventMask = 0;
    Handle target;
    Handle carrier;
    int32_t modifier = 0;
    int32_t visualId = -1;
    Handle sound;
};

static_assert(sizeof(FiredWeaponEffect) == 44, "a fired entry is eleven words");
static_assert(alignof(FiredWeaponEffect) == 4, "fired entries pack on words");
