#pragma once

// The goal types a computer party builds, with their constructor values.
// Their steps (execute and the overrides of the behaviours) follow with the
// goal behaviours; here they carry their data.
#include "strategist/Goal.h"
#include "core/DNA.h"

#include <vector>

class Gene;
class StrategicArea;
class TradeRecord;
class UnitInfo;

class SetupOutpostGoal : public Goal {
public:
    SetupOutpostGoal(Strategist* s, Handle regionHandle);
    void saveOwn(std::vector<int32_t>& out) const override;
    bool loadOwn(const std::vector<int32_t>& in, std::size_t& at) override;
    void execute() override;
    int32_t outpostState = 3;
    Handle region;
};

class DestroyObjectGoal : public Goal {
public:
    DestroyObjectGoal(Strategist* s, Handle targetHandle, float range, bool isAutomatic, bool isAbandonable);
    void refresh() override;
    void execute() override;
    void saveOwn(std::vector<int32_t>& out) const override;
    bool loadOwn(const std::vector<int32_t>& in, std::size_t& at) override;
    Handle target;
    int32_t counter = 0;
    float range;
};

class DefendObjectGoal : public Goal {
public:
    DefendObjectGoal(Strategist* s, Handle objectHandle, float range, bool isAutomatic, int defendStyle);
    void execute() override;
    void saveOwn(std::vector<int32_t>& out) const override;
    bool loadOwn(const std::vector<int32_t>& in, std::size_t& at) override;
    Handle object;
    float factor = 1.0f;
    int32_t counter = 0;
    float range;
    int32_t style;
};

class DefendRegionGoal : public Goal {
public:
    DefendRegionGoal(Strategist* s, Handle regionHandle, int defendStyle, bool isAutomatic,
                     bool isAbandonable);
    void execute() override;
    void release(bool all) override;
    void saveOwn(std::vector<int32_t>& out) const override;
    bool loadOwn(const std::vector<int32_t>& in, std::size_t& at) override;
    void ownGroups(std::vector<Group*>& out) override { out.push_back(&watched); }
    Handle handle;
    Handle region;
    float factor = 1.0f;
    float counter = 0.0f;
    int32_t style;
    Group watched;
};

class DefendBaseGoal : public Goal {
public:
    DefendBaseGoal(Strategist* s, bool useStationFlag, Handle regionHandle);
    void refresh() override;
    void execute() override;
    void release(bool all) override;
    void saveOwn(std::vector<int32_t>& out) const override;
    bool loadOwn(const std::vector<int32_t>& in, std::size_t& at) override;
    bool useStation;
    Handle station;
};

class PatrolRegionsGoal : public Goal {
public:
    PatrolRegionsGoal(Strategist* s, const Group& regionGroup, float stay);
    enum State { TRAVELLING = 0, FIGHTING = 1, WAITING = 2 };
    void refresh() override;
    void execute() override;
    void setCurrentRegion(Handle region);
    void saveOwn(std::vector<int32_t>& out) const override;
    bool loadOwn(const std::vector<int32_t>& in, std::size_t& at) override;
    void ownGroups(std::vector<Group*>& out) override { out.push_back(&regions); }
    Group regions;
    float stayTime;
    int32_t currentRegionIndex = -1;
    int32_t counter = 0;
    int32_t step = 2;
    Handle currentRegion;
    // The region before the current one.
    Handle nextRegion;
    bool flag = false;
    int32_t returnState = WAITING;
    float waited = 0.0f;
    // The local defence spawned last.
    int32_t defenceSerial = -1;
};

class GroupPatrolRegionsGoal : public Goal {
public:
    GroupPatrolRegionsGoal(Strategist* s, Group* ships, const Group& regionGroup, float reaction, float slow);
    void refresh() override;
    void execute() override;
    void nextPatrolPoint();
    void saveOwn(std::vector<int32_t>& out) const override;
    bool loadOwn(const std::vector<int32_t>& in, std::size_t& at) override;
    void ownGroups(std::vector<Group*>& out) override { out.push_back(&regions); }
    Group regions;
    Handle handle;
    float groupCentre[3] = {0.0f, 0.0f, 0.0f};
    float point[3] = {0.0f, 0.0f, 0.0f};
    float reactionRadius;
    float slowSpeed;
    bool flag = true;
};

class MoveGroupToWithAttackGoal : public Goal {
public:
    MoveGroupToWithAttackGoal(Strategist* s, Group* ships, const float* to, float reaction, float slow);
    void refresh() override;
    void execute() override;
    void saveOwn(std::vector<int32_t>& out) const override;
    bool loadOwn(const std::vector<int32_t>& in, std::size_t& at) override;
    float destination[3] = {0.0f, 0.0f, 0.0f};
    float groupCentre[3] = {0.0f, 0.0f, 0.0f};
    float reactionRadius;
    float slowSpeed;
    bool flag = true;
};

class RegionWatch;

// Field names: searchCountdown counts the turns up to activityPeriod, the
// rebuild period; watchFlag asks for the watches to be sorted; waveFlag is
// set while a watch's ships are under attack; minWaves is the number of waves.
class DestroyPartyGoal : public Goal {
public:
    DestroyPartyGoal(Strategist* s, int target);
    ~DestroyPartyGoal() override;
    void refresh() override;
    void execute() override;
    void release(bool all) override;
    void update(Group* shipsOfParty) override;
    void releaseShips(Group* ships) override;
    void getTargetPosition(float out[3]) override;
    void clearWatches();
    // The watch holding the point, or a new one; null when own ships stand near.
    RegionWatch* watchFor(Entity* ship);
    void reinforce(RegionWatch* w);
    Handle nearestUnit(const float* at, int& motherships);
    bool wavesRemain() const { return wavesOn && wavesDone <= minWaves; }
    void saveOwn(std::vector<int32_t>& out) const override;
    bool loadOwn(const std::vector<int32_t>& in, std::size_t& at) override;
    int32_t targetParty;
    int32_t searchCountdown = 0;
    bool searchFlag = true;
    bool wavesOn = false;
    float minEngagement = 0.25f;
    float maxEngagement = 1.0f;
    int32_t minWaves = 4;
    int32_t wavesDone = 0;
    float activityPeriod = 60.0f;
    bool waveFlag = false;
    std::vector<RegionWatch*> watches; // owned
    bool watchFlag = true;
    int32_t counterA = 0;
    int32_t counterB = 0;
    StrategicArea* currentArea = nullptr; // not owned
};

class TradeGoal : public Goal {
public:
    explicit TradeGoal(Strategist* s);
    ~TradeGoal() override;
    void saveOwn(std::vector<int32_t>& out) const override;
    bool loadOwn(const std::vector<int32_t>& in, std::size_t& at) override;
    void execute() override;
    // True when the convoy brings nothing the stations take.
    bool prepareDelivery(TradeRecord* record);
    std::vector<TradeRecord*> records; // owned
    int32_t genesLimit = 0;
    int32_t itemsLimit = 0;
    int32_t shipsLimit = 0;
    bool started = false;
    float bloodRoom = -1.0f;

private:
    void schedule();
    void deliver(TradeRecord* record);
    // False when the defence holds the goal for this tick.
    bool defend(TradeRecord* record);
};

class RespawnOutpostsGoal : public Goal {
public:
    explicit RespawnOutpostsGoal(Strategist* s);
    void execute() override;
};

class AnswerHelpCallGoal : public Goal {
public:
    explicit AnswerHelpCallGoal(Strategist* s);
    void saveOwn(std::vector<int32_t>& out) const override;
    bool loadOwn(const std::vector<int32_t>& in, std::size_t& at) override;
    // A call of `calling` to help at the place; its end.
    void answerCall(const float* point, Handle place, int calling);
    void endCall();
    void refresh() override;
    void execute() override;
    int32_t state = 0;
    int32_t party = -1;
    int32_t secondParty = -1;
    Handle place;
    float point[3] = {0.0f, 0.0f, 0.0f};
};

// The policy goals take their values from the Strategist's policy record of
// their type; the constructor first writes the type's defaults into the
// values no script has set.
class CollectResourcesGoal : public Goal {
public:
    CollectResourcesGoal(Strategist* s, int styleValue);
    void saveOwn(std::vector<int32_t>& out) const override;
    bool loadOwn(const std::vector<int32_t>& in, std::size_t& at) override;
    void ownGroups(std::vector<Group*>& out) override;
    void execute() override;
    void update(Group* shipsOfParty) override;
    void reviewShips();
    Handle choosePreferredStation();
    // The nearest dead ship with something left to take; with checkSafety
    // only where no hostile strength stands near it.
    Handle findCarcass(const float* point, float radius, bool checkSafety);
    Group& collectors() { return groups[0]; }
    Group& sentWorkers() { return groups[1]; }
    Group& bloodSources() { return groups[2]; }
    int32_t style;
    Group groups[4];
    float factor = 1.0f;
};

class ProduceUnitsGoal : public Goal {
public:
    ProduceUnitsGoal(Strategist* s, int styleValue);
    void saveOwn(std::vector<int32_t>& out) const override;
    bool loadOwn(const std::vector<int32_t>& in, std::size_t& at) override;
    void ownGroups(std::vector<Group*>& out) override { out.push_back(&group); }
    void execute() override;
    void refresh() override;
    void collectStartedShips();
    void watchProducers();
    void equipNewShips();
    void produce();
    void resumeCarving();
    bool orderUnit(UnitInfo* entry);
    bool canProduce(UnitInfo* entry);
    Entity* findProducer(UnitInfo* entry);
    Entity* findMothershipProducer(UnitInfo* entry);
    Entity* findCarver(UnitInfo* entry);
    Handle findCarvingTarget(Entity* carver, UnitInfo* entry);
    // A pool gene for nothing, else a blueprint the budget pays for.
    void handGene(Entity* ship, const Gene* gene, float& budget);
    // The solids carvers were sent to.
    Group& carvingTargets() { return group; }
    // The pool genes the last equipping handed out.
    DNA& handedGenes() { return design; }
    float values[2] = {0.0f, 0.0f};
    Group group;
    int32_t style;
    DNA design;
    int32_t lastCheckTick = 0;

private:
    // Producers of the material offering the prototype, motherships only
    // when asked; the first idle one, else the last busy one.
    Entity* producerAmong(UnitInfo* entry, bool mothershipsOnly);
    bool maintenanceAllows(UnitInfo* entry);
    // The free style: each reserved ship gets a design of its own through
    // its requested genes.
    void equipFreely(UnitInfo* entry, float& budget);
    void bookProducer(Entity* producer, UnitInfo* entry);
};

// The goals of one style value and no data of their own.
class StyleGoal : public Goal {
public:
    StyleGoal(Strategist* s, int goalType, int styleValue);
    void saveOwn(std::vector<int32_t>& out) const override;
    bool loadOwn(const std::vector<int32_t>& in, std::size_t& at) override;
    int32_t style;
};

class GeneticEngineerGoal : public StyleGoal {
public:
    GeneticEngineerGoal(Strategist* s, int styleValue) : StyleGoal(s, GENETIC_ENGINEER, styleValue) {}
    void execute() override;
    void sellOldGenes();
    void copyStrongerGenes();
    void planGenes();
    // A design of the flags for the ship, unless it still waits for one,
    // and the genes it waits for handed to it.
    void requestGenes(Entity* ship, int flags);
    void improveGenes();
};

class UpgradeFleetGoal : public StyleGoal {
public:
    UpgradeFleetGoal(Strategist* s, int styleValue) : StyleGoal(s, UPGRADE_FLEET, styleValue) {}
    void execute() override;
    void checkUpgrades();
    void upgrade();
};

// Salvage and expansion share one class, told apart by the type.
class SalvageRemainsGoal : public StyleGoal {
public:
    SalvageRemainsGoal(Strategist* s, int goalType, int styleValue) : StyleGoal(s, goalType, styleValue) {}
};
using ExpandGoal = SalvageRemainsGoal;

class HealFleetGoal : public StyleGoal {
public:
    HealFleetGoal(Strategist* s, int styleValue) : StyleGoal(s, HEAL_FLEET, styleValue) {}
    void saveOwn(std::vector<int32_t>& out) const override;
    bool loadOwn(const std::vector<int32_t>& in, std::size_t& at) override;
    void execute() override;
    void heal();
    // The healer back to its role set, healer and patient forgotten.
    void releaseHealer();
    Handle findPatient();
    Handle findHealer();
    Handle findBloodSource(const float* point);
    Handle healer;
    Handle patient;
};

class HelpPartyGoal : public Goal {
public:
    HelpPartyGoal(Strategist* s, int styleValue);
    void execute() override;
    // The party's ships hit lately; true when there are any.
    bool look();
    void saveOwn(std::vector<int32_t>& out) const override;
    bool loadOwn(const std::vector<int32_t>& in, std::size_t& at) override;
    void ownGroups(std::vector<Group*>& out) override { out.push_back(&group); }
    int32_t style;
    int32_t partyInNeed = -1;
    bool flag = false;
    bool helpAllies = false;
    Group group;
    float helpPoint[3] = {0.0f, 0.0f, 0.0f};
};
