#pragma once

#include "entities/modifiers/FieldedModifier.h"
#include "world/Group.h"

#include <cstdint>

// Puts another modifier on the ships around when it starts.
class ModifyInRange : public FieldedModifier<4> {
public:
    enum { F_RANGE, F_MODIFIERENUMINDEX, F_TOWHOM, F_MODIFYCASTER, NUM_DEFINITION_FIELDS };
    static void* create(void*);

    ModifyInRange();
    const char* const* getFieldNames() override;
    void apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
               int origin) override;
    void adapt(ModifierState* states, int modifier, int entityType) override;
    int canApply(Handle target, int modifier, Handle caster, char* reason) override;
    void activate(Ship* ship, int modifier) override;
    void update(Ship* ship, int modifier) override;
    void remove(Ship* ship, int modifier) override;
    void loaded(const char* path) override;
    // The modifier number of the table entry modifierEnumIndex names, -1 for none.
    int resolve() const;

    // Refilled and emptied by each activation.
    Group group;
    int32_t resolved = -1;
};
