/*
 * Declares a modifier with two float fields, whose bleeding state is kept per ship in
 * ModifierState and not in members here.
 */
#pragma once

#include "entities/modifiers/FieldedModifier.h"

// Makes the ship bleed after every hit.
class Soften : public FieldedModifier<2> {
public:
    // The order has to match the types in the constructor and the first entries of getFieldNames.
    enum { F_DAMAGEAMOUNT, F_BLEEDINGTIME, NUM_DEFINITION_FIELDS };
    static void* create(void*);

    Soften();
    const char* const* getFieldNames() override;
    void apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
               int origin) override;
    void adapt(ModifierState* states, int modifier, int entityType) override;
    int canApply(Handle target, int modifier, Handle caster, char* reason) override;
    void activate(Ship* ship, int modifier) override;
    void update(Ship* ship, int modifier) override;
};
