#pragma once

#include "RunTree.h"

#include "framework/Framework.h"
#include "sound/SoundManager.h"
#include "core/GameState.h"
#include "world/EntityParams.h"
#include "world/TickDriver.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

class Entity;
class Ship;

// A sound manager that makes a buffer for every name, so every prototype
// exists and every play can be counted.
class CountingSoundManager : public SoundManager {
public:
    unsigned createBuffer(const char*) override { return ++buffers; }
    float getBufferDuration(unsigned) override { return 1.0f; }
    void releaseBuffer(const char*) override {}
    void muteAllSounds(bool) override {}
    void muteCategories(int mask, bool mute) override { mutes.push_back({mask, mute}); }
    bool init(bool) override { return true; }
    // The sounds of that prototype that are playing now.
    int playing(int prototype);
    // The playing sounds of the prototype of that name, in any category.
    int playing(const char* name);
    // The category mutes asked for, oldest first.
    std::vector<std::pair<int, bool>> mutes;

private:
    unsigned buffers = 0;
};

// A run tree with a framework, a world whose prototypes are test entities
// (ships made with the game's Ship, a solid body, a shot, a quaker), the
// script types and a match state made the way the game makes it. Ticks run
// through the engine's one tick driver.
class MatchTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new ship of that party, category and life state at a point; it
    // becomes live at the next tick.
    Entity* ship(int party, int category, const float* at, int lifeState = 8, const char* proto = "ship");
    Ship* shipOf(Entity* e);
    Entity* spawn(const char* proto, int party, const float* at, float scaling = 1.0f);
    // Makes a party take part as human (0) or computer (3).
    void party(int index, int state);
    // Queues a game event for the current tick, as the network batch or the
    // order record delivers it.
    void event(int id, const std::vector<int32_t>& words);
    void tick(int n = 1);
    // The named events posted since the last call, "name(arg,arg)".
    std::vector<std::string> posted();
    // Writes a file of the run tree (relative to its root).
    void write(const std::string& path, const std::string& text) { tree.write(path, text); }

    RunTree tree;
    Framework* fw = nullptr;
    World* world = nullptr;
    GameState* state = nullptr;
    CountingSoundManager* sound = nullptr;
};
