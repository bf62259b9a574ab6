#pragma once

#include "foundation/Field.h"
#include "foundation/Handle.h"
#include "foundation/TRecycled.h"

class File;

// The levelled numbers of a damage entry of an effect definition.
class Damage : public TRecycled<Damage> {
public:
    enum FieldIndex {
        TO_WHOM,
        PARENT_AGE_EFFECT,
        TARGET_DISTANCE_EFFECT,
        CONSIDER_ARMOR,
        AMOUNT,
        RUN_TIME_FIELDS
    };
    enum { NUM_DEFINITION_FIELDS = RUN_TIME_FIELDS, NUM_FIELDS = RUN_TIME_FIELDS + 1 };
    // toWhom 1 sends the damage to the owner, anything else to the target.
    enum { TO_OWNER = 1 };

    static const char* const fieldNames[NUM_FIELDS];
    static const char* getClassName() { return "Game.Damage"; }

    Damage();
    virtual ~Damage() {}

    // Definition mode (1) reads the definition fields, state mode (0) all of
    // them with the separator, one line each.
    bool load(File* file, int mode);
    void levelAndModify(float level);
    // distance x targetDistanceEffect x 0.01 + age x parentAgeEffect + amount,
    // with the levelled values; distance 0 when either entity is missing.
    void compute(Handle first, Handle second, float age, float* amount, bool* considerArmor);

    Field fields[NUM_FIELDS];
};
