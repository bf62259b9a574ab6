/*
 * Resolves handles to entities and ships through the current world, measures strength and
 * distance, and edits groups by member id. The strength sums and ship lookups all pass through the
 * same handle lookup, so a missing world, entity or ship comes out as null or 0 and does not need
 * a test at each step.
 */
#include "strategist/StrategistCommon.h"

#include "framework/Framework.h"
#include "graphics/physics/SimClock.h"
#include "core/GameState.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/World.h"

#include "world/Filter.h"
#include "world/Group.h"

#include <cmath>
#include <set>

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

namespace {

class NotInFilter : public Filter {
public:
    std::set<int32_t> ids;
    // Tests by id alone; an entity passes, and so stays in the filtered group, when its id was not
    // collected.
    bool test(Entity* e) override { return !ids.count(e->getHandle().getId()); }
};

} // namespace

void removeMembers(Group& from, std::initializer_list<const Group*> groups) {
    NotInFilter filter;
    for (const Group* g : groups)
        for (int i = 0; g && i < g->getSize(); ++i)
            filter.ids.insert(g->getMember(i).getId());
    // An empty id set skips the pass altogether, which leaves `from` untouched, vanished members
    // included.
    if (!filter.ids.empty())
        from.applyFilter(&filter);
}

void addOnce(Group& to, const Handle& h) {
    if (!to.contains(h))
        to.add(h);
}

void addOnce(Group& to, const Group& from) {
    // A group already holds all its own members, so adding it to itself has nothing to do.
    if (&to == &from)
        return;
    for (int i = 0; i < from.getSize(); ++i)
        addOnce(to, from.getMember(i));
}

} // namespace strategist
