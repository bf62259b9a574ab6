#pragma once

// The war on one party is fought region by region: each region of the
// target party's presence has a watch with its own squad, which the
// destroy-party goal ranks and feeds with ships.
#include "strategist/Squad.h"
#include "world/Group.h"

#include <cstdint>
#include <vector>

class DestroyPartyGoal;
class StrategicArea;
class Strategist;

class TaskForce {
public:
    explicit TaskForce(DestroyPartyGoal* owner);
    // Every ship goes back to the goal's squad.
    virtual ~TaskForce();
    TaskForce(const TaskForce&) = delete;
    TaskForce& operator=(const TaskForce&) = delete;
    virtual void update() = 0;
    virtual void think() = 0;
    virtual bool wanted() { return true; }
    virtual bool done() { return false; }
    virtual void position(float out[3]) = 0;

    void addUnit(Handle h);
    // Only while no unit harvests or feeds, unless forced.
    void giveUnitsBack(bool force);

    DestroyPartyGoal* goal;
    Strategist* strategist;
    Squad squad;
    float ownStrength = 0.0f;
    float neededStrength = 0.0f;
    float enemyStrength = 0.0f;
    float score = 0.0f;
    int32_t enemyCount = 0;
};

class RegionWatch : public TaskForce {
public:
    RegionWatch(DestroyPartyGoal* owner, const float* point, float r, bool updateNow = true);
    ~RegionWatch() override;
    void update() override;
    void think() override;
    bool wanted() override;
    bool done() override { return isDone; }
    void position(float out[3]) override;
    bool finished();
    bool outmatched() const;

    // Saved as words: the area, the flags and values, the squad's groups.
    void save(std::vector<int32_t>& out);
    bool load(const std::vector<int32_t>& in, std::size_t& at);

    StrategicArea* area; // owned
    Group targets;
    int32_t targetParty;
    int32_t lastUpdateTick = -1;
    bool rescan = false;
    int32_t categoriesSeen = 0;
    bool released = false;
    bool isDone = false;
};
