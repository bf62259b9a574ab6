/*
 * Declares the parasite modifier with two float fields, the drain per unit of time and the size of
 * its damage pool, and its own event word.
 */
#pragma once

#include "entities/modifiers/FieldedModifier.h"

// A parasite creature that eats the ship and kills it at half hit points.
class Breeder : public FieldedModifier<2> {
public:
    // These index the definition fields only; the running values sit in the state's extra words.
    enum { F_EATBLOOD, F_BREEDERHP, NUM_DEFINITION_FIELDS };
    static void* create(void*);

    Breeder();
    const char* const* getFieldNames() override;
    void apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
               int origin) override;
    void adapt(ModifierState* states, int modifier, int entityType) override;
    int canApply(Handle target, int modifier, Handle caster, char* reason) override;
    void activate(Ship* ship, int modifier) override;
    void update(Ship* ship, int modifier) override;
    int parseEvent(const char* word) override;
};
