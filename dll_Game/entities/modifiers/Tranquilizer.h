/*
 * Declares a modifier with three integer fields; waiting doses are kept in ModifierState, not
 * here.
 */
#pragma once

#include "entities/modifiers/FieldedModifier.h"

// Slows the ship and its weapons; a stronger dose adds up.
class Tranquilizer : public FieldedModifier<3> {
public:
    // The order must agree with getFieldNames, since integer is called with these values to read a
    // field.
    enum { F_SPEEDEFF, F_PERCEFF, F_WEAPEFF, NUM_DEFINITION_FIELDS };
    static void* create(void*);

    Tranquilizer();
    const char* const* getFieldNames() override;
    void apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
               int origin) override;
    void adapt(ModifierState* states, int modifier, int entityType) override;
    int canApply(Handle target, int modifier, Handle caster, char* reason) override;
    void activate(Ship* ship, int modifier) override;
    void update(Ship* ship, int modifier) override;
};
