// The in-game debug console: its commands, tokens and refusals, and a line
// resolved on the machine that typed it and run on every machine.
#include "InterfaceFixture.h"

#include "shipai/ShipScript.h"
#include "shipai/tests/SavedBehaviour.h"

#include "framework/Framework.h"
#include "net/ClientSession.h"
#include "net/DataLink.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/Message.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Runs lines through the debug console and checks what they leave in message queues, parties,
// ships and the game flow. SetUp gives party 0 the units a and b and party 1 the unit c, and tests
// point the console's tokens at them with select() and hover(). A line can run as typed, be turned
// by ResolveCheat into one that names ids, or run as such a distributed line when ProcessCheat
// gets true. Queues keep what earlier lines delivered, so clearMessages() goes between steps whose
// messages must be told apart.
class ConsoleTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        a = unit(0, {});
        b = unit(0, {}, 50.0f);
        c = unit(1, {}, 100.0f);
        tick();
    }
    // The messages waiting at an entity, "kind:w0,w1,w2,w3,w4" with words
    // shown as ints, or as floats where the flag says so.
    std::vector<std::string> messages(Entity* e, bool floats = false) {
        std::vector<std::string> out;
        for (Message* m = e->getMessages(); m; m = m->next) {
            if (seen.count(m))
                continue;
            std::string s = std::to_string(m->type) + ":";
            for (int i = 0; i < 5; ++i) {
                // Words 1 and 2 of a kind 1 message hold floats, which read as ints would show
                // their bit patterns. They are cut to whole numbers for the text, so 50.0f shows
                // as 50.
                const bool f = floats && m->type == 1 && (i == 1 || i == 2);
                s += (i ? "," : "") + (f ? std::to_string(int(m->parameters[i].getFloat()))
                                         : std::to_string(m->parameters[i].getInt()));
            }
            // A message without a sender gets no "from" part, so an expected text without one also
            // checks that none was set.
            if (!m->sender.isDummy())
                s += " from " + std::to_string(m->sender.getId());
            out.push_back(s);
        }
        return out;
    }
    // Later calls of messages() show only what arrives after this.
    void clearMessages() {
        for (Entity* e : {a, b, c})
            for (Message* m = e->getMessages(); m; m = m->next)
                seen.insert(m);
    }
    // The first message not yet seen.
    Message* newest(Entity* e) {
        for (Message* m = e->getMessages(); m; m = m->next)
            if (!seen.count(m))
                return m;
        return nullptr;
    }
    std::string id(Entity* e) const { return std::to_string(e->getHandle().getId()); }
    void hover(const std::vector<Entity*>& units) {
        Group g = groupOf(units);
        gui->SetPotentialSelection(&g);
    }
    void select(const std::vector<Entity*>& units) {
        Group g = groupOf(units);
        gui->SetPlayerSelection(g, 0);
    }
    Entity* a = nullptr;
    Entity* b = nullptr;
    Entity* c = nullptr;
    // Messages are remembered by address and stay in their queues, so this holds only while they
    // are alive. The tests here do not tick after SetUp.
    std::set<Message*> seen;
};

TEST_F(ConsoleTest, TwoDieCommandsOnALineWithParenthesesKillTheSelectedAndTheHoveredUnit) {
    select({a});
    hover({b});
    const int now = fw->getTickCount();
    // Parentheses and the tab separate words just as spaces do, and commands are matched whatever
    // their case.
    gui->ProcessCheat("DIE(selection)\tdie mouse");
    EXPECT_EQ(messages(a, true), std::vector<std::string>{"1:1,0,0,-1,-1"});
    EXPECT_EQ(messages(b, true), std::vector<std::string>{"1:1,0,0,-1,-1"});
    EXPECT_EQ(a->getMessages()->tickNo, now + 1) << "delivered a tick ahead, on this machine";
    EXPECT_TRUE(messages(c).empty());
    clearMessages();
    hover({b, c});
    // -1 is another way to write the mouse token. The first command finds no target, and the
    // second on the line still runs.
    gui->ProcessCheat("die -1 die selection");
    EXPECT_TRUE(messages(b).empty()) << "two units under the mouse name none";
    EXPECT_EQ(messages(a).size(), 1u);
}

TEST_F(ConsoleTest, UnitCommandsSendTheirWordsAndWriteTheShip) {
    Ship* s = shipOf(a);
    // The capacity is what "additionalBlood MAX" fills up to in the table below.
    s->bloodCapacity = 80.0f;
    // a producer whose line holds b: b's creation is its current production
    EntityParams made;
    made.type = EntityType::SHIP;
    made.collisionType = Entity::SPHERE;
    made.acceptsMessages = true;
    made.specificClass = "Ship";
    made.aiScriptClass = "ShipScript";
    made.bodyPath = "../data/bodies/ship";
    Entity* factory = world->createEntity(&made, nullptr);
    ShipScript* producer = ShipScript::of(factory);
    ASSERT_TRUE(producer);
    const std::string P = id(factory);
    // The saved entry carries b's handle, which puts b on the factory's line without a real order
    // being given.
    producer = SavedBehaviour(producer)
                   .add("production", {-1, b->getHandle().getIndex(), b->getHandle().getId(), 0})
                   .loadInto(factory);
    // With an empty line the produce rows below would have nothing to act on.
    ASSERT_EQ(producer->productionLine().size(), 1u);
    shipOf(b)->creation.timeLeft = 9.0f;
    const std::string A = id(a);
    // Each row gives the full state after its line, so values carry over from the row before.
    // Invade without a number adds 0.003, 50 adds 0.5 and 250 adds only 1: the number is a
    // percentage held to 100 per call, while the total may pass 1. Produce sets the time left: to
    // 4.5 as given, to 0 for "now", and to 1 with no number. Unknown ids change nothing.
    struct Case {
        std::string line;
        std::vector<std::string> sent; // at a, words 1 and 2 read as floats
        float invasion;
        float additional;
        float production;
    } cases[] = {
        {"explode " + A, {"1:1,50,300,-1,-1"}, 0.0f, 0.0f, 9.0f},
        {"damage " + A, {"6:0,0,1,-1,-1"}, 0.0f, 0.0f, 9.0f},
        {"invade " + A, {}, 0.003f, 0.0f, 9.0f},
        {"invade " + A + " 250", {}, 1.003f, 0.0f, 9.0f},
        {"invade " + A + " 50", {}, 1.503f, 0.0f, 9.0f},
        {"additionalBlood " + A, {}, 1.503f, 0.0f, 9.0f},
        {"additionalBlood " + A + " 30", {}, 1.503f, 30.0f, 9.0f},
        {"additionalBlood " + A + " MAX", {}, 1.503f, 80.0f, 9.0f},
        {"produce " + P + " 4.5", {}, 1.503f, 80.0f, 4.5f},
        {"produce " + P + " now", {}, 1.503f, 80.0f, 0.0f},
        {"produce " + P, {}, 1.503f, 80.0f, 1.0f},
        {"produce " + A + " now", {}, 1.503f, 80.0f, 1.0f}, // no line: nothing
        {"die 999999 invade 999999 produce 999999 now", {}, 1.503f, 80.0f, 1.0f},
    };
    // The rows must run in this order, as the expected values build on each other.
    for (const Case& k : cases) {
        gui->ProcessCheat(k.line.c_str());
        EXPECT_EQ(messages(a, true), k.sent) << k.line;
        EXPECT_NEAR(s->invasion.progress, k.invasion, 1e-5f) << k.line;
        EXPECT_EQ(s->additionalBlood, k.additional) << k.line;
        EXPECT_EQ(shipOf(b)->creation.timeLeft, k.production) << k.line;
        clearMessages();
    }
    // The progress of 1.503 has passed 1, and the ship is flagged as invaded.
    EXPECT_TRUE(s->invasion.invaded);
    // The amount travels as a float in word 0, which messages() prints as an int, so it is read
    // from the message itself.
    gui->ProcessCheat(("damage " + A + " 12.5").c_str());
    ASSERT_TRUE(newest(a));
    EXPECT_EQ(newest(a)->parameters[0].getFloat(), 12.5f);
}

TEST_F(ConsoleTest, PartyCommandsTheirRangesAndTheHelpCall) {
    Player* players = state->players;
    // helpnear uses these: party 1's controller b is the sender and party 2's controller c the
    // receiver.
    players[1].controller = b->getHandle();
    players[2].controller = c->getHandle();
    // Rows build on each other here too. A missing amount sets 0, as "setblood 3" shows after 7.5,
    // while a party of 255 or -1 is skipped. An owner of 256 or -1, or none at all, leaves the
    // owner at 2.
    struct Case {
        std::string line;
        int owner;
        float blood0;
        float blood3;
        int maintenance2;
    } cases[] = {
        {"setblood me 1000", 0, 1000.0f, 0.0f, 0},
        {"setblood 3 7.5 setblood 255 9 setblood -1 9", 0, 1000.0f, 7.5f, 0},
        {"setblood 3", 0, 1000.0f, 0.0f, 0},
        {"maintenance 2 40 maintenance 255 50", 0, 1000.0f, 0.0f, 40},
        {"maintenance 2", 0, 1000.0f, 0.0f, 0},
        {"setowner " + id(a) + " 2", 2, 1000.0f, 0.0f, 0},
        {"setowner " + id(a) + " 256 setowner " + id(a) + " -1 setowner " + id(a), 2, 1000.0f, 0.0f, 0},
        {"setowner " + id(a) + " me", 0, 1000.0f, 0.0f, 0},
    };
    for (const Case& k : cases) {
        gui->ProcessCheat(k.line.c_str());
        EXPECT_EQ(a->getPlayer(), k.owner) << k.line;
        EXPECT_EQ(players[0].bloodAmount, k.blood0) << k.line;
        EXPECT_EQ(players[3].bloodAmount, k.blood3) << k.line;
        EXPECT_EQ(players[2].startMaintenanceLimit, k.maintenance2) << k.line;
        // Entry 255 can be read, but setblood refuses that party, so the 9 must not arrive there.
        EXPECT_EQ(players[255].bloodAmount, 0.0f);
    }
    clearMessages();
    // Three calls that must send nothing: the second party missing, then 300, then a first party
    // of -1.
    gui->ProcessCheat(
        ("helpnear " + id(a) + " 1 helpnear " + id(a) + " 1 300 helpnear " + id(a) + " -1 2").c_str());
    EXPECT_TRUE(messages(c).empty()) << "a party missing or outside 0..255";
    gui->ProcessCheat(("helpnear " + id(a) + " 1 2").c_str());
    // The words are the handle of the unit in need, index then id, and the party asking, 1.
    EXPECT_EQ(messages(c), std::vector<std::string>{"48:" + std::to_string(a->getHandle().getIndex()) + "," +
                                                    id(a) + ",1,0,0 from " + id(b)});
}

TEST_F(ConsoleTest, FlowCommandsTheTickAndTheIdUnderTheMouse) {
    const float tick = fw->tickLength;
    // The argument counts ticks per second, and the stored length is its inverse: 30 gives 1/30.
    gui->ProcessCheat("ticklength 30");
    EXPECT_FLOAT_EQ(fw->tickLength, 1.0f / 30.0f);
    // Zero, a negative number and a missing one are ignored, which also keeps the inverse from
    // dividing by zero.
    gui->ProcessCheat("ticklength 0 ticklength -5 ticklength");
    EXPECT_FLOAT_EQ(fw->tickLength, 1.0f / 30.0f);
    // Put back before the pause commands, so they run with the usual length.
    fw->tickLength = tick;
    gui->ProcessCheat("pause");
    // The pause is queued for the coming tick, and -1 below means that none is queued.
    EXPECT_EQ(flow->queuedPauseTick, fw->getTickCount() + 1);
    gui->ProcessCheat("Resume");
    EXPECT_EQ(flow->queuedPauseTick, -1);
    // Unknown words, targets that name nothing and empty parentheses must be passed over without
    // any effect.
    gui->ProcessCheat("focusOn 5 focusOn nothing zap zap (() )");

    state->activePlayer = 0;
    hover({c});
    gui->ProcessCheat("displayid");
    EXPECT_EQ(announced(), "result: id is " + id(c));
    hover({b, c});
    gui->ProcessCheat("displayid");
    EXPECT_EQ(announced(), "result: nothing under mouse");
}

TEST_F(ConsoleTest, TheLineIsCutAt499Characters) {
    std::string line(496, ' ');
    // 496 spaces and "die " make 500 characters, so the cut falls before the id and leaves the
    // command without a target.
    line += "die " + id(a);
    ASSERT_GT(line.size(), 499u);
    gui->ProcessCheat(line.c_str());
    EXPECT_TRUE(messages(a).empty()) << "the id lies past the cut";
    // With 480 spaces the whole command fits before the cut, so the long run of blanks itself does
    // no harm.
    line = std::string(480, ' ') + "die " + id(a);
    ASSERT_LE(line.size(), 499u);
    gui->ProcessCheat(line.c_str());
    EXPECT_EQ(messages(a).size(), 1u);
}

// A line typed here is resolved into ids; every machine then runs it alike,
// whatever its own selections, and this machine's own tokens name nothing.
TEST_F(ConsoleTest, AResolvedLineNamesTheSameEntitiesOnEveryMachine) {
    select({a});
    hover({b});
    const std::string resolved =
        gui->ResolveCheat("die(selection) damage MOUSE 5 setblood me 10 setowner -1 me zap -1 explode mouse");
    // Tokens turn into ids according to the command they belong to: the -1 after setowner becomes
    // b's id, while the one after the unknown zap is left alone. Plain amounts such as 5 and 10
    // stay as typed.
    EXPECT_EQ(resolved, "die " + id(a) + " damage " + id(b) + " 5 setblood 0 10 setowner " + id(b) +
                            " 0 zap -1 explode " + id(b));
    hover({});
    // A mouse token without a unit is written as -2, because -1 would be read as the mouse again.
    EXPECT_EQ(gui->ResolveCheat("die mouse setblood me"), "die -2 setblood 0");
    gui->SetActivePlayerID(-1);
    EXPECT_EQ(gui->ResolveCheat("setblood me 5"), "setblood -2 5") << "no local party: a party of nothing";

    // Another machine: other selections, another local party.
    gui->SetActivePlayerID(1);
    state->activePlayer = 1;
    select({b});
    hover({c});
    gui->ProcessCheat(resolved.c_str(), true);
    EXPECT_EQ(messages(a).size(), 1u);
    EXPECT_EQ(messages(b).size(), 2u) << "the damage and the explosion";
    EXPECT_TRUE(messages(c).empty());
    EXPECT_EQ(state->players[0].bloodAmount, 10.0f);
    EXPECT_EQ(b->getPlayer(), 0);
    clearMessages();
    // The last argument marks a distributed line, in which selection, mouse, -1 and me are not
    // looked up.
    gui->ProcessCheat("die selection die mouse die -1 setblood me 77 displayid", true);
    EXPECT_TRUE(messages(b).empty() && messages(c).empty()) << "this machine's own tokens name nothing";
    EXPECT_EQ(state->players[1].bloodAmount, 0.0f);
    EXPECT_EQ(announced(), "") << "the id under one machine's mouse is told on that one only";
    // The -2 written for a missing target must name nothing when the line is run.
    gui->ProcessCheat("die -2 setblood -2 5", true);
    EXPECT_TRUE(messages(a).empty());
}

TEST_F(ConsoleTest, TheLinkToTheHostIsDroppedOnlyByTheMachineThatTypedIt) {
    DataLink* link = new DataLink(nullptr);
    ClientSession session(0, 0, 0, false, link, nullptr, nullptr);
    // The session is a local of this test, so the framework's pointer to it is cleared again at
    // the end.
    fw->session = &session;
    gui->ProcessCheat("discotest", true);
    EXPECT_FALSE(link->isClosed()) << "a distributed line";
    hover({c});
    // c is named by its id, so the die command could reach it, yet only the command meant for this
    // machine is carried out here.
    gui->ProcessLocalCheat(("die " + id(c) + " discotest").c_str());
    EXPECT_TRUE(link->isClosed());
    EXPECT_TRUE(messages(c).empty()) << "the rest of the line goes to every machine";
    fw->session = nullptr;
}

} // namespace
