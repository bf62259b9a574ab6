/*
 * Damages a ship for firing and moving, on top of a base damage, and alters its burst effect while
 * it does. Each update adds up the three parts for one tick and sends the sum as damage from the
 * ship to itself. A byte in the state remembers whether the last tick hurt, so the burst is
 * rescaled only on a change.
 */
#include "entities/modifiers/Punisher.h"

#include "view/particles/Burst.h"
#include "core/ModifierState.h"
#include "core/Ship.h"
#include "world/Entity.h"

#include <cmath>

namespace {

// Extra word 1 (a byte): whether the ship was hurt on the last tick.
enum { DAMAGED = 1 };

} // namespace

void* Punisher::create(void*) {
    return static_cast<Modifier*>(new Punisher);
}

Punisher::Punisher()
    : FieldedModifier({Field::FLOAT, Field::FLOAT, Field::FLOAT, Field::FLOAT, Field::FLOAT, Field::FLOAT}) {}

const char* const* Punisher::getFieldNames() {
    static const char* const names[] = {"movingDamage", "firingDamage",    "baseDamage",      "cycleLength",
                                        "sizeFactor",   "frequencyFactor", "RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void Punisher::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                     int origin) {
    applyNew(target, caster, casterParty, modifier, level, origin);
}

void Punisher::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 1);
}

int Punisher::canApply(Handle target, int modifier, Handle, char* reason) {
    if (int refusal = basicRefusal(target, modifier, reason, true, true))
        return refusal;
    // basicRefusal has passed the target by now, so the ship and its state are used without a null
    // check.
    if (stateOf(shipOf(target), modifier)->active)
        return refuse(reason, "TXT_GAME_TARGET_ALREADY_HAS_PUNISHER");
    return 1;
}

void Punisher::activate(Ship* ship, int modifier) {
    if (!activateSteps(ship, modifier, true))
        return;
    // Starting from 0 makes the first harmful tick count as a change, which switches the look on.
    ModifierState::setByte(stateOf(ship, modifier)->extraWord(DAMAGED), 0);
    update(ship, modifier);
}

void Punisher::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    Entity* e = ship->getEntity();
    if (!s || !e)
        return;
    levelAndModify(s->level);
    const bool wasOn = ModifierState::getByte(s->extraWord(DAMAGED)) != 0;
    bool on = false;
    float c = 0.0f;
    const int ticks = now() - ship->lastFireTick;
    // A shot counts from the tick after it until one unit of time has gone by. With a tick of 0.25
    // that is 1 to 4 ticks after the shot; 5 is too late.
    if (ticks >= 1 && float(ticks) * tick() <= 1.0f)
        c = tick() * real(F_FIRINGDAMAGE);
    float v[3] = {};
    e->getVelocity(v, 1);
    // All three axes count, and drifting slower than 3 is not punished.
    if (std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) >= 3.0f)
        c += tick() * real(F_MOVINGDAMAGE);
    float timer = ModifierState::getFloat(s->work1) + tick();
    ModifierState::setFloat(s->work1, timer > real(F_CYCLELENGTH) ? 0.0f : timer);
    // The fields are rates per unit of time. With a tick of 0.25, base 4, firing 8 and moving 12
    // give 1 + 2 + 3 = 6.
    const float g = tick() * real(F_BASEDAMAGE) + c;
    if (g > 0.0f) {
        sendDamageFrom(e->getHandle(), e->getHandle(), g, 0, s->casterParty, -1, 1);
        on = true;
    }
    ModifierState::setByte(s->extraWord(DAMAGED), on ? 1 : 0);
    // the looks change only when the damage switches on or off
    if (wasOn != on) {
        const float frequency = real(F_FREQUENCYFACTOR), size = real(F_SIZEFACTOR);
        for (const FiredWeaponEffect& running : s->runningEffects.get().entries) {
            Burst* burst = burstOf(ship, running);
            // A zero factor could not be undone, as switching off divides by it.
            if (!burst || frequency == 0.0f || size == 0.0f)
                continue;
            // Scaling happens in place: a factor of 2 doubles the value when the damage starts,
            // and 0.5 brings it back when it stops. Doing this each tick would pile the factors
            // up.
            scaleBase(burst->fields[Burst::SPAWN_FREQ], on ? frequency : 1.0f / frequency);
            scaleBase(burst->fields[Burst::SIZE], on ? size : 1.0f / size);
        }
    }
    addBalance(ship, -weightFactor.real.value * s->level);
    expire(ship, modifier);
}
