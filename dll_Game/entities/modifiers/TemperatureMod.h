/*
 * Declares a modifier with a heat change, a range and a yes/no switch for spreading.
 */
#pragma once

#include "entities/modifiers/FieldedModifier.h"

// Heats or cools the ship, and may spread from a gene-given source.
class TemperatureMod : public FieldedModifier<3> {
public:
    // The first two entries are read with real and the third with yes, so their order must agree
    // with FLOAT, FLOAT, YES_NO in the constructor.
    enum { F_TEMPERATURECHANGE, F_RANGE, F_SPREADIFGENETIC, NUM_DEFINITION_FIELDS };
    static void* create(void*);

    TemperatureMod();
    const char* const* getFieldNames() override;
    void apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
               int origin) override;
    void adapt(ModifierState* states, int modifier, int entityType) override;
    int canApply(Handle target, int modifier, Handle caster, char* reason) override;
    void activate(Ship* ship, int modifier) override;
    void update(Ship* ship, int modifier) override;
};
