// The outposts a computer party mans and respawns, and the collection of
// blood and energy by its workers and motherships.
#include "strategist/Goals.h"

#include "entities/Region.h"
#include "foundation/math/Quaternion.h"
#include "graphics/physics/SimClock.h"
#include "core/GameState.h"
#include "core/GlobalMessages.h"
#include "core/Player.h"
#include "shipai/ShipScript.h"
#include "core/DNA.h"
#include "core/Ship.h"
#include "strategist/GoalSupport.h"
#include "strategist/OutpostBlueprint.h"
#include "strategist/Strategist.h"
#include "strategist/StrategistCommon.h"
#include "world/Entity.h"
#include "world/World.h"

#include "foundation/FormattedLine.h"

#include <cmath>
#include <cstdio>

using strategist::resolve;
using strategist::shipOf;

namespace {

// These codes are compared with a ship's publishedOrder in reviewShips: ORDER_HARVEST marks a
// worker that has taken up its harvest, ORDER_NONE one that has no order left.
enum { ORDER_NONE = -1, ORDER_HARVEST = 19 };

// Writes through `ship` on success alone, so callers test the returned entity before they touch
// the ship. A handle that is gone, is no ship or now belongs to another party gives null, and the
// walks below then drop it from their group. Death is not tested here; the callers do that
// themselves.
Entity* ownShip(const Handle& h, int party, Ship** ship) {
    Entity* e = resolve(h);
    Ship* s = e ? Ship::of(e) : nullptr;
    if (!s || e->getPlayer() != party)
        return nullptr;
    *ship = s;
    return e;
}

} // namespace

// ---- outposts ----

void SetupOutpostGoal::execute() {
    // The count is compared before it is lowered. From its start value 3 the first two calls
    // return (3, then 2) and the third, which finds 1, sets the outpost up. If the region does not
    // resolve on that call, `finished` stays unset and a later call tries again, as the count only
    // falls further.
    if (outpostState-- >= 2)
        return;
    Entity* r = resolve(region);
    Region* reg = r ? Region::of(r) : nullptr;
    if (!reg)
        return;
    reg->pollEvent(83, nullptr, nullptr);
    if (reg->type == Region::ALIEN_OUTPOST) {
        auto* d = new DefendRegionGoal(strategist, region, 0, false, false);
        if (strategist->mode == Strategist::PASSIVE)
            d->alwaysEngaged = true;
        strategist->appendGoal(d);
        d->squad.guard = region;
        const int party = strategist->party();
        // The garrison is whatever the party has inside the region at this moment. The units go
        // into the squad's group directly, so `dirty` has to be set by hand afterwards.
        for (int i = 0; i < reg->inside.getSize(); ++i) {
            Entity* e = resolve(reg->inside.getMember(i));
            if (e && Ship::of(e) && e->getPlayer() == party)
                strategist::addOnce(d->squad.units, e->getHandle());
        }
        d->squad.dirty = true;
        if (reg->respawn) {
            // The party entity's id and the region's id together name the file, so two outposts of
            // one party do not overwrite each other: ids 7 and 42 give "outpost.7.42.blp".
            char path[300];
            std::snprintf(path, sizeof path, "../temp/outpost.%d.%d.blp",
                          strategist->getEntity()->getHandle().getId(), region.getId());
            auto* b = new OutpostBlueprint(path);
            Group garrison;
            // Sorts the squad for the save. A station is noted in hasStation and motherships are
            // passed over, so neither is written to the file nor comes back with a respawn.
            for (int i = 0; i < d->squad.units.getSize(); ++i) {
                Entity* e = resolve(d->squad.units.getMember(i));
                Ship* s = e ? Ship::of(e) : nullptr;
                if (!s)
                    continue;
                if (s->category == Ship::STATION)
                    b->hasStation = true;
                else if (s->category != Ship::MOTHERSHIP)
                    garrison.add(e->getHandle());
            }
            // The position matters just for a garrison without a station, where spawnGarrison
            // derives the offset and heading from it. Garrisons with a station are docked in it
            // instead.
            if (!b->hasStation)
                r->getPosition(b->position, 0);
            // The serial ties the blueprint to the defence goal. RespawnOutpostsGoal looks the
            // goal up by it on each pass and deletes the blueprint once the goal is gone, so the
            // list owns the object from here on.
            b->goalSerial = d->serial;
            if (World* w = World::current())
                w->saveSet(&garrison, path, false, nullptr);
            strategist->outpostBlueprints.push_back(b);
        }
    }
    // Regions that are no alien outpost come here directly: they need no defence goal, and the
    // setup is done for them as well.
    finished = true;
}

namespace {

// The garrison of a blueprint spawned again: where it was beside its
// station, else given to the party and turned in from outside.
bool spawnGarrison(Strategist* s, OutpostBlueprint* b, Group& out) {
    World* w = World::current();
    if (!w)
        return false;
    // The blueprint lives in the game's temp folder, beside "../data": a set
    // of the data folder by that path reads the file the save wrote.
    const bool local = false;
    // No party and no offset are given here (-1 and nulls), because the caller then hides the
    // ships and docks them in the station.
    if (b->hasStation)
        return w->spawnSet(&out, local, b->path.c_str(), true, -1, nullptr, nullptr, nullptr);
    const float* p = b->position;
    const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // At the world's origin there is no outside to come in from.
    if (!(len > 1e-6f))
        return w->spawnSet(&out, local, b->path.c_str(), true, s->party(), nullptr, nullptr, nullptr);
    // Both vectors lie on the line through the origin and the outpost. For a position of (1000, 0,
    // 0) the length is 1000, the offset becomes (-3000, 0, 0) and v becomes (4000, 0, 0), from
    // which the rotation is made. The length test above keeps the division from zero.
    float offset[3], v[3];
    for (int i = 0; i < 3; ++i) {
        offset[i] = -3000.0f * p[i] / len;
        v[i] = p[i] + 3000.0f * p[i] / len;
    }
    const Quaternion q = strategist::facingRotation(v);
    return w->spawnSet(&out, local, b->path.c_str(), true, s->party(), offset, &q, nullptr);
}

} // namespace

// Runs each blueprint through its states, at most one case per call: WATCHING until the garrison
// is lost, RESPAWNING until the timer runs out, SETTLING for a short wait, then WATCHING again.
// The index moves on at the loop's end alone, so erasing an entry does not skip the one after it.
void RespawnOutpostsGoal::execute() {
    auto& list = strategist->outpostBlueprints;
    for (std::size_t i = 0; i < list.size();) {
        OutpostBlueprint* b = list[i];
        Goal* g = strategist->findGoal(b->goalSerial);
        if (!g) {
            delete b;
            list.erase(list.begin() + std::ptrdiff_t(i));
            continue;
        }
        Squad& sq = g->squad;
        switch (b->state) {
        case OutpostBlueprint::WATCHING: {
            sq.update(false);
            sq.recallStragglers();
            // memberCategories is a set of category bits, so equality with STATION means that
            // nothing but stations is left; one surviving fighter adds its bit and the garrison
            // still counts as present. Without a station the squad has to be empty. The squad is
            // updated first so that both tests see its present members.
            const bool lost =
                b->hasStation ? sq.memberCategories == Ship::STATION : (sq.flags & Squad::EMPTY) != 0;
            if (lost) {
                // If the guarded region does not resolve, the state stays WATCHING and the loss is
                // looked at again on the next call. A guard that is no region gives a timer of 0,
                // which respawns on the next call.
                if (Entity* r = resolve(sq.guard)) {
                    b->respawnTimer = Region::of(r) ? Region::of(r)->respawnTime : 0.0f;
                    b->state = OutpostBlueprint::RESPAWNING;
                }
            }
            break;
        }
        case OutpostBlueprint::RESPAWNING: {
            // One tick length is taken off per call, so the delay is right as long as this goal
            // executes once a tick. Counting starts on the call after the loss was seen.
            b->respawnTimer -= SimClock::tickLength();
            if (b->respawnTimer > 0.0f)
                break;
            // The state changes before the station is looked for. If the station is gone, nothing
            // spawns and the blueprint passes through SETTLING back to WATCHING instead of
            // searching again on each tick.
            b->state = OutpostBlueprint::SETTLING;
            b->settleTicks = 2;
            sq.update(false);
            sq.recallStragglers();
            Handle station;
            if (b->hasStation) {
                for (int k = 0; k < sq.units.getSize() && station.isDummy(); ++k) {
                    Ship* s = shipOf(sq.units.getMember(k));
                    if (s && s->category == Ship::STATION)
                        station = sq.units.getMember(k);
                }
                if (station.isDummy())
                    break;
            }
            Group spawned;
            spawnGarrison(strategist, b, spawned);
            for (int k = 0; k < spawned.getSize(); ++k) {
                Entity* e = resolve(spawned.getMember(k));
                Ship* s = e ? Ship::of(e) : nullptr;
                if (!s)
                    continue;
                // The spawned ships join the existing defence squad, so the goal goes on with its
                // old serial and the blueprint stays tied to it. Their genes are raised before the
                // save below.
                strategist::addOnce(sq.units, e->getHandle());
                if (s->genes)
                    s->genes->increaseLevelOfGenes(1.0f);
                // Ships of a station outpost start inside it: not drawn, without collision and
                // marked as docked under the station's id. The search above has made sure that
                // `station` is valid here.
                if (b->hasStation) {
                    e->setDrawable(false);
                    e->setCollidable(false);
                    s->docking.docked = true;
                    s->docking.dockedIn = station.getId();
                }
            }
            sq.dirty = true;
            // The file is rewritten from the ships just spawned, after their genes were raised.
            // The next respawn therefore builds on this stronger garrison, and the raises add up
            // from one respawn to the next.
            if (World* w = World::current())
                w->saveSet(&spawned, b->path.c_str(), false, nullptr);
            if (GameState* match = GameState::current())
                if (Player* p = strategist->player()) {
                    InsertedText inserts[2] = {{'p', p->name}, {0, nullptr}};
                    match->announce(gGlobalMessages[GM_PARTY_REINFORCED], inserts, -1);
                }
            break;
        }
        case OutpostBlueprint::SETTLING:
            // With settleTicks at 2 the first call lowers it to 1 and waits, and the second
            // reaches 0 and goes on. The hit points are then filled for the whole squad except
            // stations, survivors included.
            if (--b->settleTicks > 0)
                break;
            b->state = OutpostBlueprint::WATCHING;
            for (int k = 0; k < sq.units.getSize(); ++k) {
                Ship* s = shipOf(sq.units.getMember(k));
                if (s && s->category != Ship::STATION)
                    s->hitPoints = s->maxHitPoints;
            }
            if (Entity* r = resolve(g->squad.guard))
                sq.gatherAt(strategist, &sq.units, r, true);
            break;
        default:
            break;
        }
        ++i;
    }
}

// ---- resource collection ----

void CollectResourcesGoal::update(Group* shipsOfParty) {
    // Ships this goal already holds are taken out of the caller's group before the base class sees
    // it, so they are not offered again while they collect or are on their way.
    if (shipsOfParty) {
        strategist::removeMembers(*shipsOfParty, {&collectors(), &sentWorkers()});
    }
    Goal::update(shipsOfParty);
}

// The review runs on each call, also outside the party's turn, because it rebuilds harvestInUse,
// which the comparison with harvestTarget below relies on. New orders wait for the turn.
void CollectResourcesGoal::execute() {
    reviewShips();
    Strategist* s = strategist;
    if (!s->myTurn)
        return;
    const int party = s->party();
    auto busy = [s](const Handle& h) { return s->producingShips.isMember(h) || strategist::upgrading(s, h); };
    // Both walks stop at their first success, so one turn adds at most one mothership and one
    // worker. The target is not compared again between them: with 8 of 10 in use, a mothership
    // adding 5 makes 13 and a worker can still be sent in the same turn.
    if (s->harvestInUse < s->harvestTarget) {
        walkMembers(s->motherships, [&](const Handle& h, int) {
            Ship* m = nullptr;
            Entity* e = ownShip(h, party, &m);
            if (!e || m->isDead)
                return MemberStep::DROP;
            // Metal and ice motherships with room in their pool collect by standing still. Those
            // that produce or are being upgraded stay where they are. The ship leaves
            // `motherships` as it joins the collectors, so that one group holds it at a time.
            if (!busy(h) && (m->technology == Ship::METAL || m->technology == Ship::ICE) &&
                m->pool < m->poolCapacity) {
                s->orderHoldFire(e, -1);
                s->orderHoldPosition(e, -1);
                s->harvestInUse += m->poolRefill;
                strategist::addOnce(collectors(), h);
                return MemberStep::DROP_AND_STOP;
            }
            return MemberStep::KEEP;
        });
        walkMembers(s->workerShips, [&](const Handle& h, int) {
            Ship* w = nullptr;
            Entity* e = ownShip(h, party, &w);
            if (!e || w->isDead)
                return MemberStep::DROP;
            if (w->technology != Ship::ORGANID)
                return MemberStep::KEEP;
            // Without a station that has blood no other worker could be sent either, so the walk
            // ends and keeps them all.
            const Handle station = choosePreferredStation();
            if (station.isDummy())
                return MemberStep::KEEP_AND_STOP;
            s->orderHarvest(e, station, 0);
            s->harvestInUse += w->bloodTransferRate;
            strategist::addOnce(sentWorkers(), h);
            return MemberStep::DROP_AND_STOP;
        });
    }
    // Deals with the organic reservoirs still unassigned, whatever the harvest target says. One
    // that carries blood is sent to store it; an empty one looks for a carcass within 15000 and
    // stays available if there is none. harvestInUse is not raised here: reviewShips counts the
    // worker once it has become a collector.
    walkMembers(s->workerShips, [&](const Handle& h, int) {
        Ship* w = nullptr;
        Entity* e = ownShip(h, party, &w);
        if (!e || w->isDead)
            return MemberStep::DROP;
        if (w->category != Ship::RESERVOIR || w->technology != Ship::ORGANID)
            return MemberStep::KEEP;
        if (strategist::bloodToTake(w) > 0.0f) {
            s->orderStore(e);
            strategist::addOnce(sentWorkers(), h);
            return MemberStep::DROP;
        }
        float at[3];
        e->getPosition(at, 0);
        const Handle carcass = findCarcass(at, 15000.0f, true);
        if (carcass.isDummy())
            return MemberStep::KEEP;
        s->orderHarvest(e, carcass, 0);
        strategist::addOnce(sentWorkers(), h);
        return MemberStep::DROP;
    });
}

void CollectResourcesGoal::reviewShips() {
    Strategist* s = strategist;
    const int party = s->party();
    // A ship that moves to another group leaves this one: the walk drops it.
    auto moveTo = [](Group& to, const Handle& h) {
        strategist::addOnce(to, h);
        return MemberStep::DROP;
    };
    // sentWorkers is a waiting room between giving an order and seeing it published. A reservoir
    // moves on to the collectors when its harvest order shows, or back to the free workers when it
    // has no order; with another order, such as storing, it stays.
    walkMembers(sentWorkers(), [&](const Handle& h, int) {
        Ship* w = nullptr;
        Entity* e = ownShip(h, party, &w);
        if (!e || w->isDead)
            return MemberStep::DROP;
        if (w->category == Ship::RESERVOIR && w->publishedOrder.code == ORDER_HARVEST)
            return moveTo(collectors(), h);
        if (w->category == Ship::RESERVOIR && w->publishedOrder.code == ORDER_NONE)
            return moveTo(s->workerShips, h);
        return MemberStep::KEEP;
    });
    // The sum starts from zero and is rebuilt from the ships that remain collectors, so lost and
    // released ones drop out by themselves. It has to follow the walk above, which may just have
    // added collectors.
    s->harvestInUse = 0.0f;
    walkMembers(collectors(), [&](const Handle& h, int) {
        Ship* c = nullptr;
        Entity* e = ownShip(h, party, &c);
        if (!e || c->isDead)
            return MemberStep::DROP;
        if (c->category == Ship::MOTHERSHIP && c->pool == c->poolCapacity)
            return moveTo(s->motherships, h);
        if (c->category == Ship::RESERVOIR && c->publishedOrder.code == ORDER_NONE)
            return moveTo(s->workerShips, h);
        // An empty worker bound for a living station is turned to a carcass within 1000 of that
        // station, if there is one. The distance is measured from the station, not from the
        // worker.
        if (c->category == Ship::RESERVOIR && !(strategist::bloodToTake(c) > 0.0f)) {
            const Handle t = strategist::harvestTargetOf(e);
            Entity* te = resolve(t);
            Ship* ts = te ? Ship::of(te) : nullptr;
            if (ts && ts->category == Ship::STATION && !ts->isDead) {
                float at[3];
                te->getPosition(at, 0);
                const Handle carcass = findCarcass(at, 1000.0f, false);
                if (!carcass.isDummy())
                    s->orderHarvest(e, carcass, -1);
            }
        }
        s->harvestInUse += c->category == Ship::MOTHERSHIP ? c->poolRefill : c->bloodTransferRate;
        // The search for an existing goal keeps a ship under lasting attack from getting a new
        // defence goal on each call.
        if (c->isUnderAttack() && !strategist::findGoalByObject(h, s->goals)) {
            auto* d = new DefendObjectGoal(s, h, 800.0f, true, 1);
            d->unitEndurance = 0.0f;
            d->priority = 0.1f;
            s->appendGoal(d);
        }
        return MemberStep::KEEP;
    });
    squad.update(false);
    squad.recallStragglers();
}

// Tries the station chosen last, then the known blood sources, then the party's stations. A hit is
// stored in preferredStation, so later calls stay with it while it can give blood. An empty handle
// means there is no source at all.
Handle CollectResourcesGoal::choosePreferredStation() {
    Strategist* s = strategist;
    const int party = s->party();
    Ship* p = nullptr;
    if (ownShip(s->preferredStation, party, &p) && (strategist::bloodToTake(p) > 0.0f || p->isDead))
        return s->preferredStation;
    Group& sources = bloodSources();
    Handle found;
    // Cleans the group while searching: sources that are gone, dry or dead are dropped up to the
    // first usable one. The scan of the stations below fills the group again.
    walkMembers(sources, [&](const Handle& h, int) {
        Ship* b = shipOf(h);
        if (!b || !(strategist::bloodToTake(b) > 0.0f) || b->isDead)
            return MemberStep::DROP;
        found = h;
        return MemberStep::KEEP_AND_STOP;
    });
    if (!found.isDummy()) {
        s->preferredStation = found;
        return found;
    }
    for (int i = 0; i < s->stations.getSize(); ++i) {
        const Handle h = s->stations.getMember(i);
        Ship* b = shipOf(h);
        if (b && strategist::bloodToTake(b) > 0.0f) {
            strategist::addOnce(sources, h);
            s->preferredStation = h;
            return h;
        }
    }
    return Handle();
}

Handle CollectResourcesGoal::findCarcass(const float* point, float radius, bool checkSafety) {
    Group& dead = ShipScript::deadShips();
    Handle best;
    float bestDistance = radius;
    // The search also tidies the shared list of dead ships: returning false removes handles that
    // are gone and ships that are not dead, while true merely passes over a carcass.
    keepMembers(dead, [&](const Handle& h, int) {
        Entity* e = resolve(h);
        Ship* d = e ? Ship::of(e) : nullptr;
        if (!e || (d && !d->isDead))
            return false;
        if (!d)
            return true;
        float at[3];
        e->getPosition(at, 0);
        const float dist = strategist::distance(at, point);
        // bestDistance starts as the radius and shrinks with each find. With radius 1000 and
        // carcasses at 700, 900 and 400, the first is taken, the second passed over and the third
        // wins.
        if (dist > bestDistance)
            return true;
        const bool empty = !(strategist::bloodToTake(d) > 0.0f) && (!d->genes || d->genes->getSize() == 0) &&
                           (!d->inventory || d->inventory->getSize() == 0);
        if (empty)
            return true;
        // Strength is measured for a carcass that has passed all other tests and would become the
        // new best, so distant or empty ones do not cost a search.
        if (checkSafety && Squad::hostileStrengthNear(e->getPlayer(), at, 800.0f) != 0.0f)
            return true;
        best = h;
        bestDistance = dist;
        return true;
    });
    return best;
}
