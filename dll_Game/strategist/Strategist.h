#pragma once

#include "world/AIScript.h"
#include "world/Group.h"

#include <cstdint>

// The behaviour of a computer party's controller entity. Least form: the
// mode the match state sets and the instance counter; the computer player
// fills in the rest.
class Strategist : public AIScript {
public:
    enum Mode { STRATEGIST = 0, TRADER = 1, PASSIVE = 2 };

    // The create function registered under "Strategist".
    static void* create(void* aiScriptParams);
    // Counts the instances made; the game's start resets it to -1.
    static int32_t instanceCounter;

    explicit Strategist(Entity* owner);
    AIScript* clone(Entity* newEntity) override;

    int32_t mode = STRATEGIST;

    // Ships away through a jump gate leave the party's plans and come back
    // after the passage. Least forms until the goals exist: the ships away.
    void releaseShips(Group* group);
    void addShips(Group* group);
    Group awayShips;
};
