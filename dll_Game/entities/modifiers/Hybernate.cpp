/*
 * Puts a ship to sleep and wakes it when enough damage has come in or, for a state from an effect,
 * when its lifetime is over. activate() stuns the ship and fixes the wake threshold in an extra
 * word, while update() adds up the incoming damage in another. Waking ends the state and asks the
 * ship to regain control; remove() sends the same request for a state still running.
 */
#include "entities/modifiers/Hybernate.h"

#include "core/ModifierState.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Message.h"

namespace {

// Extra words: the damage taken and the threshold that wakes the ship.
enum { TAKEN = 1, THRESHOLD = 2 };

} // namespace

void* Hybernate::create(void*) {
    return static_cast<Modifier*>(new Hybernate);
}

Hybernate::Hybernate() : FieldedModifier({Field::FLOAT}) {}

const char* const* Hybernate::getFieldNames() {
    static const char* const names[] = {"damagePercent", "RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void Hybernate::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                      int origin) {
    ModifierState* s = stateOf(applicable(target), modifier);
    if (!s)
        return;
    if (!s->active) {
        start(*s, caster, casterParty, level, origin);
    } else if (s->origin == ModifierState::FROM_EFFECT) {
        // the sleeper keeps its caster
        s->level = level > s->level ? level : s->level;
        s->elapsedTime = 0.0f;
        s->work1 = 0;
        // A new application clears the damage count along with the clock, so the sleeper again
        // needs the whole threshold to wake.
        ModifierState::setFloat(s->extraWord(TAKEN), 0.0f);
    }
}

void Hybernate::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 1);
}

int Hybernate::canApply(Handle target, int modifier, Handle, char* reason) {
    if (int refusal = basicRefusal(target, modifier, reason, true, true))
        return refusal;
    return stateOf(shipOf(target), modifier)->active ? 1 : 5;
}

void Hybernate::activate(Ship* ship, int modifier) {
    if (!activateSteps(ship, modifier, false))
        return;
    ModifierState* s = stateOf(ship, modifier);
    s->elapsedTime = 0.0f;
    request(ship, s->caster, MSG_STUN);
    fireEffects(BIRTH, ship->getEntity()->getHandle(), s, "none", nullptr);
    ModifierState::setFloat(s->extraWord(TAKEN), 0.0f);
    // With 200 maximum hit points, 100 base and 20 percent, this is (200 - 50) * 20 / 100 = 30. It
    // is computed once, so a later change of level or maximum doesn't move it.
    const float threshold =
        (ship->maxHitPoints - 0.5f * ship->baseHitPoints) * real(F_DAMAGEPERCENT) / 100.0f;
    ModifierState::setFloat(s->extraWord(THRESHOLD), threshold);
    update(ship, modifier);
}

void Hybernate::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    Entity* e = ship->getEntity();
    if (!s || !e)
        return;
    levelAndModify(s->level);
    ship->disabled = true;
    addBalance(ship, -weightFactor.real.value * s->level);
    float taken = ModifierState::getFloat(s->extraWord(TAKEN));
    for (Message* m = firstDamage(ship); m; m = nextDamage(m->next))
        if (m->sender != e->getHandle())
            taken += m->parameters[0].getFloat();
    ModifierState::setFloat(s->extraWord(TAKEN), taken);
    s->elapsedTime += tick();
    const bool expired = s->origin == ModifierState::FROM_EFFECT && s->elapsedTime > lifetime.real.value;
    // Reaching the threshold exactly is enough to wake. A threshold of 0 therefore ends the sleep
    // on the first update.
    if (!expired && taken < ModifierState::getFloat(s->extraWord(THRESHOLD)))
        return;
    end(ship, *s);
    request(ship, s->caster, MSG_REGAIN_CONTROL_OF_SELF);
}

void Hybernate::remove(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (s && s->active && s->runState == ModifierState::RUNNING)
        request(ship, s->caster, MSG_REGAIN_CONTROL_OF_SELF);
    Modifier::remove(ship, modifier);
}
