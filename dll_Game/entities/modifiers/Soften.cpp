/*
 * Turns each hit on an organic ship into a spell of further damage. activate clears a flag and a
 * timer kept in the state's extra words, and update reads them, starts or continues the bleeding,
 * and writes them back. Nothing is kept in the Soften object between updates, so the state alone
 * tells whether a ship bleeds.
 */
#include "entities/modifiers/Soften.h"

#include "core/ModifierState.h"
#include "core/Ship.h"

namespace {

// Extra words: the bleeding flag (a byte) and the bleeding timer.
enum { BLEEDING = 1, TIMER = 2 };

} // namespace

void* Soften::create(void*) {
    return static_cast<Modifier*>(new Soften);
}

// The types stand in the order of the enum in the header: damage amount, then bleeding time.
Soften::Soften() : FieldedModifier({Field::FLOAT, Field::FLOAT}) {}

const char* const* Soften::getFieldNames() {
    static const char* const names[] = {"damageAmount", "bleedingTime", "RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

// Organic ships are checked for here as well as in canApply, so another ship is passed over even
// if canApply was not asked. A running modifier is not restarted.
void Soften::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                   int origin) {
    Ship* ship = applicable(target, false);
    ModifierState* s = ship && ship->isOrganic ? stateOf(ship, modifier) : nullptr;
    if (s && !s->active)
        start(*s, caster, casterParty, level, origin);
}

void Soften::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 1);
}

int Soften::canApply(Handle target, int modifier, Handle, char* reason) {
    if (int refusal = basicRefusal(target, modifier, reason, true, false))
        return refusal;
    Ship* ship = shipOf(target);
    if (!ship->isOrganic)
        return refuse(reason, "TXT_GAME_TARGET_IS_NOT_ORGANIC");
    return stateOf(ship, modifier)->active ? 1 : 5;
}

void Soften::activate(Ship* ship, int modifier) {
    if (!activateSteps(ship, modifier, true))
        return;
    ModifierState* s = stateOf(ship, modifier);
    // Both words must be cleared before update, which reads them before it writes them.
    ModifierState::setByte(s->extraWord(BLEEDING), 0);
    ModifierState::setFloat(s->extraWord(TIMER), 0.0f);
    update(ship, modifier);
}

void Soften::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return;
    levelAndModify(s->level);
    bool bleeding = ModifierState::getByte(s->extraWord(BLEEDING)) != 0;
    float timer = ModifierState::getFloat(s->extraWord(TIMER));
    // A new hit sets the timer back to zero, so it prolongs the bleeding and does not add a second
    // one.
    if (firstDamage(ship)) {
        bleeding = true;
        timer = 0.0f;
    }
    addBalance(ship, -weightFactor.real.value * s->level);
    if (bleeding) {
        timer += tick();
        // With damageAmount 3, bleedingTime 1 and ticks of 0.25, the timer reaches 0.25, 0.5, 0.75
        // and 1 while 0.75 is added each time, 3 in all. The fifth tick gives 1.25 and stops it.
        if (timer > real(F_BLEEDINGTIME)) {
            bleeding = false;
        } else {
            // bleeding ignores armour
            ship->lastingDamage.floatArmored = false;
            ship->lastingDamage.floatAmount += tick() * real(F_DAMAGEAMOUNT);
        }
    }
    ModifierState::setByte(s->extraWord(BLEEDING), bleeding ? 1 : 0);
    ModifierState::setFloat(s->extraWord(TIMER), timer);
    expire(ship, modifier);
}
