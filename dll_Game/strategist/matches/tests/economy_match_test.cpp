// The economy of the computer matches on "duel" and "melee", headless: every
// party harvests, produces, upgrades and loses ships to another. The long
// form (20,000 ticks or the match's end, two processes agreeing tick by tick)
// runs only under the "slow" label.
#include "ChildProcess.h"
#include "MatchHost.h"
#include "MatchTree.h"
#include "RunTree.h"

#include "flow/EngineStartup.h"
#include "core/GameState.h"
#include "session/MatchRunner.h"
#include "core/DNA.h"
#include "core/Player.h"
#include "core/Ship.h"
#include "strategist/Strategist.h"
#include "strategist/StrategistCommon.h"
#include "world/Entity.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Economy {
    const char* world;
    int parties;
};

// What each party has done so far.
struct PartyLife {
    bool harvested = false;
    bool produced = false;
    bool upgraded = false;
    bool lost = false;
    std::set<int> firstFleet;
};

Strategist* strategistOf(int party) {
    Handle h = GameState::current()->players[party].controller;
    Entity* e = World::current()->getEntity(h);
    return e ? dynamic_cast<Strategist*>(e->getAIScript()) : nullptr;
}

void look(std::vector<PartyLife>& life, bool first) {
    GameState* gs = GameState::current();
    for (std::size_t p = 0; p < life.size(); ++p) {
        PartyLife& l = life[p];
        const Player& party = gs->players[p];
        std::set<int> now;
        for (int i = 0; i < party.shipsList.getSize(); ++i) {
            Handle h = party.shipsList[i];
            Ship* s = strategist::shipOf(h);
            if (!s)
                continue;
            now.insert(h.getId());
            l.harvested = l.harvested || (s->category == Ship::RESERVOIR && s->additionalBlood > 0.0f);
            l.upgraded = l.upgraded || !s->upgradeQueue.empty();
            l.produced = l.produced || (!first && l.firstFleet.count(h.getId()) == 0);
        }
        if (Strategist* st = strategistOf(int(p)))
            l.upgraded = l.upgraded || !st->upgradingShips.empty();
        if (first)
            l.firstFleet = now;
        for (int id : l.firstFleet)
            l.lost = l.lost || now.count(id) == 0;
    }
}

class EconomyMatch : public ::testing::TestWithParam<Economy> {};

TEST_P(EconomyMatch, EveryPartyHarvestsProducesUpgradesAndLosesShips) {
    const Economy w = GetParam();
    RunTree tree;
    prepareMatchTree(VX_SOURCE_DIR, tree.root());
    // Tests before this one in the process may have left a catalog of their own.
    installPrototypeCatalog();
    MatchHost host;
    ASSERT_TRUE(host.open()) << host.error();
    ASSERT_TRUE(host.host(w.world)) << host.error();
    std::string why;
    ASSERT_TRUE(MatchRunner::computerPartiesOnly(&why)) << why;
    MatchRunner runner(host.game());
    runner.run(GameState::ACTIVATION_TICK + 20);
    std::vector<PartyLife> life(std::size_t(w.parties));
    look(life, true);
    while (runner.tick() < 6000) {
        runner.run(20);
        look(life, false);
    }
    for (int p = 0; p < w.parties; ++p) {
        SCOPED_TRACE(std::string(w.world) + " party " + std::to_string(p));
        EXPECT_TRUE(life[std::size_t(p)].harvested);
        EXPECT_TRUE(life[std::size_t(p)].produced);
        EXPECT_TRUE(life[std::size_t(p)].upgraded);
        EXPECT_TRUE(life[std::size_t(p)].lost);
    }
}

// "duel" lays a fighter's wreck beside each party's start, holding blood and
// a gene: "wreck_west" by party 0's, "wreck_east" by party 1's. Each party's
// reservoirs fly to the one beside them, settle on its hull and take all it
// holds within the match's first 800 ticks.
TEST(DuelWrecks, EachPartysReservoirsDrainTheWreckBesideItsStart) {
    RunTree tree;
    prepareMatchTree(VX_SOURCE_DIR, tree.root());
    installPrototypeCatalog();
    MatchHost host;
    ASSERT_TRUE(host.open()) << host.error();
    ASSERT_TRUE(host.host("duel")) << host.error();
    std::string why;
    ASSERT_TRUE(MatchRunner::computerPartiesOnly(&why)) << why;
    MatchRunner runner(host.game());
    const char* const wrecks[2] = {"wreck_west", "wreck_east"};
    // a wreck's id, found by its name once the match runs
    auto wreckNamed = [](const char* name) {
        World* w = World::current();
        Entity* found = nullptr;
        const int it = w->openIterator(nullptr);
        while (Entity* e = w->nextEntity(it))
            if (std::string(e->getInstanceName()) == name)
                found = e;
        w->closeIterator(it);
        return found ? found->getHandle().getId() : -1;
    };
    runner.run(GameState::ACTIVATION_TICK + 20);
    int ids[2];
    for (int p = 0; p < 2; ++p) {
        ids[p] = wreckNamed(wrecks[p]);
        ASSERT_GE(ids[p], 0) << wrecks[p];
        Ship* s = Ship::of(World::current()->getEntity(ids[p]));
        ASSERT_NE(s, nullptr) << wrecks[p];
        ASSERT_TRUE(s->isDead) << wrecks[p];
        ASSERT_GT(s->additionalBlood, 0.0f) << wrecks[p];
        ASSERT_TRUE(s->genes && s->genes->getSize() > 0) << wrecks[p];
    }
    bool carried[2] = {false, false};
    while (runner.tick() < 800) {
        runner.run(10);
        GameState* gs = GameState::current();
        for (int p = 0; p < 2; ++p) {
            const Player& party = gs->players[p];
            for (int i = 0; i < party.shipsList.getSize(); ++i) {
                Ship* s = strategist::shipOf(party.shipsList[i]);
                carried[p] = carried[p] || (s && s->category == Ship::RESERVOIR && s->additionalBlood > 0.0f);
            }
        }
    }
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(wrecks[p]);
        EXPECT_TRUE(carried[p]) << "a reservoir of party " << p << " took blood";
        // an emptied wreck may have gone already
        Entity* e = World::current()->getEntity(ids[p]);
        Ship* s = e ? Ship::of(e) : nullptr;
        if (!s || !s->isDead)
            continue;
        EXPECT_EQ(s->additionalBlood, 0.0f) << "blood left";
        EXPECT_TRUE(!s->genes || s->genes->getSize() == 0) << "genes left";
    }
}

// The first line where two outputs' tick lines differ, empty when none does.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string l, r;
    while (true) {
        const bool more = bool(std::getline(x, l)), other = bool(std::getline(y, r));
        if (!more && !other)
            return "";
        if (!more || !other || l != r)
            return (more ? l : "(end)") + " / " + (other ? r : "(end)");
    }
}

// The tick lines of a matchrun output.
std::string tickLines(const std::string& output, int from) {
    std::istringstream lines(output);
    std::string line, out;
    while (std::getline(lines, line))
        if (line.rfind("tick ", 0) == 0 && std::atoi(line.c_str() + 5) >= from)
            out += line + "\n";
    return out;
}

TEST_P(EconomyMatch, TwentyThousandTicksAgreeInTwoProcesses) {
    if (!std::getenv("VX_SLOW_TESTS"))
        GTEST_SKIP() << "a long match: run with the slow label";
    const Economy w = GetParam();
    // A decided match ends before its last tick.
    const std::string ticks = "20000";
    RunTree tree;
    prepareMatchTree(VX_SOURCE_DIR, tree.root());
    auto matchrun = [&](std::vector<std::string> more) {
        std::vector<std::string> argv = {VX_MATCHRUN, "--computer", "--root",  tree.root(),
                                         "--world",   w.world,      "--ticks", ticks};
        argv.insert(argv.end(), more.begin(), more.end());
        return runProgram(argv, tree.root());
    };
    const ChildResult a = matchrun({});
    const ChildResult b = matchrun({});
    ASSERT_EQ(a.exitCode, 0) << a.output.substr(0, 2000);
    ASSERT_EQ(b.exitCode, 0) << b.output.substr(0, 2000);
    EXPECT_EQ(firstDifference(tickLines(a.output, 0), tickLines(b.output, 0)), "");
}

INSTANTIATE_TEST_SUITE_P(Worlds, EconomyMatch, ::testing::Values(Economy{"duel", 2}, Economy{"melee", 4}),
                         [](const ::testing::TestParamInfo<Economy>& i) {
                             return std::string(i.param.world);
                         });

} // namespace
