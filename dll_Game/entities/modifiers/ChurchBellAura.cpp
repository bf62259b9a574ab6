/*
 * Weakens damage for ships friendly to the caster's party and changes the damage amount of the
 * shots they fire. The modifier itself spreads to living ships of either side in range, but
 * friendOf() decides on each use whether its carrier benefits. update() spreads on a pulse and
 * then cuts the waiting damage messages, while modifyDamage() works apart from it on a weapon's
 * damage entry. Both compare with the party stored in the state by apply().
 */
#include "entities/modifiers/ChurchBellAura.h"

#include "core/MatchFilters.h"
#include "core/EntityFilters.h"
#include "world/Entity.h"
#include "world/Group.h"
#include "core/Damage.h"
#include "core/WeaponEffectParams.h"
#include "foundation/LineTokens.h"
#include "core/GameState.h"
#include "world/Message.h"
#include "world/World.h"
#include "core/Attribute.h"
#include "core/ModifierState.h"
#include "core/Ship.h"

void* ChurchBellAura::create(void*) {
    return static_cast<Modifier*>(new ChurchBellAura);
}

ChurchBellAura::ChurchBellAura() : FieldedModifier({Field::FLOAT, Field::FLOAT}) {}

const char* const* ChurchBellAura::getFieldNames() {
    static const char* const names[] = {"damageEffect", "range", "RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

void ChurchBellAura::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                           int origin) {
    ModifierState* s = stateOf(applicable(target), modifier);
    if (!s)
        return;
    // A repeat restarts the clock and takes the new caster and party, but leaves level and origin
    // as they were.
    if (s->active) {
        s->elapsedTime = 0.0f;
    } else {
        start(*s, caster, casterParty, level, origin);
        s->work2 = 0;
    }
    s->caster = caster;
    s->casterParty = casterParty;
}

void ChurchBellAura::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 256);
}

int ChurchBellAura::canApply(Handle target, int, Handle caster, char*) {
    return organicTarget(target, caster, false);
}

int ChurchBellAura::parseEvent(const char* word) {
    return LineTokens::sameNoCase(word, "mothership") ? EXTRA_EVENT : Modifier::parseEvent(word);
}

void ChurchBellAura::activate(Ship* ship, int modifier) {
    if (!activateSteps(ship, modifier, false))
        return;
    ModifierState* s = stateOf(ship, modifier);
    int mask = BIRTH;
    // Any origin but FROM_EFFECT makes a source here, where ArmorAura names the two origins it
    // accepts.
    if (s->origin == ModifierState::FROM_EFFECT) {
        s->extraWord(SOURCE_WORD) = 0;
    } else {
        makeSource(ship, *s);
        mask = EXTRA_EVENT;
    }
    fireEffects(mask, ship->getEntity()->getHandle(), s, "none", nullptr);
    update(ship, modifier);
}

namespace {

// Without a running match or an entity the answer is false, so the shield is withheld.
bool friendOf(int party, Entity* e) {
    GameState* match = GameState::current();
    return match && e && match->attitude(party, e) == Player::FRIENDLY;
}

} // namespace

void ChurchBellAura::modifyDamage(WeaponEffectParams* entry, int, Handle owner, Handle,
                                  ModifierState* state) {
    World* world = World::current();
    // The owner of the shot is looked up again by handle; an empty handle or a vanished entity
    // gives null, and friendOf() then turns it down.
    Entity* shooter = world && !owner.isDummy() ? world->getEntity(owner) : nullptr;
    if (!entry || !entry->damage || !state || !friendOf(state->casterParty, shooter))
        return;
    Field& amount = entry->damage->fields[Damage::AMOUNT];
    // replaces, never adds: one bell shields once
    if (amount.kind == Field::INT)
        amount.integer.modPercent = int32_t(real(F_DAMAGEEFFECT));
    else if (amount.kind == Field::FLOAT)
        amount.real.modPercent = real(F_DAMAGEEFFECT);
}

void ChurchBellAura::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s)
        return;
    levelAndModify(s->level);
    Entity* e = ship->getEntity();
    if (pulse(ship, *s)) {
        // every live ship in range, enemies too
        DeadFilter alive;
        alive.negate();
        Group near;
        shipsNear(&near, ship, real(F_RANGE), &alive);
        spread(ship, modifier, s->level, near, nullptr);
    }
    // Enemies carry and time the state like friends, but get neither the balance nor the cut.
    if (friendOf(s->casterParty, e)) {
        addBalance(ship, weightFactor.real.value * s->level);
        const float effect = real(F_DAMAGEEFFECT);
        for (Message* m = firstDamage(ship); m; m = nextDamage(m->next)) {
            // Breeder marks messages with the same tag, so whichever modifier handles a message
            // first keeps the other off it, and two bells cannot cut it twice.
            if (m->tag != 0)
                continue;
            m->tag = 1;
            const float amount = m->parameters[0].getFloat();
            // An effect of 25 turns 40 damage into 30; 100 leaves nothing.
            m->parameters[0].setFloat(amount - amount * effect / 100.0f);
        }
    }
    expire(ship, modifier);
}
