// The host migration's steps on a flow whose found games the test writes:
// the search's candidates and dumps, the connect and the negotiation with a
// bare relay, the new host's wait before it finalises, and the limits. On
// 127.75.30-39.N; the clock stands still until the test moves it.
#include "framework/Framework.h"
#include "flow/GameFlow.h"
#include "flow/GameServerInfo.h"
#include "flow/NetSteps.h"
#include "lua/EventReactor.h"
#include "foundation/Timer.h"
#include "net/BlockRecords.h"
#include "net/ClientSession.h"
#include "net/DataLink.h"
#include "net/ServerSession.h"
#include "net/tests/NetFixture.h"
#include "RunTree.h"
#include "TestGameFlow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

int64_t now = 0;
int64_t clock() {
    return now;
}
void advance(double seconds) {
    now += int64_t(seconds * 1e6);
}

std::vector<std::string> seen;
void record(const std::vector<EventData>& args, void* name) {
    std::string text = static_cast<const char*>(name);
    if (!args.empty() && args[0].getType() == EventData::STRING)
        text += std::string(" ") + static_cast<const char*>(args[0]);
    seen.push_back(text);
}
const char* const EVENTS[] = {"server_disconnected", "migration_end", "dprint"};

class MigratingFlow : public TestGameFlow {
public:
    void searchForGames(sfg_type kind) override { searches.push_back(kind); }
    bool getListOfGameServers(std::list<GameServerInfo>& out) override {
        out.insert(out.end(), found.begin(), found.end());
        return true;
    }
    const char* getSessionId() override { return "S1"; }
    std::list<GameServerInfo> found;
    std::vector<int> searches;
};

GameFlow::GameServerInfo game(const char* key, int mode, const char* session, const char* address) {
    GameFlow::GameServerInfo info;
    GameFlow::GameServerInfo::setText(info.addressKey, key);
    GameFlow::GameServerInfo::setText(info.sessionId, session);
    GameFlow::GameServerInfo::setText(info.publicAddress, address);
    info.gameMode = mode;
    // Found on the local network: joined straight, without a negotiation.
    info.local = true;
    info.queryPort = 7000;
    return info;
}

class FlowMigration : public ::testing::Test {
protected:
    void SetUp() override {
        VX_NEED_PRIVATE_NETWORK();
        now = 1000000;
        Timer::setTestClock(clock, 1000000);
        tree.write("data/Demo.cfg", testConfig("MemoryRenderer"));
        new Framework("../data/Demo.cfg");
        delete Framework::framework->system;
        Framework::framework->system = new TestSystem;
        flow = std::make_unique<MigratingFlow>();
        seen.clear();
        for (const char* e : EVENTS)
            gEventReactor.registerHandler(e, record, const_cast<char*>(e));
    }
    void TearDown() override {
        if (!testsupport::inPrivateNetwork())
            return;
        flow->closeSession();
        for (const char* e : EVENTS)
            gEventReactor.unregisterHandler(e, record);
        gEventReactor.ClearAll();
        flow.reset();
        spy.reset();
        delete Framework::framework;
        Timer::setTestClock(nullptr, 0);
    }
    // A player of a running match whose link to its host is gone.
    void player(const char* address) {
        spy = std::make_unique<nettest::TestSpy>(address);
        flow->gameSpy = spy.get();
        Framework::framework->session = new ClientSession(0, 0, 0, false, nullptr, nullptr, spy.get());
    }
    void frame(const std::vector<GameSPY*>& others = {}) {
        for (GameSPY* s : others)
            s->Think();
        flow->netStep();
        gEventReactor.ExecuteAll();
        platform::sleepMillis(1);
    }
    bool frames(const std::function<bool()>& done, const std::vector<GameSPY*>& others = {}) {
        for (int i = 0; i < 2000 && !done(); ++i)
            frame(others);
        return done();
    }
    int count(const std::string& text) const { return int(std::count(seen.begin(), seen.end(), text)); }
    std::string step() { return flow->getNetStepName(); }

    RunTree tree;
    std::unique_ptr<MigratingFlow> flow;
    std::unique_ptr<nettest::TestSpy> spy;
};

// Answers a re-attaching player as a relay would: the challenge, then the
// response naming host.
void answer(DataLink* far, int host) {
    DataBlock challenge(-1, CHALLENGE, 0, 0, blockrec::Challenge::SIZE, nullptr);
    far->sendDataBlock(&challenge);
    DataBlock response(-1, MIGRATION_RESPONSE, 0, 0, 0, nullptr);
    blockrec::write(response, blockrec::MigrationResponse{host, 1});
    far->sendDataBlock(&response);
}

} // namespace

// Only games in migration with the match's session id are candidates, the
// first in the list's order is tried; a relay that names another host than
// the backup is refused and the next candidate tried; a player accepted but
// never resumed gives up after 40 seconds.
TEST_F(FlowMigration, TheSearchTriesTheFirstCandidateOfTheMatch) {
    player("127.75.30.1");
    nettest::TestSpy first("127.75.30.3"), second("127.75.30.4");
    first.listen(true);
    second.listen(true);
    flow->found = {game("other match", GameFlow::GameServerInfo::MIGRATION, "S2", "127.75.30.2"),
                   game("still playing", GameFlow::GameServerInfo::CLOSED_PLAYING, "S1", "127.75.30.2"),
                   game("first", GameFlow::GameServerInfo::MIGRATION, "S1", "127.75.30.3"),
                   game("second", GameFlow::GameServerInfo::MIGRATION, "S1", "127.75.30.4")};
    flow->setNetStepStage(netsteps::newMigrationSearch(*flow, false, 1));
    EXPECT_EQ(flow->searches, std::vector<int>{SFG_MIGRATION_LAN});
    frame();
    EXPECT_EQ(step(), "NetStepMigrationSearch");
    gEventReactor.postEvent("serverlist_updated");
    frame();
    frame();
    EXPECT_EQ(step(), "NetStepMigrationConnect");
    EXPECT_EQ(flow->searches, (std::vector<int>{SFG_MIGRATION_LAN, SFG_NONE}));
    ASSERT_TRUE(frames([&] { return step() != "NetStepMigrationConnect"; }, {&first, &second}));
    EXPECT_EQ(count("dprint Link to migration server established"), 1);
    EXPECT_EQ(step(), "NetStepMigrationNegotiate");
    ASSERT_EQ(first.incoming.size(), 1u);
    EXPECT_TRUE(second.incoming.empty());

    // The first names participant 3: not the backup host.
    answer(first.incoming.front(), 3);
    ASSERT_TRUE(frames([&] { return step() != "NetStepMigrationNegotiate"; }, {&first, &second}));
    EXPECT_EQ(count("dprint Client migration join to new server refused"), 1);
    EXPECT_EQ(step(), "NetStepMigrationSearch");
    gEventReactor.postEvent("serverlist_updated");
    ASSERT_TRUE(frames([&] { return step() == "NetStepMigrationNegotiate"; }, {&first, &second}));
    ASSERT_EQ(second.incoming.size(), 1u);
    answer(second.incoming.front(), 1);
    ASSERT_TRUE(frames([&] { return step() != "NetStepMigrationNegotiate"; }, {&first, &second}));
    EXPECT_EQ(count("dprint Client migration join to new server accepted"), 1);
    EXPECT_EQ(step(), "NetStepMigrationWait");
    EXPECT_EQ(Framework::framework->session->getHostParticipantId(), 1);

    advance(39.9);
    frame({&first, &second});
    EXPECT_EQ(step(), "NetStepMigrationWait");
    advance(0.2);
    frame({&first, &second});
    EXPECT_EQ(step(), "none");
    EXPECT_EQ(count("server_disconnected"), 1);
    EXPECT_EQ(count("migration_end"), 0);
}

// A relay that closes the link at once (its player has not yet noticed the
// host gone) is asked again after a new search; one that keeps closing it
// ends the migration after six more tries.
TEST_F(FlowMigration, ARelayThatClosesTheLinkIsAskedAgainAFewTimes) {
    player("127.75.33.1");
    nettest::TestSpy backup("127.75.33.2");
    flow->found = {game("backup", GameFlow::GameServerInfo::MIGRATION, "S1", "127.75.33.2")};
    flow->setNetStepStage(netsteps::newMigrationSearch(*flow, false, 1));
    // Each search finds the relay again.
    auto listed = [&] {
        if (step() == "NetStepMigrationSearch")
            gEventReactor.postEvent("serverlist_updated");
    };
    ASSERT_TRUE(frames(
        [&] {
            listed();
            return count("dprint Link to migration server is closed") == 1;
        },
        {&backup}));
    backup.listen(true);
    ASSERT_TRUE(frames(
        [&] {
            listed();
            return step() == "NetStepMigrationNegotiate";
        },
        {&backup}));
    EXPECT_EQ(count("dprint Link to migration server established"), 1);
    EXPECT_EQ(count("server_disconnected"), 0);

    flow->setNetStepStage(netsteps::newMigrationSearch(*flow, false, 1));
    backup.listen(false);
    ASSERT_TRUE(frames(
        [&] {
            listed();
            return step() == "none";
        },
        {&backup}));
    EXPECT_EQ(count("dprint Link to migration server is closed"), 1 + 7);
    EXPECT_EQ(count("server_disconnected"), 1);
}

// With nobody found the search dumps its (empty) candidates every five
// seconds and ends after the seventh dump.
TEST_F(FlowMigration, ASearchWithoutCandidatesEndsAfterItsSeventhDump) {
    player("127.75.31.1");
    flow->found = {game("other match", GameFlow::GameServerInfo::MIGRATION, "S2", "127.75.31.2")};
    flow->setNetStepStage(netsteps::newMigrationSearch(*flow, true, 1));
    EXPECT_EQ(flow->searches, std::vector<int>{SFG_MIGRATION_INTERNET});
    gEventReactor.postEvent("serverlist_updated");
    for (int dump = 1; dump <= 7; ++dump) {
        frame();
        EXPECT_EQ(count("dprint migration _peer dump end"), dump - 1);
        EXPECT_EQ(step(), "NetStepMigrationSearch") << dump;
        advance(5.01);
        frame();
    }
    EXPECT_EQ(count("dprint migration _peer dump begin"), 7);
    EXPECT_EQ(count("dprint migration _peer dump end"), 7);
    EXPECT_EQ(count("server_disconnected"), 1);
    EXPECT_EQ(step(), "none");
    EXPECT_EQ(flow->searches, (std::vector<int>{SFG_MIGRATION_INTERNET, SFG_NONE}));
}

// The backup host takes its standby relay over at once but finalises no
// sooner than 20 seconds later, even with its own session re-attached
// long before; then the resume brings it back to the match step.
TEST_F(FlowMigration, TheNewHostWaitsItsTwentySecondsBeforeItResumes) {
    player("127.75.32.1");
    flow->relay = new ServerSession(0, 0, 0, nullptr, -1, spy.get());
    flow->setNetStepStage(netsteps::newMigrationNegotiate(*flow));
    EXPECT_TRUE(Framework::framework->session->isHosting());
    for (int i = 0; i < 50; ++i)
        frame();
    EXPECT_TRUE(flow->relay->isAdmitted(-1));
    EXPECT_EQ(step(), "NetStepMigrationNegotiate");
    advance(19.9);
    frame();
    EXPECT_EQ(step(), "NetStepMigrationNegotiate");
    advance(0.2);
    frame();
    EXPECT_EQ(step(), "NetStepMigrationWait");
    ASSERT_TRUE(frames([&] { return step() != "NetStepMigrationWait"; }));
    EXPECT_EQ(step(), "NetStepSession");
    EXPECT_EQ(count("migration_end"), 1);
    EXPECT_EQ(count("server_disconnected"), 0);
}

// A guest's session searches for the backup host where it found the game: a
// game joined through a negotiation is on the internet, one joined straight
// on the local network, whatever this machine hosted before.
TEST_F(FlowMigration, AGuestKnowsWhetherItJoinedAnInternetGame) {
    player("127.75.30.1");
    CreateGameParams hosted;
    hosted.gameType = 0x11;
    flow->hostedParams = hosted;
    flow->joinGame("127.75.30.2", 0, nullptr, 0, "");
    EXPECT_EQ(flow->hostedParams.gameType, 0x01) << "joined on the local network";
    flow->joinGame("127.75.30.2", 0, nullptr, 7000, "");
    EXPECT_EQ(flow->hostedParams.gameType, 0x11) << "joined through a negotiation";
}
