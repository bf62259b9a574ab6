/*
 * Raises or lowers a ship's speed by a fixed amount and a percentage. Applying and activating are
 * left to the shared applyRaise and standardActivation; the class itself adds the field values to
 * the speed record in each update and then lets expire decide about the end.
 */
#include "entities/modifiers/Speed.h"

#include "core/Attribute.h"
#include "core/ModifierState.h"
#include "core/Ship.h"

void* Speed::create(void*) {
    return static_cast<Modifier*>(new Speed);
}

Speed::Speed() : FieldedModifier({Field::FLOAT, Field::FLOAT}) {}

const char* const* Speed::getFieldNames() {
    static const char* const names[] = {"speedBoostAbs", "speedBoostPercent", "RUN_TIME_FIELDS",
                                        "NUM_FIELDS"};
    return names;
}

void Speed::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                  int origin) {
    applyRaise(target, caster, casterParty, modifier, level, origin);
}

void Speed::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 1);
}

// Returns 5 for a ship without this modifier and 1 for one that already has it, so the two cases
// can be told apart.
int Speed::canApply(Handle target, int modifier, Handle, char* reason) {
    int refusal = commonRefusal(target, modifier, reason, nullptr, true);
    if (refusal)
        return refusal;
    return stateOf(shipOf(target), modifier)->active ? 1 : 5;
}

void Speed::activate(Ship* ship, int modifier) {
    standardActivation(ship, modifier);
}

void Speed::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return;
    levelAndModify(s->level);
    Attribute& speed = ship->abilityRecords[Attribute::SPEED];
    const float boostAbs = real(F_SPEEDBOOSTABS), boostPercent = real(F_SPEEDBOOSTPERCENT);
    addTo(speed.additiveChange, boostAbs);
    addTo(speed.percentChange, boostPercent);
    // One positive field is enough to count as help: -5 absolute with 10 percent enters the
    // balance with a plus sign, while two zeros enter it with a minus.
    const bool helps = boostAbs > 0.0f || boostPercent > 0.0f;
    addBalance(ship, (helps ? 1.0f : -1.0f) * weightFactor.real.value * s->level);
    expire(ship, modifier);
}
