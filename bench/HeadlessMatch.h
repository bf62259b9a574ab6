// A headless match for the benchmarks: a framework over a scratch run tree,
// a world whose prototypes are a ship ("ship", the game's Ship) and a shot
// ("shot"), and a match state of `parties` parties (party 0 human, the rest
// computer players), hostile to each other, without victory checks or
// initial spawns.
#pragma once

#include "BenchWorld.h"

#include "foundation/Random.h"
#include "scriptlib/GameClasses.h"
#include "core/GameState.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"

namespace vxbench {

struct HeadlessMatch : BenchWorld {
    GameState* state = nullptr;
    EntityParams protos[2];

    explicit HeadlessMatch(int parties) {
        registerGameClasses();
        const uint32_t types[2] = {EntityType::SHIP, EntityType::PROJECTILE};
        for (int i = 0; i < 2; ++i) {
            protos[i].type = types[i];
            protos[i].collisionType = Entity::SPHERE;
            protos[i].specificClass = i == 0 ? "Ship" : nullptr;
            protos[i].bodyPath = "../data/bodies/ship";
        }
        static HeadlessMatch* self;
        self = this;
        World::catalog.count = [] { return 2; };
        World::catalog.name = [](int i) { return i == 0 ? "ship" : "shot"; };
        World::catalog.create = [](World* w, int i, const char*) {
            return w->createPrototype(&self->protos[i], nullptr);
        };
        state = new GameState();
        fw->engineState = state;
        state->defaultVictoryCheck = false;
        state->allowInitialAISpawn = false;
        for (int p = 0; p < parties; ++p) {
            Player& player = state->players[p];
            player.state = p == 0 ? Player::HUMAN : Player::COMPUTER;
            player.partyIndex = p;
            for (int q = 0; q < parties; ++q)
                player.attitude[q] = p == q ? Player::FRIENDLY : Player::HOSTILE;
        }
    }

    // n ships of party 0 and n of party 1 about the origin, within a square
    // of that half side on the ground.
    void spreadShips(int n, float half) {
        Random* r = fw->random;
        for (int i = 0; i < 2 * n; ++i) {
            float at[3];
            r->genVec(-half, at);
            at[1] = 0.0f;
            world->createEntity("ship", -1, i < n ? 0 : 1, at, nullptr, nullptr, nullptr, 1.0f, nullptr,
                                nullptr, nullptr);
        }
    }

    ~HeadlessMatch() {
        fw->engineState = nullptr;
        delete state;
        // The world's ships go while their classes are still known.
        fw->world = nullptr;
        delete world;
        world = nullptr;
        unregisterGameClasses();
    }
};

} // namespace vxbench
