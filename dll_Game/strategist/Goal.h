#pragma once

#include "strategist/Squad.h"
#include "world/Group.h"

#include <cstdint>
#include <string>
#include <vector>

class Entity;
class Strategist;

// One thing a computer party pursues. The Strategist owns its goals; each
// goal owns a squad and the group of ships assigned to it for good. Serials
// come from a module-wide counter that a match start resets, so every
// machine of a session numbers the same goals alike. The virtual operations
// keep their slot order.
class Goal {
public:
    // A goal's kind, saved with it. A new kind is an enumerator here, its line
    // in `KINDS` (GoalKinds.cpp) and its class in Goals.h; its own saved
    // fields are its class's `saveOwn` and `loadOwn`.
    enum Type : int32_t {
        AID_PARTY_AGAINST = 0,
        HEAL_SQUAD,
        SETUP_OUTPOST,
        DESTROY_OBJECT,
        DEFEND_OBJECT,
        DEFEND_REGION,
        DEFEND_BASE,
        PATROL_REGIONS,
        GROUP_PATROL_REGIONS,
        MOVE_GROUP_TO_WITH_ATTACK,
        DESTROY_PARTY,
        MOVE_TO_RALLY_POINT,
        IGNORE_SHIPS_IN_REGION,
        TRADE,
        RESPAWN_OUTPOSTS,
        ANSWER_HELP_CALL,
        COLLECT_RESOURCES,
        PRODUCE_UNITS,
        GENETIC_ENGINEER,
        HEAL_FLEET,
        UPGRADE_FLEET,
        SALVAGE_REMAINS,
        EXPAND,
        HELP_ALLIES,
        HELP_PARTY,
        NUM_TYPES
    };
    // Each kind's name, and how a load makes an empty goal of it that then
    // reads its saved fields (null for the kinds no computer player keeps);
    // then "maxGoals".
    struct Kind {
        const char* name;
        Goal* (*makeEmpty)(Strategist* owner, int type);
    };
    static const Kind KINDS[NUM_TYPES + 1];
    static int32_t nextSerial;

    Goal(Strategist* owner, int goalType, bool isAutomatic);
    virtual ~Goal();
    Goal(const Goal&) = delete;
    Goal& operator=(const Goal&) = delete;

    virtual void refresh();
    virtual void execute() {}
    virtual float getPriority() { return requiredStrength; }
    virtual void release(bool all);
    virtual void update(Group* shipsOfParty);
    virtual void releaseShips(Group* ships);
    virtual void getTargetPosition(float out[3]);

    void addShip(Entity* ship);
    void addShipByHandle(Handle h);
    void assign(Entity* ship);
    void assignGroup(Group* ships);
    void addShips(Group* ships);
    bool mayEngage();
    bool disengage();
    bool retreat();
    bool isOutmatched() const;
    bool mustRetreat() const;
    // The first ship of the squad's area, whatever its party.
    Handle firstShipInArea();

    // The type's own values as words of a saved line, and their reader
    // (false when they do not read).
    virtual void saveOwn(std::vector<int32_t>& out) const;
    virtual bool loadOwn(const std::vector<int32_t>& in, std::size_t& at);
    // The type's own groups, for the save.
    virtual void ownGroups(std::vector<Group*>& out);

    int32_t lastRefreshTick = 0;
    Strategist* strategist;
    bool finished = false;
    bool automatic;
    bool abandonable = false;
    int32_t type;
    float priority = 0.0f;
    float basePriority = 0.0f;
    bool alwaysEngaged = false;
    float engagement = 0.0f;
    float retreatRatio = 0.0f;
    float unitEndurance = 0.0f;
    float focus = 0.0f;
    int32_t serial;
    int32_t order;
    float minResources = 0.0f;
    float strength = 0.0f;
    float requiredStrength = 0.0f;
    int32_t minUnits = 0;
    float enemyStrength = 0.0f;
    bool strengthEnough = false;
    float weakestStrength = 0.0f;
    bool engaged = false;
    bool withdrawn = false;
    Squad squad;
    Group assigned;

protected:
    // priority, basePriority, engagement, retreat, unitEndurance, focus and
    // minResources in one step, as the constructors give them.
    void setValues(float prio, float engage, float retreatAt, float endurance, float focusShare,
                   float minimum);
};
