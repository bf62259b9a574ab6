/*
 * Makes a ship helpless but harder to hurt. activate sends it a stun, and each update adds the
 * armour bonus and marks it disabled again. The stun must be matched by a message that returns
 * control, which update sends at expiry and remove sends when the state is taken off while still
 * running.
 */
#include "entities/modifiers/Petrifier.h"

#include "core/Attribute.h"
#include "core/ModifierState.h"
#include "core/Ship.h"

void* Petrifier::create(void*) {
    return static_cast<Modifier*>(new Petrifier);
}

Petrifier::Petrifier() : FieldedModifier({Field::FLOAT}) {}

const char* const* Petrifier::getFieldNames() {
    static const char* const names[] = {"armorIncrease", "RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void Petrifier::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                      int origin) {
    applyRaise(target, caster, casterParty, modifier, level, origin);
}

void Petrifier::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 1 | 256);
}

int Petrifier::canApply(Handle target, int modifier, Handle, char* reason) {
    if (int refusal = basicRefusal(target, modifier, reason, true, true))
        return refusal;
    Ship* ship = shipOf(target);
    // Stone ships are turned away before the state is looked at, even if they already carry it.
    if (ship->technology == Ship::STONE)
        return refuse(reason, "TXT_GAME_IS_MADE_OF_STONE");
    // A ship without the modifier scores 5, one that would only be raised scores 1.
    return stateOf(ship, modifier)->active ? 1 : 5;
}

void Petrifier::activate(Ship* ship, int modifier) {
    if (!activateSteps(ship, modifier, true))
        return;
    request(ship, stateOf(ship, modifier)->caster, MSG_STUN);
    update(ship, modifier);
}

void Petrifier::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return;
    levelAndModify(s->level);
    // The bonus is the armorIncrease field, added to the armour's percent change.
    addTo(ship->abilityRecords[Attribute::ARMOR].percentChange, real(F_ARMORINCREASE));
    ship->disabled = true;
    addBalance(ship, -weightFactor.real.value * s->level);
    s->elapsedTime += tick();
    if (s->origin == ModifierState::FROM_EFFECT && s->elapsedTime > lifetime.real.value) {
        end(ship, *s);
        request(ship, s->caster, MSG_REGAIN_CONTROL_OF_SELF);
    }
}

void Petrifier::remove(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    // A state that was never activated sent no stun, so it needs no release. The request comes
    // before the base class's remove because it reads the caster from the state.
    if (s && s->active && s->runState == ModifierState::RUNNING)
        request(ship, s->caster, MSG_REGAIN_CONTROL_OF_SELF);
    Modifier::remove(ship, modifier);
}
