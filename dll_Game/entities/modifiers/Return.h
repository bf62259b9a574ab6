/*
 * Declares a modifier with five definition fields, made through create and driven through the
 * overridden apply, activate and update.
 */
#pragma once

#include "entities/modifiers/FieldedModifier.h"

// Keeps part of each hit away and sends part back to the attacker.
class Return : public FieldedModifier<5> {
public:
    // The values index the definition fields, so NUM_DEFINITION_FIELDS stays last and has to equal
    // the template argument, 5 here.
    enum {
        F_DAMAGETAKEN,
        F_DAMAGERETURNED,
        F_REACTFREQ,
        F_REACTSPEED,
        F_REACTLIFETIME,
        NUM_DEFINITION_FIELDS
    };
    static void* create(void*);

    Return();
    const char* const* getFieldNames() override;
    void apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
               int origin) override;
    void adapt(ModifierState* states, int modifier, int entityType) override;
    int canApply(Handle target, int modifier, Handle caster, char* reason) override;
    void activate(Ship* ship, int modifier) override;
    void update(Ship* ship, int modifier) override;
};
