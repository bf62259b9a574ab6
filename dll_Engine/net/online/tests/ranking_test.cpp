// Ranked matches against the stack: the host's final snapshot rates the
// parties that proved themselves, writes their public statistics and the
// ranking page; a host cannot rank a profile that never joined it, send a
// second final, or write into another host's match.
#include "OnlineFixture.h"

#include "platform/XmppLink.h"

#include <fstream>
#include <sstream>

using onlinetest::freshEmail;
using onlinetest::OnlineSpy;
using onlinetest::OnlineTest;

namespace {

// One online account, created and connected in the constructor. The process id in the nick tells
// test runs apart. The constructor can only use EXPECT, since ASSERT returns from its function and
// a constructor cannot do that, so a failed login is recorded and the test body still runs.
struct Player {
    OnlineSpy spy;
    std::string email, nick;
    uint32_t id = 0;
    Player(const char* who) : email(freshEmail(who)), nick(std::string(who) + std::to_string(getpid())) {
        EXPECT_EQ(spy.inetCreateAccount(email.c_str(), "pw", nick.c_str()), IRES_OK);
        EXPECT_EQ(spy.inetConnectPM(email.c_str(), "pw", nick.c_str()), IRES_OK);
        id = spy.service().account.getProfileId();
    }
    // Reads the profile's public storage rather than asking the match object. A storage that is
    // not valid gives "?", so a failed read cannot pass for an expected number such as "0".
    std::string stat(const char* key) {
        GameSPY::Storage s = spy.getProfileStorage(0, int(id), GameSPY::Storage::PUBLIC_RO, "");
        return s.isValid() ? s[key] : std::string("?");
    }
};

// Time, kills, deaths and damage are the same for each party; callers vary only the slot n, the
// profile, the team and the status. In the first test "V" ends as a win and "D" as a loss.
std::string party(int n, uint32_t pid, int team, const char* status) {
    std::string t;
    GameSPY::pushPlayerKeyVal(t, "pid", n, int(pid));
    GameSPY::pushPlayerKeyVal(t, "team", n, team);
    GameSPY::pushPlayerKeyVal(t, "faction", n, "wardens");
    GameSPY::pushPlayerKeyVal(t, "time", n, 600);
    GameSPY::pushPlayerKeyVal(t, "ping", n, 12);
    GameSPY::pushPlayerKeyVal(t, "kills", n, 3);
    GameSPY::pushPlayerKeyVal(t, "deaths", n, 1);
    GameSPY::pushPlayerKeyVal(t, "gdamage", n, 500);
    GameSPY::pushPlayerKeyVal(t, "tdamage", n, 0);
    GameSPY::pushPlayerKeyVal(t, "hdamage", n, 0);
    GameSPY::pushPlayerKeyVal(t, "status", n, status);
    return t;
}

// The count is passed apart from the parties and not derived from them, so that a test can make
// the two disagree.
std::string snapshot(const std::string& parties, int count) {
    std::string t;
    GameSPY::pushKeyVal(t, "gamever", "1.0.0");
    GameSPY::pushKeyVal(t, "hostname", "ranked");
    GameSPY::pushKeyVal(t, "mapname", "first");
    GameSPY::pushKeyVal(t, "maxplayers", 4);
    t += parties;
    GameSPY::pushKeyVal(t, "numplayers", count);
    return t;
}

// Binary mode keeps the "\r\n" row ends that the first test searches for. A file that cannot be
// opened gives an empty string, so a search in it fails.
std::string page(const std::string& www) {
    std::ifstream in(www + "/helmora/web/top100.csv", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

using OnlineRanking = OnlineTest;

TEST_F(OnlineRanking, AFinalSnapshotRatesTheMatchOnce) {
    Player host("host"), joiner("joiner");
    host.spy.authProfileStorage(host.id);
    const std::string challenge = host.spy.getProfileChallenge();
    ASSERT_EQ(challenge.size(), 8u);
    std::string proof;
    ASSERT_EQ(joiner.spy.inetGetJoinProof(joiner.id, challenge.c_str(), proof), IRES_OK);
    EXPECT_EQ(host.spy.inetCheckJoinProof(joiner.id, challenge.c_str(), proof.c_str()), IRES_OK);
    // The zeros have the 32 characters of a well-formed token, and profile and challenge are the
    // ones just accepted, so only the proof's content can be at fault.
    EXPECT_EQ(host.spy.inetCheckJoinProof(joiner.id, challenge.c_str(), std::string(32, '0').c_str()),
              IRES_WRONG_PASSWORD)
        << "a made-up proof";
    EXPECT_NE(joiner.spy.inetGetJoinProof(host.id, challenge.c_str(), proof), IRES_OK)
        << "a proof only for one's own profile";

    // Slots 0 and 2 leave a gap on purpose: numplayers is the number of parties, 2, not the
    // highest slot plus one.
    const std::string text = snapshot(party(0, host.id, 1, "V") + party(2, joiner.id, 2, "D"), 2);
    GameSPY::GameMatch match(&host.spy);
    match.Snapshot(text.c_str(), false);
    EXPECT_EQ(match.lastResult, IRES_OK);
    EXPECT_FALSE(match.ranked) << "only the final one counts";
    match.Snapshot(text.c_str(), true);
    EXPECT_EQ(match.lastResult, IRES_OK);
    EXPECT_TRUE(match.ranked);
    match.Snapshot(text.c_str(), true);
    EXPECT_NE(match.lastResult, IRES_OK) << "one final snapshot a match";

    // These are read after the refused second final, so a win count of 1 and a time of 600 also
    // show that the match was not added twice.
    EXPECT_EQ(host.stat("totalWins"), "1");
    // 1516 and 1484 lie 16 points either side of 1500: what the winner gains, the loser gives up.
    EXPECT_EQ(host.stat("totalRanking"), "1516");
    EXPECT_EQ(host.stat("totalTime"), "600");
    EXPECT_EQ(host.stat("totalKills"), "3");
    EXPECT_EQ(joiner.stat("totalLosses"), "1");
    EXPECT_EQ(joiner.stat("totalRanking"), "1484");
    const std::string top = page(www);
    EXPECT_NE(top.find(std::to_string(host.id) + ";1516;1;0;"), std::string::npos) << top;
    // The nick closes its row, so the row end is part of the search. The loser is listed as well.
    EXPECT_NE(top.find(";" + joiner.nick + "\r\n"), std::string::npos) << top;
}

TEST_F(OnlineRanking, AHostRanksNobodyWhoDidNotJoinIt) {
    // The victim is a real, connected account, but it never asks for a join proof and the host
    // never checks one.
    Player host("cheat"), victim("victim");
    host.spy.authProfileStorage(host.id);
    GameSPY::GameMatch match(&host.spy);
    const std::string text = snapshot(party(0, host.id, 1, "V") + party(1, victim.id, 2, "D"), 2);
    match.Snapshot(text.c_str(), true);
    // The snapshot itself is accepted; only the rating is withheld. A caller has to look at
    // ranked, as lastResult does not tell.
    EXPECT_EQ(match.lastResult, IRES_OK);
    EXPECT_FALSE(match.ranked);
    EXPECT_EQ(victim.stat("totalLosses"), "0");
    // The host gains nothing either. "0" rather than "?" also shows that the storage could be
    // read.
    EXPECT_EQ(host.stat("totalWins"), "0");
}

TEST_F(OnlineRanking, SnapshotsAreCheckedAndKeptToTheirHost) {
    Player host("owner"), other("other");
    OnlineService& s = other.spy.service();
    const std::string token(32, 'a');
    const std::string good = snapshot(party(0, host.id, 1, "V"), 1);
    OnlineService::Answer a;
    // Calling the service directly lets the test choose the match token, so that two accounts can
    // name the same match. This first snapshot ties the token to the host's account.
    EXPECT_EQ(host.spy.service().call(host.spy.service().account.getLink(), "snapshot",
                                      {{"match", token}, {"final", "0"}}, &good, true, a),
              IRES_OK);
    EXPECT_NE(s.call(s.account.getLink(), "snapshot", {{"match", token}, {"final", "1"}}, &good, true, a),
              IRES_OK)
        << "another account's match";
    const std::string broken = snapshot(party(0, host.id, 1, "V"), 2);
    // A fresh token keeps the ownership rule out of play, so the refusal comes from the text: one
    // party against a numplayers of 2.
    EXPECT_EQ(s.call(s.account.getLink(), "snapshot", {{"match", std::string(32, 'b')}, {"final", "1"}},
                     &broken, true, a),
              IRES_BAD_PARAMETER)
        << "a count that does not match its parties";
}
