/*
 * Declares a modifier with two float percentages, one taken from perception and one added to
 * stealth, built on FieldedModifier.
 */
#pragma once

#include "entities/modifiers/FieldedModifier.h"

// Blinds the ship and hides it.
class BlueFog : public FieldedModifier<2> {
public:
    // NUM_DEFINITION_FIELDS comes out as 2 and has to agree with the template argument and the
    // constructor's list.
    enum { F_PERCEPTIONDECREASE, F_STEALTHINCREASE, NUM_DEFINITION_FIELDS };
    static void* create(void*);

    BlueFog();
    const char* const* getFieldNames() override;
    void apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
               int origin) override;
    void adapt(ModifierState* states, int modifier, int entityType) override;
    int canApply(Handle target, int modifier, Handle caster, char* reason) override;
    void activate(Ship* ship, int modifier) override;
    void update(Ship* ship, int modifier) override;
};
