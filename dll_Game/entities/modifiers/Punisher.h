/*
 * Declares the modifier that makes acting costly. Three of its six fields are damage rates, and
 * the two factors change the look of the running effects.
 */
#pragma once

#include "entities/modifiers/FieldedModifier.h"

// Hurts the ship for every move and shot, and shows it.
class Punisher : public FieldedModifier<6> {
public:
    // The order is that of the names in getFieldNames; inserting a constant shifts the later ones.
    enum {
        F_MOVINGDAMAGE,
        F_FIRINGDAMAGE,
        F_BASEDAMAGE,
        F_CYCLELENGTH,
        F_SIZEFACTOR,
        F_FREQUENCYFACTOR,
        NUM_DEFINITION_FIELDS
    };
    static void* create(void*);

    Punisher();
    const char* const* getFieldNames() override;
    void apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
               int origin) override;
    void adapt(ModifierState* states, int modifier, int entityType) override;
    int canApply(Handle target, int modifier, Handle caster, char* reason) override;
    void activate(Ship* ship, int modifier) override;
    void update(Ship* ship, int modifier) override;
};
