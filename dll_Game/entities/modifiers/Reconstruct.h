/*
 * Declares the reviving modifier, which has no definition fields of its own.
 */
#pragma once

#include "entities/modifiers/FieldedModifier.h"

// Brings a wreck back to life for a price.
class Reconstruct : public FieldedModifier<0> {
public:
    // Being the only constant it is 0, matching the template argument and the empty list given to
    // the constructor.
    enum { NUM_DEFINITION_FIELDS };
    static void* create(void*);

    Reconstruct();
    const char* const* getFieldNames() override;
    void apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
               int origin) override;
    void adapt(ModifierState* states, int modifier, int entityType) override;
    int canApply(Handle target, int modifier, Handle caster, char* reason) override;
    void activate(Ship* ship, int modifier) override;
    void update(Ship* ship, int modifier) override;
};
