/*
 * Weakens the damage messages waiting for a ship and shifts its perception for as long as the
 * modifier runs. apply() either starts the state or, for one that came from an effect, marks it as
 * refreshed; update() then rewrites the messages, adds the perception change and lets expire()
 * handle the end.
 */
#include "entities/modifiers/Fog.h"

#include "world/Message.h"
#include "core/Attribute.h"
#include "core/ModifierState.h"
#include "core/Ship.h"

void* Fog::create(void*) {
    return static_cast<Modifier*>(new Fog);
}

Fog::Fog() : FieldedModifier({Field::FLOAT, Field::INT}) {}

const char* const* Fog::getFieldNames() {
    static const char* const names[] = {"efficiency", "perceptionEffect", "RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void Fog::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                int origin) {
    ModifierState* s = stateOf(applicable(target), modifier);
    if (!s)
        return;
    if (!s->active) {
        start(*s, caster, casterParty, level, origin);
    } else if (s->origin == ModifierState::FROM_EFFECT) {
        s->elapsedTime = 0.0f;
        s->workByte = 1;
        s->applicationTick = now();
        s->caster = caster;
        s->casterParty = casterParty;
    }
}

void Fog::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 1);
}

int Fog::canApply(Handle target, int, Handle, char*) {
    Ship* ship = shipOf(target);
    return ship && accepts(ship) && !ship->isDead ? 1 : REFUSED;
}

void Fog::activate(Ship* ship, int modifier) {
    standardActivation(ship, modifier);
}

void Fog::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return;
    levelAndModify(s->level);
    // The clock restarts once applications have stopped for over a tick: applied last on tick 10,
    // it is zeroed again on tick 12.
    if (s->workByte && s->applicationTick + 1 < now()) {
        s->elapsedTime = 0.0f;
        s->workByte = 0;
    }
    const float efficiency = real(F_EFFICIENCY);
    // whatever another modifier did with the message
    for (Message* m = firstDamage(ship); m; m = nextDamage(m->next)) {
        const float amount = m->parameters[0].getFloat();
        // Efficiency is a percentage: 40 damage at 25 becomes 40 - 10 = 30, and 100 leaves
        // nothing.
        m->parameters[0].setFloat(amount - amount * efficiency / 100.0f);
    }
    const int perception = integer(F_PERCEPTIONEFFECT);
    ship->abilityRecords[Attribute::PERCEPTION].percentChange += perception;
    addBalance(ship, (perception > 0 ? 1.0f : -1.0f) * weightFactor.real.value * s->level);
    expire(ship, modifier);
}
