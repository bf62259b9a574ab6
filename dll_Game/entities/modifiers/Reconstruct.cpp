/*
 * Revives a dead organic ship at the request of a caster whose party can afford it. canApply goes
 * through the reasons to refuse, ending with the price and the maintenance limit. apply repeats
 * the basic conditions without giving a reason, and activate sends the request to resurrect. The
 * state does not last: the update called from activate finishes it at once.
 */
#include "entities/modifiers/Reconstruct.h"

#include "core/Player.h"
#include "core/ModifierState.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "flow/EngineLuaFunctions.h"

#include <cstdio>
#include <cstring>

namespace {

// Whether a text holds at most two conversions, each of a floating-point
// value: the price text comes from the data and is used as a format.
bool twoFloatsAtMost(const char* text) {
    // "%.0f of %.0f" passes with two conversions, while "%d", "%s", a "*" width or a third number
    // fail. "%%" prints a percent sign and takes no value, so it is not counted.
    int conversions = 0;
    for (const char* p = text; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        // The test for the end of the text is needed because strchr also finds the terminating
        // zero.
        while (*p && std::strchr("-+ #0123456789.", *p))
            ++p;
        // A lone "%" at the end of the text is refused here as well.
        if (!*p || !std::strchr("fFeEgG", *p) || ++conversions > 2)
            return false;
    }
    return true;
}

} // namespace

void* Reconstruct::create(void*) {
    return static_cast<Modifier*>(new Reconstruct);
}

Reconstruct::Reconstruct() : FieldedModifier({}) {}

const char* const* Reconstruct::getFieldNames() {
    static const char* const names[] = {"RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void Reconstruct::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                        int origin) {
    Ship* ship = applicable(target, false);
    Entity* e = ship ? ship->getEntity() : nullptr;
    // A ship cannot revive itself, and cargo carriers are left out.
    if (!e || e->getHandle() == caster || !ship->isOrganic || !ship->isDead || ship->canCarryGoods)
        return;
    ModifierState* s = stateOf(ship, modifier);
    if (!s->active)
        start(*s, caster, casterParty, level, origin);
}

void Reconstruct::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 0);
}

int Reconstruct::canApply(Handle target, int modifier, Handle caster, char* reason) {
    if (int refusal = ownedRefusal(target, caster, modifier, reason, true, false))
        return refusal;
    Ship* ship = shipOf(target);
    if (!ship->isDead)
        return refuse(reason, "TXT_GAME_TARGET_IS_ALIVE");
    if (!ship->isOrganic)
        return refuse(reason, "TXT_GAME_TARGET_IS_NOT_ORGANIC");
    if (int refusal = hullRefusal(ship, reason))
        return refusal;
    if (ship->canCarryGoods)
        return refuse(reason, "TXT_GAME_TARGET_IS_CARGO");
    if (ship->getEntity()->getState() == Entity::DEAD || ship->loadedDead)
        return refuse(reason, "TXT_GAME_TARGET_IS_DECAYED_BEYOND_REPR");
    // a caster without a party has nothing to pay with
    Player* party = partyOf(caster);
    if (!party)
        return REFUSED;
    const float price = float(ship->calcValueInBlood());
    // Having exactly the price is enough. Blood is only compared here, not taken.
    if (party->bloodAmount < price) {
        const char* text = GetGlobalText("TXT_GAME_PRICE_FOR_THAT_IS");
        // The price fills the first conversion and the party's blood the second; a text with fewer
        // simply leaves the rest unused. A text that fails the check is copied as it stands, and a
        // missing one still refuses.
        if (reason && text && twoFloatsAtMost(text))
            std::snprintf(reason, REASON_SIZE, text, double(price), double(party->bloodAmount));
        else if (reason && text)
            std::snprintf(reason, REASON_SIZE, "%s", text);
        return REFUSED;
    }
    // The wreck's own upkeep counts in advance: with a limit of 100 and 90 in use, a ship costing
    // 10 passes and one costing 11 does not.
    if (party->maintenanceLimit < party->maintenance + ship->maintenance)
        return refuse(reason, "TXT_GAME_MAINTENANCE_LIMIT_EXCEEDED");
    return 1;
}

void Reconstruct::activate(Ship* ship, int modifier) {
    if (!activateSteps(ship, modifier, false))
        return;
    ModifierState* s = stateOf(ship, modifier);
    // a caster that is gone leaves the state running idle until it is taken off
    if (!ship->isOrganic || !exists(s->caster))
        return;
    request(ship, s->caster, MSG_RESURECT_SELF);
    fireEffects(BIRTH, ship->getEntity()->getHandle(), s, "none", nullptr);
    update(ship, modifier);
}

void Reconstruct::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s || !ship->getEntity())
        return;
    levelAndModify(s->level);
    // No lifetime is looked at, so one update is all this state gets.
    s->finish();
    // the birth effects run out by themselves
    fireEffects(DEATH, ship->getEntity()->getHandle(), s, "none", nullptr);
}
