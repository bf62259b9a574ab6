/*
 * Sets up each goal type's starting state and moves its own fields to and from a flat list of
 * 32-bit words. Constructors give the base class a type, set the goal's six values and prepare its
 * squad where it needs one. Some types fix those values with setValues; others go through
 * policyDefaults, where a script's settings win. The list has no field names, so loadOwn must read
 * exactly the order saveOwn wrote. The cursor passed to loadOwn is shared and ends where the next
 * reader begins.
 */
#include "strategist/Goals.h"

#include "core/GameState.h"
#include "strategist/RegionWatch.h"
#include "strategist/StrategicArea.h"
#include "strategist/Strategist.h"
#include "strategist/StrategistCommon.h"
#include "strategist/TradeRecord.h"
#include "world/Entity.h"
#include "world/World.h"
#include "foundation/FloatBits.h"

namespace {

// Handles travel as their ids; (-1, id) finds its slot when used.
int32_t idOf(const Handle& h) {
    return h.isDummy() ? -1 : h.getId();
}

// A saved id as the whole handle of the entity the load placed again: a
// copy of it goes into an order at once, which the checksum sums with its
// slot. An entity not there (yet) keeps the id alone.
Handle handleOf(int32_t id) {
    // Matches the -1 that idOf writes for a dummy handle, so an empty reference survives saving
    // and loading.
    if (id == -1)
        return Handle();
    World* world = World::current();
    // The whole handle can only be had if the entity was placed before the goal is loaded.
    Entity* e = world ? world->getEntity(id) : nullptr;
    return e ? e->getHandle() : Handle(-1, id);
}

// The reader of a goal's own words: false once a word is missing.
struct Words {
    // Both members are references, so reading moves the caller's own cursor and several readers
    // can follow one another on the same list.
    const std::vector<int32_t>& in;
    std::size_t& at;
    bool ok = true;
    int32_t next() {
        // Once the words run out, each further read gives 0 and the cursor stays put. The loadOwn
        // methods therefore assign all their fields before they return ok, and a goal whose load
        // returned false holds filler values.
        if (at >= in.size()) {
            ok = false;
            return 0;
        }
        return in[at++];
    }
    float f() { return FloatBits::toFloat(next()); }
    Handle h() { return handleOf(next()); }
    bool b() { return next() != 0; }
    void point(float* p) {
        for (int i = 0; i < 3; ++i)
            p[i] = f();
    }
};

void putPoint(std::vector<int32_t>& out, const float* p) {
    // Floats are stored as bits in an integer word, not rounded to a whole number, and Words::f
    // turns them back.
    for (int i = 0; i < 3; ++i)
        out.push_back(FloatBits::signedOf(p[i]));
}

// The first ship of the group's order; the centre then moves halfway to
// each further ship.
void centreOf(Group* ships, float out[3]) {
    // A flag is used instead of testing i == 0, because the first member may no longer resolve and
    // is then skipped.
    bool first = true;
    for (int i = 0; i < 3; ++i)
        out[i] = 0.0f;
    for (int i = 0; ships && i < ships->getSize(); ++i) {
        Entity* e = ships->getEntity(i);
        if (!e)
            continue;
        float p[3];
        e->getPosition(p, 1);
        // This is not the average: ships at x = 0, 4 and 8 give 0, then 2, then 5, where the mean
        // is 4. Later ships weigh more, so the group's order affects the result. An empty or null
        // group gives the origin.
        for (int k = 0; k < 3; ++k)
            out[k] = first ? p[k] : (out[k] + p[k]) * 0.5f;
        first = false;
    }
}

// The squad area of a region that exists.
void regionArea(Squad& squad, Handle region) {
    // A region that does not resolve leaves the squad's area as it was.
    if (Entity* e = strategist::resolve(region)) {
        float at[3];
        e->getPosition(at, 1);
        squad.setArea(at, e->getRadius());
    }
}

// The type's defaults written into the values of its policy record that no
// script has set; the record is then the goal's.
void policyDefaults(Strategist* s, Goal* g, int recordType, std::initializer_list<float> d) {
    // Without a strategist or a record the goal keeps the values the base class gave it.
    Strategist::Policy* p = s ? s->policyOf(recordType) : nullptr;
    bool* set = s ? s->policyFlagsOf(recordType) : nullptr;
    if (!p || !set)
        return;
    int i = 0;
    for (float v : d) {
        // Values match by position, so i advances even when a script's value is kept. If a script
        // set only the second HEAL_FLEET value, 0.65 is dropped and the other five defaults are
        // written.
        if (!set[i])
            p->values[i] = v;
        ++i;
    }
    // Must come after the loop, so that the goal receives the merged record and not a half-filled
    // one.
    s->applyPolicy(g, recordType);
}

} // namespace

SetupOutpostGoal::SetupOutpostGoal(Strategist* s, Handle regionHandle)
    : Goal(s, SETUP_OUTPOST, true), region(regionHandle) {
    setValues(0.5f, 0.0f, 0.0f, -1.0f, -1.0f, 0.0f);
}

void SetupOutpostGoal::saveOwn(std::vector<int32_t>& out) const {
    // The first word is the state and the second the region's id; loadOwn reads them in that
    // order.
    out.insert(out.end(), {outpostState, idOf(region)});
}

bool SetupOutpostGoal::loadOwn(const std::vector<int32_t>& in, std::size_t& at) {
    Words w{in, at};
    outpostState = w.next();
    region = w.h();
    return w.ok;
}

DestroyObjectGoal::DestroyObjectGoal(Strategist* s, Handle targetHandle, float r, bool isAutomatic,
                                     bool isAbandonable)
    : Goal(s, DESTROY_OBJECT, isAutomatic), target(targetHandle), range(r) {
    abandonable = isAbandonable;
    // The target and radius are stored twice, in the goal's fields and in the squad; the
    // constructor makes both agree.
    setValues(0.5f, 0.0f, 0.0f, 0.2f, 0.2f, 0.0f);
    squad.mode = Squad::ATTACK_OBJECT;
    squad.object = targetHandle;
    squad.radius = r;
}

void DestroyObjectGoal::saveOwn(std::vector<int32_t>& out) const {
    out.insert(out.end(), {idOf(target), counter, FloatBits::signedOf(range)});
}

bool DestroyObjectGoal::loadOwn(const std::vector<int32_t>& in, std::size_t& at) {
    Words w{in, at};
    target = w.h();
    counter = w.next();
    range = w.f();
    return w.ok;
}

DefendObjectGoal::DefendObjectGoal(Strategist* s, Handle objectHandle, float r, bool isAutomatic,
                                   int defendStyle)
    : Goal(s, DEFEND_OBJECT, isAutomatic), object(objectHandle), range(r), style(defendStyle) {
    // Unlike DestroyObjectGoal, the constructor keeps the range in the goal alone and gives the
    // squad only the object.
    setValues(0.5f, 0.0f, 0.0f, 0.2f, 0.8f, 0.0f);
    squad.mode = Squad::DEFEND_OBJECT;
    squad.object = objectHandle;
}

void DefendObjectGoal::saveOwn(std::vector<int32_t>& out) const {
    out.insert(out.end(),
               {idOf(object), FloatBits::signedOf(factor), counter, FloatBits::signedOf(range), style});
}

bool DefendObjectGoal::loadOwn(const std::vector<int32_t>& in, std::size_t& at) {
    Words w{in, at};
    object = w.h();
    factor = w.f();
    counter = w.next();
    range = w.f();
    style = w.next();
    return w.ok;
}

DefendRegionGoal::DefendRegionGoal(Strategist* s, Handle regionHandle, int defendStyle, bool isAutomatic,
                                   bool isAbandonable)
    : Goal(s, DEFEND_REGION, isAutomatic), region(regionHandle), style(defendStyle) {
    abandonable = isAbandonable;
    setValues(0.5f, 0.0f, 0.0f, 0.2f, -1.0f, 0.0f);
    regionArea(squad, regionHandle);
}

void DefendRegionGoal::saveOwn(std::vector<int32_t>& out) const {
    // The counter is a float in this goal, though DefendObjectGoal has an integer under the same
    // name. It has to be written and read as float bits.
    out.insert(out.end(), {idOf(handle), idOf(region), FloatBits::signedOf(factor),
                           FloatBits::signedOf(counter), style});
}

bool DefendRegionGoal::loadOwn(const std::vector<int32_t>& in, std::size_t& at) {
    Words w{in, at};
    handle = w.h();
    region = w.h();
    factor = w.f();
    counter = w.f();
    style = w.next();
    return w.ok;
}

DefendBaseGoal::DefendBaseGoal(Strategist* s, bool useStationFlag, Handle regionHandle)
    : Goal(s, DEFEND_BASE, false), useStation(useStationFlag) {
    setValues(0.6f, 0.0f, 0.0f, 0.2f, -1.0f, 0.0f);
    alwaysEngaged = true;
    Entity* region = strategist::resolve(regionHandle);
    // Has to run before firstShipInArea, which takes no argument and so depends on the area
    // already set in the goal.
    regionArea(squad, regionHandle);
    // An unresolved region adds no base point, but the goal is not marked finished either.
    if (!s || !region)
        return;
    if (useStation) {
        // The first ship in the area is the station guarded.
        Entity* first = strategist::resolve(firstShipInArea());
        // With nothing to guard, the goal ends at once and leaves no base point behind.
        if (!first) {
            finished = true;
            return;
        }
        station = first->getHandle();
        float at[3];
        first->getPosition(at, 1);
        // The strategist's list receives the new area; the goal keeps no pointer to it. A station
        // area is given its position here, while the region area below passes null for it.
        s->basePoints.push_back(new StrategicArea(station, at, StrategicArea::STATION, 1000.0f, -1, 0));
    } else {
        s->basePoints.push_back(
            new StrategicArea(regionHandle, nullptr, StrategicArea::REGION, 1000.0f, -1, 0));
    }
}

void DefendBaseGoal::saveOwn(std::vector<int32_t>& out) const {
    out.insert(out.end(), {useStation ? 1 : 0, idOf(station)});
}

bool DefendBaseGoal::loadOwn(const std::vector<int32_t>& in, std::size_t& at) {
    Words w{in, at};
    // Only the flag and the station come back here; loading adds no base point to the strategist.
    useStation = w.b();
    station = w.h();
    return w.ok;
}

PatrolRegionsGoal::PatrolRegionsGoal(Strategist* s, const Group& regionGroup, float stay)
    : Goal(s, PATROL_REGIONS, false), regions(regionGroup), stayTime(stay) {
    setValues(0.5f, 0.5f, 0.3f, 0.2f, -1.0f, 0.0f);
    alwaysEngaged = true;
    // An empty group leaves the index and the current region at their initial values. Otherwise
    // the patrol starts at member 0, whose handle is kept even if the region does not resolve.
    if (regions.getSize() > 0) {
        currentRegionIndex = 0;
        currentRegion = regions.getMember(0);
        regionArea(squad, currentRegion);
    }
}

void PatrolRegionsGoal::saveOwn(std::vector<int32_t>& out) const {
    // Ten words, which mix float bits, plain integers, ids and flags. A field added here needs its
    // read at the same place in loadOwn, or the values after it shift.
    out.insert(out.end(),
               {FloatBits::signedOf(stayTime), currentRegionIndex, counter, step, idOf(currentRegion),
                idOf(nextRegion), flag ? 1 : 0, returnState, FloatBits::signedOf(waited), defenceSerial});
}

bool PatrolRegionsGoal::loadOwn(const std::vector<int32_t>& in, std::size_t& at) {
    Words w{in, at};
    stayTime = w.f();
    currentRegionIndex = w.next();
    counter = w.next();
    step = w.next();
    currentRegion = w.h();
    nextRegion = w.h();
    flag = w.b();
    returnState = w.next();
    waited = w.f();
    defenceSerial = w.next();
    return w.ok;
}

GroupPatrolRegionsGoal::GroupPatrolRegionsGoal(Strategist* s, Group* ships, const Group& regionGroup,
                                               float reaction, float slow)
    : Goal(s, GROUP_PATROL_REGIONS, false), regions(regionGroup), reactionRadius(reaction), slowSpeed(slow) {
    setValues(0.5f, 0.5f, 0.0f, 0.2f, -1.0f, 0.0f);
    alwaysEngaged = true;
    // The ships must be in the squad first, because the centre is computed from squad.units and
    // not from the argument.
    addShips(ships);
    centreOf(&squad.units, groupCentre);
    // The squad starts around the first region. The group's own centre stands in when there is no
    // region or the first one does not resolve.
    float at[3] = {groupCentre[0], groupCentre[1], groupCentre[2]};
    if (Entity* first = regions.getSize() > 0 ? regions.getEntity(0) : nullptr)
        first->getPosition(at, 1);
    squad.setArea(at, reaction);
    squad.update(true);
}

void GroupPatrolRegionsGoal::saveOwn(std::vector<int32_t>& out) const {
    out.push_back(idOf(handle));
    // Each point takes three words, so this goal writes ten in all: one id, two points, two floats
    // and a flag.
    putPoint(out, groupCentre);
    putPoint(out, point);
    out.insert(out.end(),
               {FloatBits::signedOf(reactionRadius), FloatBits::signedOf(slowSpeed), flag ? 1 : 0});
}

bool GroupPatrolRegionsGoal::loadOwn(const std::vector<int32_t>& in, std::size_t& at) {
    Words w{in, at};
    handle = w.h();
    w.point(groupCentre);
    w.point(point);
    reactionRadius = w.f();
    slowSpeed = w.f();
    flag = w.b();
    return w.ok;
}

MoveGroupToWithAttackGoal::MoveGroupToWithAttackGoal(Strategist* s, Group* ships, const float* to,
                                                     float reaction, float slow)
    : Goal(s, MOVE_GROUP_TO_WITH_ATTACK, false), reactionRadius(reaction), slowSpeed(slow) {
    setValues(0.5f, 0.5f, 0.0f, 0.2f, -1.0f, 0.0f);
    alwaysEngaged = true;
    // Copied by value, so the caller's array need not outlive the call; null means the origin.
    for (int i = 0; i < 3; ++i)
        destination[i] = to ? to[i] : 0.0f;
    addShips(ships);
    centreOf(&squad.units, groupCentre);
    // The area lies around the destination, not around the ships, while groupCentre records where
    // the group stands at the start.
    squad.setArea(destination, reaction);
    squad.update(true);
}

void MoveGroupToWithAttackGoal::saveOwn(std::vector<int32_t>& out) const {
    putPoint(out, destination);
    putPoint(out, groupCentre);
    out.insert(out.end(),
               {FloatBits::signedOf(reactionRadius), FloatBits::signedOf(slowSpeed), flag ? 1 : 0});
}

bool MoveGroupToWithAttackGoal::loadOwn(const std::vector<int32_t>& in, std::size_t& at) {
    Words w{in, at};
    w.point(destination);
    w.point(groupCentre);
    reactionRadius = w.f();
    slowSpeed = w.f();
    flag = w.b();
    return w.ok;
}

DestroyPartyGoal::DestroyPartyGoal(Strategist* s, int target)
    : Goal(s, DESTROY_PARTY, false), targetParty(target) {
    setValues(0.5f, 1.0f, 0.5f, 0.5f, 0.8f, 0.0f);
    alwaysEngaged = true;
    // The target party is given to the squad as well as kept in targetParty, so the two agree from
    // the start.
    squad.mode = Squad::ATTACK_PARTY_FIRST;
    squad.focusParty = target;
}

void DestroyPartyGoal::saveOwn(std::vector<int32_t>& out) const {
    out.insert(out.end(), {targetParty, searchCountdown, searchFlag ? 1 : 0, wavesOn ? 1 : 0,
                           FloatBits::signedOf(minEngagement), FloatBits::signedOf(maxEngagement), minWaves,
                           wavesDone, FloatBits::signedOf(activityPeriod), waveFlag ? 1 : 0,
                           watchFlag ? 1 : 0, counterA, counterB});
    // The count comes before the watches because their number varies; loadOwn needs it to know how
    // many to build. It follows 13 fixed words.
    out.push_back(int32_t(watches.size()));
    for (RegionWatch* w : watches)
        w->save(out);
}

bool DestroyPartyGoal::loadOwn(const std::vector<int32_t>& in, std::size_t& at) {
    Words w{in, at};
    targetParty = w.next();
    searchCountdown = w.next();
    searchFlag = w.b();
    wavesOn = w.b();
    minEngagement = w.f();
    maxEngagement = w.f();
    minWaves = w.next();
    wavesDone = w.next();
    activityPeriod = w.f();
    waveFlag = w.b();
    watchFlag = w.b();
    counterA = w.next();
    counterB = w.next();
    const int32_t n = w.next();
    // Checked before anything is allocated. A count above the total number of words cannot be
    // genuine, since a watch needs words of its own.
    if (!w.ok || n < 0 || std::size_t(n) > in.size())
        return false;
    // Watches the goal already has are dropped first, so loading replaces them and does not add to
    // them.
    clearWatches();
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < n; ++i) {
        RegionWatch* watch = new RegionWatch(this, zero, 1000.0f, false);
        // Stored before it is loaded, so a watch whose load fails still belongs to the goal's list
        // and is not lost on the early return.
        watches.push_back(watch);
        // The reader w shares this cursor, so it already stands just past the count when the first
        // watch reads.
        if (!watch->load(in, at))
            return false;
    }
    return true;
}

TradeGoal::TradeGoal(Strategist* s) : Goal(s, TRADE, true) {
    setValues(0.5f, 0.0f, 0.0f, -1.0f, -1.0f, 0.0f);
}

// The goal owns its trade records, so code that removes one from the list must also delete it or
// pass it on.
TradeGoal::~TradeGoal() {
    for (TradeRecord* r : records)
        delete r;
}

void TradeGoal::saveOwn(std::vector<int32_t>& out) const {
    out.insert(out.end(),
               {genesLimit, itemsLimit, shipsLimit, started ? 1 : 0, FloatBits::signedOf(bloodRoom)});
}

bool TradeGoal::loadOwn(const std::vector<int32_t>& in, std::size_t& at) {
    Words w{in, at};
    genesLimit = w.next();
    itemsLimit = w.next();
    shipsLimit = w.next();
    started = w.next() != 0;
    bloodRoom = w.f();
    return w.ok;
}

// This type has no words of its own here; its whole setup is the six values.
RespawnOutpostsGoal::RespawnOutpostsGoal(Strategist* s) : Goal(s, RESPAWN_OUTPOSTS, true) {
    setValues(0.5f, 0.0f, 0.0f, -1.0f, -1.0f, 0.0f);
}

AnswerHelpCallGoal::AnswerHelpCallGoal(Strategist* s) : Goal(s, ANSWER_HELP_CALL, true) {
    setValues(0.5f, 0.0f, 0.5f, 0.2f, 0.0f, 0.0f);
}

void AnswerHelpCallGoal::saveOwn(std::vector<int32_t>& out) const {
    out.insert(out.end(), {state, party, secondParty, idOf(place)});
    // The point comes after the four single words, which makes seven in all.
    putPoint(out, point);
}

bool AnswerHelpCallGoal::loadOwn(const std::vector<int32_t>& in, std::size_t& at) {
    Words w{in, at};
    state = w.next();
    party = w.next();
    secondParty = w.next();
    place = w.h();
    w.point(point);
    return w.ok;
}

CollectResourcesGoal::CollectResourcesGoal(Strategist* s, int styleValue)
    : Goal(s, COLLECT_RESOURCES, true), style(styleValue) {
    // The record is looked up by goal type, and these six defaults apply only where no script has
    // set a value.
    policyDefaults(s, this, COLLECT_RESOURCES, {0.0f, 0.5f, -1.0f, -1.0f, -1.0f, 0.2f});
}

void CollectResourcesGoal::saveOwn(std::vector<int32_t>& out) const {
    out.insert(out.end(), {style, FloatBits::signedOf(factor)});
}

bool CollectResourcesGoal::loadOwn(const std::vector<int32_t>& in, std::size_t& at) {
    Words w{in, at};
    style = w.next();
    factor = w.f();
    return w.ok;
}

void CollectResourcesGoal::ownGroups(std::vector<Group*>& out) {
    // Hands out pointers into the goal's own groups. They are valid only while the goal lives and
    // its groups stay in place.
    for (Group& g : groups)
        out.push_back(&g);
}

ProduceUnitsGoal::ProduceUnitsGoal(Strategist* s, int styleValue)
    : Goal(s, PRODUCE_UNITS, true), style(styleValue) {
    policyDefaults(s, this, PRODUCE_UNITS, {-1.0f, 0.7f, 0.5f, 0.2f, -1.0f, 0.2f});
}

void ProduceUnitsGoal::saveOwn(std::vector<int32_t>& out) const {
    // The first two values are saved because the constructor fills them from policy. Reading them
    // back restores the numbers in force at the time of saving.
    out.insert(out.end(),
               {FloatBits::signedOf(values[0]), FloatBits::signedOf(values[1]), style, lastCheckTick});
}

bool ProduceUnitsGoal::loadOwn(const std::vector<int32_t>& in, std::size_t& at) {
    Words w{in, at};
    values[0] = w.f();
    values[1] = w.f();
    style = w.next();
    lastCheckTick = w.next();
    return w.ok;
}

// The type serves both as the goal's type and as the policy record to read, so one constructor
// covers several goals. SALVAGE_REMAINS and EXPAND use the same class yet start with different
// defaults, for example 0.3 and 0.5 in second place.
StyleGoal::StyleGoal(Strategist* s, int goalType, int styleValue)
    : Goal(s, goalType, true), style(styleValue) {
    switch (goalType) {
    case GENETIC_ENGINEER:
        policyDefaults(s, this, goalType, {-1.0f, 0.6f, 0.5f, 0.2f, -1.0f, 0.2f});
        break;
    case HEAL_FLEET:
        policyDefaults(s, this, goalType, {-1.0f, 0.65f, -1.0f, -1.0f, -1.0f, 0.5f});
        break;
    case UPGRADE_FLEET:
        policyDefaults(s, this, goalType, {-1.0f, 0.5f, -1.0f, -1.0f, -1.0f, 0.2f});
        break;
    case SALVAGE_REMAINS:
        policyDefaults(s, this, goalType, {0.0f, 0.3f, -1.0f, -1.0f, -1.0f, 0.0f});
        break;
    case EXPAND:
        policyDefaults(s, this, goalType, {0.0f, 0.5f, 1.0f, 0.5f, 0.8f, 0.2f});
        break;
    // Another type gets no policy record applied and keeps the base class's values.
    default:
        break;
    }
}

void StyleGoal::saveOwn(std::vector<int32_t>& out) const {
    out.push_back(style);
}

bool StyleGoal::loadOwn(const std::vector<int32_t>& in, std::size_t& at) {
    Words w{in, at};
    style = w.next();
    return w.ok;
}

void HealFleetGoal::saveOwn(std::vector<int32_t>& out) const {
    // The base part goes first, so the style is word one and the two ids follow; loadOwn calls the
    // base in the same order.
    StyleGoal::saveOwn(out);
    out.insert(out.end(), {idOf(healer), idOf(patient)});
}

bool HealFleetGoal::loadOwn(const std::vector<int32_t>& in, std::size_t& at) {
    if (!StyleGoal::loadOwn(in, at))
        return false;
    // A new reader is needed after the base call, but it continues at the cursor the base has
    // already moved past the style.
    Words w{in, at};
    healer = w.h();
    patient = w.h();
    return w.ok;
}

HelpPartyGoal::HelpPartyGoal(Strategist* s, int styleValue) : Goal(s, HELP_PARTY, true), style(styleValue) {
    squad.includeNonHostile = true;
    // The record is always HELP_PARTY, even for a goal whose type is changed to another help type
    // after construction.
    policyDefaults(s, this, HELP_PARTY, {0.0f, 0.3f, 0.2f, 0.0f, -1.0f, 0.2f});
}

void HelpPartyGoal::saveOwn(std::vector<int32_t>& out) const {
    // Seven words: the style, the party, two flags as 0 or 1, then the three coordinates of the
    // help point.
    out.insert(out.end(), {style, partyInNeed, flag ? 1 : 0, helpAllies ? 1 : 0});
    putPoint(out, helpPoint);
}

bool HelpPartyGoal::loadOwn(const std::vector<int32_t>& in, std::size_t& at) {
    Words w{in, at};
    style = w.next();
    partyInNeed = w.next();
    flag = w.b();
    helpAllies = w.b();
    w.point(helpPoint);
    return w.ok;
}
