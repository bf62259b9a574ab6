/*
 * Lowers a ship's speed and worsens the cooldown and heating of its running weapons. A dose that
 * arrives while the modifier runs is not used at once: apply leaves it in work3, workByte and
 * applicationTick, and update takes it up later.
 */
#include "entities/modifiers/Tranquilizer.h"

#include "core/Attribute.h"
#include "core/ModifierState.h"
#include "core/Ship.h"

void* Tranquilizer::create(void*) {
    return static_cast<Modifier*>(new Tranquilizer);
}

Tranquilizer::Tranquilizer() : FieldedModifier({Field::INT, Field::INT, Field::INT}) {}

const char* const* Tranquilizer::getFieldNames() {
    static const char* const names[] = {"speedEff", "percEff", "weapEff", "RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void Tranquilizer::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                         int origin) {
    ModifierState* s = stateOf(applicable(target), modifier);
    if (!s)
        return;
    if (!s->active) {
        start(*s, caster, casterParty, level, origin);
    } else if (s->origin == ModifierState::FROM_EFFECT) {
        // a stronger dose is added on the next update but one
        s->work3 = level > s->level ? int32_t(level) : 0;
        // Set for a weaker dose too, whose work3 is 0: it adds no level but still renews the
        // lifetime. A further dose overwrites one that is waiting and restarts the wait.
        s->workByte = 1;
        s->applicationTick = now();
        s->caster = caster;
        s->casterParty = casterParty;
    }
}

void Tranquilizer::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 1 | 256);
}

// Unlike apply, which accepts a further dose, this answers -1 for a ship that already has the
// modifier.
int Tranquilizer::canApply(Handle target, int modifier, Handle, char* reason) {
    int refusal = commonRefusal(target, modifier, reason, nullptr, true, true);
    if (refusal)
        return refusal;
    return stateOf(shipOf(target), modifier)->active ? -1 : 1;
}

void Tranquilizer::activate(Ship* ship, int modifier) {
    standardActivation(ship, modifier);
}

void Tranquilizer::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return;
    levelAndModify(s->level);
    // A dose from tick 10 is still held at tick 11 and taken at tick 12. If level 2 runs and a
    // dose of 3 arrives, the level becomes 5.
    if (s->workByte && s->applicationTick + 1 < now()) {
        s->elapsedTime = 0.0f;
        s->level += float(s->work3);
        s->work3 = 0;
        // The level has just changed, so the fields are worked out again before they are read
        // below.
        levelAndModify(s->level);
        s->workByte = 0;
    }
    addBalance(ship, -weightFactor.real.value * s->level);
    ship->abilityRecords[Attribute::SPEED].additiveChange -= integer(F_SPEEDEFF);
    const float weapons = float(integer(F_WEAPEFF));
    const int n = Attribute::getNumWeapons();
    // Bounded by the number of defined weapons and by MAX_WEAPONS; records with a negative
    // runningWeapon have no block to change.
    for (int i = 0; i < n && i < Attribute::MAX_WEAPONS; ++i) {
        if (ship->weaponRecords[i].runningWeapon < 0)
            continue;
        addPercent(ship->weaponBlocks[i].fields[Weapon::COOLDOWN], weapons);
        addPercent(ship->weaponBlocks[i].fields[Weapon::HEATING], weapons);
    }
    expire(ship, modifier);
}
