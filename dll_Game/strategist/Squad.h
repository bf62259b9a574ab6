#pragma once

#include "foundation/Handle.h"
#include "world/Group.h"

#include <cstdint>

class Goal;
class Strategist;

// The ships a goal commands, sorted into member groups, with the area it
// fights in and what the squad upkeep keeps of them.
class Squad {
public:
    enum Mode : int32_t { FIGHT_IN_AREA = 0, DEFEND_OBJECT = 1, ATTACK_OBJECT = 4, ATTACK_PARTY_FIRST = 8 };
    enum { NUM_GROUPS = 14 };

    Squad() = default;
    virtual ~Squad() = default;
    Squad(const Squad&) = delete;
    Squad& operator=(const Squad&) = delete;

    // Squad flags, rebuilt by every update.
    enum Flag : int32_t {
        ENEMIES = 0x1,
        QUIET = 0x2,
        EMPTY = 0x4,
        ONLY_DISABLED = 0x8,
        UNARMED = 0x10,
        UNDER_ATTACK = 0x20,
        STRAGGLERS = 0x40,
        PROJECTILES = 0x80,
        HARVESTING = 0x100
    };
    // A ship's tactical bit: outside the squad's area.
    enum { OUT_OF_AREA = 0x40 };

    // Every member back into the Strategist's role sets, then every group
    // emptied.
    void returnShips(Strategist* strategist);
    // Groups and flags made true again; false when it already ran this tick
    // and nothing changed.
    bool update(bool force);
    void setArea(const float* point, float r);
    void addUnit(Handle h);
    void addUnits(const Group& g);
    void removeMember(Handle h);
    void removeShip(Handle h);
    void moveMembersTo(Squad& other);
    void clearGroups();
    void clearTargetSets();
    void gatherEnemies(float r, int party, const float* at);
    bool gatherAt(Strategist* s, Group* group, Entity* around, bool force);
    void reportThreats(Group* group);
    void feedInjured();
    Handle findFood(Entity* ship, bool checkThreat);
    static float hostileStrengthNear(int party, const float* point, float r);
    void supportOwn(Group& own);
    void protectStations(Group& own, Group& threats);
    void defendAgainstProjectiles(Group& own, Group& threatened);
    void dodgeProjectiles(Group& own);

    // ---- tactics ----
    void returnToArea(Group& group, bool force);
    void driftInArea(Group& group, float speed);
    void scanArea();
    void recallStragglers();
    void standBy();
    void fight();
    void assignTargets(Group& own, Group& foes, bool reset);
    void fightPartyFirst();
    void defendObject();
    void supportObject(Group& own, Group& targets);
    void useSpecialWeapons(Group& own, Group& foes, bool reset);

    Strategist* strategist() const;
    bool myTurn() const;
    int party() const;
    // The group of an index 0..13, in the order the fields stand.
    Group& group(int i);

    int32_t flags = 0;
    int32_t mode = FIGHT_IN_AREA;
    Handle object;
    int32_t focusParty = -1;
    bool dirty = false;
    float squadStrength = 0.0f;
    int32_t memberCategories = 0;
    int32_t enemyCategories = 0;
    int32_t idleCount = 0;
    int32_t underAttackCount = 0;
    bool includeNonHostile = false;
    int32_t lastUpdateTick = 0;
    float quietTime = 0.0f;
    bool areaValid = false;
    float centre[3] = {0.0f, 0.0f, 0.0f};
    float radius = 800.0f;
    float focusedStrength = 0.0f;
    int32_t callCounter = 0;
    bool weaponsDue = false;
    Handle guard;
    Group rallyGroup;
    Group stragglers;
    Group units;
    Group disabled;
    Group focused;
    Group notFocused;
    Group enemies;
    Group dead;
    Group injured;
    Group orderedThisTick;
    Group healTargets;
    Group behaviourTargets;
    Group weaponTargets;
    Group supportTargets;
    Goal* goal = nullptr;

private:
    Group deferred;
    // The ordered set test and entry in one.
    bool ordered(Handle h) const { return orderedThisTick.contains(h); }
    void markOrdered(Handle h);
    // The common conditions of a special-weapon shooter.
    bool specialShooter(Entity* e, bool checkHarvest) const;
};
