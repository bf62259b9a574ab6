/*
 * Holds a ship stunned while cooling it and draining its hit points. activate() sends the stun and
 * stores the weapon index that update() passes along with its damage and death messages. Each
 * update() then lowers heat, disables the ship and either sends damage or, near half the base hit
 * points, kills it. Every way out, including remove(), asks the ship to regain control, which
 * pairs with the stun.
 */
#include "entities/modifiers/Freezer.h"

#include "core/Attribute.h"
#include "core/ModifierState.h"
#include "core/Ship.h"
#include "world/Entity.h"

namespace {

enum { WEAPON = 1 };

} // namespace

void* Freezer::create(void*) {
    return static_cast<Modifier*>(new Freezer);
}

Freezer::Freezer() : FieldedModifier({Field::FLOAT, Field::FLOAT}) {}

const char* const* Freezer::getFieldNames() {
    static const char* const names[] = {"freeze", "eatBlood", "RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void Freezer::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                    int origin) {
    applyRaise(target, caster, casterParty, modifier, level, origin);
}

void Freezer::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 1 | 256);
}

int Freezer::canApply(Handle target, int modifier, Handle, char* reason) {
    if (int refusal = basicRefusal(target, modifier, reason, true, true))
        return refusal;
    Ship* ship = shipOf(target);
    if (ship->technology == Ship::ICE)
        return refuse(reason, "TXT_GAME_IS_MADE_OF_ICE");
    return stateOf(ship, modifier)->active ? 1 : 5;
}

void Freezer::activate(Ship* ship, int modifier) {
    if (!activateSteps(ship, modifier, true))
        return;
    ModifierState* s = stateOf(ship, modifier);
    request(ship, s->caster, MSG_STUN);
    // Stored before the update() call below, which already reads this word for its messages.
    s->extraWord(WEAPON) = knownIndex(Attribute::WEAPON_TYPE_ID, "freezer", Attribute::MAX_WEAPONS);
    update(ship, modifier);
}

void Freezer::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s || !ship->getEntity())
        return;
    levelAndModify(s->level);
    s->elapsedTime += tick();
    if (ship->heat > 0.0f) {
        ship->heat -= tick() * real(F_FREEZE);
        // Cooling stops at zero, so a large tick can't leave the heat negative.
        if (ship->heat < 0.0f)
            ship->heat = 0.0f;
    }
    ship->disabled = true;
    const Handle self = ship->getEntity()->getHandle();
    const int weapon = s->extraWord(WEAPON);
    const float drain = tick() * real(F_EATBLOOD);
    // The limit is half the base hit points with the fraction cut off: base 75 gives 37, so a ship
    // at 38 facing a drain of 1 dies now.
    if (ship->hitPoints - drain <= float(int(0.5f * ship->baseHitPoints)) && !ship->isDead) {
        sendDieFrom(s->caster, self, s->casterParty, weapon, 0);
        end(ship, *s);
        request(ship, s->caster, MSG_REGAIN_CONTROL_OF_SELF);
        return;
    }
    sendDamageFrom(s->caster, self, drain, 0, s->casterParty, weapon, 0);
    addBalance(ship, -weightFactor.real.value * s->level);
    // the freeze's clock runs at two tick lengths a tick
    s->elapsedTime += tick();
    // Because of the double step, a lifetime of 10 ends after a little more than 5 units of tick
    // time; states of another origin don't time out here.
    if (s->origin == ModifierState::FROM_EFFECT && s->elapsedTime > lifetime.real.value) {
        end(ship, *s);
        request(ship, s->caster, MSG_REGAIN_CONTROL_OF_SELF);
    }
}

void Freezer::remove(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (s && s->active && s->runState == ModifierState::RUNNING)
        request(ship, s->caster, MSG_REGAIN_CONTROL_OF_SELF);
    Modifier::remove(ship, modifier);
}
