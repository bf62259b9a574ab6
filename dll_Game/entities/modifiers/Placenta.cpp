/*
 * Strips a ship of modifiers and closes it to new ones for a time. activate moves the ship's mask
 * of accepted categories into an extra word of the state and sets the mask to zero. update puts it
 * back when a state of origin FROM_EFFECT expires, and remove does so for a running state of
 * another origin.
 */
#include "entities/modifiers/Placenta.h"

#include "core/ModifierState.h"
#include "core/Ship.h"
#include "world/Entity.h"

namespace {

// Extra word 1: the accepted categories from before.
enum { SAVED_MASK = 1 };

} // namespace

void* Placenta::create(void*) {
    return static_cast<Modifier*>(new Placenta);
}

Placenta::Placenta() : FieldedModifier({}) {}

const char* const* Placenta::getFieldNames() {
    static const char* const names[] = {"RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void Placenta::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                     int origin) {
    applyCleansing(target, caster, casterParty, modifier, level, origin);
}

void Placenta::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 1);
}

int Placenta::canApply(Handle target, int modifier, Handle, char* reason) {
    return cleansingScore(target, modifier, reason);
}

void Placenta::activate(Ship* ship, int modifier) {
    if (!activateSteps(ship, modifier, false))
        return;
    ModifierState* s = stateOf(ship, modifier);
    // The mask has to be saved before it is cleared, or zero would be restored later and the ship
    // would stay closed. A mask of 6, for example, waits in the word while the ship shows 0.
    s->extraWord(SAVED_MASK) = ship->modifierMarks.accepted;
    ship->modifierMarks.accepted = 0;
    strip(ship, modifier, {"IronWill"});
    fireEffects(BIRTH, ship->getEntity()->getHandle(), s, "none", nullptr);
    update(ship, modifier);
}

void Placenta::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s || !ship->getEntity())
        return;
    levelAndModify(s->level);
    s->elapsedTime += tick();
    if (s->origin == ModifierState::FROM_EFFECT && s->elapsedTime > lifetime.real.value) {
        // Restored before end, while the state still surely holds the saved word.
        ship->modifierMarks.accepted = s->extraWord(SAVED_MASK);
        end(ship, *s);
    }
}

void Placenta::remove(Ship* ship, int modifier) {
    // only the expiry of origin 1 opens the ship again; any other running
    // state puts back here what its activation closed
    ModifierState* s = stateOf(ship, modifier);
    // The running check matters: before activation the word holds no mask of this ship, and
    // writing it back would spoil the real one.
    if (s && s->active && s->runState == ModifierState::RUNNING && s->origin != ModifierState::FROM_EFFECT)
        ship->modifierMarks.accepted = s->extraWord(SAVED_MASK);
    Modifier::remove(ship, modifier);
}
