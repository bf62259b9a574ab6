/*
 * Declares the sleep modifier, whose one field is a percentage from which activate() derives the
 * damage needed to wake the ship.
 */
#pragma once

#include "entities/modifiers/FieldedModifier.h"

// Puts the ship to sleep until it has taken enough damage.
class Hybernate : public FieldedModifier<1> {
public:
    enum { F_DAMAGEPERCENT, NUM_DEFINITION_FIELDS };
    static void* create(void*);

    Hybernate();
    const char* const* getFieldNames() override;
    void apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
               int origin) override;
    void adapt(ModifierState* states, int modifier, int entityType) override;
    int canApply(Handle target, int modifier, Handle caster, char* reason) override;
    void activate(Ship* ship, int modifier) override;
    void update(Ship* ship, int modifier) override;
    // Overridden because a sleeper whose modifier is taken off early must still be asked to regain
    // control.
    void remove(Ship* ship, int modifier) override;
};
