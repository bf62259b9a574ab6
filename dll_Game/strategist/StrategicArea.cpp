/*
 * Tells where a computer party's point of interest lies, how large it is and how much hostile
 * strength it holds. Values are read live from the entity where the kind calls for it, with the
 * stored ones as fallback. Both strength sums share one filter but draw on different ships: the
 * members gathered earlier, or whatever is inside the area now.
 */
#include "strategist/StrategicArea.h"

#include "entities/Region.h"
#include "core/GameState.h"
#include "core/Ship.h"
#include "strategist/StrategistCommon.h"
#include "world/Entity.h"

StrategicArea::StrategicArea(const Handle& entity, const float* point, int k, float r, int ownerParty,
                             uint8_t creationFlag)
    : handle(entity), kind(k), flag(creationFlag), radius(r), owner(ownerParty) {
    if (point)
        for (int i = 0; i < 3; ++i)
            position[i] = point[i];
    // A region's own place and radius replace the passed values, and remain as the fallback once
    // the entity is gone.
    if (kind == REGION)
        if (Entity* e = strategist::resolve(handle)) {
            e->getPosition(position, 1);
            radius = e->getRadius();
        }
}

void StrategicArea::getPosition(float out[3]) {
    Entity* e = kind == REGION || kind == STATION ? strategist::resolve(handle) : nullptr;
    if (e) {
        e->getPosition(out, 1);
        return;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = position[i];
}

float StrategicArea::getRadius() {
    if (kind == REGION)
        if (Entity* e = strategist::resolve(handle))
            return e->getRadius();
    return radius;
}

namespace {

// Hostile to the party, alive, grown and not a station: a ship that counts.
float hostileStrength(GameState* match, int party, Entity* e, bool stations) {
    Ship* s = e ? Ship::of(e) : nullptr;
    // Stations count for partyStrength but not for enemyStrength. The match must not be null, so
    // both callers test it first.
    if (!s || s->isDead || s->lifeState == Ship::BEING_CREATED || s->lifeState == Ship::GROWING ||
        (!stations && s->category == Ship::STATION) || match->attitude(party, e) != Player::HOSTILE)
        return 0.0f;
    return s->getStrength();
}

} // namespace

float StrategicArea::partyStrength(int party, int targetParty) {
    GameState* match = GameState::current();
    members.validate();
    if (!match)
        return 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < members.getSize(); ++i) {
        Entity* e = members.getEntity(i);
        if (e && (targetParty == -1 || e->getPlayer() == targetParty))
            sum += hostileStrength(match, party, e, true);
    }
    return sum;
}

float StrategicArea::enemyStrength(int party) {
    GameState* match = GameState::current();
    if (!match)
        return 0.0f;
    Group inside;
    Entity* e = kind == REGION ? strategist::resolve(handle) : nullptr;
    // The region refreshes its list before it is copied. Other kinds, and a region whose entity is
    // gone, use a radius search instead.
    if (Region* r = e ? Region::of(e) : nullptr) {
        r->scan();
        inside = r->inside;
    } else {
        float at[3];
        getPosition(at);
        match->shipsInRadius(&inside, at, getRadius(), nullptr);
    }
    float sum = 0.0f;
    for (int i = 0; i < inside.getSize(); ++i)
        sum += hostileStrength(match, party, inside.getEntity(i), false);
    return sum;
}
