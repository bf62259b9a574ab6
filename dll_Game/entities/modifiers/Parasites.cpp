/*
 * Eats at a ship in cycles and grows with each further dose. The first apply starts the state; a
 * later one only leaves its dose in work3 and raises the workByte flag. update adds a waiting dose
 * to the level, runs the damage timer in work1 and then checks for expiry.
 */
#include "entities/modifiers/Parasites.h"

#include "core/ModifierState.h"
#include "core/Ship.h"
#include "world/Entity.h"

void* Parasites::create(void*) {
    return static_cast<Modifier*>(new Parasites);
}

Parasites::Parasites() : FieldedModifier({Field::FLOAT, Field::FLOAT}) {}

const char* const* Parasites::getFieldNames() {
    static const char* const names[] = {"damage", "cycleLength", "RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void Parasites::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                      int origin) {
    ModifierState* s = stateOf(applicable(target), modifier);
    if (!s)
        return;
    if (!s->active) {
        start(*s, caster, casterParty, level, origin);
    } else {
        // the dose is added on the next update but one
        s->workByte = 1;
        s->applicationTick = now();
        // The fraction is cut off, so 2.9 counts as 2. A second dose that arrives before the first
        // is taken in replaces it.
        s->work3 = int32_t(level);
    }
    s->caster = caster;
    s->casterParty = casterParty;
}

void Parasites::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 1);
}

int Parasites::canApply(Handle target, int, Handle, char*) {
    Ship* ship = shipOf(target);
    if (!ship)
        return REFUSED;
    return accepts(ship) ? 5 : 1;
}

void Parasites::activate(Ship* ship, int modifier) {
    standardActivation(ship, modifier);
}

void Parasites::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s || !ship->getEntity())
        return;
    levelAndModify(s->level);
    // A dose given on tick 10 is taken in from tick 12 on.
    if (s->workByte && s->applicationTick + 1 < now()) {
        s->workByte = 0;
        const int32_t dose = s->work3;
        s->work3 = 0;
        s->level += float(dose);
        // The dose also turns back the clock by that many percent: with 50 elapsed, a dose of 20
        // leaves 40, so the infection lasts longer.
        s->elapsedTime -= float(dose) * s->elapsedTime / 100.0f;
        levelAndModify(s->level);
    }
    addBalance(ship, -weightFactor.real.value * s->level);
    float timer = ModifierState::getFloat(s->work1) + tick();
    // The timer must pass the cycle length, not just reach it. It restarts from zero, and the
    // excess is dropped.
    if (timer > real(F_CYCLELENGTH)) {
        sendDamageFrom(Handle(), ship->getEntity()->getHandle(), real(F_DAMAGE), 0, s->casterParty, -1, 1);
        timer = 0.0f;
    }
    ModifierState::setFloat(s->work1, timer);
    expire(ship, modifier);
}
