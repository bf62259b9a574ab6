#pragma once

#include "world/AIScript.h"

#include <cstdint>

class File;
class PhysicsScript;
class Ship;

// The behaviour of a sentinel: a short-lived ship that only sees. It gives
// an entity made without a kind a Ship from the kind parameters (a
// SentinelParams) and removes it when its lifetime has run out or a die
// message arrives. It takes no orders and answers no requests.
class GhostScript : public AIScript {
public:
    // The create function registered under "GhostScript".
    static void* create(void* aiScriptParams);

    // A saved block (or null) is read from state up to its closing line.
    GhostScript(Entity* owner, void* kindParams, File* state = nullptr);
    AIScript* clone(Entity* newEntity) override;
    void think() override;
    // One line of ours between the block's two lines: the countdown, so a
    // loaded ghost lives out the rest of its lifetime.
    bool save(File* file) override;

    Ship* ship = nullptr;
    PhysicsScript* flightModel = nullptr;
    int32_t tickCount = 0;
    // Seconds until the ghost removes itself; 0 or less: no limit.
    float lifetime = 0.0f;
};
