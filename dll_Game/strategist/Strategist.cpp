/*
 * Runs one computer party: start() fills the ship role sets, the unit catalogue and the first
 * goals, and think() carries them forward every tick. Each tick takes messages and events first;
 * on the party's own turn, goals are updated, unclaimed ships are registered by category, and
 * planning and distribution pass them to goals. Goals then take their step and finished ones are
 * deleted. A ship should belong to one holder at a time, a goal, a role set or awayShips, so
 * methods that move ships clear the old holder as they fill the new one. Goals and records are
 * owned here, ships are only handles.
 */
#include "strategist/Strategist.h"

#include "entities/Region.h"
#include "foundation/File.h"
#include "flow/GameFlow.h"
#include "framework/Framework.h"
#include "graphics/physics/SimClock.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "core/DNA.h"
#include "core/Ship.h"
#include "strategist/Goals.h"
#include "strategist/OutpostBlueprint.h"
#include "strategist/StrategicArea.h"
#include "strategist/StrategistCommon.h"
#include "strategist/UnitInfo.h"
#include "drivers/ISystem.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/Filter.h"
#include "world/Messenger.h"
#include "world/SpecificParams.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>

int32_t Strategist::instanceCounter = -1;
float Strategist::appearDelay = -1.0f;

namespace {

// The events a Strategist listens to, in the order it registers.
const int LISTENED[] = {2, 1, 6, 24, 7, 0, 3, 50, 51, 52, 53, 54, 55, 57, 76};

// gLog stays null after a failed open, and gLogTried keeps that failure from being retried on
// every call.
File* gLog = nullptr;
bool gLogTried = false;

// The log goes with the module.
struct LogCloser {
    ~LogCloser() { Strategist::closeLog(); }
} gLogCloser;

class RegionFilter : public Filter {
public:
    // The type is tested as a bit mask, so an entity that carries other type bits beside REGION
    // passes too.
    bool test(Entity* e) override { return e && (e->getType() & EntityType::REGION) != 0; }
};

} // namespace

void Strategist::resetInstanceCounter() {
    // Minus one because start() increments before it uses the value, so the first Strategist of
    // the match gets index 0.
    instanceCounter = -1;
    Goal::nextSerial = 0;
    UnitInfo::nextUnitId = 0;
    appearDelay = -1.0f;
}

File* Strategist::log() {
    // The flag is set before the attempt, so after a failed open each later call returns null at
    // once. Callers have to test the result, as think() does.
    if (!gLogTried) {
        gLogTried = true;
        File* f = new File();
        if (f->open("../StrategistLog.txt", File::WRITE))
            gLog = f;
        else
            delete f;
    }
    return gLog;
}

void Strategist::closeLog() {
    delete gLog;
    gLog = nullptr;
    // Clearing the flag lets a later log() open the file again.
    gLogTried = false;
}

void* Strategist::create(void* aiScriptParams) {
    AIScriptParams* p = static_cast<AIScriptParams*>(aiScriptParams);
    // A null state file is fine and gives a fresh party; a missing entity gives no Strategist at
    // all.
    return p && p->entity ? new Strategist(p->entity, p->stateFile) : nullptr;
}

Strategist::Strategist(Entity* owner, File* state) : AIScript(owner) {
    // This bit is what of() tests before its static_cast, so it must be set before anyone looks
    // the controller up.
    kinds |= KIND;
    // A hook for the ship code to ask a controller's mode; -1 means the entity is null or its
    // script is not a Strategist. The function captures nothing, so setting it again with each new
    // Strategist changes nothing.
    Ship::controllerMode = [](Entity* controller) {
        Strategist* s = controller ? Strategist::of(controller->getAIScript()) : nullptr;
        return s ? int(s->mode) : -1;
    };
    // Borrowed from the player, so the destructor leaves it alone.
    if (Player* p = player())
        genePool = p->genePool;
    // A negative value means unset: the first Strategist after a reset fills it in and later ones
    // keep what they find.
    if (appearDelay < 0.0f)
        appearDelay = 3.0f;
    log();
    // Comes last, so that the defaults are in place before the saved block is read.
    if (state)
        readState(state);
}

Strategist::~Strategist() {
    for (Goal* g : goals)
        delete g;
    goals.clear();
    // A blueprint record stands for a file on disk, which is removed together with it.
    for (OutpostBlueprint* b : outpostBlueprints) {
        ISystem::deleteFile(b->path.c_str());
        delete b;
    }
    // Only start() registers listeners, so an instance destroyed before its start has none to give
    // back.
    if (started)
        registerListeners(false);
    for (UnitInfo* u : unitTypes)
        delete u;
    // An area may stand in only one of these four lists, or it would be deleted twice.
    for (auto* list : {&retreatAreas, &strategicAreas, &basePoints, &spentAreas})
        for (StrategicArea* a : *list)
            delete a;
    for (ResourceArea* r : resourceAreas)
        delete r;
}

AIScript* Strategist::clone(Entity* newEntity) {
    // Only the mode is carried over. Ships, goals and catalogue belong to the party of the new
    // entity, and its own start() gathers them.
    Strategist* copy = new Strategist(newEntity, nullptr);
    copy->mode = mode;
    return copy;
}

int Strategist::party() const {
    return entity ? entity->getPlayer() : -1;
}

Player* Strategist::player() const {
    GameState* match = GameState::current();
    const int p = party();
    // The pointer leads into the running match's player array. It is null without a match or when
    // the party number is out of range, so callers test it.
    return match && p >= 0 && p < GameState::MAX_PARTIES ? &match->players[p] : nullptr;
}

Group* Strategist::roleSet(int i) {
    // removeFromRoleSets() walks the indices 0 to 5 without a null test, so a new set needs both
    // the bound here and the bound there raised.
    Group* sets[] = {&workerShips, &motherships, &stations, &fighters, &laboratories, &carrierShips};
    return i >= 0 && i < 6 ? sets[i] : nullptr;
}

void Strategist::registerListeners(bool on) {
    Messenger* m = strategist::messenger();
    if (!m)
        return;
    // The same list serves both directions, which keeps registering and unregistering balanced.
    for (int id : LISTENED) {
        if (on)
            m->registerListener(id);
        else
            m->unregisterListener(id);
    }
}

// ---- start and think ----

void Strategist::start() {
    if (loaded) {
        // A loaded party goes on where it stood: only the listeners and the
        // world's regions are taken again.
        loaded = false;
        // From here on the destructor unregisters the listeners.
        started = true;
        // The saved groups name their ships by id: once every entity is
        // back, each member gets its whole handle, as membership compares.
        regainSavedHandles();
        registerListeners(true);
        allRegions.clear();
        RegionFilter regions;
        if (World* w = World::current())
            w->fillGroup(&allRegions, &regions);
        return;
    }
    mothershipsDefendBase = true;
    productionPlanned = false;
    resortGoals = true;
    lastThreatTick = 0;
    respondToLongRangeAttacks = false;
    pauseCount = 0;
    // Indices run from 0 to 15 and wrap, so a 17th Strategist shares index 0 with the first.
    if (++instanceCounter >= NUM_TURNS)
        instanceCounter = 0;
    instanceIndex = instanceCounter;
    // Besides the unit types this fills the role sets with the living ships, and each station
    // registered there gets its defence goal. The mode branches below walk those sets, so this has
    // to come first.
    if (unitTypes.empty())
        buildUnitCatalogue();
    // Higher categories come first; the stable sort keeps types of one category in the order the
    // ship list gave them.
    std::stable_sort(unitTypes.begin(), unitTypes.end(),
                     [](const UnitInfo* a, const UnitInfo* b) { return a->category > b->category; });
    Player* p = player();
    resources = p ? p->bloodAmount : 0.0f;
    for (float& v : productionValues)
        v = 0.0f;
    registerListeners(true);
    started = true;
    allRegions.clear();
    RegionFilter regions;
    if (World* w = World::current())
        w->fillGroup(&allRegions, &regions);
    const int own = party();
    // A passive party gets one set-up goal for each of its own regions, leaving out unspecified
    // regions and rally points. The goal keeps the region's handle, not a pointer.
    if (mode == PASSIVE) {
        for (int i = 0; i < allRegions.getSize(); ++i) {
            Entity* e = allRegions.getEntity(i);
            Region* r = e ? Region::of(e) : nullptr;
            if (!r || e->getPlayer() != own || r->type == Region::UNSPECIFIED ||
                r->type == Region::RALLY_POINT)
                continue;
            SetupOutpostGoal* g = new SetupOutpostGoal(this, e->getHandle());
            g->outpostState = 3;
            appendGoal(g);
        }
        appendGoal(new RespawnOutpostsGoal(this));
    }
    appendGoal(new AnswerHelpCallGoal(this));
    // A trader's stations bring their blood, blueprints and genes into the party's stock before
    // trading begins.
    if (mode == TRADER) {
        for (int i = 0; i < stations.getSize(); ++i) {
            Entity* e = stations.getEntity(i);
            Ship* s = e ? Ship::of(e) : nullptr;
            if (!s || !p)
                continue;
            p->bloodAmount += s->blood;
            p->addBlueprints(s->genes);
            if (p->genePool)
                p->genePool->transferGenesFrom(s->genes, -1);
        }
        appendGoal(new TradeGoal(this));
        // All fighters go to the last station in the set. Its defence goal normally exists already
        // from registration, and findBaseDefence() makes one if it does not.
        if (stations.getSize() > 0) {
            Entity* last = stations.getEntity(stations.getSize() - 1);
            if (DefendBaseGoal* d = last ? findBaseDefence(last) : nullptr) {
                d->station = last->getHandle();
                float at[3];
                last->getPosition(at, 1);
                d->squad.setArea(at, 1000.0f);
                d->squad.units.add(&fighters);
                d->squad.dirty = true;
                d->alwaysEngaged = true;
                // The squad holds the fighters now; left in the role set they would count as free
                // ships as well.
                fighters.clear();
            }
        }
    }
    // Called for its side effect: a station without a defence goal gets one, and a station that
    // has one is left as it is.
    if (mode == STRATEGIST)
        for (int i = 0; i < stations.getSize(); ++i)
            if (Entity* e = stations.getEntity(i))
                findBaseDefence(e);
    for (float& t : upgradeThresholds)
        t = 1000.0f;
    // Ships that a goal already lists as assigned leave the role sets, so they are not handed out
    // a second time. This precedes the count below, which is meant to cover only unassigned ships.
    for (Goal* g : goals)
        removeFromRoleSets(&g->assigned);
    managedShipCount = fighters.getSize() + workerShips.getSize() + motherships.getSize() +
                       laboratories.getSize() + carrierShips.getSize();
    defaultGoalsCreated = false;
}

void Strategist::think() {
    Messenger* m = strategist::messenger();
    if (m) {
        // Both polls stand above the pause test, because a paused party must still receive the
        // message that ends its pause.
        const int n = m->pollEvent(57);
        const Collection<Message*>& events = m->getEventCollection();
        for (int i = 0; i < n && i < events.getSize(); ++i) {
            // Pauses nest: a zero parameter adds one and any other value takes one off. Two pauses
            // and one resume leave the count at 1, so the party stays paused. The count stops at
            // 0, so a stray resume cannot cancel a later pause.
            if (events[i]->parameters[0].getInt() == 0)
                ++pauseCount;
            else if (pauseCount > 0)
                --pauseCount;
        }
        const int refreshes = m->pollEvent(76);
        for (int i = 0; i < refreshes; ++i)
            refreshGoals();
    }
    // A pause holds back everything below, the goals' steps included.
    if (pauseCount > 0)
        return;
    GameFlow* flow = Framework::framework ? Framework::framework->gameFlow : nullptr;
    // In multiplayer this is tried on every unpaused tick until defaultGoalsCreated is set;
    // start() clears that flag.
    if (flow && flow->IsMultiplayer() && !defaultGoalsCreated) {
        refreshGoals();
        harvestTarget = 1000.0f;
    }
    // Events come before the turn's work, so planning starts from what happened up to this tick.
    handleEvents();
    if (myTurn) {
        // This begins as the whole ship list. The goals see it first, then members of the role
        // sets are struck out, and what remains has no known holder and is registered.
        Group all;
        if (Player* p = player())
            for (int i = 0; i < p->shipsList.getSize(); ++i)
                all.add(p->shipsList[i]);
        for (Goal* g : goals)
            g->update(&all);
        // Producing and away ships are struck out too. Registering an away ship would put it back
        // in a role set and undo releaseShips().
        strategist::removeMembers(all, {&workerShips, &motherships, &stations, &fighters, &laboratories,
                                        &carrierShips, &producingShips, &awayShips});
        if (all.getSize() > 0)
            registerShips(&all);
        // Planning may take ships away from goals and distribution hands them out, so the two
        // cannot change places.
        planGoals();
        assignFreeShips();
        // Threats last reported at tick 100 are kept through tick 132 and dropped on the party's
        // first turn from 133 on.
        if (lastThreatTick + 32 < SimClock::tickCount())
            threatList.clear();
    }
    runGoals();
    respondToAttacks();
    if (File* f = log())
        f->flush();
}

void Strategist::runGoals() {
    // Walked by index, since a goal's step may append new goals and an iterator would not survive
    // the list growing. The index moves on only after a step, as an erase already brings the next
    // goal to this place.
    for (std::size_t i = 0; i < goals.size();) {
        Goal* g = goals[i];
        if (!g) {
            goals.erase(goals.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (g->finished) {
            // Ships are given back while the goal still exists; deleting it first would lose track
            // of them.
            g->release(true);
            if (g->type == Goal::DEFEND_BASE) {
                DefendBaseGoal* base = static_cast<DefendBaseGoal*>(g);
                // findBaseDefence() made a base point together with the goal, so the point with
                // the same station handle goes with it. Goals not tied to a station have none.
                for (std::size_t k = 0; base->useStation && k < basePoints.size(); ++k)
                    if (basePoints[k]->handle == base->station) {
                        delete basePoints[k];
                        basePoints.erase(basePoints.begin() + std::ptrdiff_t(k));
                        break;
                    }
            }
            goals.erase(goals.begin() + std::ptrdiff_t(i));
            // neededGoals holds plain pointers to the same goals and must forget this one before
            // it is deleted.
            neededGoals.erase(std::remove(neededGoals.begin(), neededGoals.end(), g), neededGoals.end());
            delete g;
            continue;
        }
        g->execute();
        ++i;
    }
}

// ---- ships under control ----

void Strategist::registerShip(Ship* ship) {
    // A ship still being created is left out of every set, so think() meets it again on a later
    // turn and registers it once it is complete.
    if (!ship || !ship->getEntity() || ship->lifeState == Ship::BEING_CREATED)
        return;
    Entity* e = ship->getEntity();
    const Handle h = e->getHandle();
    switch (ship->category) {
    case Ship::FIGHTER:
        strategist::addOnce(fighters, h);
        break;
    case Ship::STATION:
        strategist::addOnce(stations, h);
        // Registering the same station twice is harmless, because the existing goal is found and
        // returned.
        findBaseDefence(e);
        break;
    case Ship::MOTHERSHIP:
        strategist::addOnce(motherships, h);
        break;
    case Ship::LABORATORY:
        strategist::addOnce(laboratories, h);
        break;
    case Ship::RESERVOIR:
        strategist::addOnce(workerShips, h);
        break;
    case Ship::BUILDER:
        strategist::addOnce(carrierShips, h);
        break;
    // Other categories join no set, but they still leave awayShips below.
    default:
        break;
    }
    awayShips.remove(h, false);
}

void Strategist::registerShips(Group* ships) {
    if (!ships)
        return;
    for (int i = 0; i < ships->getSize(); ++i) {
        Entity* e = ships->getEntity(i);
        Ship* s = e ? Ship::of(e) : nullptr;
        // Handles that no longer resolve and dead ships are passed over without a report.
        if (s && !s->isDead)
            registerShip(s);
    }
}

void Strategist::unregisterShip(Ship* ship) {
    if (!ship || !ship->getEntity())
        return;
    // Only the role set matching the ship's category is touched; goals and awayShips keep their
    // hold on it.
    const Handle h = ship->getEntity()->getHandle();
    Group* set = nullptr;
    switch (ship->category) {
    case Ship::FIGHTER:
        set = &fighters;
        break;
    case Ship::STATION:
        set = &stations;
        break;
    case Ship::MOTHERSHIP:
        set = &motherships;
        break;
    case Ship::LABORATORY:
        set = &laboratories;
        break;
    case Ship::RESERVOIR:
        set = &workerShips;
        break;
    case Ship::BUILDER:
        set = &carrierShips;
        break;
    default:
        break;
    }
    if (set)
        set->remove(h, false);
}

void Strategist::removeFromRoleSets(Group* ships) {
    if (!ships)
        return;
    fighters.remove(ships);
    for (int i = 0; i < 6; ++i)
        roleSet(i)->remove(ships);
}

// Every goal is asked, so the caller need not know which one holds a ship.
void Strategist::goalsRelease(Group* ships) {
    for (Goal* g : goals)
        g->releaseShips(ships);
}

void Strategist::releaseShips(Group* ships) {
    if (!ships)
        return;
    ships->validate();
    goalsRelease(ships);
    // Membership in awayShips is what keeps think() from registering these ships again. addShips()
    // is the way back.
    strategist::addOnce(awayShips, *ships);
    removeFromRoleSets(ships);
}

void Strategist::addShips(Group* ships) {
    if (!ships)
        return;
    ships->validate();
    // The goals let go first, or a ship would stand both in a squad and in a role set. Registering
    // then also takes it off awayShips.
    goalsRelease(ships);
    registerShips(ships);
}

// Finds or creates: the result is null only for a null station, and a call may lengthen the goal
// list and basePoints.
DefendBaseGoal* Strategist::findBaseDefence(Entity* station) {
    if (!station)
        return nullptr;
    const Handle h = station->getHandle();
    for (Goal* g : goals)
        if (g->type == Goal::DEFEND_BASE) {
            DefendBaseGoal* d = static_cast<DefendBaseGoal*>(g);
            // Defence goals that are not tied to a station, or whose station handle is a dummy,
            // never match.
            if (d->useStation && !d->station.isDummy() && d->station == h)
                return d;
        }
    DefendBaseGoal* d = new DefendBaseGoal(this, true, Handle());
    d->station = h;
    // The station itself is the first member of its own defence squad.
    d->squad.units.add(h);
    float at[3];
    station->getPosition(at, 1);
    d->squad.setArea(at, 1000.0f);
    appendGoal(d);
    // The base point carries the station's handle, by which runGoals() finds it again when the
    // goal finishes.
    basePoints.push_back(new StrategicArea(h, at, StrategicArea::STATION, 1000.0f, -1, 0));
    return d;
}

void Strategist::buildUnitCatalogue() {
    Player* p = player();
    if (!p)
        return;
    for (int i = 0; i < p->shipsList.getSize(); ++i) {
        Entity* e = strategist::resolve(p->shipsList[i]);
        Ship* s = e ? Ship::of(e) : nullptr;
        if (!s)
            continue;
        // Stations and motherships get no catalogue entry, but are still registered below.
        if (s->category != Ship::STATION && s->category != Ship::MOTHERSHIP) {
            // A record is built for each ship just to compare it with the known types, and is
            // thrown away when the type is already there.
            UnitInfo* u = new UnitInfo(e);
            UnitInfo* same = nullptr;
            for (UnitInfo* x : unitTypes)
                if (x->sameType(*u)) {
                    same = x;
                    break;
                }
            if (same) {
                // Dead ships count here too but are not listed in ships. Three ships of one type
                // with one dead give a single record, producible raised by two, and two handles.
                ++same->producible;
                if (!s->isDead)
                    strategist::addOnce(same->ships, e->getHandle());
                delete u;
            } else {
                if (!s->isDead)
                    u->ships.add(e->getHandle());
                unitTypes.push_back(u);
            }
        }
        // A dead entry adds only its type to the catalogue; it joins no role set and its entity is
        // put in the dead state.
        if (!s->isDead)
            registerShip(s);
        else
            e->setState(Entity::DEAD);
    }
}

float Strategist::limitingStrength() const {
    GameState* match = GameState::current();
    if (!match || limitingParty < 0 || limitingParty >= GameState::MAX_PARTIES)
        return 0.0f;
    const Player& limiting = match->players[limitingParty];
    float sum = 0.0f;
    for (int q = 0; q < GameState::MAX_PARTIES; ++q) {
        bool counted = false;
        // The attitudes read are those the limiting party holds towards others, not the reverse.
        // If party 1 limits, is friendly to 2 and hostile to 3, the three styles sum the fleets of
        // 1, of 1 and 2, and of 3 alone.
        switch (relativeLimitStyle) {
        case LIMIT_PARTY:
            counted = q == limitingParty;
            break;
        case LIMIT_PARTY_AND_ALLIES:
            counted = q == limitingParty || limiting.attitude[q] == Player::FRIENDLY;
            break;
        case LIMIT_ENEMIES_OF_PARTY:
            counted = q != limitingParty && limiting.attitude[q] == Player::HOSTILE;
            break;
        default:
            break;
        }
        if (counted)
            sum += strategist::partyFleetStrength(q);
    }
    return sum;
}

bool Strategist::strengthLimitReached() const {
    // A limit of zero or less is switched off, as is the relative one while limitingParty is
    // negative. Both comparisons are strict: with a limit of 500, a fleet of 500 is still within
    // it.
    if (absoluteStrengthLimit > 0.0f && fleetStrength > absoluteStrengthLimit)
        return true;
    return limitingParty >= 0 && fleetStrength > relativeStrengthBound;
}

// ---- goals and catalogue ----

void Strategist::appendGoal(Goal* g) {
    // The list takes ownership. The goal goes to the end and finds its rank at the next sort.
    if (g)
        goals.push_back(g);
}

Goal* Strategist::findGoal(int serial) const {
    // Minus one means no goal and is never looked up.
    if (serial == -1)
        return nullptr;
    for (Goal* g : goals)
        if (g->serial == serial)
            return g;
    return nullptr;
}

Goal* Strategist::findGoalOfType(int type) const {
    // The first match in list order wins, which after a sort is the highest ranked goal of that
    // type.
    for (Goal* g : goals)
        if (g->type == type)
            return g;
    return nullptr;
}

bool Strategist::removeGoal(int serial) {
    for (std::size_t i = 0; i < goals.size(); ++i)
        if (goals[i]->serial == serial && serial != -1) {
            // The same order as in runGoals(): release, forget in both lists, then delete. The
            // erase shifts the list, so this must not be called from inside a walk over goals.
            Goal* g = goals[i];
            g->release(true);
            goals.erase(goals.begin() + std::ptrdiff_t(i));
            neededGoals.erase(std::remove(neededGoals.begin(), neededGoals.end(), g), neededGoals.end());
            delete g;
            return true;
        }
    return false;
}

UnitInfo* Strategist::findUnitInfo(int unitId) const {
    for (UnitInfo* u : unitTypes)
        if (u->unitId == unitId)
            return u;
    return nullptr;
}

UnitInfo* Strategist::findUnitInfoOfShip(const Handle& h) const {
    for (UnitInfo* u : unitTypes)
        if (u->ships.contains(h))
            return u;
    return nullptr;
}

bool Strategist::removeProducer(const Handle& h) {
    for (UnitInfo* u : unitTypes)
        if (u->producers.remove(h, false))
            return true;
    return false;
}

Strategist::Policy* Strategist::policyOf(int goalType) {
    // The goal types with policies form one unbroken range, so the offset from its start is the
    // index: in the range 16 to 24, type 18 uses record 2. Widening the range needs larger arrays.
    return goalType >= Goal::COLLECT_RESOURCES && goalType <= Goal::HELP_PARTY
               ? &policies[goalType - Goal::COLLECT_RESOURCES]
               : nullptr;
}

// Points to the row of six flags for that type, indexed by PolicyValue like the record itself.
bool* Strategist::policyFlagsOf(int goalType) {
    return goalType >= Goal::COLLECT_RESOURCES && goalType <= Goal::HELP_PARTY
               ? policySet[goalType - Goal::COLLECT_RESOURCES]
               : nullptr;
}

void Strategist::applyPolicy(Goal* g, int goalType) {
    const Policy* p = policyOf(goalType);
    if (!g || !p)
        return;
    g->minResources = p->values[MIN_RESOURCES];
    // Both fields are set, so the working priority starts level with its base value.
    g->priority = g->basePriority = p->values[PRIORITY];
    g->engagement = p->values[ENGAGEMENT];
    g->retreatRatio = p->values[RETREAT];
    g->focus = p->values[FOCUS];
    g->unitEndurance = p->values[UNIT_ENDURANCE];
}

void Strategist::addStationAreas(int targetParty, bool unique) {
    GameState* match = GameState::current();
    if (!match || targetParty < 0 || targetParty >= GameState::MAX_PARTIES)
        return;
    const Player& t = match->players[targetParty];
    for (int i = 0; i < t.shipsList.getSize(); ++i) {
        Entity* e = strategist::resolve(t.shipsList[i]);
        Ship* s = e ? Ship::of(e) : nullptr;
        // Only living stations count; other ships and wrecks are passed over.
        if (!s || s->isDead || s->category != Ship::STATION)
            continue;
        float at[3];
        e->getPosition(at, 1);
        bool there = false;
        // Areas of any kind at the same spot count as present, including those added earlier in
        // this call. The small tolerance on each axis stands in for equality.
        if (unique)
            for (StrategicArea* a : strategicAreas)
                if (std::fabs(a->position[0] - at[0]) <= 1e-6f &&
                    std::fabs(a->position[1] - at[1]) <= 1e-6f && std::fabs(a->position[2] - at[2]) <= 1e-6f)
                    there = true;
        // The area gets a dummy handle, so it marks a fixed point and stays when the station is
        // gone.
        if (!there)
            strategicAreas.push_back(new StrategicArea(Handle(), at, StrategicArea::POINT, 1000.0f, -1, 0));
    }
}
