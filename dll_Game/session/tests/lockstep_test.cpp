// Determinism through the headless match host and runner on the world
// "first": a match played again from its start or replayed, and a match saved
// and loaded (in this process or in fresh tools/matchrun processes), give the
// same checksums tick by tick as the match played straight on.
#include "ChildProcess.h"
#include "foundation/FloatBits.h"
#include "MatchHost.h"
#include "RunTree.h"

#include "foundation/Random.h"
#include "lua/EventReactor.h"
#include "script/Action.h"
#include "script/Func.h"
#include "script/Sequence.h"
#include "script/Variable.h"
#include "script/VariableList.h"
#include "session/Game.h"
#include "session/GameFramework.h"
#include "core/GameState.h"
#include "core/MatchEvents.h"
#include "session/MatchRunner.h"
#include "core/PlayerObjective.h"
#include "shipai/ShipScript.h"
#include "core/DNA.h"
#include "core/Gene.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/Filter.h"
#include "world/Group.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Copies the data a match of "first" reads into a run tree.
void copyData(const RunTree& tree) {
    const fs::path source(VX_SOURCE_DIR);
    fs::copy(source / "worlds", tree.path("worlds"), fs::copy_options::recursive);
    for (const char* d : {"factions", "texts", "objects"})
        fs::copy(source / "data" / d, tree.path(std::string("data/") + d), fs::copy_options::recursive);
    for (const char* f : {"Demo.cfg", "playerColors.txt"})
        fs::copy_file(source / "data" / f, tree.path(std::string("data/") + f));
}

// The prototypes of the test catalog: a rock, a ship and the start
// sequence; behaving, the ships have their behaviour, "ship" is a mothership
// with a production slot and "unit" (index 3) what it makes.
Entity* catalogPrototype(World* w, int i, bool behaving) {
    static EntityParams params[4];
    EntityParams& p = params[i];
    if (i == 2) {
        p.type = EntityType::SEQUENCE;
        p.specificClass = "Sequence";
        return w->createPrototype(&p, nullptr);
    }
    p.type = i == 0 ? EntityType::SOLID : EntityType::SHIP;
    p.collisionType = Entity::SPHERE;
    p.acceptsMessages = i != 0;
    p.specificClass = i == 0 ? nullptr : "Ship";
    p.aiScriptClass = i == 0 || !behaving ? nullptr : "ShipScript";
    p.bodyPath = "../data/bodies/rock";
    Entity* e = w->createPrototype(&p, nullptr);
    if (Ship* ship = e && behaving ? Ship::of(e) : nullptr) {
        ship->baseValue = 100;
        ship->productionTime = 2.0f;
        ship->baseHitPoints = 200.0f;
        ship->maxHitPoints = 300.0f;
        if (i == 1) {
            ship->category = Ship::MOTHERSHIP;
            ship->technology = Ship::ORGANID;
            ship->numDockingTags = 1;
            ship->dockingTags[0] = DockingTag();
            ship->dockingTags[0].location = DockingTag::INNER;
        }
    }
    return e;
}

// A hosted match of "first" in a run tree of its own.
class Lockstep : public ::testing::Test {
protected:
    void SetUp() override {
        copyData(tree);
        ASSERT_TRUE(host.open()) << host.error();
        game = host.game();
        fw = host.framework();
        state = GameState::current();
    }
    void TearDown() override { World::catalog = World::PrototypeCatalog(); }
    // Entities of "first" in this run tree: two static rocks that the start
    // set and the load set both place with the same ids, and two ships (units,
    // which a save keeps) moving and turning from the start, so that the
    // checksum changes every tick.
    void addEntities() {
        tree.write("data/bodies/rock/rock.body", "rock.skel\nrock.phys\nnone\nnone\nnone\n");
        tree.write("data/bodies/rock/rock.skel", "1\nbone\n0\n-1\n-1\n0 0 0 1 0 0 0 1 1 1\n0\n}\n");
        tree.write("data/bodies/rock/rock.phys", "1\nphysicsSector\n0\n0\n1\n0\n}\n0\n");
        // The world's own start sequence stays; its other sets name
        // prototypes this catalog does not have, and a set that fails ends
        // the folder's spawning.
        for (const char* folder : {"worlds/first/sets/start", "worlds/first/sets/load"})
            for (const auto& e : fs::directory_iterator(tree.path(folder)))
                if (e.path().filename() != "start.set")
                    fs::remove_all(e.path());
        const std::string head = "no\t// pause for load\nno\t// background\n2\t// num entities\n\n";
        const std::string rocks = head +
                                  "rock  a  500  -1  10.00 0.00 -4.00   1.000000 0.000000 0.000000 0.000000  "
                                  "0.00 0.00 0.00  0.00 0.00 0.00  1.00\n0\n\n"
                                  "rock  b  501  -1  -30.00 5.00 2.00   0.707107 0.000000 0.707107 0.000000  "
                                  "0.00 0.00 0.00  0.00 0.00 0.00  2.00\n0\n\n";
        tree.write("worlds/first/sets/start/rocks.set", rocks);
        tree.write("worlds/first/sets/load/rocks.set", rocks);
        tree.write("worlds/first/sets/start/fleet.set",
                   head + "ship  c  510  0  100.00 0.00 40.00   1.000000 0.000000 0.000000 0.000000  "
                          "1.25 0.00 -0.75  0.00 0.30 0.00  1.00\n0\n\n"
                          "ship  d  511  2  -60.00 8.00 -20.00   1.000000 0.000000 0.000000 0.000000  "
                          "-0.50 0.10 0.33  0.10 0.00 0.20  1.00\n0\n\n");
        // And the prototype of the world's own start sequence.
        World::catalog.count = [] { return 3; };
        World::catalog.name = [](int i) { return i == 0 ? "rock" : i == 1 ? "ship" : "sequence"; };
        World::catalog.create = [](World* w, int i, const char*) { return catalogPrototype(w, i, false); };
    }
    bool hostAndLaunch(const char* world) {
        const bool ok = host.host(world);
        state = GameState::current();
        return ok;
    }

    RunTree tree;
    MatchHost host;
    Game* game = nullptr;
    Framework* fw = nullptr;
    GameState* state = nullptr;
};

// What a later tick computes from, party by party, exactly.
std::string parties() {
    std::string out;
    GameState* gs = GameState::current();
    for (const Player& p : gs->players) {
        if (p.state != Player::HUMAN && p.state != Player::COMPUTER)
            continue;
        uint32_t blood;
        std::memcpy(&blood, &p.bloodAmount, 4);
        out += std::to_string(p.partyIndex) + " blood " + std::to_string(blood) + " genes";
        for (int i = 0; i < p.genePool->getSize(); ++i)
            out += " " + std::to_string(p.genePool->getGene(i)->id);
        out += " blueprints " + std::to_string(p.blueprints->getSize()) + " objectives";
        for (const PlayerObjective* o : p.objectives)
            out += " " + std::to_string(o->id) + ":" + std::to_string(o->state);
        out += " flags " + std::to_string(p.upgradeFlags) + " " + std::to_string(p.productionFlags) + "\n";
    }
    return out + "next gene " + std::to_string(gs->nextGeneId);
}

// Every entity's handle, by id: commands and the update order name them.
std::string handles() {
    struct Any : Filter {
        bool test(Entity* e) override { return e != nullptr; }
    } any;
    Group all;
    World::current()->fillGroup(&all, &any);
    std::map<int, int> byId;
    for (int i = 0; i < all.getSize(); ++i)
        byId[all.getMember(i).getId()] = all.getMember(i).getIndex();
    std::string out;
    for (const auto& [id, index] : byId)
        out += std::to_string(id) + "@" + std::to_string(index) + " ";
    return out;
}

std::vector<uint32_t> from(const std::vector<uint32_t>& all, size_t first) {
    return std::vector<uint32_t>(all.begin() + long(first), all.end());
}

TEST_F(Lockstep, CommandParsing) {
    std::vector<MatchRunner::Command> list;
    ASSERT_TRUE(MatchRunner::parseCommands("# tick id words\n\n3 59 0 17\n4 58 1\n", list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].tick, 3);
    EXPECT_EQ(list[0].eventId, 59);
    EXPECT_EQ(list[0].words, (std::vector<int32_t>{0, 17}));
    // An order to entity 7 of kind 3; a word with a point is a float's bits.
    ASSERT_TRUE(MatchRunner::parseCommands("5 order 7 3 -1 5 2.5 0\n", list));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].tick, 5);
    EXPECT_EQ(list[2].entity, 7);
    EXPECT_EQ(list[2].eventId, 3);
    EXPECT_EQ(list[2].words, (std::vector<int32_t>{-1, 5, FloatBits::signedOf(2.5f), 0}));
    EXPECT_EQ(list[0].entity, -1);
    for (const char* bad : {"3\n", "-1 59\n", "3 x\n", "3 59 99999999999\n", "3 order 7\n", "3 order 1.5 3\n",
                            "3 5.0 1\n", "3 59 1e99.\n", "3 59 nan.\n"}) {
        std::vector<MatchRunner::Command> none;
        EXPECT_FALSE(MatchRunner::parseCommands(bad, none)) << bad;
        EXPECT_TRUE(none.empty());
    }
}

TEST_F(Lockstep, ASavedMatchGoesOnAsTheMatchPlayedStraightOn) {
    addEntities();
    ASSERT_TRUE(hostAndLaunch("first"));
    for (int id : {500, 501, 510, 511})
        ASSERT_NE(fw->world->getEntity(id), nullptr) << id;
    MatchRunner runner(game);
    // Objectives, upgrade flags and quick-sales before and after the save.
    std::vector<MatchRunner::Command> commands = {
        {3, MatchEvents::ENABLE_UPGRADE, {0, 0, 4}},
        {6, MatchEvents::ADD_OBJECTIVE, {0, -1}},
        {24, MatchEvents::ENABLE_UPGRADE, {0, 1, 4}},
        {26, MatchEvents::MARK_OBJECTIVE_COMPLETED, {0, -1}},
        {27, MatchEvents::ADD_OBJECTIVE, {0, -1}},
        // Generated in tick 19 for tick 20: still queued when tick 20's save is taken.
        {19, MatchEvents::ENABLE_UPGRADE, {0, 0, 8}},
        {19, MatchEvents::ADD_OBJECTIVE, {0, -1}},
    };
    const DNA* pool = state->players[0].genePool;
    ASSERT_GE(pool->getSize(), 3);
    for (int i = 0; i < 2; ++i)
        commands.push_back({i == 0 ? 10 : 28, MatchEvents::SELL_GENE, {0, pool->getGene(i)->id}});
    // A gene traded to the hidden trader for its blood: offered before the
    // save, accepted after it.
    const int32_t TRADER = 1, ACCEPT = 4;
    const int32_t traded = pool->getGene(2)->id;
    ASSERT_EQ(state->players[TRADER].state, Player::COMPUTER);
    commands.push_back({12, MatchEvents::CALL_TRADE, {0, TRADER}});
    commands.push_back({13, MatchEvents::TRADE_GENE, {0, TRADER, traded, -1, -1}});
    commands.push_back({14, MatchEvents::TRADE_BLOOD, {0, TRADER, -10}});
    commands.push_back({23, MatchEvents::CHANGE_TRADE_STATUS, {0, ACCEPT}});
    runner.setCommands(commands);
    const std::string start = runner.save("start");
    ASSERT_FALSE(start.empty());
    runner.run(20);
    const std::string t20 = runner.save("t20");
    ASSERT_FALSE(t20.empty());
    runner.run(20);
    const std::vector<uint32_t> straight = runner.totals();
    const std::string straightParties = parties();
    const std::string straightHandles = handles();
    ASSERT_EQ(straight.size(), 40u);
    EXPECT_EQ(state->players[0].genePool->getGeneById(traded), nullptr) << straightParties;
    EXPECT_NE(state->players[TRADER].genePool->getGeneById(traded), nullptr) << "the trader took the gene";

    // Played again from its start.
    MatchRunner again(game);
    again.setCommands(commands);
    ASSERT_TRUE(again.load(start.c_str()));
    again.run(40);
    EXPECT_EQ(again.totals(), straight);
    EXPECT_EQ(parties(), straightParties);

    // Loaded at tick 20.
    MatchRunner loaded(game);
    loaded.setCommands(commands);
    ASSERT_TRUE(loaded.load(t20.c_str()));
    EXPECT_EQ(fw->getTickCount(), 20);
    loaded.run(20);
    ASSERT_EQ(loaded.totals().size(), 40u);
    EXPECT_EQ(from(loaded.totals(), 20), from(straight, 20));
    EXPECT_EQ(parties(), straightParties);
    EXPECT_EQ(handles(), straightHandles) << "the saved entities keep their slots";
    EXPECT_EQ(state->players[0].upgradeFlags & 4, 4);
    EXPECT_EQ(state->players[0].upgradeFlags & 8, 0) << "the command queued at the save arrived";
}

Entity* behavingPrototype(World* w, int i, const char*) {
    return catalogPrototype(w, i, true);
}

// Every unit's behaviour block, by id: what later ticks compute from.
std::string behaviours() {
    struct Units : Filter {
        bool test(Entity* e) override { return e && (e->getType() & 1u) && e->getState() != Entity::DEAD; }
    } units;
    Group all;
    World::current()->fillGroup(&all, &units);
    std::map<int, std::string> byId;
    for (int i = 0; i < all.getSize(); ++i) {
        Handle h = all.getMember(i);
        ShipScript* s = ShipScript::of(World::current()->getEntity(h));
        byId[h.getId()] = s ? std::to_string(s->productionLine().size()) + " " +
                                  std::to_string(int(s->action(ShipScript::MAINTENANCE).active))
                            : "none";
    }
    std::string out;
    for (const auto& [id, text] : byId)
        out += std::to_string(id) + ":" + text + " ";
    return out;
}

// A producer's line half made when the save is taken, the unit hidden in its
// slot, and the computer trader's plans: after the load they go on as in the
// match played straight on: the unit is born and launched; a behaviour
// file that does not read fails the load.
TEST_F(Lockstep, ALoadedMatchKeepsTheShipsBehaviourAndTheComputerPlayers) {
    // From the save at tick 12 past the unit's launch (tick 32) and its
    // flight away from its producer.
    const int AFTER_SAVE = 60;
    addEntities();
    // Only the ships: the start sequence's own load is another test's.
    for (const char* set : {"worlds/first/sets/start/start.set", "worlds/first/sets/load/start.set"})
        fs::remove(tree.path(set));
    World::catalog.count = [] { return 4; };
    World::catalog.name = [](int i) {
        return i == 0 ? "rock" : i == 1 ? "ship" : i == 2 ? "sequence" : "unit";
    };
    World::catalog.create = behavingPrototype;
    ASSERT_TRUE(hostAndLaunch("first"));
    Entity* mother = fw->world->getEntity(510);
    ASSERT_NE(ShipScript::of(mother), nullptr);
    ASSERT_EQ(Ship::of(mother)->numDockingTags, 1);
    state->players[0].bloodAmount = 5000.0f;
    state->players[0].maintenanceLimit = state->players[0].startMaintenanceLimit = 100;
    MatchRunner runner(game);
    runner.run(2);
    Entity* made = ShipScript::of(mother)->createUnit("unit", Handle::dummy(), 42);
    ASSERT_NE(made, nullptr);
    const int32_t unit = made->getHandle().getId();
    runner.run(10);
    ASSERT_EQ(ShipScript::of(mother)->productionLine().size(), 1u);
    ASSERT_NE(state->players[1].controller.getIndex(), -1) << "the trader has its controller";
    const std::string t12 = runner.save("t12");
    ASSERT_FALSE(t12.empty());
    runner.run(AFTER_SAVE);
    const std::vector<uint32_t> straight = runner.totals();
    const std::string straightBehaviours = behaviours();
    const std::string straightParties = parties();
    Ship* born = Ship::of(fw->world->getEntity(unit));
    ASSERT_NE(born, nullptr);
    EXPECT_EQ(born->lifeState, int(Ship::COMPLETE)) << "the unit was born";
    ASSERT_NE(ShipScript::of(fw->world->getEntity(510)), nullptr);
    EXPECT_TRUE(ShipScript::of(fw->world->getEntity(510))->productionLine().empty());

    MatchRunner loaded(game);
    ASSERT_TRUE(loaded.load(t12.c_str()));
    EXPECT_EQ(ShipScript::of(fw->world->getEntity(510))->productionLine().size(), 1u) << "the line is kept";
    Entity* slotted = fw->world->getEntity(unit);
    ASSERT_NE(slotted, nullptr);
    EXPECT_FALSE(slotted->isDrawable());
    EXPECT_FALSE(slotted->isCollidable());
    EXPECT_TRUE(Ship::of(slotted)->docking.docked);
    EXPECT_EQ(Ship::of(slotted)->flightModel, 1) << "held by its producer";
    loaded.run(AFTER_SAVE);
    ASSERT_EQ(loaded.totals().size(), straight.size());
    // Every tick after the load: the producer steers by the obstacles the
    // saved tick listed, and the launched unit flies by its own model.
    for (size_t t = 12; t < straight.size(); ++t)
        EXPECT_EQ(loaded.totals()[t], straight[t]) << "tick " << t;
    EXPECT_EQ(behaviours(), straightBehaviours);
    EXPECT_EQ(parties(), straightParties);
    born = Ship::of(fw->world->getEntity(unit));
    ASSERT_NE(born, nullptr);
    EXPECT_EQ(born->lifeState, int(Ship::COMPLETE));
    EXPECT_FALSE(born->docking.docked) << "launched";

    const std::string sound = tree.read("save/0/" + t12 + "/behaviour_state.txt");
    tree.write("save/0/" + t12 + "/behaviour_state.txt",
               "numBehaviours 1\nentity 510\nstarted yes\nbroken\n");
    MatchRunner broken(game);
    EXPECT_FALSE(broken.load(t12.c_str()));
    tree.write("save/0/" + t12 + "/behaviour_state.txt", sound);

    // Every file the save's version must have: without one the load would
    // play another game (a mission's objectives given again), so it is the
    // load error. A save without its exact state (one of before it) loads
    // its units alone; an empty one is damaged.
    const std::string dir = "save/0/" + t12;
    for (const char* name :
         {"behaviour_state.txt", "game_state.txt", "exact_state.txt", "game_state_exact.txt"}) {
        const std::string kept = tree.read(dir + "/" + name);
        for (bool empty : {false, true}) {
            const bool older = !empty && std::string(name) == "exact_state.txt";
            if (empty)
                tree.write(dir + "/" + name, "");
            else
                fs::remove(tree.path(dir + "/" + name));
            EXPECT_EQ(game->checkSaveFolder(t12.c_str()), older) << name << (empty ? " empty" : " missing");
            MatchRunner missing(game);
            EXPECT_EQ(missing.load(t12.c_str()), older) << name << (empty ? " empty" : " missing");
        }
        tree.write(dir + "/" + name, kept);
    }
    // A save of before the exact files loads without both of them.
    fs::remove(tree.path(dir + "/exact_state.txt"));
    fs::remove(tree.path(dir + "/game_state_exact.txt"));
    EXPECT_TRUE(game->checkSaveFolder(t12.c_str()));
}

// A save whose exact state is cut short or has a changed digit, or one of
// another world, is refused with the load error before anything of it is
// used: the game stays in the menu. The good one then loads.
TEST_F(Lockstep, ADamagedOrOtherWorldSaveIsRefusedAndTheGameStaysInTheMenu) {
    addEntities();
    ASSERT_TRUE(hostAndLaunch("first"));
    MatchRunner play(game);
    play.run(6);
    const std::string t6 = play.save("t6");
    ASSERT_FALSE(t6.empty());
    game->goToMainMenu();
    ASSERT_EQ(game->gameState, GameFlow::MENU);
    const std::string path = "save/0/" + t6 + "/exact_state.txt";
    const std::string exact = tree.read(path);
    ASSERT_GT(exact.size(), 100u);
    std::string flipped = exact;
    const size_t digit = flipped.find_first_of("123456789", flipped.size() / 2);
    ASSERT_NE(digit, std::string::npos);
    flipped[digit] = flipped[digit] == '9' ? '8' : char(flipped[digit] + 1);
    const int tick = fw->tickCount;
    struct Case {
        const char* what;
        std::string text;
        const char* world;
    };
    const Case cases[] = {{"cut short", exact.substr(0, exact.size() / 2), "first"},
                          {"a changed digit", flipped, "first"},
                          {"of another world", exact, "duel"}};
    for (const Case& c : cases) {
        tree.write(path, c.text);
        EXPECT_FALSE(game->LoadSavedGame(c.world, t6.c_str())) << c.what;
        EXPECT_EQ(game->gameState, GameFlow::MENU) << c.what;
        EXPECT_EQ(fw->tickCount, tick) << c.what;
    }
    tree.write(path, exact);
    EXPECT_TRUE(game->checkSaveFolder(t6.c_str()));
    ASSERT_TRUE(game->LoadSavedGame("first", t6.c_str()));
    EXPECT_EQ(fw->tickCount, 6);
}

int disconnects = 0;
void countDisconnect(const std::vector<EventData>&, void*) {
    ++disconnects;
}

// The match's replay starts again from its launch parameters and, with the
// same commands, computes the checksum the play recorded in every tick; a
// replay that drifts meets the mismatch and ends.
TEST_F(Lockstep, AReplayWithTheSameCommandsMeetsNoMismatch) {
    addEntities();
    ASSERT_TRUE(hostAndLaunch("first"));
    const std::vector<MatchRunner::Command> commands = {
        {2, MatchEvents::ENABLE_UPGRADE, {0, 0, 4}},
        {5, MatchEvents::ADD_OBJECTIVE, {0, -1}},
        {8, MatchEvents::SELL_GENE, {0, state->players[0].genePool->getGene(0)->id}},
        {9, MatchEvents::CALL_TRADE, {0, 1}},
    };
    MatchRunner play(game);
    play.setCommands(commands);
    play.run(25);
    const std::vector<uint32_t> recorded = play.totals();
    ASSERT_TRUE(game->saveReplay("r"));
    disconnects = 0;
    gEventReactor.registerHandler("XXX_DISCONNECTED", countDisconnect, nullptr);

    MatchRunner replay(game);
    replay.setCommands(commands);
    ASSERT_TRUE(replay.replay("r"));
    EXPECT_EQ(game->gameState, GameFlow::REPLAY);
    replay.run(25);
    EXPECT_EQ(replay.totals(), recorded);
    EXPECT_EQ(disconnects, 0);
    EXPECT_FALSE(game->endReplayRequested);
    // Past the recorded ticks there is nothing to check against: it ends.
    replay.step();
    EXPECT_TRUE(game->endReplayRequested);
    EXPECT_EQ(disconnects, 0);

    // One random number drawn on this machine only.
    game->endReplayRequested = false;
    MatchRunner drifting(game);
    drifting.setCommands(commands);
    ASSERT_TRUE(drifting.replay("r"));
    drifting.run(10);
    EXPECT_EQ(disconnects, 0);
    fw->random->genLong(100);
    drifting.step();
    EXPECT_EQ(disconnects, 1);
    EXPECT_TRUE(game->endReplayRequested);
    gEventReactor.unregisterHandler("XXX_DISCONNECTED", countDisconnect);
}

int32_t startStep() {
    int32_t v = -1;
    if (Variable* step = Sequence::globals()->getVariable(1))
        std::memcpy(&v, step->getValue(), 4);
    return v;
}

int autosaves(const RunTree& tree) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(tree.path("save/0"), ec))
        n += e.path().filename().string().rfind("autosave_first@", 0) == 0;
    return n;
}

// The live entities of a prototype.
int live(const char* proto) {
    int n = 0;
    const int it = World::current()->openIterator(nullptr);
    while (Entity* e = World::current()->nextEntity(it))
        n += !e->isPrototype() && e->getState() != Entity::DEAD && std::strcmp(e->getProtoName(), proto) == 0;
    World::current()->closeIterator(it);
    return n;
}

// The start sequence of "first" turns the default rules off at once and
// autosaves after three seconds of play; its progress is in the global
// variables, so that after a load the sequence the load set starts again
// goes on where it was: the rules stay off and the save is asked at the same
// tick (and skipped, as the first autosave after a load is).
TEST_F(Lockstep, TheStartSequenceOfFirstGoesOnAfterALoad) {
    addEntities();
    ASSERT_TRUE(hostAndLaunch("first"));
    MatchRunner runner(game);
    runner.run(2);
    EXPECT_FALSE(state->defaultVictoryCheck);
    EXPECT_EQ(startStep(), 1);
    EXPECT_EQ(live("sequence"), 1);
    const std::string t10 = runner.save("t10");
    ASSERT_FALSE(t10.empty());
    const int saveTick = int(3.0f / fw->tickLength) + 3;
    int savedAt = -1;
    for (int i = 0; i < saveTick + 5 && savedAt < 0; ++i) {
        runner.step();
        if (startStep() == 2)
            savedAt = runner.tick();
    }
    ASSERT_GT(savedAt, 0) << "the autosave was asked";
    EXPECT_EQ(autosaves(tree), 1);

    state->defaultVictoryCheck = true; // the load brings the saved flag back
    MatchRunner loaded(game);
    ASSERT_TRUE(loaded.load(t10.c_str()));
    EXPECT_FALSE(state->defaultVictoryCheck);
    EXPECT_EQ(startStep(), 1);
    int loadedAt = -1;
    for (int i = 0; i < saveTick + 5 && loadedAt < 0; ++i) {
        loaded.step();
        if (i == 0) {
            EXPECT_EQ(live("sequence"), 1) << "the load set's copy, once";
        }
        if (startStep() == 2)
            loadedAt = loaded.tick();
    }
    EXPECT_EQ(loadedAt, savedAt);
    EXPECT_EQ(autosaves(tree), 1) << "the first autosave after the load is skipped";
}

// Every machine of a session starts from the same save: two fresh matchrun
// processes that load it compute the checksums of the match played straight
// on, tick by tick, with commands before and after the save.
TEST_F(Lockstep, ASaveLoadedInTwoFreshProcessesGivesTheSameChecksums) {
    tree.write("commands.txt", "# tick id words\n"
                               "3 79 0 0 4\n" // upgrade flag
                               "4 70 0 -1\n"  // objective
                               "6 60 0 1\n"   // trade called with the trader
                               "12 79 0 1 4\n"
                               "14 74 0 -1\n");
    auto matchrun = [this](std::vector<std::string> more) {
        std::vector<std::string> argv = {
            VX_MATCHRUN, "--root", tree.root(), "--world", "first", "--commands", tree.path("commands.txt"),
            "--ticks",   "25"};
        argv.insert(argv.end(), more.begin(), more.end());
        return runProgram(argv, tree.root());
    };
    // The tick lines of a run from the tick given (the log's boxes aside),
    // and the folder a save named.
    auto ticksOf = [](const std::string& output, int from, std::string* folder = nullptr) {
        std::istringstream lines(output);
        std::string line, out;
        while (std::getline(lines, line))
            if (folder && line.rfind("saved ", 0) == 0)
                *folder = line.substr(6);
            else if (line.rfind("tick ", 0) == 0 && std::atoi(line.c_str() + 5) >= from)
                out += line + "\n";
        return out;
    };
    const ChildResult straight = matchrun({"--save-at", "10", "t10"});
    ASSERT_EQ(straight.exitCode, 0) << straight.output;
    std::string folder;
    const std::string all = ticksOf(straight.output, 0, &folder);
    ASSERT_EQ(std::count(all.begin(), all.end(), '\n'), 25) << straight.output;
    ASSERT_FALSE(folder.empty()) << straight.output;
    const std::string after = ticksOf(straight.output, 10);
    const ChildResult a = matchrun({"--load", folder});
    const ChildResult b = matchrun({"--load", folder});
    ASSERT_EQ(a.exitCode, 0) << a.output;
    ASSERT_EQ(b.exitCode, 0) << b.output;
    EXPECT_EQ(ticksOf(a.output, 0), after);
    EXPECT_EQ(ticksOf(b.output, 0), after);

    // A bad command line or commands file is refused before any play.
    tree.write("bad.txt", "3 x\n");
    const ChildResult bad = runProgram(
        {VX_MATCHRUN, "--root", tree.root(), "--world", "first", "--commands", tree.path("bad.txt")},
        tree.root());
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.output.find("line 1"), std::string::npos) << bad.output;
    EXPECT_EQ(runProgram({VX_MATCHRUN, "--ticks", "-1", "--world", "first"}, tree.root()).exitCode, 2);
}

} // namespace

namespace {

// Calls a bound script function with an argument block, outside a sequence.
void call(const char* name, void* block) {
    const int id = Func::getFuncId(name);
    ASSERT_GE(id, 0) << name;
    FuncHandler handler = Func::getFunc(id)->handler;
    ASSERT_NE(handler, nullptr) << name;
    Action action(0, -1, -1, -1, -1, false, 0, nullptr, nullptr, nullptr, "", "");
    action.shuttingDown = true; // no sequence to hand control to
    handler(&action, nullptr, block);
}

TEST_F(Lockstep, AutoSaveSkipsTheFirstSaveAfterALoadAndSavesAtTheTicksEnd) {
    ASSERT_TRUE(hostAndLaunch("first"));
    MatchRunner runner(game);
    runner.run(3);
    char name[256] = "mission";
    state->loadedFromSave = true;
    call("AutoSaveGame", name);
    EXPECT_FALSE(state->loadedFromSave);
    EXPECT_TRUE(game->queuedSaveName.empty()) << "the first save after a load is skipped";
    call("AutoSaveGame", name);
    EXPECT_EQ(game->queuedSaveName, "autosave_mission");
    EXPECT_FALSE(tree.exists("save/0")) << "nothing is saved in the middle of the tick";
    runner.step();
    EXPECT_TRUE(game->queuedSaveName.empty());
    bool found = false;
    for (const auto& e : std::filesystem::directory_iterator(tree.path("save/0"))) {
        const std::string folder = e.path().filename().string();
        if (folder.rfind("autosave_mission@", 0) != 0)
            continue;
        found = true;
        // Saved after the tick in which it was asked: the next tick is 4.
        EXPECT_NE(tree.read("save/0/" + folder + "/subsystems_state.txt").find("4"), std::string::npos);
    }
    EXPECT_TRUE(found);

    // A name that leaves the save folder saves nothing.
    char bad[256] = "../../x";
    call("AutoSaveGame", bad);
    runner.step();
    EXPECT_FALSE(tree.exists("x@"));
}

TEST_F(Lockstep, DefaultVictoryCheckSetsTheFlag) {
    ASSERT_TRUE(hostAndLaunch("first"));
    int32_t word = 0x100; // only the low byte counts
    call("DefaultVictoryCheck", &word);
    EXPECT_FALSE(state->defaultVictoryCheck);
    word = 1;
    call("DefaultVictoryCheck", &word);
    EXPECT_TRUE(state->defaultVictoryCheck);
}

} // namespace
