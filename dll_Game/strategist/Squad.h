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

    // Every member back into the Strategist's role sets, then every group
    // emptied.
    void returnShips(Strategist* strategist);
    // The member categories and strength from units and disabled; with force
    // also when nothing changed.
    void update(bool force);
    void setArea(const float* point, float r);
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
};
