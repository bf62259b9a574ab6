/*
 * Declares a damaging modifier with two definition fields; the state of each infection lives in
 * the ModifierState.
 */
#pragma once

#include "entities/modifiers/FieldedModifier.h"

// Periodic damage; stronger doses stack.
class Parasites : public FieldedModifier<2> {
public:
    // These index the fields, so they must follow the order of the constructor's list and of
    // getFieldNames.
    enum { F_DAMAGE, F_CYCLELENGTH, NUM_DEFINITION_FIELDS };
    static void* create(void*);

    Parasites();
    const char* const* getFieldNames() override;
    void apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
               int origin) override;
    void adapt(ModifierState* states, int modifier, int entityType) override;
    int canApply(Handle target, int modifier, Handle caster, char* reason) override;
    void activate(Ship* ship, int modifier) override;
    void update(Ship* ship, int modifier) override;
};
