#pragma once

#include "BattleWorld.h"
#include "SimFramework.h"

#include "core/WeaponEffectParams.h"
#include "world/Message.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// A battle world at 15 ticks a second; extra data files are written by
// the first argument before the tables load.
class BattleFixture : public ::testing::Test {
protected:
    explicit BattleFixture(std::function<void(const RunTree&)> before = nullptr, bool octree = true)
        : early(sim, before), battle(sim.tree(), sim.fw(), octree, 3000.0f) {
        sim.fw().tickLength = 1.0f / 15.0f;
        sim.fw().tickCount = 100;
    }

    // The newest message of that type due ahead ticks from now (after a
    // whole tick the next tick is now).
    const Message* firstMessage(Entity* e, int type, int ahead = 1) {
        const int due = sim.fw().tickCount + ahead;
        for (Message* m = e ? e->getMessages() : nullptr; m; m = m->next)
            if (m->type == type && m->tickNo == due)
                return m;
        return nullptr;
    }
    Entity* find(Handle h) { return battle.world->getEntity(h); }
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            battle.tick();
    }

    struct Early {
        Early(SimFramework& sim, const std::function<void(const RunTree&)>& before) {
            if (before)
                before(sim.tree());
        }
    };
    SimFramework sim;
    Early early;
    BattleWorld battle;
};
