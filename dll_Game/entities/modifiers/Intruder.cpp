/*
 * Makes a target ship clone itself for the caster's party. canApply() holds the conditions on
 * ship, blood and maintenance; activate() then sends the clone order with the party and fires the
 * effects. The state has no running phase, because the update() called from activate() ends it
 * straight away.
 */
#include "entities/modifiers/Intruder.h"

#include "core/Player.h"
#include "core/ModifierState.h"
#include "core/Ship.h"
#include "world/Entity.h"

void* Intruder::create(void*) {
    return static_cast<Modifier*>(new Intruder);
}

Intruder::Intruder() : FieldedModifier({}) {}

const char* const* Intruder::getFieldNames() {
    static const char* const names[] = {"RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void Intruder::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                     int origin) {
    applyNew(target, caster, casterParty, modifier, level, origin);
}

void Intruder::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 1);
}

int Intruder::canApply(Handle target, int modifier, Handle caster, char* reason) {
    if (int refusal = ownedRefusal(target, caster, modifier, reason, true, true))
        return refusal;
    Ship* ship = shipOf(target);
    if (!ship->isOrganic)
        return refuse(reason, "TXT_GAME_TARGET_IS_NOT_ORGANIC");
    if (int refusal = hullRefusal(ship, reason))
        return refusal;
    if (ship->category == Ship::LABORATORY && ship->upgradeFlags > 0)
        return refuse(reason, "TXT_GAME_TARGET_IS_UPGRADED_LABORATORY");
    // a caster without a party has nothing to pay with
    Player* party = partyOf(caster);
    if (!party)
        return REFUSED;
    // Having exactly the price is enough: at a value of 120, a party with 120 blood passes and one
    // with 119.5 is refused. This is a test and deducts nothing.
    if (party->bloodAmount < float(ship->calcValueInBlood()))
        return refuse(reason, "TXT_GAME_YOU_DONT_HAVE_ENOUGH_BLOOD");
    if (ship->cloning)
        return refuse(reason, "TXT_GAME_TARGET_IS_ALREADY_CLONING");
    if (!ship->mayClone)
        return refuse(reason, "TXT_GAME_TARGET_CANNOT_CLONE");
    // The clone's upkeep may fill the limit but not pass it: with a limit of 50 and 45 in use, a
    // ship costing 5 is accepted and one costing 6 is refused.
    if (party->maintenanceLimit < party->maintenance + ship->maintenance)
        return refuse(reason, "TXT_GAME_MAINTENANCE_LIMIT_EXCEEDED");
    return stateOf(ship, modifier)->active ? REFUSED : 1;
}

void Intruder::activate(Ship* ship, int modifier) {
    if (!activateSteps(ship, modifier, false))
        return;
    ModifierState* s = stateOf(ship, modifier);
    if (!ship->cloning || ship->mayClone)
        sendOrder(ship, ORDER_CLONE, {s->casterParty});
    fireEffects(BIRTH, ship->getEntity()->getHandle(), s, "none", nullptr);
    update(ship, modifier);
}

void Intruder::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return;
    levelAndModify(s->level);
    end(ship, *s);
}
