#pragma once

// The Strategist: the behaviour of a computer party's controller entity.
//
// The match set-up makes one controller entity for every computer party and
// writes the Strategist's mode (0 a full computer player, 1 a trader, 2 a
// passive party). The Strategist never moves a ship itself: it sorts the
// party's ships into role sets by category, keeps the catalogue of the
// party's unit types, turns the mission scripts' requests into goals, reads
// the game events about its ships, hands the ships that no goal holds to its
// goals and lets the goals command them through the same unit orders the
// interface sends. The heavy work (registration of new ships, planning and
// distribution) runs on one tick in 16, chosen by the instance index, so up
// to 16 computer parties take turns.
//
// Lock-step: it draws only from the framework's generator, sorts stably with
// every tie broken by a value that is the same on every machine, and keeps
// its state in a saved block, so a loaded match goes on as the running one.
#include "foundation/Handle.h"
#include "world/AIScript.h"
#include "world/Group.h"

#include <cstdint>
#include <functional>
#include <vector>

class AnswerHelpCallGoal;
class DNA;
class DefendBaseGoal;
class Entity;
class File;
class Gene;
class Goal;
class OutpostBlueprint;
class Player;
class Ship;
class StateFields;
class StrategicArea;
class UnitInfo;
struct AIReply;
struct AIRequest;

class Strategist : public AIScript {
public:
    enum Mode { STRATEGIST = 0, TRADER = 1, PASSIVE = 2 };
    enum { NUM_TURNS = 16, NUM_POLICIES = 9, NUM_POLICY_VALUES = 6 };
    // The values of a policy record, in their order.
    enum PolicyValue { MIN_RESOURCES = 0, PRIORITY, ENGAGEMENT, RETREAT, FOCUS, UNIT_ENDURANCE };
    // Relative strength limit styles.
    enum LimitStyle { LIMIT_PARTY = 0, LIMIT_PARTY_AND_ALLIES = 1, LIMIT_ENEMIES_OF_PARTY = 2 };

    struct Policy {
        float values[NUM_POLICY_VALUES] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    };
    struct ResourceArea {
        Handle region;
        Group solids;
    };

    // The create function registered under "Strategist".
    static void* create(void* aiScriptParams);
    // The module-wide turn counter; -1 before the first Strategist of a match.
    static int32_t instanceCounter;
    // The trade goal's delay; -1 until the first Strategist is made.
    static float appearDelay;
    // A new match: the turn counter, goal serials, unit ids and the delay as
    // at program start.
    static void resetInstanceCounter();
    // The log that every finished tick flushes (opened once).
    static File* log();
    static void closeLog();

    // Its bit in AIScript::kinds (a ship behaviour's is bit 0).
    static const uint32_t KIND = 1u << 1;
    static Strategist* of(AIScript* s) {
        return s && (s->kinds & KIND) ? static_cast<Strategist*>(s) : nullptr;
    }

    // A saved block (or null) is read up to its closing line.
    Strategist(Entity* owner, File* state);
    explicit Strategist(Entity* owner) : Strategist(owner, nullptr) {}
    ~Strategist() override;
    AIScript* clone(Entity* newEntity) override;
    void start() override;
    void think() override;
    bool save(File* file) override;
    // The block's lines as exact-state fields: the per-tick checksum covers
    // the computer player; a load reads them past (the block restores it).
    void stateFields(StateFields& v);
    bool handleRequest(AIRequest* request, AIReply* reply) override;

    // ---- ships under control ----
    void registerShip(Ship* ship);
    void registerShips(Group* ships);
    void unregisterShip(Ship* ship);
    void removeFromRoleSets(Group* ships);
    void releaseShips(Group* ships);
    void addShips(Group* ships);
    DefendBaseGoal* findBaseDefence(Entity* station);
    void buildUnitCatalogue();
    bool strengthLimitReached() const;
    // Each goal gives up the ships of the group.
    void goalsRelease(Group* ships);
    // The six role sets in one list.
    Group* roleSet(int i);
    int party() const;
    Player* player() const;

    // ---- goals and catalogue ----
    Goal* findGoal(int serial) const;
    Goal* findGoalOfType(int type) const;
    bool removeGoal(int serial);
    void appendGoal(Goal* g);
    UnitInfo* findUnitInfo(int unitId) const;
    UnitInfo* findUnitInfoOfShip(const Handle& h) const;
    bool removeProducer(const Handle& h);
    // The policy record of a goal type 16..24 (null otherwise) and its flags.
    Policy* policyOf(int goalType);
    bool* policyFlagsOf(int goalType);
    // The record of a goal type copied into the goal.
    void applyPolicy(Goal* g, int goalType);

    // ---- events and turns ----
    void handleEvents();
    void refreshGoals();
    void respondToAttacks();
    // The goals' steps, the finished ones released and deleted.
    void runGoals();

    // ---- allocation ----
    void planGoals();
    void assignFreeShips();
    void assignShips(Goal* goal, float& budget, Group* group);
    Handle pickBestShip(Group* group, const float* target, const Handle& excluded);
    void sortGoals(int (*compare)(const void*, const void*));
    static int compareGoalsQuick(const void* a, const void* b);
    static int compareGoalsFull(const void* a, const void* b);
    static int compareShipStrength(const void* a, const void* b);

    // ---- orders to ships ----
    void orderStore(Entity* ship);
    void orderHoldFire(Entity* ship, int waiter);
    void orderHoldPosition(Entity* ship, int waiter);
    void orderExtractGene(Entity* ship, int geneId, int destination);
    void orderReceiveGene(Entity* ship, Gene* poolGene, int waiter);
    void orderReceiveBlueprint(Entity* ship, Gene* blueprint, int waiter);
    void orderCreateUnit(Entity* ship, const char* unitName, int waiter);
    void orderCreateUnitFromTarget(Entity* ship, const char* unitName, Handle target, int waiter);
    void orderHeal(Entity* ship, bool on, int waiter);
    void orderMoveTo(Entity* ship, const float* point, int waiter, bool queued);
    void orderGroupMoveTo(Group* ships, const float* point, int waiter, bool queued);
    void orderStop(Entity* ship, int waiter);
    void orderFireSpecial(Entity* ship, int slot, int waiter);
    void orderUpgrade(Entity* ship, int upgrade, int waiter);
    void orderHarvest(Entity* ship, Handle target, int waiter);
    void orderFollow(Entity* ship, Handle target, int waiter);
    void orderGuard(Entity* ship, Handle target, int waiter);
    void orderAttack(Entity* ship, Handle target, int waiter);
    void orderFireSpecialAt(Entity* ship, int slot, Handle target, int waiter);
    void orderInvade(Entity* ship, Handle target);
    void orderSlowMove(Entity* ship, const float* point, float speed, int waiter);
    // Ships a squad saw, kept as threats for 32 ticks after the last report.
    void addThreats(Group* ships);
    // The handle forms resolve the ship first and send nothing when it is gone.
    void orderStop(Handle ship, int waiter);
    void orderMoveTo(Handle ship, const float* point, int waiter, bool queued);
    void orderAttack(Handle ship, Handle target, int waiter);
    void orderFollow(Handle ship, Handle target, int waiter);
    void orderGuard(Handle ship, Handle target, int waiter);
    void orderHarvest(Handle ship, Handle target, int waiter);
    void scatterShips(Group* ships, const float* centre, float radius, bool force);
    void scatterAround(Group* ships, Entity* around, bool force);

    // ---- lookups ----
    Gene* findPoolGene(const Gene* gene) const;
    Gene* findBlueprint(const Gene* gene) const;
    Gene* findStrongerPoolGene(const Gene* gene) const;
    Gene* findStrongerBlueprint(const Gene* gene) const;
    static Handle currentTargetOf(Entity* ship);

    bool defaultGoalsCreated = false;
    std::vector<UnitInfo*> unitTypes; // owned
    Group awayShips;
    Group workerShips;
    Group motherships;
    Group stations;
    Group fighters;
    Group laboratories;
    Group carrierShips;
    Group fallenShips;
    Group freeShips;
    float turnFleetStrength = 0.0f;
    Group allRegions;
    DNA* genePool = nullptr; // the party's
    float resources = 0.0f;
    float shipBlood = 0.0f;
    Handle preferredStation;
    int32_t instanceIndex = 0;
    bool myTurn = false;
    bool mothershipsDefendBase = true;
    bool resortGoals = true;
    Policy policies[NUM_POLICIES];
    bool policySet[NUM_POLICIES][NUM_POLICY_VALUES] = {};
    Group producingShips;
    std::vector<Goal*> goals; // owned
    bool respondToLongRangeAttacks = false;
    Group forbiddenFiringAreas;
    Group forbiddenTargetingAreas;
    Group healingAreas;
    std::vector<StrategicArea*> retreatAreas;   // owned
    std::vector<StrategicArea*> strategicAreas; // owned
    std::vector<ResourceArea*> resourceAreas;   // owned
    std::vector<StrategicArea*> basePoints;     // owned
    bool useDefaultStrategicAreas = true;
    bool useResourcesOutsideResourceAreas = true;
    int32_t managedShipCount = 0;
    std::vector<OutpostBlueprint*> outpostBlueprints; // owned
    float fleetStrength = 0.0f;
    float absoluteStrengthLimit = -1.0f;
    float relativeLimit = -1.0f;
    int32_t relativeLimitStyle = 0;
    int32_t limitingParty = -1;
    float relativeStrengthBound = 0.0f;
    int32_t pauseCount = 0;
    int32_t mode = STRATEGIST;
    Group threatList;
    int32_t lastThreatTick = 0;

    // Read by the goal behaviours.
    bool productionPlanned = false;
    float productionValues[3] = {0.0f, 0.0f, 0.0f};
    float upgradeThresholds[3] = {0.0f, 0.0f, 0.0f};
    float harvestTarget = 0.0f;
    // The harvesting capacity of the ships collecting now, summed each tick.
    float harvestInUse = 0.0f;
    // A ship and the upgrades it is to get or is getting.
    struct UpgradeRecord {
        Handle ship;
        int32_t flags = 0;
    };
    std::vector<UpgradeRecord> pendingUpgrades;
    std::vector<UpgradeRecord> upgradingShips;
    bool productionAllowed = false;
    std::vector<Goal*> neededGoals; // not owned
    // Areas made by this Strategist that it frees (retreat and strategic
    // areas are cleared by requests without freeing).
    std::vector<StrategicArea*> spentAreas;

private:
    using LineOut = std::function<void(const char* key, const std::vector<int32_t>& words, const Group* group,
                                       const char* text)>;
    void eachLine(const LineOut& out);
    bool started = false;
    bool loaded = false;
    void registerListeners(bool on);
    void readState(File* file);
    // Every group and record the save named by ship ids gets whole handles.
    void regainSavedHandles();
    void answerHelpMessages();
    // A strategic area of kind 3 at each live station of the party, unless
    // one stands there already (checked only when `unique`).
    void addStationAreas(int targetParty, bool unique);
    // The strength the relative limit is measured against.
    float limitingStrength() const;
    // The ships of a request group, validated.
    static void groupOf(const void* collection, Group& out);
};
