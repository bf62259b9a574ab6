/*
 * Changes a ship's heat tick by tick and can pass the modifier on to friendly ships nearby.
 * activate decides whether the ship becomes a source or just a carrier, then runs the first
 * update. In update a pulse first spreads the modifier, after which the ship's own heat is
 * changed, clamped and entered in the balance.
 */
#include "entities/modifiers/TemperatureMod.h"

#include "core/MatchFilters.h"
#include "core/EntityFilters.h"
#include "world/Entity.h"
#include "world/Group.h"
#include "core/Attribute.h"
#include "core/ModifierState.h"
#include "core/Ship.h"

void* TemperatureMod::create(void*) {
    return static_cast<Modifier*>(new TemperatureMod);
}

TemperatureMod::TemperatureMod() : FieldedModifier({Field::FLOAT, Field::FLOAT, Field::YES_NO}) {}

const char* const* TemperatureMod::getFieldNames() {
    static const char* const names[] = {"temperatureChange", "range", "spreadIfGenetic", "RUN_TIME_FIELDS",
                                        "NUM_FIELDS"};
    return names;
}

void TemperatureMod::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                           int origin) {
    applyRefresh(target, caster, casterParty, modifier, level, origin);
}

void TemperatureMod::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 0);
}

// Gives no reason text when it refuses, and does not ask whether the modifier is already running.
// The null test of ship comes first because the later tests use it.
int TemperatureMod::canApply(Handle target, int, Handle caster, char*) {
    Ship* ship = shipOf(target);
    return ship && exists(caster) && accepts(ship) && !ship->isDead ? 1 : REFUSED;
}

void TemperatureMod::activate(Ship* ship, int modifier) {
    if (!activateSteps(ship, modifier, false))
        return;
    ModifierState* s = stateOf(ship, modifier);
    // A modifier put on by an effect does not make its ship a source, whatever the field says, so
    // a ship that caught it this way does not start a spread of its own here.
    if (s->origin != ModifierState::FROM_EFFECT && yes(F_SPREADIFGENETIC)) {
        makeSource(ship, *s);
    } else {
        s->extraWord(SOURCE_WORD) = 0;
        fireEffects(BIRTH, ship->getEntity()->getHandle(), s, "none", nullptr);
    }
    update(ship, modifier);
}

void TemperatureMod::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return;
    levelAndModify(s->level);
    Entity* e = ship->getEntity();
    if (pulse(ship, *s)) {
        FriendlyFilter friendly(e->getPlayer());
        DeadFilter alive;
        // DeadFilter is turned round to let living ships through. The combined filter is given the
        // addresses of the two locals, which must therefore outlive the search.
        alive.negate();
        AllOfFilter filter(&friendly, &alive);
        Group near;
        shipsNear(&near, ship, real(F_RANGE), &filter);
        // ice does not take it, nor a ship that is not warm
        Group warm;
        for (int i = 0; i < near.getSize(); ++i) {
            Ship* other = Ship::of(near.getEntity(i));
            // A neighbour cooled to a heat of 1 or less is passed over, and so is the source
            // itself.
            if (other && other != ship && other->technology != Ship::ICE && other->heat > 1.0f)
                warm.add(near.getMember(i));
        }
        spread(ship, modifier, s->level, warm, e);
    }
    const float change = real(F_TEMPERATURECHANGE);
    // The change is per unit of tick time: 2 with a tick of 0.5 adds 1. From 99.5 that gives
    // 100.5, which is cut to 100, so heat stays between 0 and 100.
    ship->heat += tick() * change;
    if (ship->heat < 0.0f)
        ship->heat = 0.0f;
    if (ship->heat > 100.0f)
        ship->heat = 100.0f;
    // Heating counts for the ship; cooling or no change counts against it.
    addBalance(ship, (change > 0.0f ? 1.0f : -1.0f) * weightFactor.real.value * s->level);
    expire(ship, modifier);
}
