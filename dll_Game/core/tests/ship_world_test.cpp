// A headless world of a few hundred of our ships, ticked through the
// world's own tick with the memory renderer: damage, damage over time and
// death take their course, and the same ticks give the same ships twice.
#include "AuthoredFixture.h"

#include "foundation/FloatBits.h"
#include "foundation/Random.h"
#include "framework/Framework.h"
#include "graphics/memory/MemoryRenderer.h"
#include "core/DNA.h"
#include "world/Group.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/TickDriver.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace authored;

// The walk in instanceLines() goes through these seven entries in steps of 3. Since 3 and 7 share
// no factor, the at most three genes of one ship are always different ones.
const char* const GENES[] = {"gene w needle 2", "gene a Armor 2",      "gene w ray 1",  "gene a Speed 1",
                             "gene w mortar 1", "gene a Perception 2", "gene w lance 1"};

// The instance lines of a live ship with a few genes.
TextBuffer instanceLines(int seed) {
    std::vector<std::string> lines = {"isDead no",  "stays yes",        "currentHP 100",       "dockedIn -1",
                                      "forSale no", "canCarryGoods no", "additionalBlood 0.00"};
    // One to three genes. Seed 2 gives n = 3 and the entries 2, 5 and 8 % 7 = 1: ray, Perception
    // and Armor. The count line goes in ahead of the gene lines it announces, so both loops must
    // keep using the same n.
    const int n = 1 + seed % 3;
    lines.push_back("numGenes " + std::to_string(n));
    for (int g = 0; g < n; ++g)
        lines.push_back(GENES[(seed + g * 3) % 7]);
    TextBuffer b;
    // snprintf cuts a line that is too long for its slot and still ends it with a zero.
    for (const std::string& l : lines)
        std::snprintf(b.allocateLine(), std::size_t(TextBuffer::LINE_CHARS), "%s", l.c_str());
    return b;
}

class ShipWorldTest : public AuthoredShipsTest {
protected:
    // The body runs after the renderer member has been constructed, so the framework is handed a
    // finished object. At 15 ticks a second, the 90 ticks of a play() stand for six seconds.
    ShipWorldTest() {
        sim.fw().renderer = &renderer;
        std::snprintf(sim.fw().worldFolder, sizeof sim.fw().worldFolder, "%s", "../worlds/first");
        sim.fw().tickLength = 1.0f / 15.0f;
        for (int p = 0; p < 3; ++p)
            match->players[p].state = p == 0 ? Player::HUMAN : Player::COMPUTER;
        Order::init();
    }
    // The world's graphics give their buffers back to this renderer: it goes
    // before the renderer, not in the base's destructor after it.
    ~ShipWorldTest() override {
        sim.fw().world = nullptr;
        delete world;
        world = nullptr;
        sim.fw().renderer = nullptr;
    }

    // The world's ships (no prototypes), in handle order.
    std::vector<Entity*> units() {
        std::vector<Entity*> out;
        // The handles are gathered first and the iterator closed, so callers can send messages and
        // tick without an iterator left open on the world.
        const int it = world->openIterator(nullptr);
        while (Entity* e = world->nextEntity(it))
            if (Ship::of(e) && !e->isPrototype())
                out.push_back(e);
        world->closeIterator(it);
        return out;
    }

    // Every ship of the world, one line each.
    std::string ships() {
        std::string out;
        for (Entity* e : units()) {
            Ship* s = Ship::of(e);
            // The floats go into the text as their bit patterns. Printed as decimals, two values
            // that differ only in the last bits could look alike and hide a drift between runs.
            const uint32_t hp = FloatBits::of(s->hitPoints), heat = FloatBits::of(s->heat);
            out += std::to_string(e->getHandle().getId()) + " " + std::to_string(e->getState()) + " " +
                   std::to_string(hp) + " " + std::to_string(heat) + " " + std::to_string(s->isDead) + " " +
                   std::to_string(s->usableWeapons) + " " + std::to_string(s->lastDamageTick) + "\n";
        }
        return out;
    }

    // The start set and 300 more ships; then every tick some of them are
    // hit and a few bleed.
    std::vector<std::string> play(int ticks) {
        // Ticks recorded in the ships, such as lastDamageTick, enter the compared text, so both
        // runs have to count from 0.
        sim.fw().tickCount = 0;
        // As a match's launch does: the shots' bursts draw from it.
        if (sim.fw().random)
            sim.fw().random->setSeed(1);
        Group start;
        EXPECT_TRUE(
            world->spawnSet(&start, true, "sets/start/first.set", false, -1, nullptr, nullptr, nullptr));
        const std::vector<std::string> kinds = shipPrototypeNames();
        for (int i = 0; i < 300; ++i) {
            const std::string& proto = kinds[std::size_t(i) % kinds.size()];
            // A grid with 20 ships to a row, 60 units apart: ship 45 stands in column 5 of row 2,
            // at (300, 0, 120).
            const float at[3] = {float(i % 20) * 60.0f, 0.0f, float(i / 20) * 60.0f};
            TextBuffer lines = instanceLines(i);
            Entity* e = world->createEntity(proto.c_str(), -1, i % 3, at, nullptr, nullptr, nullptr, 1.0f, "",
                                            &lines, nullptr);
            EXPECT_NE(e, nullptr) << proto;
            // Ships 0, 11, 22 and so on up to 297 bleed, 28 of them. Multiples of 11 alternate
            // between even and odd, so every second one has the armored flag.
            if (Ship* s = Ship::of(e); s && i % 11 == 0) {
                s->lastingDamage.amount = 3;
                s->lastingDamage.armored = i % 2 == 0;
            }
        }
        Messenger* messenger = sim.fw().messenger;
        std::vector<std::string> states;
        for (int t = 0; t < ticks; ++t) {
            // The list is taken anew each tick because ships can leave the world during a tick,
            // which would leave old pointers dangling. So k is a place in the present list and not
            // a fixed ship.
            const std::vector<Entity*> now = units();
            for (std::size_t k = 0; k < now.size(); k += 7) {
                Entity* e = now[k];
                const int i = int(k);
                Message::Parameter words[Message::NUM_PARAMETERS] = {};
                // The amount runs from 0 to 39, in full where i is a multiple of 5 and a tenth of
                // it elsewhere. At t = 2, ship 35 gets (26 + 35) % 40 = 21, while ship 7 gets 33 *
                // 0.1 = 3.3.
                words[0].setFloat(float((t * 13 + i) % 40) * (i % 5 == 0 ? 1.0f : 0.1f));
                words[3].setInt((i + 1) % 3);
                words[4].setInt(-1);
                messenger->send(Handle(), e->getHandle(), 6, 0, words, -1);
            }
            // The loop calls the tick itself, so the number of ticks is exactly the argument of
            // play() and does not hang on the machine's clock.
            TickDriver::update(0.0);
            TickDriver::tick();
            renderer.beginFrame(true, true, true);
            renderer.endFrame();
            states.push_back(ships());
        }
        return states;
    }

    void newWorld() {
        // The framework must not point at the world while it is being deleted, and the new one is
        // made known before init() runs. The match and the renderer carry on from the previous
        // run.
        sim.fw().world = nullptr;
        delete world;
        world = new World();
        sim.fw().world = world;
        world->init();
    }

    MemoryRenderer renderer;
};

TEST_F(ShipWorldTest, AFewHundredShipsTickAndTheSameTicksGiveTheSameShips) {
    const std::vector<std::string> first = play(90);
    EXPECT_TRUE(shown().empty()) << shown().front();
    int live = 0, wrecks = 0, hit = 0;
    for (Entity* e : units()) {
        Ship* s = Ship::of(e);
        // Wrecks are counted here as well, since units() leaves out only prototypes and things
        // that are not ships. The upper limit on live below is therefore about ships gone from the
        // world altogether.
        ++live;
        wrecks += s->isDead;
        hit += s->lastDamageTick >= 0;
    }
    EXPECT_GT(live, 250);
    EXPECT_GT(wrecks, 0) << "some died into wrecks";
    EXPECT_LT(live, 311) << "some were blown apart";
    EXPECT_GT(hit, 40);

    // The snapshots are compared tick by tick, so a failure shows the first tick at which the runs
    // part, not just a different ending.
    newWorld();
    EXPECT_EQ(play(90), first);
}

} // namespace

namespace {

// A station producing darts among ships that hit each other: the same
// ticks give the same ships twice, units born and carcasses included.
class ProductionWorldTest : public ShipWorldTest {
protected:
    std::vector<std::string> battle(int ticks, int* born) {
        sim.fw().tickCount = 0;
        for (int p = 0; p < 3; ++p) {
            // Set at the start of each battle, because the match outlives newWorld() and would
            // otherwise bring the first run's remaining blood into the second.
            match->players[p].bloodAmount = 100000.0f;
            match->players[p].maintenanceLimit = match->players[p].startMaintenanceLimit = 1000;
        }
        const float home[3] = {0, 0, 0};
        TextBuffer lines = instanceLines(0);
        Entity* station =
            world->createEntity("bastion", -1, 0, home, nullptr, nullptr, nullptr, 1.0f, "", &lines, nullptr);
        EXPECT_NE(station, nullptr);
        std::vector<Entity*> fighters;
        for (int i = 0; i < 12; ++i) {
            // Three rows of four, starting 300 units from the station: fighter 7 stands at (420,
            // 0, 40). Even numbers are lancers and odd ones darts, with different owners.
            const float at[3] = {300.0f + float(i % 4) * 40.0f, 0.0f, float(i / 4) * 40.0f};
            TextBuffer l = instanceLines(i + 1);
            fighters.push_back(world->createEntity(i % 2 ? "dart" : "lancer", -1, 1 + i % 2, at, nullptr,
                                                   nullptr, nullptr, 1.0f, "", &l, nullptr));
        }
        Messenger* messenger = sim.fw().messenger;
        std::vector<std::string> states;
        for (int t = 0; t < ticks; ++t) {
            // An order goes out at ticks 5, 25, 45 and so on, which makes eight in a battle of 150
            // ticks.
            if (t % 20 == 5) {
                Message::Parameter words[Message::NUM_PARAMETERS] = {};
                words[0].setInt(-1);
                words[1].setInt(24);
                // Five bytes, so that the terminating zero travels with the name.
                std::memcpy(&words[2], "dart", 5);
                messenger->send(Handle(), station->getHandle(), 3, 0, words, -1);
            }
            // Fighters 0, 3, 6 and 9 are hit, by turns a lancer and a dart, with amounts from 0 to
            // 29: at t = 4, fighter 9 gets (28 + 9) % 30 = 7.
            for (std::size_t k = 0; k < fighters.size(); k += 3) {
                Message::Parameter words[Message::NUM_PARAMETERS] = {};
                words[0].setFloat(float((t * 7 + int(k)) % 30));
                words[3].setInt(int(k) % 3);
                words[4].setInt(-1);
                messenger->send(Handle(), fighters[k]->getHandle(), 6, 0, words, -1);
            }
            TickDriver::update(0.0);
            TickDriver::tick();
            renderer.beginFrame(true, true, true);
            renderer.endFrame();
            states.push_back(ships());
        }
        *born = 0;
        // Only units with the station as parent that have reached COMPLETE count, so one still
        // being built at the last tick is not taken as born.
        for (Entity* e : units())
            if (Ship* s = Ship::of(e);
                s && s->parent == station->getHandle() && s->lifeState == Ship::COMPLETE)
                ++*born;
        return states;
    }
};

TEST_F(ProductionWorldTest, ABattleWithProductionTicksAlikeTwice) {
    int born = 0;
    const std::vector<std::string> first = battle(150, &born);
    EXPECT_GT(born, 0) << "the station's units were born";
    newWorld();
    int again = 0;
    EXPECT_EQ(battle(150, &again), first);
    EXPECT_EQ(again, born);
}

} // namespace
