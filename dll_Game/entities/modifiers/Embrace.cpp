/*
 * Ties a modifier on a ship to a creature entity with its own hit points and ends when that
 * creature is worn down or the modifier expires. activate() finds the creature among the running
 * effects, stores its handle in the state and gives it its hit points. Each update() looks the
 * creature up again, marks the ship, ends the state if the creature is at zero, and otherwise
 * recolours the particle burst by its health.
 */
#include "entities/modifiers/Embrace.h"

#include "entities/WeaponEntity.h"
#include "view/particles/Burst.h"
#include "core/ModifierState.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/World.h"

namespace {

// Extra word 1 (a byte) the ended flag; words 2 and 3 the carrier's handle
// (the handle accessors count from 0).
enum { ENDED = 1, CARRIER_PAIR = 1 };
enum { CARRIER_KIND = 0, VISUAL_KIND = 4 };

// Resolves the stored handle on each call and keeps no pointer, since the entity may be gone by
// the next update; null then means no creature.
WeaponEntity* carrierOf(const ModifierState& s) {
    World* world = World::current();
    Handle h = s.getHandle(CARRIER_PAIR);
    Entity* e = world && !h.isDummy() ? world->getEntity(h) : nullptr;
    return e ? WeaponEntity::of(e->getSpecific()) : nullptr;
}

} // namespace

void* Embrace::create(void*) {
    return static_cast<Modifier*>(new Embrace);
}

Embrace::Embrace() : FieldedModifier({Field::FLOAT}) {}

const char* const* Embrace::getFieldNames() {
    static const char* const names[] = {"HP", "RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void Embrace::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                    int origin) {
    ModifierState* s = stateOf(applicable(target, false), modifier);
    if (!s)
        return;
    if (!s->active)
        start(*s, caster, casterParty, level, origin);
    else if (s->origin == ModifierState::FROM_EFFECT)
        s->elapsedTime = 0.0f;
    s->caster = caster;
    s->casterParty = casterParty;
}

void Embrace::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 1);
}

int Embrace::canApply(Handle target, int modifier, Handle, char* reason) {
    if (!exists(target))
        return REFUSED;
    Ship* ship = shipOf(target);
    if (!ship)
        return refuse(reason, "TXT_GAME_TARGET_IS_NOT_SHIP", true);
    if (!accepts(ship))
        return refuse(reason, "TXT_GAME_TARGET_IS_PROTECTED_BY_PURIFY", true);
    // A ship already held gives -1 with no reason text, apart from the refusals above.
    return stateOf(ship, modifier)->active ? -1 : 1;
}

void Embrace::activate(Ship* ship, int modifier) {
    if (!activateSteps(ship, modifier, true))
        return;
    ModifierState* s = stateOf(ship, modifier);
    // Must be cleared before update() runs below, which stops early if it is set.
    ModifierState::setByte(s->extraWord(ENDED), 0);
    for (const FiredWeaponEffect& running : s->runningEffects.get().entries) {
        if (!running.active || running.kind != CARRIER_KIND)
            continue;
        s->setHandle(CARRIER_PAIR, running.carrier);
        if (WeaponEntity* creature = carrierOf(*s))
            creature->hitPoints = real(F_HP);
        // The first active carrier is enough; later ones are left as they are.
        break;
    }
    update(ship, modifier);
}

void Embrace::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return;
    levelAndModify(s->level);
    ship->modifierMarks.flags |= 1;
    addBalance(ship, weightFactor.real.value * s->level);
    // Stays at 1 when no creature is found, so the burst then shows full health.
    float ratio = 1.0f;
    if (WeaponEntity* creature = carrierOf(*s)) {
        // A definition with zero hit points counts as ratio 0 and avoids the division.
        ratio = real(F_HP) != 0.0f ? creature->hitPoints / real(F_HP) : 0.0f;
        if (creature->hitPoints <= 0.0f) {
            ModifierState::setByte(s->extraWord(ENDED), 1);
            end(ship, *s);
        }
    }
    // Keeps an ended state from being recoloured or passed to expire() after end() has dealt with
    // it.
    if (ModifierState::getByte(s->extraWord(ENDED)))
        return;
    // the creature pales from red to blue as it is hurt
    for (const FiredWeaponEffect& running : s->runningEffects.get().entries) {
        if (running.kind != VISUAL_KIND)
            continue;
        if (Burst* burst = burstOf(ship, running)) {
            // With 30 of 40 hit points the ratio is 0.75, which gives red 0.25 and blue 0.75; red
            // grows as hit points fall.
            setBase(burst->fields[Burst::COLOR_R], 1.0f - ratio, 0.0f);
            setBase(burst->fields[Burst::COLOR_B], ratio, 0.0f);
        }
    }
    expire(ship, modifier);
}
