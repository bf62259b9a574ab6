/*
 * Adds a fixed amount to a ship's armour for as long as the modifier runs, without spreading to
 * other ships. apply() and canApply() hand over to shared helpers, and update() sets the fields
 * for the state's level before it reads the increase.
 */
#include "entities/modifiers/ArmorIncrease.h"

#include "core/Attribute.h"
#include "core/ModifierState.h"
#include "core/Ship.h"

void* ArmorIncrease::create(void*) {
    return static_cast<Modifier*>(new ArmorIncrease);
}

ArmorIncrease::ArmorIncrease() : FieldedModifier({Field::FLOAT}) {}

const char* const* ArmorIncrease::getFieldNames() {
    static const char* const names[] = {"armorIncrease", "RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void ArmorIncrease::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                          int origin) {
    applyRefresh(target, caster, casterParty, modifier, level, origin);
}

void ArmorIncrease::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 0);
}

int ArmorIncrease::canApply(Handle target, int, Handle caster, char*) {
    return organicTarget(target, caster, true);
}

void ArmorIncrease::activate(Ship* ship, int modifier) {
    standardActivation(ship, modifier);
}

void ArmorIncrease::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return;
    levelAndModify(s->level);
    // Goes into the additive part of the armour, while ArmorAura feeds percentChange, so the two
    // do not share a sum.
    addTo(ship->abilityRecords[Attribute::ARMOR].additiveChange, real(F_ARMORINCREASE));
    expire(ship, modifier);
}
