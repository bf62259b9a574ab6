/*
 * Kills its ship when the modifier's time is up and shares the ship's value in blood as healing
 * among wounded friends nearby. Until then update() only sets the fields and counts time. At the
 * end it gathers living friends in range, keeps the wounded, sends the heals, ends the state and
 * sends the death message, in that order.
 */
#include "entities/modifiers/BloodRain.h"

#include "core/MatchFilters.h"
#include "core/EntityFilters.h"
#include "world/Entity.h"
#include "world/Group.h"
#include "core/Attribute.h"
#include "core/ModifierState.h"
#include "core/Ship.h"

void* BloodRain::create(void*) {
    return static_cast<Modifier*>(new BloodRain);
}

BloodRain::BloodRain() : FieldedModifier({Field::FLOAT}) {}

const char* const* BloodRain::getFieldNames() {
    static const char* const names[] = {"range", "RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void BloodRain::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                      int origin) {
    applyNew(target, caster, casterParty, modifier, level, origin);
}

void BloodRain::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 0);
}

int BloodRain::canApply(Handle target, int modifier, Handle, char* reason) {
    int refusal = commonRefusal(target, modifier, reason, "TXT_GAME_TARGET_ALREADY_HAS_BLOODRAIN", false);
    return refusal ? refusal : 1;
}

void BloodRain::activate(Ship* ship, int modifier) {
    standardActivation(ship, modifier);
}

namespace {

// Compares with a tiny tolerance, so float rounding does not make an unhurt ship count as wounded;
// 99.5 of 100 is wounded.
bool fullHealth(const Ship* s) {
    float d = s->hitPoints - s->maxHitPoints;
    return (d < 0.0f ? -d : d) <= 0.000001f;
}

} // namespace

void BloodRain::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return;
    levelAndModify(s->level);
    s->elapsedTime += tick();
    // Only effect-given states get past this line, and only once elapsed time is above the
    // lifetime, not equal to it.
    if (s->origin != ModifierState::FROM_EFFECT || !(s->elapsedTime > lifetime.real.value))
        return;
    Entity* e = ship->getEntity();
    FriendlyFilter friendly(e->getPlayer());
    DeadFilter alive;
    alive.negate();
    AllOfFilter filter(&friendly, &alive);
    Group near;
    shipsNear(&near, ship, real(F_RANGE), &filter);
    // The ship is about to die, so it must not take a share itself.
    near.remove(e->getHandle(), false);
    const int value = ship->calcValueInBlood();
    Group wounded;
    for (int i = 0; i < near.getSize(); ++i) {
        Ship* other = Ship::of(near.getEntity(i));
        if (other && !fullHealth(other))
            wounded.add(near.getMember(i));
    }
    // friends all at full health get nothing, and the ship dies all the same
    if (wounded.getSize() > 0) {
        // Only the wounded count in the divisor: a value of 90 with five friends near, three of
        // them hurt, gives 30 each.
        const float share = float(value) / float(wounded.getSize());
        for (int i = 0; i < wounded.getSize(); ++i)
            sendHeal(e, wounded.getMember(i), share);
    }
    // Copied before end() works on the state, because the death message still needs it.
    const int party = s->casterParty;
    end(ship, *s);
    ship->wreckageTime = 0.0f;
    ship->wreckageStays = false;
    sendDie(e, e->getHandle(), 1, party);
}
