/*
 * Declares the bell modifier with two float fields, a damage percentage and a range, and overrides
 * modifyDamage() besides the usual calls, since shots and incoming damage are treated in different
 * places.
 */
#pragma once

#include "entities/modifiers/FieldedModifier.h"

// Shields the friends of its caster's party: their shots and the damage they take.
class ChurchBellAura : public FieldedModifier<2> {
public:
    // The order is shared with getFieldNames(): 0 reads "damageEffect" and 1 reads "range".
    enum { F_DAMAGEEFFECT, F_RANGE, NUM_DEFINITION_FIELDS };
    static void* create(void*);

    ChurchBellAura();
    const char* const* getFieldNames() override;
    void apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
               int origin) override;
    void adapt(ModifierState* states, int modifier, int entityType) override;
    int canApply(Handle target, int modifier, Handle caster, char* reason) override;
    void activate(Ship* ship, int modifier) override;
    void update(Ship* ship, int modifier) override;
    int parseEvent(const char* word) override;
    void modifyDamage(WeaponEffectParams* entry, int modifier, Handle owner, Handle receiver,
                      ModifierState* state) override;
};
