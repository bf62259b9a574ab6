/*
 * Turns a ship into a delayed blast that costs it its life. update counts the time, and once a
 * state of origin FROM_EFFECT has outlived its lifetime, the ship's blood value is split evenly
 * among the living enemies in range. The carrier then dies as well, whether or not an enemy was
 * near.
 */
#include "entities/modifiers/OneForAll.h"

#include "core/MatchFilters.h"
#include "core/EntityFilters.h"
#include "world/Entity.h"
#include "world/Group.h"
#include "core/Attribute.h"
#include "core/ModifierState.h"
#include "core/Ship.h"

void* OneForAll::create(void*) {
    return static_cast<Modifier*>(new OneForAll);
}

OneForAll::OneForAll() : FieldedModifier({Field::FLOAT}) {}

const char* const* OneForAll::getFieldNames() {
    static const char* const names[] = {"range", "RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void OneForAll::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                      int origin) {
    applyNew(target, caster, casterParty, modifier, level, origin);
}

void OneForAll::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 0);
}

int OneForAll::canApply(Handle target, int modifier, Handle, char* reason) {
    int refusal = commonRefusal(target, modifier, reason, "TXT_GAME_TARGET_ALREADY_HAS_ONEFORALL", false);
    return refusal ? refusal : 1;
}

void OneForAll::activate(Ship* ship, int modifier) {
    standardActivation(ship, modifier);
}

void OneForAll::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return;
    levelAndModify(s->level);
    s->elapsedTime += tick();
    if (s->origin != ModifierState::FROM_EFFECT || !(s->elapsedTime > lifetime.real.value))
        return;
    Entity* e = ship->getEntity();
    // Enemies are those of the ship's own party, while the damage and deaths are sent under the
    // caster's party.
    HostileFilter hostile(e->getPlayer());
    DeadFilter alive;
    alive.negate();
    AllOfFilter filter(&hostile, &alive);
    Group near;
    shipsNear(&near, ship, real(F_RANGE), &filter);
    near.remove(e->getHandle(), false);
    // Copied before end is called, because the last order below still needs it.
    const int party = s->casterParty;
    // Without this check an empty range would divide by zero.
    if (near.getSize() > 0) {
        const float share = float(ship->calcValueInBlood()) / float(near.getSize());
        for (int i = 0; i < near.getSize(); ++i) {
            Ship* other = Ship::of(near.getEntity(i));
            // A value of 300 over 3 ships makes a share of 100: a ship with 100 hit points is sent
            // damage, one with 99 is sent its death directly.
            if (other && other->hitPoints >= share)
                sendDamage(e, near.getMember(i), share, party);
            else
                sendDie(e, near.getMember(i), 0, party);
        }
    }
    end(ship, *s);
    // Both wreckage settings go in before the death is sent, so they are in place when it is
    // handled.
    ship->wreckageTime = 0.0f;
    ship->wreckageStays = false;
    sendDie(e, e->getHandle(), 1, party);
}
