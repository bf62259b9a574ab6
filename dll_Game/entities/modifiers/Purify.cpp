/*
 * Strips modifiers from a ship once, at activation, and then merely waits for its own state to
 * expire. Unlike Placenta it leaves the ship's accepted categories alone, so new modifiers are not
 * shut out by it.
 */
#include "entities/modifiers/Purify.h"

#include "core/ModifierState.h"
#include "core/Ship.h"
#include "world/Entity.h"

void* Purify::create(void*) {
    return static_cast<Modifier*>(new Purify);
}

Purify::Purify() : FieldedModifier({}) {}

const char* const* Purify::getFieldNames() {
    static const char* const names[] = {"RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void Purify::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                   int origin) {
    applyCleansing(target, caster, casterParty, modifier, level, origin);
}

void Purify::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 1);
}

int Purify::canApply(Handle target, int modifier, Handle, char* reason) {
    return cleansingScore(target, modifier, reason);
}

void Purify::activate(Ship* ship, int modifier) {
    if (!activateSteps(ship, modifier, false))
        return;
    // The modifier passes its own number along with the list, which names Stabilizer here in
    // addition to Placenta's IronWill.
    strip(ship, modifier, {"IronWill", "Stabilizer"});
    fireEffects(BIRTH, ship->getEntity()->getHandle(), stateOf(ship, modifier), "none", nullptr);
    // The first update runs within the activation, so the level takes effect on the same tick.
    update(ship, modifier);
}

void Purify::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return;
    levelAndModify(s->level);
    expire(ship, modifier);
}
