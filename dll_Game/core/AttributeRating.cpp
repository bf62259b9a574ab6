// How well a weapon suits a target, and the modifier operations that need a ship.
#include "core/Modifier.h"
#include "core/GameState.h"
#include "core/Attribute.h"
#include "core/ModifierState.h"
#include "foundation/TextCut.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/World.h"

namespace {

// Modifiers write their refusal into a buffer of this size.
const int MODIFIER_REASON_SIZE = Modifier::REASON_SIZE;

// Without a current world the answer is null, the same as for an entity that is not found.
Entity* find(Handle handle) {
    World* world = World::current();
    return world ? world->getEntity(handle) : nullptr;
}

// A null text leaves the reason buffer as it was, so an earlier message stays in it.
void refuse(int& n, char* reason, int reasonSize, const char* text) {
    n += Attribute::NOT_APPLICABLE;
    if (reason && text)
        TextCut::copy(reason, std::size_t(reasonSize > 0 ? reasonSize : 0), text);
}

// The kind bit is tested before the cast; anything that is not a ship becomes null, and that null
// is what the modifier receives.
Ship* shipOf(SpecificEntity* entity) {
    return entity && (entity->kinds & Ship::KIND) ? static_cast<Ship*>(entity) : nullptr;
}

} // namespace

// Adds up the weapon's effect on the owner itself, its effect by attitude, and the score of each
// applied modifier. A friendly target with friend effect 10 and modifiers scoring 3 and -2 rates
// 11. Blood weapons skip the attitude part, so their checks add nothing when passed.
int Attribute::evaluateWeaponOnTarget(int weapon, Handle target, Handle owner, char* reason, int reasonSize) {
    const Weapon* w = getWeapon(weapon);
    WeaponInfo* info = getWeaponInfo(weapon);
    if (!w || !info)
        return NOT_APPLICABLE;
    int n = 0;
    // The owner as its own target starts from the self effect, and the later steps still run and
    // add to it.
    if (target.equalTo(owner.getIndex(), owner.getId())) {
        if (!w->yes(Weapon::APPLICABLE_TO_SELF))
            return NOT_APPLICABLE;
        n = w->baseInt(Weapon::ON_SELF_EFFECT);
    }
    Entity* targetEntity = find(target);
    Entity* ownerEntity = find(owner);
    if (targetEntity && ownerEntity) {
        if (w->flags(Weapon::BLOOD_COST_TYPE) != 0) {
            // blood weapons ask no attitude: they work on any living organic ship
            Ship* targetShip = Ship::of(targetEntity);
            Ship* ownerShip = Ship::of(ownerEntity);
            if (!targetShip || !targetShip->isOrganic)
                refuse(n, reason, reasonSize, "applicable to organic ships only");
            else if (targetShip->isDead)
                refuse(n, reason, reasonSize, "not applicable to carcasses");
            else if (!ownerShip || ownerShip->blood < w->baseFloat(Weapon::BLOOD_COST))
                refuse(n, reason, reasonSize, "not enough blood");
        } else {
            GameState* match = GameState::current();
            // Without a current match every target counts as hostile.
            int attitude = match ? match->attitude(ownerEntity->getPlayer(), targetEntity) : Player::HOSTILE;
            if (attitude == Player::FRIENDLY) {
                if (w->yes(Weapon::APPLICABLE_TO_FRIEND))
                    n += w->baseInt(Weapon::ON_FRIEND_EFFECT);
                else
                    refuse(n, reason, reasonSize, "not aplicable to friend");
            } else if (attitude == Player::HOSTILE) {
                if (w->yes(Weapon::APPLICABLE_TO_ENEMY))
                    n += w->baseInt(Weapon::ON_ENEMY_EFFECT);
                else
                    refuse(n, reason, reasonSize, "not aplicable to enemies");
            } else {
                // Any other attitude adds no effect; an invulnerable ship is refused without a
                // text.
                Ship* targetShip = Ship::of(targetEntity);
                if (targetShip && targetShip->invulnerabilityCount != 0)
                    refuse(n, reason, reasonSize, nullptr);
            }
        }
        if (n > NOT_APPLICABLE) {
            for (int i = 0; i < info->numAppliedModifiers; ++i) {
                Modifier* m = getModifier(info->appliedModifiers[i]);
                if (!m)
                    continue;
                // Emptied for each modifier, so an empty text means it said nothing and the
                // earlier reason stays. The last modifier to write one wins.
                char said[MODIFIER_REASON_SIZE] = {};
                int score = m->canApply(target, info->appliedModifiers[i], owner, said);
                if (said[0] && reason)
                    TextCut::copy(reason, std::size_t(reasonSize > 0 ? reasonSize : 0), said);
                // One refusing modifier rules out the weapon, whatever the sum so far.
                if (score == NOT_APPLICABLE)
                    return NOT_APPLICABLE;
                n += score;
            }
        }
    }
    // Brings lower sums up to the one refusal value, so callers can test for equality: a self
    // effect of -30 and a refusal make -10030, returned as -10000.
    return n <= NOT_APPLICABLE ? NOT_APPLICABLE : n;
}

// An index without a modifier does nothing, as getModifier then gives null.
void Attribute::executeModifier(SpecificEntity* entity, int modifier) {
    if (Modifier* m = getModifier(modifier))
        m->execute(shipOf(entity), modifier);
}

// The states are indexed by modifier index, so the array must hold at least numModifiers of them.
// Only modifiers marked active are asked to undo themselves.
void Attribute::removeModifiers(Entity* entity, ModifierState* states) {
    if (!entity || !states)
        return;
    for (int i = 0; i < numModifiers; ++i)
        if (states[i].active)
            if (Modifier* m = getModifier(i))
                m->remove(shipOf(entity->getSpecific()), i);
}

void Attribute::removeModifier(SpecificEntity* entity, int modifier) {
    if (Modifier* m = getModifier(modifier))
        m->remove(shipOf(entity), modifier);
}
