/*
 * Shortens the remaining work time of a ship's running weapons by taking an extra slice off it on
 * every update. activate() stores the index of one weapon to leave out and then runs the first
 * update(). update() walks the weapon slots, edits those that qualify, and leaves the ending to
 * expire().
 */
#include "entities/modifiers/Cooldown.h"

#include "core/Attribute.h"
#include "core/ModifierState.h"
#include "core/Ship.h"

void* Cooldown::create(void*) {
    return static_cast<Modifier*>(new Cooldown);
}

Cooldown::Cooldown() : FieldedModifier({Field::INT}) {}

const char* const* Cooldown::getFieldNames() {
    static const char* const names[] = {"cooldownPercentage", "RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void Cooldown::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                     int origin) {
    ModifierState* s = stateOf(applicable(target), modifier);
    if (!s)
        return;
    if (!s->active) {
        // Only a strictly higher level takes over a running state, with its caster, origin and a
        // fresh clock. With level 3 running, another 3 or a 2 changes nothing, not even the time
        // left.
        start(*s, caster, casterParty, level, origin);
    } else if (level > s->level) {
        s->level = level;
        s->caster = caster;
        s->casterParty = casterParty;
        s->origin = origin;
        s->elapsedTime = 0.0f;
    }
}

void Cooldown::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 0);
}

int Cooldown::canApply(Handle target, int modifier, Handle, char* reason) {
    int refusal = commonRefusal(target, modifier, reason, "TXT_GAME_TARGET_ALREADY_HAS_COOLDOWN", true);
    return refusal ? refusal : 1;
}

void Cooldown::activate(Ship* ship, int modifier) {
    if (!activateSteps(ship, modifier, true))
        return;
    // a world without the frenzy skips no slot
    stateOf(ship, modifier)->extraWord(2) =
        knownIndex(Attribute::WEAPON_TYPE_ID, "weapon_frenzy", Attribute::MAX_WEAPONS);
    update(ship, modifier);
}

void Cooldown::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return;
    levelAndModify(s->level);
    const int skip = s->extraWord(2);
    // Scaled by the tick so the gain does not hang on the update rate: 50 percent and a tick of
    // 0.1 take off 0.05.
    const float cut = float(integer(F_COOLDOWNPERCENTAGE)) * tick() / 100.0f;
    const int weapons = Attribute::getNumWeapons();
    for (int i = 0; i < weapons && i < Attribute::MAX_WEAPONS; ++i) {
        const Weapon& seen = ship->weaponBlocks[i];
        // Slots are tested through the const reference, and edit() is called just for those that
        // pass.
        if (i == skip || ship->weaponRecords[i].runningWeapon < 0 || !seen.valid ||
            int(seen.value(Weapon::WEAPON_TYPE)) != 2)
            continue;
        Weapon& block = ship->weaponBlocks.edit(i);
        block.workTime -= cut;
        // Stops at zero: 0.03 left and a cut of 0.05 give 0, not -0.02.
        if (block.workTime < 0.0f)
            block.workTime = 0.0f;
    }
    expire(ship, modifier);
}
