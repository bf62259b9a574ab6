#pragma once

#include "foundation/Field.h"
#include "foundation/Handle.h"

#include <cstdint>

class File;

// The parameter block of one weapon: the definition of a weapon file and
// each ship's own running copy. Fields are positional, one line each, in
// the order of fieldNames.
class Weapon {
public:
    enum FieldIndex {
        WEAPON_TYPE,
        TARGET_TYPE,
        CATEGORY,
        CARRIER_TYPE,
        IS_ITEM,
        PRICE,
        APPLICABLE_TO_SELF,
        APPLICABLE_TO_FRIEND,
        APPLICABLE_TO_ENEMY,
        FIRE_AND_FORGET,
        ON_SELF_EFFECT,
        ON_FRIEND_EFFECT,
        ON_ENEMY_EFFECT,
        MIN_RANGE,
        MAX_RANGE,
        ALLOWED_FIRING_DEVIATION,
        ALLOWED_TARGET_DEVIATION,
        GLOBAL_AOE_RADIUS,
        COOLDOWN,
        HEATING,
        BLOOD_COST_TYPE,
        BLOOD_COST,
        EFFECT_ON_HP,
        EFFECT_ON_WEAPONS,
        EFFECT_ON_BEHAVIOR,
        EFFECT_ON_DAMAGE,
        NUM_FIELDS
    };
    // Weapon categories.
    enum { FIREPOWER = 0, ARTILLERY = 1, CRIPPLER = 2, BOOSTER = 3, FORCE = 4 };
    // Bits of effectOnHP and effectOnWeapons the gene choices test.
    enum { HP_HEALS = 32, PROTECTS_FROM_PROJECTILES = 1, REMOVES_CRIPPLING = 8 };
    // Reading modes: state (a saved ship) and definition (a weapon file).
    enum { STATE_MODE = 0, DEFINITION_MODE = 1 };

    static const char* const fieldNames[NUM_FIELDS];

    // An empty handle and the 26 fields with their kinds.
    Weapon();

    // Reads the 26 field lines (definition mode clears the header first).
    bool load(File* file, int mode);
    void levelAndModify(float level);
    // Clears every field's modifications and marks the block valid.
    void resetLevels();

    // A field's levelled value, whatever its kind; 0 outside the fields.
    float value(int field) const;

    // Base values of the fields, as the rating and the gene choices read them.
    int32_t flags(int i) const { return fields[i].flags; }
    bool yes(int i) const { return fields[i].yesNo; }
    int32_t baseInt(int i) const { return fields[i].integer.base; }
    float baseFloat(int i) const { return fields[i].real.base; }

    bool valid = false;
    bool loaded = false;
    float workTime = 0;
    int32_t workCount = 0;
    Handle workTarget;
    Field fields[NUM_FIELDS];
};
