#include "strategist/StrategistCommon.h"

#include "framework/Framework.h"
#include "graphics/physics/SimClock.h"
#include "session/GameState.h"
#include "ships/Ship.h"
#include "world/Entity.h"
#include "world/World.h"

#include <cmath>

namespace strategist {

Messenger* messenger() {
    return Framework::framework ? Framework::framework->messenger : nullptr;
}

int tick() {
    return SimClock::tickCount();
}

Entity* resolve(Handle h) {
    World* w = World::current();
    return w && !h.isDummy() ? w->getEntity(h) : nullptr;
}

Ship* shipOf(Handle h) {
    Entity* e = resolve(h);
    return e ? Ship::of(e) : nullptr;
}

float strengthOf(Entity* e) {
    Ship* s = e ? Ship::of(e) : nullptr;
    return s ? s->getStrength() : 0.0f;
}

float partyFleetStrength(int party) {
    GameState* match = GameState::current();
    if (!match || party < 0 || party >= GameState::MAX_PARTIES)
        return 0.0f;
    const Player& p = match->players[party];
    float sum = 0.0f;
    for (int i = 0; i < p.shipsList.getSize(); ++i)
        sum += strengthOf(resolve(p.shipsList[i]));
    return sum;
}

float distance(const float* a, const float* b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace strategist
