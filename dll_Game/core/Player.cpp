/*
 * Keeps one party's record through a match: its ships, objectives, statistics and the work of each
 * tick. The tick first lists the party's living ships again, and the later steps derive
 * maintenance and the station countdown from that list. Ships are held as handles and looked up in
 * the world at each use, while objectives are owned by the record and deleted with it. The
 * statistics are plain counters by field number, from which the scores are computed on request.
 */
#include "core/Player.h"

#include "framework/Framework.h"
#include "flow/GameFlow.h"
#include "lua/EventReactor.h"
#include "flow/EngineLuaFunctions.h"
#include "core/GameState.h"
#include "core/PlayerObjective.h"
#include "core/TextFormat.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/Group.h"
#include "world/World.h"

#include <algorithm>
#include <cstdio>

float Player::tensionLimit;
float Player::tensionCooling;
float Player::gratitudeCooling;
float Player::tensionDamageFactor;
float Player::gratitudeDamageFactor;
int32_t Player::peacePrice;
int32_t Player::pactPrice;
float Player::tensionPriceFactor;
float Player::priceFactor[2][3];
int32_t Player::stationsAddToMaintenanceLimit;
float Player::helpCallActiveTime;
float Player::helpCallReloadTime;

namespace {

// Set by the first record made, so that later constructions do not overwrite tuning values changed
// in between.
bool tuningSet = false;

void setTuning() {
    Player::tensionLimit = 100.0f;
    Player::tensionCooling = 1.0f;
    Player::gratitudeCooling = 0.1f;
    Player::tensionDamageFactor = 1.0f;
    Player::gratitudeDamageFactor = 0.1f;
    Player::peacePrice = 1000;
    Player::pactPrice = 1500;
    Player::tensionPriceFactor = 4.0f;
    const float factors[2][3] = {{1.5f, 1.25f, 1.0f}, {0.6f, 0.8f, 1.0f}};
    // Copies the six factors as one flat block, row by row: the fourth, 0.6, lands in
    // priceFactor[1][0].
    std::copy(&factors[0][0], &factors[0][0] + 6, &Player::priceFactor[0][0]);
    Player::stationsAddToMaintenanceLimit = 4;
    Player::helpCallActiveTime = 120.0f;
    Player::helpCallReloadTime = 240.0f;
}

World* world() {
    return World::current();
}

float tickLength() {
    return Framework::framework ? Framework::framework->getTickLength() : 0.0f;
}

bool isLocalUser(const Player* p) {
    GameState* match = GameState::current();
    return match && match->GetActivePlayer() == p;
}

} // namespace

Player::Player() : genePool(nullptr), blueprints(nullptr), forbiddenEntities(new Group()) {
    if (!tuningSet) {
        setTuning();
        tuningSet = true;
    }
    state = CLOSED;
    faction = 0;
    team = 0;
    color = 0;
    ready = 0;
    std::fill(name, name + NAME_SIZE, 0);
    nofParticipants = 0;
    std::fill(participants, participants + MAX_PARTICIPANTS, 0);
    controller = Handle::dummy();
    // The gene lists must exist before clear, which empties them through their pointers.
    makeGeneLists();
    clear();
    std::fill(attitude, attitude + MAX_PARTIES, 0);
    std::fill(displayedAttitude, displayedAttitude + MAX_PARTIES, 0);
    InitStatFields();
}

Player::~Player() {
    deleteGeneLists();
    delete forbiddenEntities;
    deleteObjectives();
}

// Emptying the vector after the deletes lets this run again, as from clear and then the
// destructor, without deleting an objective twice.
void Player::deleteObjectives() {
    for (PlayerObjective* o : objectives)
        delete o;
    objectives.clear();
}

// Relies on the gene lists and forbiddenEntities being allocated; it empties them but keeps the
// objects.
void Player::clear() {
    lifeStatus = 0;
    victoryStatus = UNDECIDED;
    active = true;
    noStationTimer = 0.0f;
    isMaintenanceLocked = false;
    upgradeFlags = 255;
    productionFlags = 255;
    bestTrader = -1;
    controller = Handle::dummy();
    defeatTick = -1;
    shipsList.clear();
    displayedBlood = -1.0f;
    bloodAmount = 0.0f;
    clearGeneLists();
    forbiddenEntities->clear();
    startMaintenanceLimit = 0;
    maintenanceLimit = 0;
    maintenance = 0;
    tradeWindowOpen = false;
    tradeFlag = false;
    tradePartner = -1;
    for (TradeOffer& o : offers)
        o.reset();
    deleteObjectives();
    std::fill(attitude, attitude + MAX_PARTIES, 0);
    std::fill(displayedAttitude, displayedAttitude + MAX_PARTIES, 0);
    std::fill(tension, tension + MAX_PARTIES, 0.0f);
    std::fill(tensionTick, tensionTick + MAX_PARTIES, -1);
    helpCallTime = 0.0f;
    helpCallState = 0;
}

// ---- ships ----

int Player::getNumShips(int category) const {
    World* w = world();
    if (!w)
        return 0;
    int n = 0;
    for (int i = 0; i < shipsList.getSize(); ++i) {
        Handle h = shipsList[i];
        Entity* e = w->getEntity(h);
        // The list is as old as the last fillShips, so a handle may name a ship that is gone; such
        // a ship is not counted.
        Ship* s = e ? Ship::of(e) : nullptr;
        if (s && s->category == category && !s->isDead &&
            (s->lifeState == Ship::COMPLETE || s->lifeState == Ship::GROWN))
            ++n;
    }
    return n;
}

// A party loses when the station timer has run out, or when it has nothing but finished stations.
// The total counts the whole list, the other count only finished stations: one finished station
// alone gives 1 == 1, defeated, while one still growing gives 1 against 0, not defeated. An empty
// list is a defeat too, 0 == 0.
bool Player::isDefeated() const {
    const int stations = getNumShips(Ship::STATION);
    if (noStationTimer > NO_STATION_SECONDS && stations == 0)
        return true;
    return getNumShips() == stations;
}

// ---- objectives ----

std::vector<PlayerObjective*>::iterator Player::findObjective(int id) {
    // Ids are not kept unique, so with duplicates the callers reach only the first one.
    return std::find_if(objectives.begin(), objectives.end(),
                        [id](PlayerObjective* o) { return o->id == id; });
}

bool Player::addObjective(int id) {
    objectives.push_back(new PlayerObjective(id));
    return true;
}

bool Player::insertObjective(int before, int id) {
    // An unknown id in before yields the end of the list, so the new objective is then appended.
    objectives.insert(findObjective(before), new PlayerObjective(id));
    return true;
}

bool Player::removeObjective(int id) {
    auto it = findObjective(id);
    if (it == objectives.end())
        return false;
    delete *it;
    objectives.erase(it);
    return true;
}

bool Player::removeAllObjectives() {
    deleteObjectives();
    return true;
}

bool Player::markObjectiveCompleted(int id) {
    auto it = findObjective(id);
    if (it == objectives.end())
        return false;
    (*it)->state = PlayerObjective::COMPLETED;
    return true;
}

bool Player::markObjectiveFailed(int id) {
    auto it = findObjective(id);
    if (it == objectives.end())
        return false;
    (*it)->state = PlayerObjective::FAILED;
    return true;
}

PlayerObjective* Player::getObjectiveByID(int id) {
    auto it = findObjective(id);
    return it == objectives.end() ? nullptr : *it;
}

// ---- statistics ----

void Player::IncStatField(MSTAT_FIELDS i, int n) {
    // A field number outside the counters is ignored, not an error.
    if (i >= 0 && i < int(stats.size()))
        stats[std::size_t(i)] += n;
}

void Player::DecStatField(MSTAT_FIELDS i, int n) {
    IncStatField(i, -n);
}

void Player::SetMaxStatField(MSTAT_FIELDS i, int n) {
    // Keeps a peak: after 12, a call with 9 changes nothing.
    if (i >= 0 && i < int(stats.size()) && stats[std::size_t(i)] < n)
        stats[std::size_t(i)] = n;
}

// Appends its zeros, so it belongs in the constructor alone; a second call would double the
// vector. ResetStatFields is the way back to zero.
void Player::InitStatFields() {
    for (int i = 0; i < MSTAT_COUNT; ++i)
        stats.push_back(0);
}

void Player::ResetStatFields() {
    // The size stays, as the score methods index the counters without a range test.
    std::fill(stats.begin(), stats.end(), 0);
    weaponStats.clear();
}

void Player::IncWeaponField(int weapon, float damage) {
    weaponStats[weapon].damage += damage;
}

void Player::AddGeneDamage(int type, int index, int damage) {
    // Type and index share one key: type 2 with index 5 gives 64 | 5 = 69. Keys stay distinct only
    // while the index is in 0..31.
    weaponStats[(type * 32) | index].damage += float(damage);
}

float Player::GetWeaponDamage(int weapon) const {
    // Looks up with find, so that asking about an unused weapon adds no entry.
    auto it = weaponStats.find(weapon);
    return it == weaponStats.end() ? 0.0f : it->second.damage;
}

int Player::GetBloodHarvested() const {
    // Adds to the harvest the blood received for ships given away and for genes sold.
    return stats[15] + stats[20] + stats[24];
}

int Player::GetBloodSpent() const {
    // Blood for genes made, ships received, ships built and genes received.
    return stats[22] + stats[18] + stats[21] + stats[26];
}

int Player::GetUnitScore() const {
    // With 4 ships made, 2 kills, 1 death and the other two counters at 0: 50 * (8 + 10 - 1) =
    // 850. Deaths can push the score below zero.
    return 50 * (2 * stats[0] + 5 * stats[1] - stats[2] + 14 * stats[4]) + 120 * stats[3];
}

int Player::GetGeneticScore() const {
    return 50 * (3 * stats[10] + 2 * stats[11] - stats[12]);
}

int Player::GetResourceScore() const {
    return stats[15] + stats[16] + stats[21] + stats[22];
}

int Player::GetTotalScore() const {
    return GetUnitScore() + GetGeneticScore() + GetResourceScore();
}

// ---- relations ----

// ---- obstacles ----

void Player::updateForbiddenMovingSpheres() {
    World* w = world();
    // The spheres are rebuilt only while the world has no collision info; otherwise the earlier
    // list stays as it is.
    if (!w || w->IsCollisionInfoAvailable())
        return;
    forbiddenSpheres.clear();
    Group::Iterator it(forbiddenEntities);
    while (Entity* e = it.getNextEntity()) {
        MovingSphere s = {};
        s.id = e->getHandle().getId();
        s.radius = e->getRadius();
        e->getPosition(s.position, 1);
        forbiddenSpheres.push_back(s);
    }
}

// ---- per tick ----

void Player::advance() {
    // Has to come first: maintain and stationRule count from the list made here.
    fillShips();
    maintain();
    validateOffered();
    updateGenePool();
    findBestTrader();
    processTensions();
    stationRule();
}

// Both lists are emptied before the match is looked up, so without a match they stay empty. Ships
// under construction are listed too; only dead ones and those of other parties are left out.
void Player::fillShips() {
    shipsList.clear();
    stationPositions.clear();
    GameState* match = GameState::current();
    if (!match)
        return;
    Group::Iterator it(match->ships);
    while (Entity* e = it.getNextEntity()) {
        Ship* s = Ship::of(e);
        if (!s || s->isDead || e->getPlayer() != partyIndex)
            continue;
        shipsList.add(e->getHandle());
        if (s->category == Ship::STATION) {
            std::array<float, 3> p = {0.0f, 0.0f, 0.0f};
            e->getPosition(p.data(), 1);
            stationPositions.push_back(p);
        }
    }
    // Records the largest fleet seen at any listing, stations included.
    SetMaxStatField(MSTAT_MAX_SHIPS, shipsList.getSize());
}

void Player::maintain() {
    World* w = world();
    maintenance = 0;
    int stations = 0;
    int upgraded = 0;
    for (int i = 0; w && i < shipsList.getSize(); ++i) {
        Handle h = shipsList[i];
        Ship* s = Ship::of(w->getEntity(h));
        if (!s)
            continue;
        maintenance += s->maintenance;
        if (s->category == Ship::STATION)
            ++stations;
        if ((s->category == Ship::STATION || s->category == Ship::LABORATORY) &&
            (s->upgradeFlags & Ship::UPGRADE_PRODUCE_HEAVY))
            ++upgraded;
    }
    // The bonus is flat, however many stations there are: a start limit of 10 becomes 14 with two
    // stations as with five. One heavy-production upgrade on a station or laboratory earns it as
    // well, and the lock withholds it.
    if (!isMaintenanceLocked && (stations > 1 || upgraded > 0))
        maintenanceLimit = startMaintenanceLimit + stationsAddToMaintenanceLimit;
    else
        maintenanceLimit = startMaintenanceLimit;
}

void Player::findBestTrader() {
    GameState* match = GameState::current();
    if (!match)
        return;
    for (int k = 0; k < MAX_PARTIES; ++k) {
        const Player& p = match->players[k];
        if (p.state != COMPUTER || !p.active || match->worldPartyType(k) != 1)
            continue;
        // Any candidate will do while there is none; after that only one this party is not hostile
        // to replaces it. The highest such index wins: with 2 hostile, 5 neutral and 9 friendly,
        // the result is 9. A choice from an earlier tick stays until another replaces it.
        if (bestTrader == -1 || attitude[k] > 0)
            bestTrader = k;
    }
}

void Player::stationRule() {
    GameFlow* flow = Framework::framework ? Framework::framework->gameFlow : nullptr;
    // Outside multiplayer the timer is left alone, so the station countdown defeats nobody there.
    if (!flow || !flow->IsMultiplayer())
        return;
    const bool local = isLocalUser(this);
    const int stations = getNumShips(Ship::STATION);
    if (stations > 0) {
        // Posted without data, and only if a countdown was running, so a party with stations does
        // not send it each tick.
        if (noStationTimer > 0.0f && local)
            gEventReactor.postEvent("show_sticky_note");
        noStationTimer = 0.0f;
        return;
    }
    if (noStationTimer <= NO_STATION_SECONDS) {
        // Taken before the tick is added, so the first note shows the full 120 seconds.
        const double left = double(NO_STATION_SECONDS - noStationTimer);
        noStationTimer += tickLength();
        if (local) {
            char text[512];
            const char* format = GetGlobalText("TXT_GAME_PLAYER_NEED_STATION_TIMER");
            formatNumber(text, sizeof text, format, left);
            gEventReactor.postEvent("show_sticky_note", EventData(1), EventData(text));
        }
        return;
    }
    if (local)
        gEventReactor.postEvent("show_sticky_note");
    // Keeps the timer above the limit, which isDefeated tests with a strict comparison.
    noStationTimer += tickLength();
}
