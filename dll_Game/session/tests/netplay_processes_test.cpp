// Lock-step matches between tools/matchrun processes on 127.74.1-10.x, each
// its own player: the host starts "quartet" with its guests (a computer in
// the last slot), every process gives the orders of its own commands file
// and prints each tick's checksum total. The matches agree tick by tick,
// also through a lossy relay; a process that changes its world alone is
// found at its first differing tick on every machine; a player cut off or
// leaving is gone at the same tick everywhere; a hostile peer changes
// nothing; cheats run only where the host allows them; an observer
// watches in step and sends no orders. Every wait is a count
// of polls of the runner.
#include "LossyRelay.h"
#include "NetMatch.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace netmatch;

std::vector<Played> playMatch(const std::string& net, const std::vector<Player>& players, int ticks,
                              const std::string& via = "", const std::string& hostOptions = "") {
    Setup setup;
    setup.net = net;
    setup.ticks = ticks;
    setup.via = via;
    setup.hostOptions = hostOptions;
    return netmatch::playMatch(setup, players);
}

// Each party's fleet: ships 0-2 are the host's (slot 1), 3-5 those of slot
// 2, 6-8 those of slot 3.
TEST(NetMatchProcesses, TwoPlayersGiveOrdersAndAgreeOnEveryTick) {
    VX_NEED_PRIVATE_NETWORK();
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
    VX_NEED_PRIVATE_NETWORK();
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
    VX_NEED_PRIVATE_NETWORK();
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
    VX_NEED_PRIVATE_NETWORK();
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
    VX_NEED_PRIVATE_NETWORK();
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
    VX_NEED_PRIVATE_NETWORK();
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

// A guest that watches plays the same match, and its orders never leave:
// its command channel is closed at the start (else the host would log them
// dropped as a participant's without a party).
TEST(NetMatchProcesses, AnObserverWatchesInStepAndSendsNoOrders) {
    VX_NEED_PRIVATE_NETWORK();
    const int ticks = 150;
    Player watcher("Obi", {},
                   move(20, 0, "0.0", "0.0") + move(21, 3, "0.0", "0.0") + move(22, 6, "0.0", "0.0"));
    watcher.observer = true;
    const std::vector<Played> p = playMatch(
        "127.74.10",
        {{"Ilse", {}, move(10, 0, "300.0", "900.0")}, {"Ada", {}, move(12, 3, "900.0", "100.0")}, watcher},
        ticks, "", "{ALLOWOBSERVERS = 1}");
    ASSERT_EQ(p.size(), 3u);
    for (const Played& one : p) {
        EXPECT_EQ(one.exitCode, 0) << one.output;
        EXPECT_EQ(one.ticks.size(), size_t(ticks)) << one.output;
        EXPECT_FALSE(one.has("checksum mismatch")) << one.output;
        EXPECT_EQ(one.log.find("participant without a party"), std::string::npos) << one.log;
    }
    EXPECT_EQ(p[0].ticks, p[1].ticks);
    EXPECT_EQ(p[0].ticks, p[2].ticks);
    EXPECT_GT(distinct(p[0].ticks), size_t(50));
    // Two humans (the guest in slot 2 or 3, by who joined first), the open
    // slot and the computer; nobody plays for the watcher.
    EXPECT_TRUE(p[2].has("parties at tick 0: 0:h1 1:h1 2:c 3:c\n") ||
                p[2].has("parties at tick 0: 0:h1 1:c 2:h1 3:c\n"))
        << p[2].output;
}

// A relay that ended early (it could not bind, say) is still told to stop:
// the test reads its exit code instead of ending with SIGPIPE. More bytes
// than the pipe holds, so the last writes meet the closed end.
TEST(RunningChild, TellingAChildThatEndedLeavesTheCallerRunning) {
    RunningChild child([] { return 4; });
    ASSERT_TRUE(child.started());
    for (int i = 0; i < 200000; ++i)
        child.tell('q');
    EXPECT_EQ(child.finish().exitCode, 4);
}

// A relay between the guest and the host drops a tenth of the datagrams
// each way and delays the rest 50 ms (up to 20 more), with duplicates and
// reordering; the transport makes up for it and the match is the same.
TEST(NetMatchProcesses, ThroughALossyRelayTwoPlayersStillAgree) {
    VX_NEED_PRIVATE_NETWORK();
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
    const std::vector<Played> p = playMatch(
        "127.74.5",
        // The engine's clock moves with the polls, the relay's with the
        // wall: on a loaded machine a poll count of silence says nothing.
        // Nor does the transport's time-out of silence: its resends
        // back off, and a few lost in a row on a busy machine made each
        // side drop the other and play on alone, two matches apart.
        {{"Ilse",
          {"--client-timeout", "600", "--peer-timeout", "600000"},
          move(10, 0, "300.0", "900.0") + move(90, 1, "-200.0", "1000.0")},
         {"Ada", {"--peer-timeout", "600000"}, move(20, 3, "1000.0", "300.0") + move(30, 0, "0.0", "0.0")}},
        ticks, "127.74.5.9");
    relay.tell('q');
    const ChildResult relayed = relay.finish();
    EXPECT_EQ(relayed.exitCode, 0) << relayed.output;
    ASSERT_EQ(p.size(), 2u);
    for (const Played& one : p) {
        EXPECT_EQ(one.exitCode, 0) << one.output;
        EXPECT_EQ(one.ticks.size(), size_t(ticks)) << one.output;
        EXPECT_FALSE(one.has("checksum mismatch")) << one.output;
        // Nobody dropped the other on the way.
        EXPECT_FALSE(one.has(":h0")) << one.output;
    }
    EXPECT_EQ(p[0].ticks, p[1].ticks);
    EXPECT_GT(distinct(p[0].ticks), size_t(50));
}

} // namespace
