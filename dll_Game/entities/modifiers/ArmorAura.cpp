/*
 * Raises the armour of its ship by a percentage and, on a source ship, hands the same modifier to
 * living friends in range. activate() decides from the state's origin whether the ship becomes a
 * source, then runs the first update(). Each update() spreads when pulse() says so, and adds the
 * armour whether it spread or not.
 */
#include "entities/modifiers/ArmorAura.h"

#include "core/MatchFilters.h"
#include "core/EntityFilters.h"
#include "world/Entity.h"
#include "world/Group.h"
#include "foundation/LineTokens.h"
#include "core/Attribute.h"
#include "core/ModifierState.h"
#include "core/Ship.h"

void* ArmorAura::create(void*) {
    return static_cast<Modifier*>(new ArmorAura);
}

ArmorAura::ArmorAura() : FieldedModifier({Field::FLOAT, Field::FLOAT}) {}

const char* const* ArmorAura::getFieldNames() {
    static const char* const names[] = {"armorIncrease", "range", "RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void ArmorAura::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                      int origin) {
    applyRefresh(target, caster, casterParty, modifier, level, origin);
}

void ArmorAura::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 1);
}

int ArmorAura::canApply(Handle target, int, Handle caster, char*) {
    return organicTarget(target, caster, true);
}

// Lets a definition use the word "mothership", in any case, for EXTRA_EVENT; other words go to the
// base parser.
int ArmorAura::parseEvent(const char* word) {
    return LineTokens::sameNoCase(word, "mothership") ? EXTRA_EVENT : Modifier::parseEvent(word);
}

void ArmorAura::activate(Ship* ship, int modifier) {
    if (!activateSteps(ship, modifier, false))
        return;
    ModifierState* s = stateOf(ship, modifier);
    // Effects listed for BIRTH start on ships that received the aura, those listed for EXTRA_EVENT
    // on sources, so one activation fires one set or the other.
    int mask = BIRTH;
    if (s->origin == ModifierState::FROM_GENES || s->origin == ModifierState::FROM_CREATOR) {
        makeSource(ship, *s);
        mask = EXTRA_EVENT;
    } else {
        s->extraWord(SOURCE_WORD) = 0;
    }
    fireEffects(mask, ship->getEntity()->getHandle(), s, "none", nullptr);
    update(ship, modifier);
}

void ArmorAura::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return;
    levelAndModify(s->level);
    if (pulse(ship, *s)) {
        // friends in range, the source itself among them
        Entity* e = ship->getEntity();
        FriendlyFilter friendly(e->getPlayer());
        DeadFilter alive;
        alive.negate();
        // Both filters must pass: same side by attitude, and not dead, since DeadFilter is negated
        // above.
        AllOfFilter filter(&friendly, &alive);
        Group near;
        shipsNear(&near, ship, real(F_RANGE), &filter);
        spread(ship, modifier, s->level, near, nullptr);
    }
    addTo(ship->abilityRecords[Attribute::ARMOR].percentChange, real(F_ARMORINCREASE));
    expire(ship, modifier);
}
