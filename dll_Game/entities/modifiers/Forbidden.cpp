/*
 * Counts doses on a ship and turns it berserk when their sum reaches a threshold. Each apply() on
 * an active state adds to work3, and update() watches that sum, with work2 as a latch so the
 * change happens once. The BERSERK byte then keeps the ship disabled on later updates until the
 * lifetime runs out or remove() is called.
 */
#include "entities/modifiers/Forbidden.h"

#include "foundation/LineTokens.h"
#include "core/Attribute.h"
#include "core/ModifierState.h"
#include "core/Ship.h"
#include "world/Entity.h"

namespace {

// Extra word 1 (a byte): the ship is berserk.
enum { BERSERK = 1 };

} // namespace

void* Forbidden::create(void*) {
    return static_cast<Modifier*>(new Forbidden);
}

Forbidden::Forbidden() : FieldedModifier({Field::INT, Field::INT}) {}

const char* const* Forbidden::getFieldNames() {
    static const char* const names[] = {"amount", "treshold", "RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

// Lets definitions attach effects to the word "berserk" in upper or lower case; update() fires
// them as EXTRA_EVENT.
int Forbidden::parseEvent(const char* word) {
    return LineTokens::sameNoCase(word, "berserk") ? EXTRA_EVENT : Modifier::parseEvent(word);
}

void Forbidden::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                      int origin) {
    ModifierState* s = stateOf(applicable(target), modifier);
    if (!s)
        return;
    if (s->active) {
        s->level = level > s->level ? level : s->level;
        s->workByte = 1;
        s->applicationTick = now();
        // The dose that starts the state adds nothing here. From a sum of 0 with amount 2 and
        // threshold 5, further doses give 2, 4 and 6, so the third one tips the ship over.
        s->work3 += integer(F_AMOUNT);
    } else {
        start(*s, caster, casterParty, level, origin);
    }
    s->caster = caster;
    s->casterParty = casterParty;
}

void Forbidden::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 1);
}

int Forbidden::canApply(Handle target, int modifier, Handle, char* reason) {
    int refusal = basicRefusal(target, modifier, reason, true, true);
    return refusal ? refusal : 1;
}

void Forbidden::activate(Ship* ship, int modifier) {
    if (!activateSteps(ship, modifier, false))
        return;
    ModifierState* s = stateOf(ship, modifier);
    // Has to be cleared before update() runs below, which would otherwise read a leftover byte and
    // disable the ship.
    ModifierState::setByte(s->extraWord(BERSERK), 0);
    fireEffects(BIRTH, ship->getEntity()->getHandle(), s, "none", nullptr);
    update(ship, modifier);
}

void Forbidden::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    Entity* e = ship->getEntity();
    if (!s || !e)
        return;
    levelAndModify(s->level);
    if (s->workByte && s->applicationTick + 1 < now()) {
        s->elapsedTime = 0.0f;
        s->workByte = 0;
    }
    if (ModifierState::getByte(s->extraWord(BERSERK))) {
        ship->disabled = true;
        addBalance(ship, -weightFactor.real.value * s->level);
    }
    const Handle self = e->getHandle();
    if (s->work3 >= integer(F_TRESHOLD) && !s->work2) {
        s->work2 = 1;
        request(ship, self, MSG_BERSERK);
        // Restarting the clock gives the berserk phase a full lifetime of its own, however long
        // the doses took to add up.
        s->elapsedTime = 0.0f;
        fireEffects(EXTRA_EVENT, self, s, "none", nullptr);
        ModifierState::setByte(s->extraWord(BERSERK), 1);
        // the caster's own shot on the ship has done its work
        if (Ship* caster = shipOf(s->caster))
            caster->sendOrderToTarget(
                knownIndex(Attribute::WEAPON_TYPE_ID, "forbidden", Attribute::MAX_WEAPONS), s->caster);
    }
    s->elapsedTime += tick();
    if (s->origin == ModifierState::FROM_EFFECT && s->elapsedTime > lifetime.real.value) {
        s->finish();
        request(ship, self, MSG_STOP_BERSERK);
        fireEffects(DEATH, self, s, "none", nullptr);
        stopEffects(EXTRA_EVENT, s->runningEffects);
        stopEffects(BIRTH, s->runningEffects);
    }
}

void Forbidden::remove(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    // The state is checked before the base class removes the modifier, and a state that isn't
    // running sends no stop request.
    if (s && s->active && s->runState == ModifierState::RUNNING && ship->getEntity())
        request(ship, ship->getEntity()->getHandle(), MSG_STOP_BERSERK);
    Modifier::remove(ship, modifier);
}
