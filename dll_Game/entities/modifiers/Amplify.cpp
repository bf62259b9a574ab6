/*
 * Raises the level of the genes a ship carries by a whole number and takes it off again when an
 * effect-given state runs out. activate() raises the genes once and then runs the first update(),
 * which counts time and undoes the change at the end. The amount is not stored in the state: it is
 * read from the field both times, so it must read the same at both ends for the levels to come
 * back.
 */
#include "entities/modifiers/Amplify.h"

#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Attribute.h"
#include "core/ModifierState.h"
#include "core/Ship.h"

void* Amplify::create(void*) {
    return static_cast<Modifier*>(new Amplify);
}

Amplify::Amplify() : FieldedModifier({Field::INT}) {}

const char* const* Amplify::getFieldNames() {
    static const char* const names[] = {"levelChange", "RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void Amplify::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                    int origin) {
    applyNew(target, caster, casterParty, modifier, level, origin);
}

void Amplify::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 0);
}

int Amplify::canApply(Handle target, int modifier, Handle, char* reason) {
    int refusal = commonRefusal(target, modifier, reason, "TXT_GAME_TARGET_ALREADY_HAS_AMPLIFY", true);
    return refusal ? refusal : 1;
}

namespace {

// Empty slots are skipped. currentLevel is overwritten, not shifted: level 3 with currentLevel 2
// and a change of +2 gives 5 and 5.
void raiseGenes(Ship* ship, float change) {
    for (int i = 0; i < ship->genes->getSize(); ++i)
        if (Gene* g = ship->genes->getGene(i)) {
            g->level += change;
            g->currentLevel = g->level;
        }
}

} // namespace

void Amplify::activate(Ship* ship, int modifier) {
    if (!activateSteps(ship, modifier, true))
        return;
    raiseGenes(ship, float(integer(F_LEVELCHANGE)));
    update(ship, modifier);
}

void Amplify::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return;
    levelAndModify(s->level);
    s->elapsedTime += tick();
    if (s->origin == ModifierState::FROM_EFFECT && s->elapsedTime > lifetime.real.value) {
        // genes given since the start lose the change too
        raiseGenes(ship, -float(integer(F_LEVELCHANGE)));
        end(ship, *s);
    }
}
