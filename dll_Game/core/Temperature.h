/*
 * Pairs an array of Field objects with a name table of the same length, so one FieldIndex finds
 * both.
 */
#pragma once

#include "foundation/Field.h"
#include "foundation/Handle.h"
#include "foundation/TRecycled.h"

class File;

// The levelled numbers of a temperature entry.
class Temperature : public TRecycled<Temperature> {
public:
    enum FieldIndex { TO_WHOM, PARENT_AGE_EFFECT, TARGET_DISTANCE_EFFECT, AMOUNT, RUN_TIME_FIELDS };
    // RUN_TIME_FIELDS is 4: indexes 0 to 3 are definition fields and index 4 is the extra slot.
    enum { NUM_DEFINITION_FIELDS = RUN_TIME_FIELDS, NUM_FIELDS = RUN_TIME_FIELDS + 1 };

    static const char* const fieldNames[NUM_FIELDS];
    static const char* getClassName() { return "Game.Temperature"; }

    Temperature();
    virtual ~Temperature() {}

    bool load(File* file, int mode);
    void levelAndModify(float level);
    void compute(Handle first, Handle second, float age, float* amount);

    Field fields[NUM_FIELDS];
};
