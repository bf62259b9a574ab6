// Lock-step matches between tools/matchrun processes on 127.74.1-4.x, each
// its own player: the host starts "quartet" with its guests (a computer in
// the last slot), every process gives the orders of its own commands file
// and prints each tick's checksum total. The matches agree tick by tick; a
// process that changes its world alone is found at its first differing tick
// on every machine; a player cut off or leaving is gone at the same tick
// everywhere. Every wait is a count of polls of the runner.
#include "LossyRelay.h"
#include "PlayerTree.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Both sides: the start and the play up to TICKS.
const char COMMON[] =
    "started = nil\n"
    "function OnStart() started = 1 end\n"
    "mRegisterEventCallback('LAUNCH_PLAY_FINAL', 'OnStart')\n"
    "function slot(i) local s = mGetSlotInfo() return s and s.PLAYERS[i] end\n"
    "function expect(what, polls) if not mRunnerWait(what, polls or 6000) then mRunnerFail(what) end end\n"
    "function named(n) for i = 2, 4 do if slot(i) and slot(i).NAME == n then return 1 end end end\n"
    "function play()\n"
    "  if not mRunnerPlay(TICKS, 40000) then mRunnerFail('play to ' .. TICKS) end\n"
    "  local s, r = mRunnerBytes()\n"
    "  mRunnerPrint('bytes ' .. s .. ' ' .. r)\n"
    "end\n";

// The host waits for the guests by name, makes slot 4 a computer and starts;
// with options (a Lua table) it hosts the game itself.
std::string hostScript(const std::vector<std::string>& guests, int ticks, const std::string& options,
                       const std::string& before) {
    std::string all = "1", ready = "1";
    for (size_t i = 0; i < guests.size(); ++i) {
        all += " and named('" + guests[i] + "')";
        ready += " and slot(" + std::to_string(i + 2) + ").READY";
    }
    const std::string host = options.empty() ? ""
                                             : "if not mHostMultiPlayerGame('quartet', " + options +
                                                   ") then mRunnerFail('host') end\n";
    return std::string(COMMON) + "TICKS = " + std::to_string(ticks) + "\n" + host + "expect(\"" + all +
           "\")\n"
           "mRequestChangeSlotData(4, CHANGESLOT_STATUS, 3)\n"
           "expect('" +
           ready +
           "')\n"
           "mSignalLaunchPlay()\n"
           "expect('started')\n"
           "local p = mGetPlayersInfo()\n"
           "for i = 1, 4 do if p[i] then mRunnerPrint('player ' .. i .. ' ' .. p[i].NAME .. ' status ' .. "
           "p[i].STATUS) end end\n" +
           before +
           "play()\n"
           // The guests reach the last tick on the host's last turn.
           "mRunnerPoll(200)\n";
}

std::string guestScript(int ticks, const std::string& before) {
    return std::string(COMMON) + "TICKS = " + std::to_string(ticks) + "\n" +
           "expect('mGetMyInfo() and mGetMyInfo().SLOT and mGetMyInfo().SLOT > 1')\n"
           "mReadyForStart(1)\n"
           "expect('started')\n" +
           before + "play()\n";
}

struct Player {
    Player(const std::string& name, const std::vector<std::string>& args, const std::string& commands,
           const std::string& before = "")
        : name(name), args(args), commands(commands), before(before) {}
    std::string name;
    std::vector<std::string> args;
    std::string commands;
    // Lua run once the match started, before the play to the last tick.
    std::string before;
};

struct Played {
    int exitCode = -1;
    std::string output, log;
    // Checksum totals by tick.
    std::map<int, unsigned long> ticks;
    bool has(const std::string& line) const { return output.find(line) != std::string::npos; }
    int count(const std::string& line) const {
        int n = 0;
        for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1))
            ++n;
        return n;
    }
};

std::map<int, unsigned long> tickLines(const std::string& output) {
    std::map<int, unsigned long> out;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        int tick = 0;
        unsigned long total = 0;
        if (std::sscanf(line.c_str(), "tick %d %lu", &tick, &total) == 2)
            out[tick] = total;
    }
    return out;
}

// The host (players[0]) binds NET.1 and hosts "quartet", the guests bind
// NET.2, NET.3 ... and join it (through the relay at via when one is
// named); all but the last run beside the test.
std::vector<Played> playMatch(const std::string& net, const std::vector<Player>& players, int ticks,
                              const std::string& via = "", const std::string& hostOptions = "") {
    std::vector<std::unique_ptr<PlayerTree>> trees;
    std::vector<std::unique_ptr<RunningChild>> children;
    std::vector<std::string> guests;
    for (size_t i = 1; i < players.size(); ++i)
        guests.push_back(players[i].name);
    const std::string key = net + ".1-" + net + ".1:7000";
    std::vector<Played> out(players.size());
    for (size_t i = 0; i < players.size(); ++i) {
        trees.push_back(std::make_unique<PlayerTree>());
        PlayerTree& tree = *trees.back();
        std::vector<std::string> args = {"--bind", net + "." + std::to_string(i + 1), "--name",
                                         players[i].name};
        if (i > 0)
            args.insert(args.end(), {via.empty() ? "--join" : "--via", via.empty() ? key : via});
        else if (hostOptions.empty())
            args.insert(args.end(), {"--host", "quartet"});
        if (!players[i].commands.empty())
            args.insert(args.end(), {"--commands", tree.write("commands.txt", players[i].commands)});
        args.insert(args.end(), players[i].args.begin(), players[i].args.end());
        const std::string script = i == 0 ? hostScript(guests, ticks, hostOptions, players[i].before)
                                          : guestScript(ticks, players[i].before);
        if (i + 1 < players.size()) {
            children.push_back(tree.start(args, script));
            EXPECT_TRUE(children.back()->started());
        } else {
            const ChildResult r = tree.run(args, script);
            out[i].exitCode = r.exitCode;
            out[i].output = r.output;
        }
    }
    for (size_t i = 0; i < children.size(); ++i) {
        const ChildResult r = children[i]->finish();
        out[i].exitCode = r.exitCode;
        out[i].output = r.output;
    }
    for (size_t i = 0; i < players.size(); ++i) {
        out[i].log = trees[i]->log();
        out[i].ticks = tickLines(out[i].output);
    }
    return out;
}

// Move orders (kind 3, "move to a place") to ship id, at tick.
std::string move(int tick, int ship, const char* x, const char* z) {
    return std::to_string(tick) + " order " + std::to_string(ship) + " 3 -1 5 " + x + " 0.0 " + z + " 0\n";
}

size_t distinct(const std::map<int, unsigned long>& ticks) {
    std::map<unsigned long, int> seen;
    for (const auto& t : ticks)
        ++seen[t.second];
    return seen.size();
}

// Each party's fleet: ships 0-2 are the host's (slot 1), 3-5 those of slot
// 2, 6-8 those of slot 3.
TEST(NetMatchProcesses, TwoPlayersGiveOrdersAndAgreeOnEveryTick) {
    const int ticks = 300;
    const std::vector<Played> p = playMatch(
        "127.74.1",
        {{"Ilse",
          {},
          move(10, 0, "300.0", "900.0") + move(90, 1, "-200.0", "1000.0") + move(200, 0, "0.0", "0.0")},
         // Ship 0 is not the guest's: its order goes nowhere, on every machine.
         {"Ada",
          {},
          move(20, 3, "1000.0", "300.0") + move(30, 0, "0.0", "0.0") + move(150, 4, "900.5", "-40.0")}},
        ticks);
    ASSERT_EQ(p.size(), 2u);
    for (const Played& one : p) {
        EXPECT_EQ(one.exitCode, 0) << one.output;
        EXPECT_EQ(one.ticks.size(), size_t(ticks)) << one.output;
        EXPECT_FALSE(one.has("checksum mismatch")) << one.output;
        EXPECT_TRUE(one.has("parties at tick 0: 0:h1 1:h1 2:c 3:c\n")) << one.output;
        EXPECT_TRUE(one.has("bytes ")) << one.output;
        EXPECT_NE(one.log.find("receiver not of the sender's party"), std::string::npos) << one.log;
    }
    EXPECT_EQ(p[0].ticks, p[1].ticks);
    // The ships moved: the totals change from tick to tick.
    EXPECT_GT(distinct(p[0].ticks), size_t(100));
    EXPECT_TRUE(p[0].has("player 1 Ilse status 0\nplayer 2 Ada status 0\nplayer 4 Computer status 3"))
        << p[0].output;
}

TEST(NetMatchProcesses, ThreeHumansAndAComputerAgreeOnEveryTick) {
    const int ticks = 300;
    // Which guest gets which slot depends on who joins first: each orders a
    // ship of both guests' fleets, and the one of the other's goes nowhere.
    const std::vector<Played> p = playMatch(
        "127.74.2",
        {{"Ilse", {}, move(10, 0, "300.0", "900.0") + move(120, 2, "-300.0", "600.0")},
         {"Ada",
          {},
          move(15, 3, "1000.0", "300.0") + move(15, 6, "1000.0", "300.0") + move(160, 5, "500.0", "-500.0")},
         {"Bo", {}, move(25, 4, "100.0", "-900.0") + move(26, 7, "-100.0", "-900.0")}},
        ticks);
    ASSERT_EQ(p.size(), 3u);
    for (const Played& one : p) {
        EXPECT_EQ(one.exitCode, 0) << one.output;
        EXPECT_EQ(one.ticks.size(), size_t(ticks)) << one.output;
        EXPECT_FALSE(one.has("checksum mismatch")) << one.output;
        EXPECT_TRUE(one.has("parties at tick 0: 0:h1 1:h1 2:h1 3:c\n")) << one.output;
    }
    EXPECT_EQ(p[0].ticks, p[1].ticks);
    EXPECT_EQ(p[0].ticks, p[2].ticks);
    EXPECT_GT(distinct(p[0].ticks), size_t(100));
}

TEST(NetMatchProcesses, AWorldChangedAloneIsFoundAtItsFirstDifferingTickEverywhere) {
    const int ticks = 200;
    const std::vector<Played> p = playMatch("127.74.3",
                                            {{"Ilse", {}, move(10, 0, "300.0", "900.0")},
                                             {"Ada", {"--change-at", "40"}, move(12, 3, "900.0", "100.0")},
                                             {"Bo", {}, ""}},
                                            ticks);
    ASSERT_EQ(p.size(), 3u);
    for (const Played& one : p) {
        EXPECT_EQ(one.exitCode, 0) << one.output;
        // Reported once, at the tick the change was made; the match goes on.
        EXPECT_EQ(one.count("checksum mismatch at tick"), 1) << one.output;
        EXPECT_TRUE(one.has("checksum mismatch at tick 40\n")) << one.output;
        EXPECT_EQ(one.ticks.size(), size_t(ticks)) << one.output;
    }
    EXPECT_TRUE(p[1].has("changed at tick 40\n"));
    for (int t = 0; t < 40; ++t)
        EXPECT_EQ(p[1].ticks.at(t), p[0].ticks.at(t)) << t;
    EXPECT_NE(p[1].ticks.at(40), p[0].ticks.at(40));
    // The unchanged players agree throughout, the reset included.
    EXPECT_EQ(p[0].ticks, p[2].ticks);
    // One reset; the difference outlived it, so none followed.
    EXPECT_NE(p[0].log.find("checksums still differ"), std::string::npos) << p[0].log;
}

TEST(NetMatchProcesses, PlayersCutOffOrLeavingAreGoneAtTheSameTickEverywhere) {
    const int ticks = 260;
    const std::vector<Played> p = playMatch("127.74.4",
                                            {{"Ilse", {}, move(10, 0, "300.0", "900.0")},
                                             {"Ada", {"--leave-at", "180"}, move(12, 3, "900.0", "100.0")},
                                             {"Bo", {"--kill-at", "100"}, ""}},
                                            ticks);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[2].exitCode, 3) << p[2].output;
    EXPECT_TRUE(p[2].has("killed at tick 100\n"));
    // Past the client time-out the host's relay drops the silent player, for
    // a tick after its last turn; the others go on without it. (Which guest
    // got which slot depends on who joined first.)
    const auto firstGone = [](const std::string& text) {
        const size_t at = text.find(":h0");
        if (at == std::string::npos)
            return std::string("none");
        const size_t start = text.rfind('\n', at) + 1;
        return text.substr(start, text.find('\n', at) - start);
    };
    EXPECT_NE(firstGone(p[0].output), "none") << p[0].output;
    EXPECT_EQ(firstGone(p[0].output), firstGone(p[1].output));
    // The guest that leaves is gone from the host's match at a tick of its own.
    EXPECT_EQ(p[1].exitCode, 0) << p[1].output;
    EXPECT_TRUE(p[1].has("left at tick 180\n")) << p[1].output;
    EXPECT_TRUE(p[0].has("1:h0 2:h0 3:c\n")) << p[0].output;
    EXPECT_EQ(p[0].exitCode, 0) << p[0].output;
    EXPECT_EQ(p[0].ticks.size(), size_t(ticks));
    for (int t = 0; t < 180; ++t)
        EXPECT_EQ(p[1].ticks.at(t), p[0].ticks.at(t)) << t;
}

// A guest that sends, one a tick, an order forged as the host's, orders to
// the host's ships, a cheat where none are allowed, orders for a tick
// already announced and far beyond the turn window, short and oversize
// blocks, an event for the host's party and one only the match may send,
// and an unterminated cheat: the host's sums are those of the same match
// with a quiet guest, and the hostile guest itself stays in step.
TEST(NetMatchProcesses, AHostilePeerChangesNothingInTheHonestPlayersSums) {
    const int ticks = 120;
    const std::string orders = move(10, 0, "300.0", "900.0") + move(40, 1, "-200.0", "1000.0");
    const std::vector<Played> hostile =
        playMatch("127.74.6", {{"Ilse", {}, orders}, {"Ada", {"--hostile"}, ""}}, ticks);
    const std::vector<Played> quiet = playMatch("127.74.7", {{"Ilse", {}, orders}, {"Ada", {}, ""}}, ticks);
    ASSERT_EQ(hostile.size(), 2u);
    ASSERT_EQ(quiet.size(), 2u);
    for (const Played* one : {&hostile[0], &hostile[1], &quiet[0]}) {
        EXPECT_EQ(one->exitCode, 0) << one->output;
        EXPECT_EQ(one->ticks.size(), size_t(ticks)) << one->output;
        EXPECT_FALSE(one->has("checksum mismatch")) << one->output;
    }
    EXPECT_EQ(hostile[0].ticks, quiet[0].ticks);
    EXPECT_EQ(hostile[0].ticks, hostile[1].ticks);
    EXPECT_GT(distinct(hostile[0].ticks), size_t(50));
    // Each dropped, with its reason, on the honest machine.
    for (const char* why :
         {"receiver not of the sender's party", "cheats are not allowed", "for announced tick",
          "beyond the turn window", "wrong length", "event refused for the party", "unterminated text"})
        EXPECT_NE(hostile[0].log.find(why), std::string::npos) << why << "\n" << hostile[0].log;
}

// A cheat runs at its tick on every machine when the host allows cheats,
// and nowhere when it does not.
TEST(NetMatchProcesses, CheatsRunAtTheirTickOnlyWhereTheHostAllowsThem) {
    const int ticks = 80;
    const std::string cheat = "mRunnerPlay(30, 20000)\nmRunnerCheat('displayid')\n";
    const std::vector<Played> allowed =
        playMatch("127.74.8", {{"Ilse", {}, "", ""}, {"Ada", {}, "", cheat}}, ticks, "", "{ALLOWCHEATS = 1}");
    const std::vector<Played> refused =
        playMatch("127.74.9", {{"Ilse", {}, "", ""}, {"Ada", {}, "", cheat}}, ticks, "", "{}");
    ASSERT_EQ(allowed.size(), 2u);
    ASSERT_EQ(refused.size(), 2u);
    // Given at tick 30, it runs at 30 plus the delay in turns.
    for (const Played& one : allowed) {
        EXPECT_EQ(one.exitCode, 0) << one.output;
        EXPECT_NE(one.log.find("Cheat at tick 34: displayid\n"), std::string::npos) << one.log;
    }
    for (const Played& one : refused) {
        EXPECT_EQ(one.exitCode, 0) << one.output;
        EXPECT_EQ(one.log.find("Cheat at tick"), std::string::npos) << one.log;
        EXPECT_NE(one.log.find("Cheat refused at tick 34"), std::string::npos) << one.log;
    }
}

// A relay between the guest and the host drops a tenth of the datagrams
// each way and delays the rest 50 ms (up to 20 more), with duplicates and
// reordering; the transport makes up for it and the match is the same.
TEST(NetMatchProcesses, ThroughALossyRelayTwoPlayersStillAgree) {
    LossyRelay::Settings bad;
    bad.loss = 0.10;
    bad.delayMs = 50;
    bad.jitterMs = 20;
    bad.duplicate = 0.02;
    bad.reorder = 0.02;
    bad.seed = 75;
    RunningChild relay([&bad] {
        LossyRelay r(bad);
        if (!r.open("127.74.5.9", 7000, "127.74.5.1", 7000))
            return 1;
        // At most ten minutes of pumping, should the test never say stop.
        r.runUntilTold(600000);
        const LossyRelay::Counts& c = r.counts();
        std::printf("relayed %llu lost %llu\n", (unsigned long long)c.received, (unsigned long long)c.lost);
        return c.lost > 0 && c.received > 0 ? 0 : 2;
    });
    ASSERT_TRUE(relay.started());
    const int ticks = 200;
    const std::vector<Played> p =
        playMatch("127.74.5",
                  {{"Ilse", {}, move(10, 0, "300.0", "900.0") + move(90, 1, "-200.0", "1000.0")},
                   {"Ada", {}, move(20, 3, "1000.0", "300.0") + move(30, 0, "0.0", "0.0")}},
                  ticks, "127.74.5.9");
    relay.tell('q');
    const ChildResult relayed = relay.finish();
    EXPECT_EQ(relayed.exitCode, 0) << relayed.output;
    ASSERT_EQ(p.size(), 2u);
    for (const Played& one : p) {
        EXPECT_EQ(one.exitCode, 0) << one.output;
        EXPECT_EQ(one.ticks.size(), size_t(ticks)) << one.output;
        EXPECT_FALSE(one.has("checksum mismatch")) << one.output;
    }
    EXPECT_EQ(p[0].ticks, p[1].ticks);
    EXPECT_GT(distinct(p[0].ticks), size_t(50));
}

} // namespace
