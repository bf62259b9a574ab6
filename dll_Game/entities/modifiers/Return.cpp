/*
 * Throws part of the damage a ship receives back at whoever dealt it. On each update it walks the
 * damage messages waiting for the ship, sends a share of each to its sender and rewrites the
 * amount in the message itself. While hits are being reflected the ship's burst shows other
 * values; the old ones rest in extra words of the state. A byte there tells whether the last tick
 * reacted, so the look changes only at the start and end of a reaction.
 */
#include "entities/modifiers/Return.h"

#include "view/particles/Burst.h"
#include "core/Attribute.h"
#include "core/ModifierState.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Message.h"

namespace {

// Extra words: the weapon "return", whether it reacted on the last tick
// (a byte), then the five burst values it replaced.
enum { WEAPON = 1, REACTED = 2, SAVED = 3 };

} // namespace

void* Return::create(void*) {
    return static_cast<Modifier*>(new Return);
}

Return::Return() : FieldedModifier({Field::FLOAT, Field::FLOAT, Field::FLOAT, Field::RANGE, Field::RANGE}) {}

const char* const* Return::getFieldNames() {
    static const char* const names[] = {"damageTaken",   "damageReturned",  "reactFreq", "reactSpeed",
                                        "reactLifetime", "RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void Return::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                   int origin) {
    raiseOrStart(stateOf(applicable(target), modifier), caster, casterParty, level, origin);
}

void Return::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 1);
}

int Return::canApply(Handle target, int modifier, Handle, char* reason) {
    if (int refusal = basicRefusal(target, modifier, reason, true, true))
        return refusal;
    // A ship already carrying the modifier scores 1, a fresh one 5.
    return stateOf(shipOf(target), modifier)->active ? 1 : 5;
}

void Return::activate(Ship* ship, int modifier) {
    if (!activateSteps(ship, modifier, true))
        return;
    ModifierState* s = stateOf(ship, modifier);
    ModifierState::setByte(s->extraWord(REACTED), 0);
    // Looked up once and kept as an index. If no weapon has that name the index is negative, and
    // update then skips the comparison.
    s->extraWord(WEAPON) = knownIndex(Attribute::WEAPON_TYPE_ID, "return", Attribute::MAX_WEAPONS);
    update(ship, modifier);
}

void Return::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    Entity* e = ship->getEntity();
    if (!s || !e)
        return;
    levelAndModify(s->level);
    const bool wasOn = ModifierState::getByte(s->extraWord(REACTED)) != 0;
    bool on = false;
    const int weapon = s->extraWord(WEAPON);
    const Handle self = e->getHandle();
    // Without the weapon test, two ships that both carry this modifier would pass the same hit
    // back and forth.
    for (Message* m = firstDamage(ship); m; m = nextDamage(m->next)) {
        // its own "return" hits are not reflected again
        if (m->sender == self || !exists(m->sender) || (weapon >= 0 && m->parameters[4].getInt() == weapon))
            continue;
        const float amount = m->parameters[0].getFloat();
        // Both shares are percentages of the amount that came in. A hit of 50 with damageReturned
        // 40 and damageTaken 60 sends back 20 and leaves 30; the two need not add up to 100.
        sendDamageFrom(self, m->sender, real(F_DAMAGERETURNED) * amount / 100.0f, m->parameters[1].getInt(),
                       e->getPlayer(), weapon, 1);
        const float kept = real(F_DAMAGETAKEN) / 100.0f * amount;
        // A negative damageTaken is held at zero, so a hit cannot turn into healing.
        m->parameters[0].setFloat(kept < 0.0f ? 0.0f : kept);
        on = true;
    }
    // Only the first running effect changes its look.
    if (Burst* burst = burstOf(ship, s->runningEffects.get().entries[0])) {
        Field& frequency = burst->fields[Burst::SPAWN_FREQ];
        Field& speed = burst->fields[Burst::FIRE_SPEED];
        Field& life = burst->fields[Burst::LIFETIME];
        auto saved = [&](int i) { return ModifierState::getFloat(s->extraWord(SAVED + i)); };
        // The reaction is over, so the values saved at its start go back. The frequency was saved
        // as a single number and fills both ends of its range.
        if (wasOn && !on) {
            setBase(frequency, saved(0), saved(0));
            setBase(speed, saved(1), saved(2));
            setBase(life, saved(3), saved(4));
        } else if (on && !wasOn) {
            // All five are read before any is overwritten. Saving again during a reaction would
            // store the replacement values and lose the originals, which is why wasOn must be
            // false here.
            const float keep[5] = {baseOf(frequency, 0), baseOf(speed, 0), baseOf(speed, 1), baseOf(life, 0),
                                   baseOf(life, 1)};
            for (int i = 0; i < 5; ++i)
                ModifierState::setFloat(s->extraWord(SAVED + i), keep[i]);
            const Field& reactSpeed = fields[F_REACTSPEED];
            const Field& reactLife = fields[F_REACTLIFETIME];
            setBase(frequency, real(F_REACTFREQ), real(F_REACTFREQ));
            setBase(speed, reactSpeed.range.valueMin, reactSpeed.range.valueMax);
            setBase(life, reactLife.range.valueMin, reactLife.range.valueMax);
        }
    }
    // The flag is what the tick did, whether or not the look is there to
    // show it: a loaded match makes no effect again, and the flag is the
    // match's state.
    ModifierState::setByte(s->extraWord(REACTED), on ? 1 : 0);
    // The weight is added with a plus sign here, where Petrifier and Punisher subtract theirs.
    addBalance(ship, weightFactor.real.value * s->level);
    expire(ship, modifier);
}
