/*
 * Answers yes-or-no questions about one entity for the match rules. Attitude filters ask the
 * current game state how a party regards the entity; the unit filters first narrow it to a ship
 * through unit() and then test that ship's fields, so a null entity fails them.
 */
#include "core/MatchFilters.h"

#include "core/Solid.h"
#include "core/GameState.h"
#include "core/Ship.h"
#include "world/Entity.h"

namespace {

// The ship of an entity that is exactly a unit.
Ship* unit(Entity* e) {
    return e && e->getType() == 1u ? Ship::of(e) : nullptr;
}

bool attitudeIs(int party, Entity* e, Player::Attitude attitude) {
    GameState* state = GameState::current();
    // Without an entity or a match state only the hostile test passes; friendly and neutral both
    // fail.
    if (!e || !state)
        return attitude == Player::HOSTILE;
    return state->attitude(party, e) == attitude;
}

} // namespace

bool FriendlyFilter::test(Entity* e) {
    return attitudeIs(parameter, e, Player::FRIENDLY);
}

bool NeutralFilter::test(Entity* e) {
    return attitudeIs(parameter, e, Player::NEUTRAL);
}

bool HostileFilter::test(Entity* e) {
    return attitudeIs(parameter, e, Player::HOSTILE);
}

bool CarcassFilter::test(Entity* e) {
    Ship* s = unit(e);
    return s && s->isOrganic && s->isDead;
}

bool DeadFilter::test(Entity* e) {
    Ship* s = unit(e);
    return s && s->isDead;
}

bool LifeStateFilter::test(Entity* e) {
    Ship* s = unit(e);
    // The parameter is a bit mask: 6 accepts life states 2 and 4, and 0 accepts none.
    return s && (s->lifeState & parameter) != 0;
}

bool MaterialFilter::test(Entity* e) {
    Ship* s = unit(e);
    // Compared as a whole value, not as a mask like the life state and category.
    return s && s->technology == parameter;
}

bool CategoryFilter::test(Entity* e) {
    Ship* s = unit(e);
    return s && (s->category & parameter) != 0;
}

bool InvadableFilter::test(Entity* e) {
    Ship* s = unit(e);
    return s && s->invasion.invadable;
}

bool BeingInvadedFilter::test(Entity* e) {
    Ship* s = unit(e);
    return s && s->invasion.beingInvaded;
}

bool InvadingFilter::test(Entity* e) {
    Ship* s = unit(e);
    return s && s->invasion.invading;
}

bool CarvableAsteroidFilter::test(Entity* e) {
    // Goes through Solid instead of unit(), so the exact type test does not apply here.
    Solid* s = Solid::of(e);
    return s && !s->isPlanet && s->material == Solid::STONE;
}

bool BloodStorageFilter::test(Entity* e) {
    Ship* s = unit(e);
    if (!s)
        return false;
    // The upgrade is consulted only when the category is exactly LABORATORY; the three kinds below
    // pass without it.
    if (s->category == Ship::LABORATORY && (s->upgradeFlags & Ship::UPGRADE_LAB_HARVEST) != 0)
        return true;
    return (s->category & (Ship::STATION | Ship::MOTHERSHIP | Ship::RESERVOIR)) != 0;
}
