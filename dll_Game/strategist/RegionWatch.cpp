/*
 * Runs an attack on one target party by splitting its ships into circular regions, each fought by
 * its own squad. DestroyPartyGoal holds the pool squad, and execute() drops finished watches,
 * scans for new ones, shares out pool strength by score, then lets each RegionWatch think.
 * Strength and units move together: reinforce() passes them to a watch and giveUnitsBack() returns
 * them, so ownStrength and the goal's strength must change with the groups. Each watch's update()
 * measures the enemy there and sets neededStrength, which refresh(), reinforce() and the budget in
 * execute() rely on.
 */
#include "strategist/RegionWatch.h"

#include "framework/Framework.h"
#include "flow/GameFlow.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "core/Ship.h"
#include "strategist/Goals.h"
#include "strategist/SquadTools.h"
#include "strategist/StrategicArea.h"
#include "strategist/Strategist.h"
#include "strategist/StrategistCommon.h"
#include "world/Entity.h"
#include "world/World.h"
#include "foundation/FloatBits.h"

#include <algorithm>
#include <cmath>

namespace {

// Stored in enemyStrength by refresh() when there is nothing to measure. watchFor() tests for it
// with an exact compare, so both must use this one constant.
constexpr float SENTINEL = 99999.9f;

bool multiplayer() {
    GameFlow* flow = Framework::framework ? Framework::framework->gameFlow : nullptr;
    return flow && flow->IsMultiplayer();
}

bool hostile(int party, Entity* e) {
    GameState* g = GameState::current();
    return g && g->attitude(party, e) == Player::HOSTILE;
}

// Strength of the squad's units and disabled ships but stations, and their count.
float strengthBesidesStations(Squad& q, int* count) {
    float sum = 0.0f;
    int n = 0;
    for (Group* g : {&q.units, &q.disabled})
        for (int i = 0; i < g->getSize(); ++i)
            if (Ship* s = strategist::shipOf(g->getMember(i)))
                if (s->category != Ship::STATION) {
                    sum += s->getStrength();
                    ++n;
                }
    if (count)
        *count = n;
    return sum;
}

// Harvesting pins a squad to its watch: an unforced giveUnitsBack() does nothing, and finished()
// stays false even with the targets gone.
bool feeding(Squad& q) {
    return (q.flags & Squad::HARVESTING) != 0;
}

void putGroup(std::vector<int32_t>& out, const Group& g) {
    out.push_back(g.getSize());
    for (int i = 0; i < g.getSize(); ++i)
        out.push_back(g.getMember(i).getId());
}

// Reads what putGroup() wrote, a count followed by that many ids, and leaves the read position
// after the last id.
bool readGroup(const std::vector<int32_t>& in, std::size_t& at, Group& g) {
    // The count must fit in what follows it: at position 5 of 10 values, at most 4 ids can follow.
    // On failure neither the position nor the group has been touched.
    if (at >= in.size() || in[at] < 0 || std::size_t(in[at]) > in.size() - at - 1)
        return false;
    const int n = in[at++];
    g.clear();
    // Whole handles of the entities the load placed again (the squad's
    // orders copy them with their slots), the id alone of one not there.
    World* world = World::current();
    for (int i = 0; i < n; ++i) {
        const int32_t id = in[at++];
        Entity* e = world && id >= 0 ? world->getEntity(id) : nullptr;
        g.add(e ? e->getHandle() : Handle(-1, id));
    }
    return true;
}

} // namespace

// ---- task forces ----

TaskForce::TaskForce(DestroyPartyGoal* owner) : goal(owner), strategist(owner ? owner->strategist : nullptr) {
    squad.goal = owner;
}

TaskForce::~TaskForce() {
    giveUnitsBack(true);
}

// Adds to ownStrength at once because reinforce() reads it to decide when to stop, while update()
// recounts the squad at most once per tick.
void TaskForce::addUnit(Handle h) {
    squad.addUnit(h);
    ownStrength += strategist::strengthOf(strategist::resolve(h));
}

// Without force a harvesting squad keeps its units, so callers cannot assume the watch is empty
// afterwards. The destructors and release() force the return.
void TaskForce::giveUnitsBack(bool force) {
    if (!goal || !strategist || (!force && feeding(squad)))
        return;
    squad.enemies.clear();
    squad.areaValid = false;
    for (Group* g : {&squad.units, &squad.disabled, &squad.focused, &squad.notFocused, &squad.injured})
        goal->squad.addUnits(*g);
    // The lists may be emptied only after the goal has taken them over. Zeroing ownStrength after
    // adding it makes a repeated call add no strength, which matters because both destructors of a
    // watch call this.
    squad.clearGroups();
    goal->strength += ownStrength;
    ownStrength = 0.0f;
}

// ---- region watches ----

RegionWatch::RegionWatch(DestroyPartyGoal* owner, const float* point, float r, bool updateNow)
    : TaskForce(owner), area(new StrategicArea(Handle(), point, StrategicArea::POINT, r, -1, 0)),
      targetParty(owner ? owner->targetParty : -1) {
    squad.setArea(point, r);
    if (updateNow)
        update();
}

RegionWatch::~RegionWatch() {
    giveUnitsBack(true);
    delete area;
}

void RegionWatch::position(float out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = area ? area->position[i] : 0.0f;
}

void RegionWatch::update() {
    const int now = strategist::tick();
    // Several callers may ask in one tick, such as refresh() and think(), but only the first does
    // the work. Units handed over later in that tick are therefore counted by addUnit() alone.
    if (!area || lastUpdateTick == now || !strategist)
        return;
    lastUpdateTick = now;
    int count = 0;
    ownStrength = strengthBesidesStations(squad, &count);
    const int own = strategist->party();
    area->members.clear();
    float c[3];
    area->getPosition(c);
    const float r = area->getRadius();
    if (GameState* g = GameState::current())
        g->shipsInRadius(&area->members, c, r, nullptr);
    categoriesSeen = 0;
    // Ships of any hostile party stay in the area, not just those of the target party, as the
    // squad has to fight them too. The mask gathered here equals STATION only when no other
    // category is present.
    keepMembers(area->members, [&](const Handle&, int i) {
        Entity* e = area->members.getEntity(i);
        Ship* s = e ? Ship::of(e) : nullptr;
        if (!s || s->isDead || !hostile(own, e) || s->lifeState == Ship::BEING_CREATED)
            return false;
        categoriesSeen |= s->category;
        return true;
    });
    enemyCount = area->members.getSize();
    squad.radius = r;
    targets.clear();
    for (int i = 0; i < area->members.getSize(); ++i)
        if (Entity* e = area->members.getEntity(i))
            if (e->getPlayer() == targetParty)
                targets.add(e->getHandle());
    // Without a target ship the region needs no strength, even if other hostile ships are inside.
    // execute() takes that zero as a sign that the units held here can be reclaimed.
    if (enemyCount > 0 && targets.getSize() > 0) {
        float inside = 0.0f;
        for (int i = 0; i < targets.getSize(); ++i) {
            Ship* s = strategist::shipOf(targets.getMember(i));
            if (s && s->lifeState != Ship::BEING_CREATED && s->lifeState != Ship::GROWING)
                inside += s->getStrength();
        }
        float around = 0.0f;
        GameState* match = GameState::current();
        if (match && targetParty >= 0 && targetParty < GameState::MAX_PARTIES) {
            // Target party ships outside the circle but within three radii count in part, fading
            // linearly with distance. With r 1000, a ship of strength 40 at distance 1500 adds 40
            // * (3000 - 1500) / 3000 = 20, or 10 if the multiplayer halving applies. Ships already
            // in targets are skipped so they don't count twice.
            const float R = 3.0f * r;
            const Player& p = match->players[targetParty];
            for (int i = 0; i < p.shipsList.getSize(); ++i) {
                Entity* e = strategist::resolve(p.shipsList[i]);
                Ship* s = e ? Ship::of(e) : nullptr;
                if (!s || s->isDead || s->lifeState == Ship::BEING_CREATED ||
                    targets.contains(e->getHandle()))
                    continue;
                float at[3];
                e->getPosition(at, 1);
                const float d = strategist::distance(at, c);
                if (d >= R)
                    continue;
                float add = s->getStrength() * (R - d) / R;
                if (multiplayer() && p.slotKind == 3)
                    add *= 0.5f;
                around += add;
            }
        }
        enemyStrength = inside + around;
        // An engagement of 1.5 turns an enemy strength of 200 into a need of 300. Zero or less
        // leaves the need equal to the enemy strength.
        neededStrength = goal->engagement > 0.0f ? enemyStrength * goal->engagement : enemyStrength;
    } else {
        neededStrength = enemyStrength = 0.0f;
        enemyCount = 0;
    }
    // From here on enemyCount is the number of ships still lacking, not the number seen: 5 enemies
    // against 2 own ships leave 3. refresh() sums it for minUnits and reinforce() uses it as a
    // minimum to send.
    enemyCount = std::max(0, enemyCount - count);
    // Testing for zero need first also keeps the division below from dividing by zero.
    if (neededStrength == 0.0f) {
        score = 0.0f;
    } else if (categoriesSeen == Ship::STATION) {
        Ship* first = strategist::shipOf(area->members.getMember(0));
        score = first && first->blood > 1000.0f ? first->blood : 0.0f;
    } else {
        // Worthwhile targets raise the score and a strong defence lowers it. One fighter and one
        // station with a need of 300 give 100 * (5 + 1) / 300 = 2.
        float weights = 0.0f;
        for (int i = 0; i < area->members.getSize(); ++i)
            if (Ship* s = strategist::shipOf(area->members.getMember(i)))
                switch (s->category) {
                case Ship::STATION:
                case Ship::MOTHERSHIP:
                    weights += 1.0f;
                    break;
                case Ship::FIGHTER:
                    weights += 5.0f;
                    break;
                case Ship::RESERVOIR:
                case Ship::BUILDER:
                    weights += 7.0f;
                    break;
                case Ship::LABORATORY:
                    weights += 10.0f;
                    break;
                default:
                    break;
                }
        score = 100.0f * weights / neededStrength;
        if (std::fabs(score) <= 0.000001f)
            score = 0.0f;
    }
}

// With own strength 30 against a need of 100 the ratio is 0.3, so a retreatRatio of 0.5 means
// retreat. A region with no need cannot be outmatched.
bool RegionWatch::outmatched() const {
    return neededStrength > 0.0f && ownStrength / neededStrength < goal->retreatRatio;
}

// The squad is given the fresh area and enemies before its own update and fight, and its flags are
// read only after those calls to decide whether the watch goes on.
void RegionWatch::think() {
    update();
    if (!area)
        return;
    squad.radius = area->getRadius();
    squad.areaValid = true;
    squad.enemies.set(&area->members);
    squad.update(true);
    squad.recallStragglers();
    squad.fight();
    const int f = squad.flags;
    const bool armedEnough = !(f & Squad::UNARMED) || (f & Squad::ONLY_DISABLED);
    // An empty squad counts as a reason to go on, otherwise a new watch would end before
    // reinforce() could send it anything. Otherwise it needs enemies, units, usable weapons and
    // enough strength.
    const bool goOn = (f & Squad::STRAGGLERS) || (f & Squad::EMPTY) || (f & Squad::HARVESTING) ||
                      ((f & Squad::ENEMIES) && squad.units.getSize() + squad.disabled.getSize() > 0 &&
                       armedEnough && !outmatched());
    if (goOn)
        return;
    giveUnitsBack(false);
    isDone = true;
}

// While waves remain only an empty watch may receive units, so a wave already sent is not topped
// up. Afterwards every watch may be reinforced.
bool RegionWatch::wanted() {
    if (goal->wavesRemain())
        return ownStrength == 0.0f && squad.units.getSize() == 0;
    return true;
}

// Judged from the ships found by the last update(), so the answer is as old as that scan.
bool RegionWatch::finished() {
    if (!area)
        return true;
    bool targetShips = false;
    for (int i = 0; i < area->members.getSize() && !targetShips; ++i)
        if (Entity* e = area->members.getEntity(i))
            targetShips = e->getPlayer() == targetParty;
    return !targetShips && !feeding(squad);
}

// The order is a contract with load(): 21 single values, then nine groups in the same sequence. A
// field added here must be added there at the same place, and the 21 in its size check raised.
void RegionWatch::save(std::vector<int32_t>& out) {
    out.insert(out.end(), {FloatBits::signedOf(area->position[0]),
                           FloatBits::signedOf(area->position[1]),
                           FloatBits::signedOf(area->position[2]),
                           FloatBits::signedOf(area->radius),
                           lastUpdateTick,
                           rescan ? 1 : 0,
                           categoriesSeen,
                           released ? 1 : 0,
                           isDone ? 1 : 0,
                           FloatBits::signedOf(ownStrength),
                           FloatBits::signedOf(neededStrength),
                           FloatBits::signedOf(enemyStrength),
                           FloatBits::signedOf(score),
                           enemyCount,
                           squad.flags,
                           squad.lastUpdateTick,
                           FloatBits::signedOf(squad.quietTime),
                           squad.callCounter,
                           squad.weaponsDue ? 1 : 0,
                           FloatBits::signedOf(squad.radius),
                           FloatBits::signedOf(squad.focusedStrength)});
    for (Group* g : {&squad.units, &squad.disabled, &squad.focused, &squad.notFocused, &squad.injured,
                     &squad.enemies, &squad.stragglers, &targets, &area->members})
        putGroup(out, *g);
}

bool RegionWatch::load(const std::vector<int32_t>& in, std::size_t& at) {
    // Covers only the fixed values; each group checks its own length. A failure in a group returns
    // with the watch already partly overwritten and the read position advanced.
    if (at + 21 > in.size())
        return false;
    for (int i = 0; i < 3; ++i)
        area->position[i] = FloatBits::toFloat(in[at++]);
    area->radius = FloatBits::toFloat(in[at++]);
    lastUpdateTick = in[at++];
    rescan = in[at++] != 0;
    categoriesSeen = in[at++];
    released = in[at++] != 0;
    isDone = in[at++] != 0;
    ownStrength = FloatBits::toFloat(in[at++]);
    neededStrength = FloatBits::toFloat(in[at++]);
    enemyStrength = FloatBits::toFloat(in[at++]);
    score = FloatBits::toFloat(in[at++]);
    enemyCount = in[at++];
    squad.flags = in[at++];
    squad.lastUpdateTick = in[at++];
    squad.quietTime = FloatBits::toFloat(in[at++]);
    squad.callCounter = in[at++];
    squad.weaponsDue = in[at++] != 0;
    squad.radius = FloatBits::toFloat(in[at++]);
    squad.focusedStrength = FloatBits::toFloat(in[at++]);
    // The squad's centre is not in the saved data, so it is rebuilt from the area's position, with
    // the second component set to 0.
    squad.areaValid = true;
    for (int i = 0; i < 3; ++i)
        squad.centre[i] = area->position[i];
    squad.centre[1] = 0.0f;
    for (Group* g : {&squad.units, &squad.disabled, &squad.focused, &squad.notFocused, &squad.injured,
                     &squad.enemies, &squad.stragglers, &targets, &area->members})
        if (!readGroup(in, at, *g))
            return false;
    return true;
}

// ---- the destroy-party goal ----

DestroyPartyGoal::~DestroyPartyGoal() {
    // Must happen in the destructor's body, while squad and strength still exist, because each
    // deleted watch hands its units back into them.
    clearWatches();
}

void DestroyPartyGoal::clearWatches() {
    for (RegionWatch* w : watches)
        delete w;
    watches.clear();
}

// Sums strength over the pool and the watches, but takes the highest single need as
// requiredStrength, so the goal asks for enough to win its hardest region rather than all of them
// at once.
void DestroyPartyGoal::refresh() {
    strength = 0.0f;
    strengthEnough = false;
    weakestStrength = 1e8f;
    GameState* match = GameState::current();
    Player* own = strategist ? strategist->player() : nullptr;
    const bool enemy = own && targetParty >= 0 && targetParty < GameState::MAX_PARTIES &&
                       own->attitude[targetParty] == Player::HOSTILE;
    if (enemy && !watches.empty()) {
        int counted = 0;
        strength = strengthBesidesStations(squad, &counted);
        requiredStrength = 0.0f;
        minUnits = 0;
        float most = 0.0f;
        int enemies = 0;
        for (RegionWatch* w : watches) {
            w->update();
            strength += w->ownStrength;
            requiredStrength = std::max(requiredStrength, w->neededStrength);
            enemies += w->enemyCount;
            most = std::max(most, w->enemyStrength);
        }
        // Two watches lacking 4 and 3 ships with 5 ships in the pool give a minimum of 2 more.
        minUnits = std::max(0, enemies - counted);
        enemyStrength = most;
        priority = basePriority;
        if (multiplayer() && match) {
            float fleet = 0.0f;
            const Player& p = match->players[strategist->party()];
            for (int i = 0; i < p.shipsList.getSize(); ++i)
                if (Ship* s = strategist::shipOf(p.shipsList[i]))
                    if (s->category != Ship::STATION)
                        fleet += s->getStrength();
            const int kind = match->players[targetParty].slotKind;
            // The small bonus applies only if the party's whole fleet, stations left out, at least
            // matches the strongest region.
            if (kind == 1 && enemyStrength <= fleet)
                priority = basePriority + 0.02f;
            else if (kind == 2 && enemyStrength <= fleet)
                priority = basePriority + 0.01f;
        }
        strengthEnough = !(requiredStrength > 0.0f);
    } else {
        strengthEnough = strength != 0.0f;
        requiredStrength = 0.0f;
        enemyStrength = SENTINEL;
        priority = basePriority - 0.1f;
    }
    lastRefreshTick = strategist::tick();
}

// Returns the watch covering the ship, creating one if needed, or null if the ship is too close to
// one of the party's own ships.
RegionWatch* DestroyPartyGoal::watchFor(Entity* ship) {
    GameState* match = GameState::current();
    if (!ship || !match)
        return nullptr;
    float p[3];
    ship->getPosition(p, 1);
    // A ship of radius 200 gets no watch if an own ship is nearer than (1000 + 200) / 1.5 = 800.
    const float guard = (1000.0f + ship->getRadius()) / 1.5f;
    const Player& own = match->players[strategist->party()];
    for (int i = 0; i < own.shipsList.getSize(); ++i)
        if (Entity* e = strategist::resolve(own.shipsList[i])) {
            float q[3];
            e->getPosition(q, 1);
            if (strategist::distance(p, q) < guard)
                return nullptr;
        }
    for (RegionWatch* w : watches) {
        float c[3];
        w->position(c);
        const float r = w->area->getRadius();
        const float d = strategist::distance(p, c);
        if (d < r)
            return w;
        // Pushes the new centre out to 2000 from this watch, so that two circles of radius 1000
        // touch instead of overlapping. A ship 1500 away moves the centre by 500 and still lies
        // inside the new circle. The moved point is what later watches in the list are compared
        // with.
        if (d < r + 1000.0f && d > 0.0f)
            for (int k = 0; k < 3; ++k)
                p[k] = c[k] + (p[k] - c[k]) * 2000.0f / d;
    }
    RegionWatch* w = new RegionWatch(this, p, 1000.0f);
    watches.push_back(w);
    watchFlag = true;
    // The last refresh() had no region to measure, so the goals' order rests on outdated figures.
    if (enemyStrength == SENTINEL)
        strategist->resortGoals = true;
    return w;
}

// Picks the closest living unit that is neither a station nor under an INVADE order, or a dummy
// handle if there is none. Motherships are held back until they make up the whole group: with 1
// among 5 units it is passed over, and once the other 4 have left it may go. The caller's count
// drops when one is picked.
Handle DestroyPartyGoal::nearestUnit(const float* at, int& motherships) {
    Handle best;
    float least = 999999.0f;
    const int size = squad.units.getSize();
    for (int i = 0; i < size; ++i) {
        Entity* e = squad.units.getEntity(i);
        Ship* s = e ? Ship::of(e) : nullptr;
        if (!s || s->isDead || squadtools::orderOf(s) == squadtools::INVADE || s->category == Ship::STATION)
            continue;
        if (s->category == Ship::MOTHERSHIP && motherships < size)
            continue;
        float p[3];
        e->getPosition(p, 1);
        const float d = strategist::distance(p, at);
        if (d < least) {
            least = d;
            best = e->getHandle();
        }
    }
    if (Ship* s = strategist::shipOf(best))
        if (s->category == Ship::MOTHERSHIP)
            --motherships;
    return best;
}

void DestroyPartyGoal::reinforce(RegionWatch* w) {
    int motherships = 0;
    for (int i = 0; i < squad.units.getSize(); ++i)
        if (Ship* s = strategist::shipOf(squad.units.getMember(i)))
            motherships += s->category == Ship::MOTHERSHIP ? 1 : 0;
    float at[3];
    w->position(at);
    int taken = 0;
    const bool waveLimited = wavesRemain();
    for (;;) {
        // A wave stops once the need is met and at least two units have gone; otherwise the target
        // is twice the need and at least enemyCount units. With a need of 100 and units of
        // strength 60, a wave sends 2 and the other case sends 4, or 5 if enemyCount is 5.
        const bool more = waveLimited ? (w->neededStrength > w->ownStrength || taken <= 1)
                                      : (2.0f * w->neededStrength > w->ownStrength || taken < w->enemyCount);
        if (!more || squad.units.getSize() == 0)
            break;
        const Handle h = nearestUnit(at, motherships);
        if (h.isDummy())
            break;
        const float st = strategist::strengthOf(strategist::resolve(h));
        w->addUnit(h);
        squad.removeMember(h);
        strength -= st;
        ++taken;
    }
}

void DestroyPartyGoal::execute() {
    GameState* match = GameState::current();
    if (!strategist || !match)
        return;
    const bool myTurn = strategist->myTurn;
    for (std::size_t i = 0; i < watches.size();) {
        RegionWatch* w = watches[i];
        // The wave condition drops a watch whose squad has no strength left after the wave came
        // under attack. Deleting it returns remaining units to the pool, and the index stays put
        // because the next watch slides into its place.
        const bool drop = !w || w->finished() || (wavesOn && waveFlag && w->ownStrength == 0.0f) || w->done();
        if (drop) {
            delete w;
            watches.erase(watches.begin() + std::ptrdiff_t(i));
            // The next wave waits a full activityPeriod after the last watch is gone.
            if (wavesOn && watches.empty())
                searchCountdown = 0;
            continue;
        }
        ++i;
    }
    if (watches.empty() && strength > 0.0f)
        strategist->resortGoals = true;
    bool rebuild = false;
    if (myTurn && ++searchCountdown >= int(activityPeriod))
        rebuild = true;
    // A new wave starts only when no watch is left. With minWaves 3, the step that raises
    // wavesDone to 4 switches waves off, and that same scan goes ahead without them.
    if (rebuild && wavesOn) {
        if (!watches.empty())
            rebuild = false;
        else if (++wavesDone > minWaves)
            wavesOn = false;
    }
    if (rebuild && targetParty >= 0 && targetParty < GameState::MAX_PARTIES) {
        waveFlag = false;
        searchCountdown = 0;
        const Player& t = match->players[targetParty];
        // Stations go first so that circles are centred on them, and ships near a station then
        // fall into its watch instead of opening their own.
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < t.shipsList.getSize(); ++i) {
                Entity* e = strategist::resolve(t.shipsList[i]);
                Ship* s = e ? Ship::of(e) : nullptr;
                if (s && (s->category == Ship::STATION) == (pass == 0))
                    watchFor(e);
            }
    }
    if (wavesOn) {
        // A script's count below one wave is one wave.
        const int waves = std::max(minWaves, 1);
        // Raises the engagement wave by wave. From 0.5 to 1.5 over 4 waves the step is 0.25, so
        // the first wave uses 0.5 and the third 1.0.
        engagement = std::min(maxEngagement, (maxEngagement - minEngagement) / float(waves) *
                                                     float(std::max(wavesDone - 1, 0)) +
                                                 minEngagement);
    }
    // While a wave is under attack no units are shared out or recalled.
    if (myTurn && !(waveFlag && wavesOn)) {
        if (watchFlag) {
            std::stable_sort(watches.begin(), watches.end(),
                             [](const RegionWatch* a, const RegionWatch* b) { return a->score > b->score; });
            watchFlag = false;
        }
        // Units only: disabled ships stay out of the budget.
        float free = 0.0f;
        for (int i = 0; i < squad.units.getSize(); ++i)
            if (Ship* s = strategist::shipOf(squad.units.getMember(i)))
                if (s->category != Ship::STATION)
                    free += s->getStrength();
        // Walks the watches in order, spending free strength. cut is the first watch to lose its
        // units, deficit the unmet need, and held what the watches from cut on could return. With
        // 50 free and needs of 30 and 40, the second falls 20 short and cut becomes 2; a third
        // watch holding 60 with no need makes held 60, enough to cover it.
        float held = 0.0f, deficit = 0.0f;
        int cut = -1;
        bool changed = false;
        for (std::size_t i = 0; i < watches.size(); ++i) {
            RegionWatch* w = watches[i];
            const float need = w->wanted() ? w->neededStrength - w->ownStrength : 0.0f;
            if (cut < 0) {
                if (w->neededStrength == 0.0f && w->ownStrength > 0.0f) {
                    cut = int(i);
                    held += free + w->ownStrength;
                } else if (need > 0.0f) {
                    if (free > 0.0f) {
                        free -= need;
                        changed = true;
                        if (free < 0.0f) {
                            deficit = -free;
                            free = 0.0f;
                            cut = int(i) + 1;
                        }
                    } else {
                        deficit = need;
                        cut = int(i) + 1;
                    }
                }
            } else if (need > 0.0f && deficit == 0.0f) {
                deficit = need;
            } else {
                held += w->ownStrength;
            }
        }
        // Recalling units is pointless unless they close the gap, so nothing is taken back when
        // held is below deficit.
        if (cut >= 0 && held >= deficit && deficit > 0.0f)
            for (std::size_t i = std::size_t(cut); i < watches.size(); ++i)
                if (watches[i]->ownStrength > 0.0f || watches[i]->squad.units.getSize() > 0) {
                    watches[i]->giveUnitsBack(false);
                    changed = true;
                }
        if (changed) {
            // From here strength means the pool's units alone, without what the watches hold, and
            // reinforce() lowers it as units leave. The test below relies on that.
            strength = 0.0f;
            for (int i = 0; i < squad.units.getSize(); ++i)
                if (Ship* s = strategist::shipOf(squad.units.getMember(i)))
                    if (s->category != Ship::STATION)
                        strength += s->getStrength();
            // nearestUnit() keeps the first of equally distant units, so this order settles ties.
            squad.units.sort(Strategist::compareShipStrength);
            for (RegionWatch* w : watches) {
                if (!w->wanted() || !(w->neededStrength > w->ownStrength))
                    continue;
                // An empty watch gets units only if the pool can meet its full need, while one
                // already holding strength takes what there is. With 60 in the pool and a need of
                // 100, the first is skipped and the second is reinforced.
                if (!(w->neededStrength <= strength || (w->ownStrength > 0.0f && strength != 0.0f)))
                    continue;
                reinforce(w);
                // Each wave goes to a single region, the first in order that qualifies.
                if (wavesOn)
                    break;
            }
        }
    }
    // Watches think on every call, not just on the strategist's turn, which is why this stands
    // before the turn check.
    for (RegionWatch* w : watches) {
        w->think();
        if (w->squad.flags & Squad::UNDER_ATTACK)
            waveFlag = true;
    }
    if (!myTurn)
        return;
    // Units left in the pool guard the first base point against hostile ships within its radius.
    // Without a base point the squad keeps its previous area and enemies.
    if (!strategist->basePoints.empty()) {
        StrategicArea* base = strategist->basePoints.front();
        base->members.clear();
        float c[3];
        base->getPosition(c);
        match->shipsInRadius(&base->members, c, base->getRadius(), nullptr);
        keepMembers(base->members, [&](const Handle&, int i) {
            Entity* e = base->members.getEntity(i);
            Ship* s = e ? Ship::of(e) : nullptr;
            return s && !s->isDead && hostile(strategist->party(), e);
        });
        squad.setArea(c, base->getRadius());
        squad.enemies.set(&base->members);
    }
    squad.update(true);
    squad.recallStragglers();
    squad.fight();
}

// Watches return their units first, harvesting or not, so that Goal::release() finds them in the
// pool squad.
void DestroyPartyGoal::release(bool all) {
    for (RegionWatch* w : watches)
        w->giveUnitsBack(true);
    Goal::release(all);
}

// Ships held by a watch are taken off the list first, so that Goal::update() doesn't see them as
// available to the pool.
void DestroyPartyGoal::update(Group* shipsOfParty) {
    if (shipsOfParty)
        for (RegionWatch* w : watches)
            strategist::removeMembers(*shipsOfParty,
                                      {&w->squad.units, &w->squad.disabled, &w->squad.injured});
    Goal::update(shipsOfParty);
}

// A watch's ownStrength still includes the removed ships until its next update() recounts the
// squad.
void DestroyPartyGoal::releaseShips(Group* ships) {
    if (!ships)
        return;
    for (RegionWatch* w : watches)
        for (int i = 0; i < ships->getSize(); ++i)
            w->squad.removeShip(ships->getMember(i));
    Goal::releaseShips(ships);
}

// Uses the first unfinished watch, which after sorting is the one with the best score, and falls
// back to the pool squad's centre.
void DestroyPartyGoal::getTargetPosition(float out[3]) {
    for (RegionWatch* w : watches)
        if (!w->finished()) {
            w->position(out);
            return;
        }
    for (int i = 0; i < 3; ++i)
        out[i] = squad.centre[i];
}
