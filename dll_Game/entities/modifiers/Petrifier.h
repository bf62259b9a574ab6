/*
 * Declares the stone modifier, whose single field is the armour bonus. It overrides remove as
 * well, since a ship freed early must be given back control.
 */
#pragma once

#include "entities/modifiers/FieldedModifier.h"

// Turns the ship to stone: armoured and unable to act.
class Petrifier : public FieldedModifier<1> {
public:
    // NUM_DEFINITION_FIELDS comes out as 1 and has to agree with the template argument.
    enum { F_ARMORINCREASE, NUM_DEFINITION_FIELDS };
    static void* create(void*);

    Petrifier();
    const char* const* getFieldNames() override;
    void apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
               int origin) override;
    void adapt(ModifierState* states, int modifier, int entityType) override;
    int canApply(Handle target, int modifier, Handle caster, char* reason) override;
    void activate(Ship* ship, int modifier) override;
    void update(Ship* ship, int modifier) override;
    void remove(Ship* ship, int modifier) override;
};
