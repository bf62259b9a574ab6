/*
 * Declares the delayed swap as a modifier with a single definition field, the delay itself, which
 * update() compares with the state's elapsed time.
 */
#pragma once

#include "entities/modifiers/FieldedModifier.h"

// After a delay the ship and the caster swap places.
class Exchange : public FieldedModifier<1> {
public:
    // The enumerator is an index into fields, so its order must match the kinds given to the
    // constructor and getFieldNames().
    enum { F_ACTIVATIONTIME, NUM_DEFINITION_FIELDS };
    static void* create(void*);

    Exchange();
    const char* const* getFieldNames() override;
    void apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
               int origin) override;
    void adapt(ModifierState* states, int modifier, int entityType) override;
    int canApply(Handle target, int modifier, Handle caster, char* reason) override;
    void activate(Ship* ship, int modifier) override;
    void update(Ship* ship, int modifier) override;
};
