// Headless matches of computer parties on the worlds "duel" and "melee": each
// party makes war on the others through its start sequence's objectives, the
// fleets meet and lose ships, and the match is played in lock-step: played
// again from its start in the same process or played by tools/matchrun in
// fresh processes, it gives the same checksum totals tick by tick.
#include "ChildProcess.h"
#include "MatchHost.h"
#include "RunTree.h"

#include "framework/Framework.h"
#include "session/Game.h"
#include "core/GameState.h"
#include "session/MatchRunner.h"
#include "core/Ship.h"
#include "strategist/Goal.h"
#include "strategist/Strategist.h"
#include "world/Entity.h"
#include "world/Filter.h"
#include "world/Group.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

enum { TICKS = 6000 };

struct World_ {
    const char* name;
    int parties;
};
const World_ WORLDS[] = {{"duel", 2}, {"melee", 4}};

// What a match of our own ships reads, bodies included (the shots fly from
// them and hit them).
void copyData(const RunTree& tree) {
    const fs::path source(VX_SOURCE_DIR);
    fs::copy(source / "worlds", tree.path("worlds"), fs::copy_options::recursive);
    for (const char* d : {"factions", "texts", "objects", "resources/bodies"}) {
        fs::create_directories(tree.path(std::string("data/") + d));
        fs::copy(source / "data" / d, tree.path(std::string("data/") + d), fs::copy_options::recursive);
    }
    for (const char* f : {"Demo.cfg", "playerColors.txt"})
        fs::copy_file(source / "data" / f, tree.path(std::string("data/") + f));
    // The briefing's speech sound (made by the build's art tools): the
    // speech lasts as long as it, played or not.
    fs::create_directories(tree.path("data/resources/sounds"));
    fs::copy_file(source / "data/resources/sounds/briefing.sfx",
                  tree.path("data/resources/sounds/briefing.sfx"));
}

std::vector<Entity*> ships() {
    struct Ships : Filter {
        bool test(Entity* e) override { return e && (e->getType() & 1u) && !e->isPrototype(); }
    } filter;
    Group all;
    World::current()->fillGroup(&all, &filter);
    std::vector<Entity*> out;
    for (int i = 0; i < all.getSize(); ++i) {
        Handle h = all.getMember(i);
        out.push_back(World::current()->getEntity(h));
    }
    return out;
}

// The computer player of a party.
Strategist* strategistOf(int party) {
    Entity* e = World::current()->getEntity(GameState::current()->players[party].controller);
    return e ? dynamic_cast<Strategist*>(e->getAIScript()) : nullptr;
}

class ComputerMatch : public ::testing::TestWithParam<World_> {
protected:
    void SetUp() override {
        copyData(tree);
        ASSERT_TRUE(host.open()) << host.error();
        ASSERT_TRUE(host.host(GetParam().name)) << host.error();
    }

    RunTree tree;
    MatchHost host;
};

TEST_P(ComputerMatch, TheFleetsFightAndTheMatchPlaysAgainAlike) {
    const World_ w = GetParam();
    std::string why;
    ASSERT_TRUE(MatchRunner::computerPartiesOnly(&why)) << why;
    MatchRunner runner(host.game());
    const std::string start = runner.save("start");
    ASSERT_FALSE(start.empty());
    runner.run(GameState::ACTIVATION_TICK + 60);
    EXPECT_TRUE(MatchRunner::computerPartiesOnly(&why)) << why;
    // The start sequence gave each party its wars.
    for (int p = 0; p < w.parties; ++p) {
        Strategist* s = strategistOf(p);
        ASSERT_NE(s, nullptr) << p;
        int wars = 0;
        for (Goal* g : s->goals)
            wars += g && g->type == Goal::DESTROY_PARTY;
        EXPECT_EQ(wars, w.parties - 1) << "party " << p;
    }
    // Each party's first fleet, by ship.
    std::map<int, std::vector<Handle>> fleets;
    for (Entity* e : ships())
        fleets[e->getPlayer()].push_back(e->getHandle());
    runner.run(TICKS - runner.tick());
    const std::vector<uint32_t> straight = runner.totals();
    ASSERT_EQ(straight.size(), size_t(TICKS));

    // Every party lost ships of its first fleet to another one.
    for (int p = 0; p < w.parties; ++p) {
        int lost = 0;
        for (Handle& h : fleets[p]) {
            Entity* e = World::current()->getEntity(h);
            Ship* s = e ? Ship::of(e) : nullptr;
            lost += !s || s->isDead;
        }
        EXPECT_GT(lost, 0) << w.name << " party " << p << " of " << fleets[p].size();
    }

    // Played again from its start in this process.
    MatchRunner again(host.game());
    ASSERT_TRUE(again.load(start.c_str()));
    again.run(TICKS);
    EXPECT_EQ(again.totals(), straight);
}

// The tick lines of a matchrun output, and its end line.
std::string tickLines(const std::string& output, std::string* end = nullptr) {
    std::istringstream lines(output);
    std::string line, out;
    while (std::getline(lines, line))
        if (line.rfind("tick ", 0) == 0)
            out += line + "\n";
        else if (end && line.rfind("end ", 0) == 0)
            *end = line;
    return out;
}

TEST_P(ComputerMatch, TwoFreshProcessesPlayTheSameMatchAsThisOne) {
    const World_ w = GetParam();
    // This process plays as a watched game does (particles move, the
    // interface collects its panels); matchrun plays headless: the
    // simulation is the same.
    Framework::framework->presentation = true;
    MatchRunner runner(host.game());
    runner.run(TICKS);
    auto matchrun = [&](std::vector<std::string> more) {
        std::vector<std::string> argv = {VX_MATCHRUN, "--computer", "--root",  tree.root(),
                                         "--world",   w.name,       "--ticks", std::to_string(TICKS)};
        argv.insert(argv.end(), more.begin(), more.end());
        return runProgram(argv, tree.root());
    };
    const ChildResult a = matchrun({});
    const ChildResult b = matchrun({});
    ASSERT_EQ(a.exitCode, 0) << a.output;
    ASSERT_EQ(b.exitCode, 0) << b.output;
    std::string endA, endB;
    const std::string linesA = tickLines(a.output, &endA);
    EXPECT_EQ(tickLines(b.output, &endB), linesA);
    EXPECT_EQ(endB, endA);
    // The runner stops at the match's end; up to there this process agrees.
    int last = -1, winner = -2;
    char digest[17] = {};
    ASSERT_EQ(std::sscanf(endA.c_str(), "end digest %16s winner %d last %d", digest, &winner, &last), 3)
        << endA;
    std::string mine;
    for (int t = 0; t <= last; ++t)
        mine += "tick " + std::to_string(t) + " " + std::to_string(runner.totals()[size_t(t)]) + "\n";
    EXPECT_EQ(linesA, mine);
    if (winner >= 0) {
        EXPECT_LT(last, TICKS - 1) << "a decided match ends there";
    }
}

// A save at tick 100 loaded in a fresh process plays on as the match never
// saved: the play area, the gate's started effects and its quaker, the
// parties' ship lists, every pose and the checksums of the ticks before
// come back, so every later tick's checksum (which covers them) and the end
// line agree. The check itself is one matchrun command.
TEST_P(ComputerMatch, ASaveLoadedInAFreshProcessPlaysOnAsTheMatchNeverSaved) {
    const ChildResult r = runProgram({VX_MATCHRUN, "--computer", "--root", tree.root(), "--world",
                                      GetParam().name, "--ticks", "150", "--check-save", "100"},
                                     tree.root());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("same from 100 to 149"), std::string::npos) << r.output;

    // Two saves of one tick, in two processes, are byte for byte alike.
    std::vector<fs::path> folders;
    for (const char* name : {"one", "two"}) {
        const ChildResult s = runProgram({VX_MATCHRUN, "--computer", "--root", tree.root(), "--world",
                                          GetParam().name, "--ticks", "101", "--save-at", "100", name},
                                         tree.root());
        ASSERT_EQ(s.exitCode, 0) << s.output;
        const size_t at = s.output.find("saved ");
        ASSERT_NE(at, std::string::npos) << s.output;
        const std::string folder = s.output.substr(at + 6, s.output.find('\n', at) - at - 6);
        folders.push_back(fs::path(tree.path("save/0")) / folder);
    }
    auto files = [](const fs::path& dir) {
        std::map<std::string, std::string> out;
        for (const auto& f : fs::recursive_directory_iterator(dir))
            if (f.is_regular_file()) {
                std::ifstream in(f.path(), std::ios::binary);
                out[fs::relative(f.path(), dir).string()].assign(std::istreambuf_iterator<char>(in),
                                                                 std::istreambuf_iterator<char>());
            }
        return out;
    };
    const auto one = files(folders[0]), two = files(folders[1]);
    EXPECT_GT(one.count("exact_state.txt"), 0u);
    EXPECT_TRUE(one == two) << folders[0] << " and " << folders[1];
}

// Saves at other ticks of the match, each where a value a load once lost
// shows: the world (in "first" a computer plays the wardens), the save's
// tick and the tick before which play stops.
struct LaterSave {
    const char* world;
    int at;
    int ticks;
    const char* shows;
};
const LaterSave LATER_SAVES[] = {
    // the start sequence waits for the computer players; placed again from
    // the load's set it started over. At 80 the computer players sell their
    // pools' starting genes (a load made them new, sold later), and at 256
    // a party's pool takes a gene from a ship by the ship's gene id (a load
    // gave the ships' genes new ids)
    {"duel", 5, 260, "a running sequence, genes' ticks and ids"},
    // the fighters hold spots at their destination (a loaded fighter
    // without its spot thought it had arrived) and two shots are in
    // flight (made again: they were lost)
    {"duel", 1070, 1170, "reserved spots, shots in flight"},
    // a harvester picks its spot by the spots others hold in the tree (a
    // skin the load made that shared a loaded one's key put it out); at
    // 1008 a computer player orders a harvest at its preferred station,
    // which its order names by the whole handle
    {"duel", 1000, 1050, "spots held in the tree, a station's whole handle"},
    // a homing shot steers by its target's tag, which rides on a bone (the
    // load's placement moved the bones)
    {"duel", 1020, 1100, "a homing shot, bones"},
    // ships fire their secondary weapons at the hostile ships their last
    // scan found, and a squad fights back while its ships were hit in the
    // last three seconds
    {"duel", 1250, 1270, "scanned enemies, the last hit's tick"},
    // four parties' fleets on their way
    {"melee", 400, 450, "four fleets"},
    // a beam's hit waits in its target's messages for the next tick, and
    // the strategists order ships at the load tick by the parties'
    // maintenance, which the tick before counted
    {"duel", 2000, 2020, "a hit due next tick, maintenance"},
    // a carrier spawns shots over time from its emitter (no set places it:
    // a load lost it)
    {"duel", 4190, 4200, "a carrier burst"},
    // ships wait in their carriers' docking places for others to leave
    // (a load without the places' occupants let them all fly in at once),
    // and the strategists order the docking by the whole handle of a
    // station they saved by its id
    {"melee", 700, 720, "taken docking places"},
    // a station's tags stand on its grown organs (a load that closed every
    // organ switched them off at its first tick)
    {"melee", 1000, 1005, "tags the organs switched on"},
    // an asteroid the fleets shot at explodes at 2622 (a load gave it its
    // starting hit points again)
    {"melee", 2615, 2625, "an asteroid's hit points"},
    // a computer player's war on a party watches more ships than a file
    // line holds (the line came back in pieces and the goal was dropped)
    {"melee", 2000, 2005, "a goal longer than a file line"},
    // the briefing runs: the speaker's casual pose plays on (its next one is
    // drawn from the match's generator when it runs out) and the speech
    // waits out its sound's length in the start sequence's call (a load
    // plays no sound: a speech that lasted while its sound played ended at
    // the load tick); the beacon and the altars fired their effects once,
    // which a load fired again
    {"first", 5, 100, "a speaker's animation, a speech, fired scenery"},
    // the computer players came at tick 5 and start in tick 6: loaded as
    // started, they never did
    {"first", 6, 40, "computer players saved before their first tick"},
    // a raider's shot in flight; at 1808 the drifters' station sends its
    // shipment by the clock the set text does not keep, and the parties'
    // genes are sold by their age
    {"first", 1800, 1830, "a shot in flight, a shipment's clock, genes' ages"},
};

// A row each, so the rows run side by side and each has its own time-out.
class ComputerMatchSaves : public ::testing::TestWithParam<LaterSave> {};

TEST_P(ComputerMatchSaves, ASaveAtAnotherTickPlaysOnAsTheMatchNeverSaved) {
    const LaterSave& s = GetParam();
    RunTree tree;
    copyData(tree);
    const ChildResult r =
        runProgram({VX_MATCHRUN, "--computer", "--root", tree.root(), "--world", s.world, "--ticks",
                    std::to_string(s.ticks), "--check-save", std::to_string(s.at)},
                   tree.root());
    const std::string same = "same from " + std::to_string(s.at) + " to " + std::to_string(s.ticks - 1);
    EXPECT_EQ(r.exitCode, 0) << s.world << " at " << s.at << " (" << s.shows << ")\n" << r.output;
    EXPECT_NE(r.output.find(same), std::string::npos) << s.shows << "\n" << r.output;
}

INSTANTIATE_TEST_SUITE_P(Rows, ComputerMatchSaves, ::testing::ValuesIn(LATER_SAVES),
                         [](const ::testing::TestParamInfo<LaterSave>& i) {
                             return std::string(i.param.world) + "_" + std::to_string(i.param.at);
                         });

// Without --ticks the check plays a hundred ticks past the save, and it
// leaves no save behind; a save tick past --ticks is refused.
TEST(ComputerMatchRunner, ASaveCheckWithoutATickCountPlaysPastTheSaveAndLeavesNoFolder) {
    RunTree tree;
    copyData(tree);
    const ChildResult r = runProgram(
        {VX_MATCHRUN, "--computer", "--root", tree.root(), "--world", "duel", "--check-save", "120"},
        tree.root());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("same from 120 to 219"), std::string::npos) << r.output;
    std::error_code ec;
    EXPECT_TRUE(fs::is_empty(tree.path("save/0"), ec) || !fs::exists(tree.path("save/0"))) << ec.message();
    const ChildResult past = runProgram({VX_MATCHRUN, "--computer", "--root", tree.root(), "--world", "duel",
                                         "--ticks", "50", "--check-save", "50"},
                                        tree.root());
    EXPECT_EQ(past.exitCode, 2) << past.output;
}

// The open slots of "crossing" that nobody takes play passive: no match of
// computer parties. In "first" the slot the local user would take goes to a
// computer that plays the wardens as a strategist, beside the world's own
// hidden parties (a passive one, a trader).
TEST(ComputerMatchRunner, AWorldWithPassiveOpenSlotsIsRefusedAndFirstPlays) {
    RunTree tree;
    copyData(tree);
    const ChildResult r =
        runProgram({VX_MATCHRUN, "--computer", "--root", tree.root(), "--world", "crossing", "--ticks", "20"},
                   tree.root());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("no match of computer parties"), std::string::npos) << r.output;
    const ChildResult first = runProgram(
        {VX_MATCHRUN, "--computer", "--root", tree.root(), "--world", "first", "--ticks", "20"}, tree.root());
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("end digest"), std::string::npos) << first.output;
    EXPECT_EQ(
        runProgram({VX_MATCHRUN, "--computer", "--world", "duel", "--commands", "x"}, tree.root()).exitCode,
        2);
}

INSTANTIATE_TEST_SUITE_P(Worlds, ComputerMatch, ::testing::ValuesIn(WORLDS),
                         [](const ::testing::TestParamInfo<World_>& i) { return std::string(i.param.name); });

} // namespace
