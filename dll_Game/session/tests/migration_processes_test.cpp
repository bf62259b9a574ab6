// Host migration between tools/matchrun processes on 127.75.1-10.x: the
// host of a running match is killed or leaves, the backup host turns its
// standby relay into the session's, the others find it and re-attach, and
// every remaining machine plays on with the same checksum totals as the
// others, the old host's party gone at one tick everywhere. A guest cut off
// while its host lives, and a search that finds nobody, end in
// "server_disconnected". The transport counts a silent peer as gone after
// ten seconds of the engine's clock (a thousand polls), as the runner's
// other waits count polls: a loaded machine stretches them all alike.
#include "NetMatch.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace netmatch;

const std::vector<std::string> QUICK = {"--peer-timeout", "10000"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more = {}) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The debug texts of the steps and the relay, on the output.
const char DEBUG_TEXTS[] = "function OnDprint(text) mRunnerPrint('dprint ' .. (text or '')) end\n"
                           "mRegisterEventCallback('dprint', 'OnDprint')\n";

// A guest that stays through the migration: it reports the migration's
// begin and end (and whether it is the new host), plays to the last tick,
// says so and waits until every survivor did. The new host may be done
// first and leave while this one still waits: what follows its own end (a
// second migration, the server gone) is no news of the match.
std::string survivorScript(int ticks, int survivors, const std::string& started = "") {
    return std::string(COMMON) + "TICKS = " + std::to_string(ticks) +
           "\n"
           "ended = nil\n"
           "function OnMigrationBegin()\n"
           "  if not ended then mRunnerPrint('migration begins at tick ' .. mRunnerTick()) end\n"
           "end\n"
           "function OnMigrationEnd()\n"
           "  if ended then return end\n"
           "  mRunnerPrint('migration ends at tick ' .. mRunnerTick())\n"
           "  if mIsGameCreator() then mRunnerPrint('new host') end\n"
           "end\n"
           "mRegisterEventCallback('migration_end', 'OnMigrationEnd')\n" +
           std::string(DEBUG_TEXTS) +
           "function OnGone() if not ended then mRunnerPrint('server gone at tick ' .. mRunnerTick()) end "
           "gone = 1 end\n"
           "expect('mGetMyInfo() and mGetMyInfo().SLOT and mGetMyInfo().SLOT > 1')\n"
           "mReadyForStart(1)\n"
           "expect('started')\n" +
           started +
           "if play() == 1 then\n"
           "  ended = 1\n"
           "  mSendChatMsg('done')\n"
           "  mRunnerWait('dones >= " +
           std::to_string(survivors) +
           "', 20000)\n"
           "  mRunnerPoll(200)\n"
           "end\n";
}

// The host's script with the wait for its guests' word cut short: it does
// not stay to the end.
std::string goneHostScript(const Setup& setup, const std::vector<Player>& players) {
    const std::vector<Player> guests(players.begin() + 1, players.end());
    return hostScript(setup, guests,
                      "function play() local r = mRunnerPlay(TICKS, 40000) dones = 100 return r end\n");
}

// The lines "parties at tick ..." of a run: who plays each party, from
// tick to tick.
std::string partyChanges(const std::string& output, int from) {
    std::string out;
    size_t at = 0;
    while ((at = output.find("parties at tick ", at)) != std::string::npos) {
        const size_t end = output.find('\n', at);
        if (std::atoi(output.c_str() + at + 16) >= from)
            out += output.substr(at, end - at) + "\n";
        at = end;
    }
    return out;
}

// Orders before and after the loss. The host's ships are 0-2, each guest's
// three of 3-11 by the slot it got (who joined first): a guest orders the
// first ship of each guest slot, and only its own take them.
std::string orders(int i, const char* const* where) {
    if (i == 0)
        return move(10, 0, where[0], where[1]) + move(60, 1, where[2], where[3]);
    std::string before, after;
    for (int ship = 3; ship <= 9; ship += 3) {
        before += move(10 + i, ship, where[i], where[(i + 1) % 4]);
        after += move(150 + i, ship + 1, where[(i + 2) % 4], where[i]);
    }
    return before + after;
}

struct Migration {
    std::vector<Played> p;
    // The survivors' indexes.
    std::vector<size_t> survivors;
};

// A match of the host and guests on the world "quartet" (no computer
// party), with the host's extra arguments and those of the last guest.
Migration playMigration(const std::string& net, int ticks, const std::vector<std::string>& hostArgs,
                        int guests, const std::vector<std::string>& lastGuestArgs = {}) {
    netmatch::Setup setup;
    setup.net = net;
    setup.ticks = ticks;
    setup.computerSlot = 0;
    const char* names[] = {"Ilse", "Ada", "Bo", "Cy"};
    const char* where[] = {"300.0", "900.0", "100.0", "500.0"};
    std::vector<Player> players;
    for (int i = 0; i <= guests; ++i)
        players.emplace_back(names[i],
                             with(QUICK, i == 0        ? hostArgs
                                         : i == guests ? lastGuestArgs
                                                       : std::vector<std::string>()),
                             orders(i, where));
    players[0].script = goneHostScript(setup, players);
    for (int i = 1; i <= guests; ++i)
        players[size_t(i)].script = survivorScript(ticks, guests);
    Migration m;
    m.p = playMatch(setup, players);
    for (int i = 1; i <= guests; ++i)
        m.survivors.push_back(size_t(i));
    return m;
}

// Every survivor played every tick, with the same totals as the others
// and, before the loss, as the host; the old host's party left at one tick
// everywhere after the migration; exactly one survivor is the new host.
void expectTheMatchWentOn(const Migration& m, int ticks, int lostAt) {
    const Played& host = m.p[0];
    if (getenv("VX_SHOW"))
        for (const Played& q : m.p)
            std::cout << "=====\n" << q.output;
    int newHosts = 0;
    for (size_t i : m.survivors) {
        const Played& s = m.p[i];
        EXPECT_EQ(s.exitCode, 0) << s.output << s.log;
        EXPECT_TRUE(s.has("migration begins at tick ")) << s.output;
        EXPECT_TRUE(s.has("migration ends at tick ")) << s.output;
        EXPECT_FALSE(s.has("server gone")) << s.output;
        EXPECT_FALSE(s.has("checksum mismatch")) << s.output;
        newHosts += s.count("new host\n");
        ASSERT_EQ(s.ticks.size(), size_t(ticks)) << s.output;
        for (const auto& t : s.ticks)
            EXPECT_EQ(t.second, m.p[m.survivors[0]].ticks.at(t.first)) << "tick " << t.first << " of " << i;
        for (int t = 0; t < lostAt && host.ticks.count(t); ++t)
            EXPECT_EQ(s.ticks.at(t), host.ticks.at(t)) << "tick " << t;
        const std::string gone = partyChanges(s.output, lostAt);
        EXPECT_NE(gone.find("0:h0"), std::string::npos) << s.output;
        EXPECT_EQ(gone, partyChanges(m.p[m.survivors[0]].output, lostAt));
    }
    EXPECT_EQ(newHosts, 1);
}

TEST(MigrationProcesses, ThreePlayersGoOnWhenTheHostIsKilled) {
    VX_NEED_PRIVATE_NETWORK();
    const int ticks = 220;
    const Migration m = playMigration("127.75.1", ticks, {"--kill-at", "100"}, 2);
    EXPECT_EQ(m.p[0].exitCode, 3) << m.p[0].output;
    EXPECT_TRUE(m.p[0].has("killed at tick 100\n"));
    expectTheMatchWentOn(m, ticks, 100);
}

TEST(MigrationProcesses, FourPlayersGoOnWhenTheHostLeaves) {
    VX_NEED_PRIVATE_NETWORK();
    const int ticks = 200;
    const Migration m = playMigration("127.75.2", ticks, {"--leave-at", "80"}, 3);
    EXPECT_EQ(m.p[0].exitCode, 0) << m.p[0].output;
    EXPECT_TRUE(m.p[0].has("left at tick 80\n")) << m.p[0].output;
    expectTheMatchWentOn(m, ticks, 80);
}

// After the migration a guest changes its world alone: the new host's relay
// finds it at that tick and asks every machine for the reset, the match
// goes on to the end, and the unchanged machines agree throughout.
TEST(MigrationProcesses, AChecksumMismatchAfterTheMigrationIsHandled) {
    VX_NEED_PRIVATE_NETWORK();
    const int ticks = 220;
    const Migration m = playMigration("127.75.5", ticks, {"--kill-at", "60"}, 3, {"--change-at", "140"});
    const Played& changer = m.p[3];
    EXPECT_TRUE(changer.has("changed at tick 140\n")) << changer.output;
    for (size_t i : m.survivors) {
        const Played& s = m.p[i];
        EXPECT_EQ(s.exitCode, 0) << s.output;
        EXPECT_TRUE(s.has("migration ends at tick ")) << s.output;
        EXPECT_EQ(s.count("\nchecksum mismatch at tick"), 1) << s.output;
        EXPECT_TRUE(s.has("checksum mismatch at tick 140\n")) << s.output;
        EXPECT_EQ(s.ticks.size(), size_t(ticks)) << s.output;
    }
    EXPECT_EQ(m.p[1].ticks, m.p[2].ticks);
    EXPECT_NE(changer.ticks.at(140), m.p[1].ticks.at(140));
    for (int t = 0; t < 140; ++t)
        EXPECT_EQ(changer.ticks.at(t), m.p[1].ticks.at(t)) << t;
}

// The guest cut off (not the backup host) finds only the backup host's
// standby relay, which does not take it while the host lives: its steps end
// with the server gone. The host's relay drops it, at one tick everywhere.
TEST(MigrationProcesses, AGuestCutOffWhileTheHostLivesIsDisconnected) {
    VX_NEED_PRIVATE_NETWORK();
    netmatch::Setup setup;
    setup.net = "127.75.3";
    setup.ticks = 200;
    setup.computerSlot = 0;
    const std::string cut = std::string(DEBUG_TEXTS) +
                            "function OnMigrationBegin() mRunnerPrint('migration begins') gone = 1 end\n"
                            "function OnGone() mRunnerPrint('server gone') gone = 1 end\n"
                            "local me, host, backup = mRunnerSession()\n"
                            "if me ~= backup then mRunnerCutAt(60) end\n";
    std::vector<Player> players = {{"Ilse", QUICK, move(10, 0, "300.0", "900.0")},
                                   {"Ada", QUICK, move(12, 3, "900.0", "100.0"), cut},
                                   {"Bo", QUICK, move(14, 6, "100.0", "500.0"), cut}};
    // The host does not wait for the word of the guest cut off.
    players[0].before =
        "function play() local r = mRunnerPlay(TICKS, 40000) dones = dones + 1 return r end\n";
    const std::vector<Played> p = playMatch(setup, players);
    ASSERT_EQ(p.size(), 3u);
    const size_t cutOff = p[1].has("cut at tick 60\n") ? 1 : 2, other = 3 - cutOff;
    const Played& c = p[cutOff];
    EXPECT_TRUE(c.has("cut at tick 60\n")) << p[1].output << p[2].output;
    EXPECT_TRUE(c.has("migration begins")) << c.output;
    EXPECT_TRUE(c.has("server gone")) << c.output;
    EXPECT_TRUE(c.has("dprint Link to migration server is closed")) << c.output;
    EXPECT_LT(c.ticks.size(), size_t(setup.ticks));
    EXPECT_EQ(p[0].exitCode, 0) << p[0].output << p[0].log;
    EXPECT_EQ(p[other].exitCode, 0) << p[other].output;
    EXPECT_EQ(p[0].ticks.size(), size_t(setup.ticks));
    for (const Played& q : {p[other], c})
        for (const auto& t : q.ticks)
            EXPECT_EQ(t.second, p[0].ticks.at(t.first)) << t.first;
    EXPECT_EQ(partyChanges(p[0].output, 60), partyChanges(p[other].output, 60));
    EXPECT_NE(partyChanges(p[0].output, 60).find(":h0"), std::string::npos) << p[0].output;
}

// The host and the backup host are killed at once: the third player's
// search finds no relay and ends after its seventh dump.
TEST(MigrationProcesses, ASearchThatFindsNoRelayEndsWithTheServerGone) {
    VX_NEED_PRIVATE_NETWORK();
    netmatch::Setup setup;
    setup.net = "127.75.4";
    setup.ticks = 200;
    setup.computerSlot = 0;
    // The clock four times as fast: the silence of a thousand polls is four
    // times as long on it.
    const std::vector<std::string> fast = {"--peer-timeout", "40000", "--clock-factor", "4"};
    std::vector<Player> players = {
        {"Ilse", with(fast, {"--kill-at", "72"}), ""}, {"Ada", fast, ""}, {"Bo", fast, ""}};
    players[0].script = goneHostScript(setup, players);
    const std::string backupDies = "local me, host, backup = mRunnerSession()\n"
                                   "if me == backup then mRunnerKillAt(70) end\n";
    players[1].script = survivorScript(setup.ticks, 2, backupDies);
    players[2].script = survivorScript(setup.ticks, 2, backupDies);
    const std::vector<Played> p = playMatch(setup, players);
    ASSERT_EQ(p.size(), 3u);
    const size_t left = p[1].has("killed at tick 70\n") ? 2 : 1;
    EXPECT_TRUE(p[3 - left].has("killed at tick 70\n")) << p[1].output << p[2].output;
    const Played& s = p[left];
    EXPECT_TRUE(s.has("migration begins at tick ")) << s.output;
    EXPECT_TRUE(s.has("server gone at tick ")) << s.output;
    EXPECT_FALSE(s.has("migration ends")) << s.output;
    EXPECT_EQ(s.count("dprint migration _peer dump end"), 7) << s.output;
}

} // namespace
