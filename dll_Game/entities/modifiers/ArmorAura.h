/*
 * Declares an aura modifier with two float definition fields, armour increase and range, on top of
 * FieldedModifier, overriding how it is applied, spread and parsed.
 */
#pragma once

#include "entities/modifiers/FieldedModifier.h"

// Armour for the ship's friends around a gene-given source.
class ArmorAura : public FieldedModifier<2> {
public:
    // Positions 0 and 1 must match the kinds given to the constructor and the order in
    // getFieldNames().
    enum { F_ARMORINCREASE, F_RANGE, NUM_DEFINITION_FIELDS };
    static void* create(void*);

    ArmorAura();
    const char* const* getFieldNames() override;
    void apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
               int origin) override;
    void adapt(ModifierState* states, int modifier, int entityType) override;
    int canApply(Handle target, int modifier, Handle caster, char* reason) override;
    void activate(Ship* ship, int modifier) override;
    void update(Ship* ship, int modifier) override;
    int parseEvent(const char* word) override;
};
