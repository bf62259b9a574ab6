/*
 * Drains the hit points of one ship into the caster that put the modifier on it. apply starts an
 * idle state, activate fires the BIRTH effects and runs the first update at once, and each update
 * then works out one portion and moves it. The state holds the caster's handle, which is looked up
 * afresh in every update, so the drain ends when the caster is gone.
 */
#include "entities/modifiers/Sacrifice.h"

#include "core/GameState.h"
#include "core/ModifierState.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/World.h"

// The void pointer holds a Modifier address, not a Sacrifice one, so whoever gets it must cast it
// back to Modifier*.
void* Sacrifice::create(void*) {
    return static_cast<Modifier*>(new Sacrifice);
}

Sacrifice::Sacrifice() : FieldedModifier({}) {}

const char* const* Sacrifice::getFieldNames() {
    static const char* const names[] = {"RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

// A running drain is left as it is: a second application changes neither its caster nor its level.
void Sacrifice::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                      int origin) {
    ModifierState* s = stateOf(applicable(target, false), modifier);
    if (s && !s->active)
        start(*s, caster, casterParty, level, origin);
}

void Sacrifice::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 0);
}

// A dead ship is accepted whoever owns it, while a living one must be friendly to the caster's
// player. If the caster or the match cannot be found, friendly is false and a living target is
// refused. ship is used without a null test, so basicRefusal has to turn away targets that have
// none.
int Sacrifice::canApply(Handle target, int modifier, Handle caster, char* reason) {
    if (int refusal = basicRefusal(target, modifier, reason, true, false))
        return refusal;
    Ship* ship = shipOf(target);
    if (ship->category == Ship::STATION)
        return refuse(reason, "TXT_GAME_TARGET_IS_STATION");
    if (ship->canCarryGoods)
        return refuse(reason, "TXT_GAME_TARGET_IS_CARGO");
    if (stateOf(ship, modifier)->active)
        return refuse(reason, "TXT_GAME_TARGET_ALREADY_HAS_SACRIFICE");
    World* world = World::current();
    Entity* by = world && !caster.isDummy() ? world->getEntity(caster) : nullptr;
    GameState* match = GameState::current();
    const bool friendly =
        by && match && match->attitude(by->getPlayer(), ship->getEntity()) == Player::FRIENDLY;
    if (ship->isDead || friendly)
        return 1;
    return refuse(reason, "TXT_GAME_TARGET_IS_NOT_A_FRIENDLY_UNIT");
}

void Sacrifice::activate(Ship* ship, int modifier) {
    if (!activateSteps(ship, modifier, false))
        return;
    ModifierState* s = stateOf(ship, modifier);
    Handle caster = s->caster;
    fireEffects(BIRTH, ship->getEntity()->getHandle(), s, "none", &caster);
    update(ship, modifier);
}

namespace {

// Used both when a wreck has been emptied and when the modifier ends on a dead ship.
void wreckGone(Ship* ship) {
    ship->wreckageTime = 0.0f;
    ship->wreckageStays = false;
}

} // namespace

void Sacrifice::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    Entity* e = ship->getEntity();
    if (!s || !e)
        return;
    levelAndModify(s->level);
    s->elapsedTime += tick();
    Handle casterHandle = s->caster;
    World* world = World::current();
    Entity* caster = world && !casterHandle.isDummy() ? world->getEntity(casterHandle) : nullptr;
    // Lifetime ends the drain for a modifier that came from an effect; with another origin it runs
    // on until the caster is gone.
    if ((s->origin == ModifierState::FROM_EFFECT && s->elapsedTime > lifetime.real.value) || !caster) {
        s->finish();
        fireEffects(DEATH, e->getHandle(), s, "none", &casterHandle);
        stopEffects(BIRTH, s->runningEffects);
        if (ship->isDead)
            wreckGone(ship);
        return;
    }
    Ship* receiver = Ship::ofPart(caster->getSpecific());
    // Nothing moves when the ship is empty, the caster has no ship or the receiver is already
    // full, but the modifier stays active and tries again in the next update.
    if (ship->hitPoints <= 0.0f || !receiver || !(receiver->hitPoints < receiver->maxHitPoints))
        return;
    float amount = ship->hitPoints;
    const float remaining = lifetime.real.value - s->elapsedTime;
    // With 100 hit points and 4 left of the lifetime the portion is 25. If the receiver lacks just
    // 10, the next step cuts it to 10. Once the lifetime is over the whole of hitPoints is
    // offered.
    if (remaining > 0.0f)
        amount = amount / remaining;
    const float missing = receiver->maxHitPoints - receiver->hitPoints;
    amount = amount < missing ? amount : missing;
    if (!ship->isDead) {
        sendHeal(e, e->getHandle(), -amount);
    } else {
        // A wreck loses the points directly, not through sendHeal, with 0 as the floor, and
        // additionalBlood is kept equal to what remains.
        ship->hitPoints -= amount;
        if (ship->hitPoints <= 0.0f) {
            ship->hitPoints = 0.0f;
            wreckGone(ship);
        }
        ship->additionalBlood = ship->hitPoints;
    }
    sendHeal(e, casterHandle, amount);
}
