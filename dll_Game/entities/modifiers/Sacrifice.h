#pragma once

#include "entities/modifiers/FieldedModifier.h"

// A ship pours its hit points, or its wreck's blood, into the caster.
class Sacrifice : public FieldedModifier<0> {
public:
    enum { NUM_DEFINITION_FIELDS };
    static void* create(void*);

    Sacrifice();
    const char* const* getFieldNames() override;
    void apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
               int origin) override;
    void adapt(ModifierState* states, int modifier, int entityType) override;
    int canApply(Handle target, int modifier, Handle caster, char* reason) override;
    void activate(Ship* ship, int modifier) override;
    void update(Ship* ship, int modifier) override;
};
