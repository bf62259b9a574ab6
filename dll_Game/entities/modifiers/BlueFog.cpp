/*
 * Lowers a ship's perception and raises its stealth by percentages while the modifier runs.
 * apply() starts the state or restarts its clock, and each update() adds both changes again after
 * setting the fields for the level. Effect-given states end here once their lifetime is passed; no
 * other origin is timed out in update().
 */
#include "entities/modifiers/BlueFog.h"

#include "core/Attribute.h"
#include "core/ModifierState.h"
#include "core/Ship.h"

void* BlueFog::create(void*) {
    return static_cast<Modifier*>(new BlueFog);
}

BlueFog::BlueFog() : FieldedModifier({Field::FLOAT, Field::FLOAT}) {}

const char* const* BlueFog::getFieldNames() {
    static const char* const names[] = {"perceptionDecrease", "stealthIncrease", "RUN_TIME_FIELDS",
                                        "NUM_FIELDS"};
    return names;
}

void BlueFog::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                    int origin) {
    ModifierState* s = stateOf(applicable(target), modifier);
    if (!s)
        return;
    // A second application keeps the running level and origin and only restarts the clock; the
    // caster and its party are replaced in both cases.
    if (s->active) {
        s->elapsedTime = 0.0f;
        s->work1 = 0;
    } else {
        start(*s, caster, casterParty, level, origin);
    }
    s->caster = caster;
    s->casterParty = casterParty;
}

void BlueFog::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 1);
}

int BlueFog::canApply(Handle target, int modifier, Handle, char*) {
    Ship* ship = shipOf(target);
    if (!ship || !accepts(ship) || ship->isDead)
        return REFUSED;
    // Tells a refresh from a first application: 1 if the ship already has the fog, 5 if not.
    return stateOf(ship, modifier)->active ? 1 : 5;
}

void BlueFog::activate(Ship* ship, int modifier) {
    standardActivation(ship, modifier);
}

void BlueFog::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return;
    levelAndModify(s->level);
    Attribute& perception = ship->abilityRecords[Attribute::PERCEPTION];
    Attribute& stealth = ship->abilityRecords[Attribute::STEALTH];
    addTo(perception.percentChange, -real(F_PERCEPTIONDECREASE));
    addTo(stealth.percentChange, real(F_STEALTHINCREASE));
    s->elapsedTime += tick();
    if (s->origin == ModifierState::FROM_EFFECT && s->elapsedTime > lifetime.real.value) {
        // back to normal in the very tick it ends
        end(ship, *s);
        // Cancels what this same update added above: a perception decrease of 30 gives -30 and
        // then +30, so nothing is left.
        addTo(perception.percentChange, real(F_PERCEPTIONDECREASE));
        addTo(stealth.percentChange, -real(F_STEALTHINCREASE));
    }
}
