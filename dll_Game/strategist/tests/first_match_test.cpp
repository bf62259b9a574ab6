// A single-player match of the world "first" against its computer parties,
// headless: the raiders produce, collect and attack the human's idle ships,
// the sentries man their outpost, the drifters' convoys reach
// their station, and two runs give the same checksums.
#include "MatchHost.h"
#include "MatchTree.h"
#include "RunTree.h"

#include "session/Game.h"
#include "flow/EngineStartup.h"
#include "core/GameState.h"
#include "session/MatchRunner.h"
#include "core/Player.h"
#include "core/Ship.h"
#include "strategist/Goals.h"
#include "strategist/OutpostBlueprint.h"
#include "strategist/Strategist.h"
#include "strategist/StrategistCommon.h"
#include "strategist/TradeRecord.h"
#include "world/Entity.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/World.h"
#include "framework/Framework.h"
#include "graphics/physics/SimClock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

enum { PLAYER = 0, TRADER = 1, RAIDERS = 2, SENTRIES = 3 };
// A trade record's states from the convoy at its station on.
enum { DOCKING = 2, LEAVING = 5 };

Strategist* strategistOf(int party) {
    GameState* gs = GameState::current();
    World* w = World::current();
    Handle h = gs ? gs->players[party].controller : Handle();
    Entity* e = w ? w->getEntity(h) : nullptr;
    return e ? dynamic_cast<Strategist*>(e->getAIScript()) : nullptr;
}

template <class T> T* goalOf(Strategist* s) {
    for (Goal* g : s ? s->goals : std::vector<Goal*>())
        if (T* t = dynamic_cast<T*>(g))
            return t;
    return nullptr;
}

// A ship of the convoy within reach of its station.
bool convoyAt(TradeRecord* r, float reach) {
    World* w = World::current();
    Handle lh = r->leader;
    Entity* leader = w ? w->getEntity(lh) : nullptr;
    if (!leader)
        return false;
    float l[3];
    leader->getPosition(l, 0);
    for (int i = 0; i < r->convoy.getSize(); ++i)
        if (Entity* e = r->convoy.getEntity(i)) {
            float at[3];
            e->getPosition(at, 0);
            if (strategist::distance(at, l) <= reach)
                return true;
        }
    return false;
}

// What the computer parties have done so far.
struct Seen {
    bool outpostManned = false;
    bool collected = false;
    bool produced = false;
    bool shipmentArrived = false;
    bool attacked = false;
    int raiderShipsAtStart = -1;
    std::string log;

    void look(int tick) {
        GameState* gs = GameState::current();
        Strategist* raiders = strategistOf(RAIDERS);
        Strategist* sentries = strategistOf(SENTRIES);
        TradeGoal* trade = goalOf<TradeGoal>(strategistOf(TRADER));
        if (!gs || !raiders)
            return;
        const Player& party = gs->players[RAIDERS];
        const int ships = party.shipsList.getSize();
        if (raiderShipsAtStart < 0)
            raiderShipsAtStart = ships;
        if (sentries)
            for (OutpostBlueprint* b : sentries->outpostBlueprints)
                for (Goal* g : sentries->goals)
                    outpostManned =
                        outpostManned || (g->serial == b->goalSerial && dynamic_cast<DefendRegionGoal*>(g) &&
                                          g->squad.units.getSize() > 0);
        // A worker harvesting or bringing its blood home.
        for (int i = 0; i < ships; ++i) {
            Ship* s = strategist::shipOf(party.shipsList[i]);
            collected = collected || (s && s->category == Ship::RESERVOIR && s->additionalBlood > 0.0f);
        }
        produced = produced || ships > raiderShipsAtStart;
        // The human's idle ships hit.
        for (int i = 0; i < gs->players[PLAYER].shipsList.getSize(); ++i) {
            Ship* s = strategist::shipOf(gs->players[PLAYER].shipsList[i]);
            attacked = attacked || (s && s->lastDamageTick > 0);
        }
        for (TradeRecord* r : trade ? trade->records : std::vector<TradeRecord*>())
            shipmentArrived =
                shipmentArrived || (r->state >= DOCKING && r->state <= LEAVING) || convoyAt(r, 60.0f);
        if (tick % 1000 == 0) {
            char line[200];
            std::snprintf(
                line, sizeof line,
                "tick %d: raiders %d ships, %.0f blood, %d goals; sentries %d outposts; %d convoys\n", tick,
                ships, double(party.bloodAmount), int(raiders->goals.size()),
                sentries ? int(sentries->outpostBlueprints.size()) : -1,
                trade ? int(trade->records.size()) : -1);
            log += line;
        }
    }
};

TEST(FirstMatch, TheComputerPartiesMakeTheirEconomyGoAndPlayAlikeTwice) {
    // The first shipment comes two minutes in and takes its time to cross.
    const int ticks = 6000;
    std::vector<uint32_t> runs[2];
    Seen seen;
    for (int run = 0; run < 2; ++run) {
        RunTree tree;
        prepareMatchTree(VX_SOURCE_DIR, tree.root());
        // Tests before this one in the process may have left a catalog of their own.
        installPrototypeCatalog();
        MatchHost host;
        ASSERT_TRUE(host.open()) << host.error();
        ASSERT_TRUE(host.host("first")) << host.error();
        MatchRunner runner(host.game());
        for (int t = 0; t < ticks; ++t) {
            runner.step();
            if (run == 0)
                seen.look(runner.tick());
        }
        runs[run] = runner.totals();
    }
    EXPECT_TRUE(seen.outpostManned) << seen.log;
    EXPECT_TRUE(seen.collected) << seen.log;
    EXPECT_TRUE(seen.produced) << seen.log;
    EXPECT_TRUE(seen.shipmentArrived) << seen.log;
    EXPECT_TRUE(seen.attacked) << "the raiders attack well within 15 minutes" << seen.log;
    ASSERT_EQ(runs[0].size(), std::size_t(ticks));
    EXPECT_TRUE(runs[0] == runs[1]) << "two runs of one seed play alike";
}

// The first three minutes of "First Light" played idle, headless: the
// raiders' first wave reaches the wardens and fires at them with both of a
// warden's weapons. Every hit of a raider on a warden ship is reported to
// listeners as "ShipAttacked" with the attacker's and the ship's handles.
TEST(FirstMatch, TheRaidersFirstWaveFiresAtTheWardensWithinThreeMinutes) {
    enum { SHIP_ATTACKED = 23 };
    RunTree tree;
    prepareMatchTree(VX_SOURCE_DIR, tree.root());
    installPrototypeCatalog();
    MatchHost host;
    ASSERT_TRUE(host.open()) << host.error();
    ASSERT_TRUE(host.host("first")) << host.error();
    Messenger* messenger = Framework::framework->messenger;
    messenger->registerListener(SHIP_ATTACKED);
    MatchRunner runner(host.game());
    const int ticks = int(180.0f / SimClock::tickLength());
    int shots = 0, firstShot = -1;
    // The raider wardens' two weapons, each seen in flight: the ray's beam,
    // and the mortar's shells, which need the warden's artillery mount.
    std::set<std::string> fired;
    for (int t = 0; t < ticks; ++t) {
        runner.step();
        World* w = World::current();
        const int it = w ? w->openIterator(nullptr) : -1;
        while (Entity* e = it >= 0 ? w->nextEntity(it) : nullptr)
            if (e->getPlayer() == RAIDERS)
                fired.insert(e->getProtoName());
        if (it >= 0)
            w->closeIterator(it);
        const int n = messenger->pollEvent(SHIP_ATTACKED);
        for (int i = 0; i < n; ++i) {
            const Message* m = messenger->getEventCollection()[size_t(i)];
            Handle attacker(m->parameters[0].getInt(), m->parameters[1].getInt());
            Handle attacked(m->parameters[2].getInt(), m->parameters[3].getInt());
            Entity* from = w ? w->getEntity(attacker) : nullptr;
            Entity* to = w ? w->getEntity(attacked) : nullptr;
            if (from && to && from->getPlayer() == RAIDERS && to->getPlayer() == PLAYER) {
                ++shots;
                if (firstShot < 0)
                    firstShot = runner.tick();
            }
        }
    }
    messenger->unregisterListener(SHIP_ATTACKED);
    EXPECT_GE(shots, 5) << "raider shots at the wardens in three minutes; the first at tick " << firstShot;
    EXPECT_EQ(fired.count("ray_shot"), 1u) << "the ray's beam";
    EXPECT_EQ(fired.count("mortar_shot"), 1u) << "the mortar's shells";
}

} // namespace
