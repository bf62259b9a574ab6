/*
 * Runs a parasite that drains an organic ship's hit points, soaks up damage meant for the ship in
 * a pool of its own, and kills the ship near half its base hit points. activate() fills the pool
 * and looks up the parasite's weapon; update() first absorbs waiting damage messages, then sends
 * its own drain or the death message. The state ends when the pool is empty, the ship is killed or
 * the lifetime is over.
 */
#include "entities/modifiers/Breeder.h"

#include "foundation/LineTokens.h"
#include "core/Attribute.h"
#include "core/ModifierState.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Message.h"

namespace {

// Extra words: the pool, the weapon "breeder" and the absorb flag. The flag
// is the ship's own: one Breeder activating elsewhere leaves this one alone.
enum { POOL = 1, WEAPON = 2, ABSORB = 3 };

} // namespace

void* Breeder::create(void*) {
    return static_cast<Modifier*>(new Breeder);
}

Breeder::Breeder() : FieldedModifier({Field::FLOAT, Field::FLOAT}) {}

const char* const* Breeder::getFieldNames() {
    static const char* const names[] = {"eatBlood", "breederHP", "RUN_TIME_FIELDS", "NUM_FIELDS"};
    return names;
}

int Breeder::parseEvent(const char* word) {
    return LineTokens::sameNoCase(word, "destroy_target") ? EXTRA_EVENT : Modifier::parseEvent(word);
}

void Breeder::apply(SpecificEntity* target, Handle caster, int casterParty, int modifier, float level,
                    int origin) {
    Ship* ship = applicable(target);
    // Ships that are not organic are passed over without a word here; canApply() is where the
    // reason text is given.
    if (ship && ship->isOrganic)
        applyNew(target, caster, casterParty, modifier, level, origin);
}

void Breeder::adapt(ModifierState* states, int modifier, int entityType) {
    keepFor(states, modifier, entityType, 1);
}

int Breeder::canApply(Handle target, int modifier, Handle, char* reason) {
    if (int refusal = basicRefusal(target, modifier, reason, true, true))
        return refusal;
    Ship* ship = shipOf(target);
    if (!ship->isOrganic)
        return refuse(reason, "TXT_GAME_TARGET_IS_NOT_ORGANIC");
    if (stateOf(ship, modifier)->active)
        return refuse(reason, "TXT_GAME_TARGET_ALREADY_HAS_BREEDER");
    return 1;
}

void Breeder::activate(Ship* ship, int modifier) {
    if (!activateSteps(ship, modifier, false))
        return;
    ModifierState* s = stateOf(ship, modifier);
    // activateSteps() has already run, so a dead ship must have its active flag taken back before
    // any effect is fired.
    if (ship->isDead) {
        s->active = false;
        return;
    }
    fireEffects(BIRTH, ship->getEntity()->getHandle(), s, "none", nullptr);
    ModifierState::setFloat(s->extraWord(POOL), real(F_BREEDERHP));
    // Stays 0 through the first update, so damage messages already waiting at activation reach the
    // ship; absorbing starts with the second.
    ModifierState::setByte(s->extraWord(ABSORB), 0);
    s->extraWord(WEAPON) = knownIndex(Attribute::WEAPON_TYPE_ID, "breeder", Attribute::MAX_WEAPONS);
    update(ship, modifier);
}

void Breeder::update(Ship* ship, int modifier) {
    ModifierState* s = stateOf(ship, modifier);
    if (!s || !ship->getEntity())
        return;
    levelAndModify(s->level);
    const int weapon = s->extraWord(WEAPON);
    float pool = ModifierState::getFloat(s->extraWord(POOL));
    if (ModifierState::getByte(s->extraWord(ABSORB))) {
        for (Message* m = firstDamage(ship); m; m = nextDamage(m->next)) {
            // A tagged message has been handled before; the tag set below keeps it from being
            // charged to the pool twice.
            if (m->tag != 0)
                continue;
            // another breeder's bite is neither eaten nor applied
            if (weapon < 0 || m->parameters[4].getInt() != weapon) {
                // The message is swallowed whole, even past the end of the pool: a pool of 10 and
                // a hit of 25 leave -15 in the pool and 0 damage for the ship.
                pool -= m->parameters[0].getFloat();
                m->parameters[0].setFloat(0.0f);
            }
            m->tag = 1;
        }
    }
    ModifierState::setFloat(s->extraWord(POOL), pool);
    ModifierState::setByte(s->extraWord(ABSORB), 1);

    const Handle self = ship->getEntity()->getHandle();
    const float drain = tick() * real(F_EATBLOOD);
    // Rounded down to a whole number: base hit points of 75 give 37.
    const float half = float(int(0.5f * ship->baseHitPoints));
    bool killed = false;
    // Looks ahead by one drain: with 40 hit points, a drain of 4 and a half of 37, 36 is already
    // low enough, so death is sent in place of the damage.
    if (ship->hitPoints - drain <= half && !ship->isDead) {
        sendDieFrom(s->caster, self, s->casterParty, weapon, 0);
        fireEffects(EXTRA_EVENT, self, s, "none", nullptr);
        killed = true;
    } else {
        sendDamageFrom(s->caster, self, drain, 0, s->casterParty, weapon, 0);
    }
    s->elapsedTime += tick();
    // Negative, where ChurchBellAura and Embrace add the same product as a plus.
    addBalance(ship, -weightFactor.real.value * s->level);
    // gene-given breeders end by their lifetime too
    if (pool <= 0.0f || killed || s->elapsedTime > lifetime.real.value)
        end(ship, *s);
}
