#pragma once

#include "entities/modifiers/FieldedModifier.h"

// Hides the ship in a cloud that swallows part of the damage it takes.
class Fog : public FieldedModifier<2> {
public:
    enum { F_EFFICIENCY, F_PERCEPTIONEFFECT, NUM_DEFINITION_FIELDS };
    static void* create(void*);

    Fog();
    const char* const* getFieldNames() override;
    void apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
               int origin) override;
    void adapt(ModifierState* states, int modifier, int entityType) override;
    int canApply(Handle target, int modifier, Handle caster, char* reason) override;
    void activate(Ship* ship, int modifier) override;
    void update(Ship* ship, int modifier) override;
};
