#pragma once

#include "foundation/Field.h"
#include "foundation/Handle.h"

#include <cstdint>

class File;
class Ship;
class SpecificEntity;
class WeaponEffectParams;
struct ModifierState;

// The shared definition of one modifier (a ".mdf" file): its category, its
// levelled numbers and its effect definition, with the operations a ship's
// modifier state runs through. The classes are created by name under the
// base "Modifier" and fill the abstract operations.
//
// Least form: the fields, the operations in their slot order and the
// definition reader; the life cycle on a ship comes with the modifier
// framework.
class Modifier {
public:
    enum { OTHER = 4 };
    enum { REFUSED = -10000 };
    static const char* const BASE_CLASS;

    Modifier();
    virtual ~Modifier() {}

    // The class's own field array (definition fields and a placeholder).
    virtual Field* getFields(int* total, int* definitionCount) = 0;
    // Definition field names, then "RUN_TIME_FIELDS" and "NUM_FIELDS".
    virtual const char* const* getFieldNames() = 0;
    virtual void execute(Ship* ship, int modifier);
    virtual void modifyDamage(WeaponEffectParams* entry, int modifier, Handle owner, Handle receiver,
                              ModifierState* state);
    virtual void apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                       int origin) = 0;
    virtual void adapt(ModifierState* states, int modifier, int entityType) = 0;
    virtual void unused(int, int) {}
    // A score: REFUSED, or a value that is added up.
    virtual int canApply(Handle target, int modifier, Handle caster, char* reason) = 0;
    virtual void activate(Ship* ship, int modifier) = 0;
    virtual void update(Ship* ship, int modifier) = 0;
    // "birth" 1, "death" 2, anything else 0.
    virtual int parseEvent(const char* word);
    virtual void remove(Ship* ship, int modifier);

    // Reads the definition part of a modifier file, after its header lines.
    bool loadDefinition(File* file, LoadType mode);
    // Levels weightFactor, lifetime and the class's definition fields.
    void levelAndModify(float level);

    int32_t category = OTHER;
    Field weightFactor;
    Field lifetime;
    Field placeholder;
    int32_t effectDefinition = -1;
};
