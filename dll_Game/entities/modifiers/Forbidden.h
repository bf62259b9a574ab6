/*
 * Declares the dose counter, whose two integer fields are the amount added per further dose and
 * the sum at which the ship turns berserk.
 */
#pragma once

#include "entities/modifiers/FieldedModifier.h"

// Each further dose counts; enough doses make the ship berserk.
class Forbidden : public FieldedModifier<2> {
public:
    // Both are read with integer(), so the constructor must keep giving Field::INT for these two
    // positions.
    enum { F_AMOUNT, F_TRESHOLD, NUM_DEFINITION_FIELDS };
    static void* create(void*);

    Forbidden();
    const char* const* getFieldNames() override;
    void apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
               int origin) override;
    void adapt(ModifierState* states, int modifier, int entityType) override;
    int canApply(Handle target, int modifier, Handle caster, char* reason) override;
    void activate(Ship* ship, int modifier) override;
    void update(Ship* ship, int modifier) override;
    int parseEvent(const char* word) override;
    void remove(Ship* ship, int modifier) override;
};
