// The per-tick network loop of a host flow: ticks released by the relay's
// END_TURNs, orders and events taken in at their tick for the party of
// their real sender, and what a hostile or broken block leaves behind.
#include "foundation/Timer.h"
#include "framework/Framework.h"
#include "flow/GameFlow.h"
#include "flow/CreateGameParams.h"
#include "flow/IChecksum.h"
#include "lua/EventReactor.h"
#include "net/ClientSession.h"
#include "net/DataBlock.h"
#include "net/ServerSession.h"
#include "net/Session.h"
#include "net/WireBytes.h"
#include "world/Messenger.h"
#include "world/OrderReplay.h"
#include "world/World.h"
#include "net/tests/NetFixture.h"
#include "RunTree.h"
#include "TestGameFlow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

int64_t fakeNow = 0;
int64_t clockNow() {
    return fakeNow;
}

// Participant 0 (the host) commands party 2; an event id can be refused.
// 127.73.75.N, N by the running test's place in this file.
std::string ownAddress() {
    static const char* const tests[] = {
        "TicksWaitForTheirTurnOneAFrame", "AnEventTravelsToItsTickWithOnlyTheBytesItCarried",
        "BlocksFromNobodyOrForOthersOrBrokenChangeNothing", "AMismatchSetsTheErrorAndAsksForTheReset"};
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    int n = 10;
    for (int i = 0; i < int(sizeof tests / sizeof tests[0]); ++i)
        if (name == tests[i])
            n = i + 1;
    return "127.73.75." + std::to_string(n);
}

class OrderFlow : public TestGameFlow {
public:
    int getHostSettingsSize() override { return 0; }
    int partyOfParticipant(int participantId) override {
        auto it = parties.find(participantId);
        return it == parties.end() ? -1 : it->second;
    }
    bool networkEventAllowed(int eventId, const uint8_t*, int, int party) override {
        return party >= 0 && eventId != refusedEvent;
    }
    void processCheat(const char* text) override { cheats.push_back(text); }
    void signalEndPlay() override { ++endPlays; }

    std::map<int, int> parties{{0, 2}};
    int refusedEvent = -1;
    std::vector<std::string> cheats;
    int endPlays = 0;
};

class LockstepLoop : public ::testing::Test {
protected:
    void SetUp() override {
        VX_NEED_PRIVATE_NETWORK();
        fakeNow = 1000000;
        Timer::setTestClock(clockNow, 1000000);
        tree.write("data/Demo.cfg", testConfig("MemoryRenderer"));
        new Framework("../data/Demo.cfg");
        fw = Framework::framework;
        delete fw->system;
        fw->system = new TestSystem;
        if (!fw->messenger)
            fw->messenger = new Messenger;
        flow = new OrderFlow;
        flow->initMultiplayerStuff();
        // The host's own link to its relay is a loop-back pair of the wrapper.
        // ctest runs the tests side by side: each binds an address of its own.
        spy = std::make_unique<nettest::TestSpy>(ownAddress().c_str());
        flow->gameSpy = spy.get();
        CreateGameParams params;
        ASSERT_TRUE(flow->initHost(params));
        session = fw->session;
        // The host's lobby, as its negotiating step runs it.
        for (int i = 0; i < 50 && !session->getMyParticipant(); ++i) {
            flow->relay->receive(true);
            session->negotiate();
        }
        ASSERT_NE(session->getMyParticipant(), nullptr);
        session->readyForStart();
        bool started = false;
        for (int i = 0; i < 50 && !started; ++i) {
            flow->relay->receive(false);
            started = session->receivedStartSignal();
        }
        ASSERT_TRUE(started);
        // The lobby's step stays, never run: leaving it would leave the lobby.
        flow->gameState = GameFlow::PLAY;
    }
    void TearDown() override {
        if (!testsupport::inPrivateNetwork())
            return;
        flow->closeSession();
        flow->gameSpy = nullptr;
        spy.reset();
        gEventReactor.ClearAll();
        // The flow made the order record and frees it.
        delete flow;
        delete Framework::framework;
        Timer::setTestClock(nullptr, 0);
    }
    // One frame of a due tick: the relay and the session take what came.
    void frame(bool relay = true) {
        if (relay) {
            spy->Think();
            flow->relay->receive(false);
            session->receive();
            flow->processSessionEvents();
        }
        flow->tickAccumulator = fw->tickLength;
        flow->multiplayerLoop();
    }
    // Frames until the tick count reaches tick (bounded by count).
    void runTo(int tick) {
        for (int i = 0; i < 200 && fw->tickCount < tick; ++i)
            frame();
        ASSERT_EQ(fw->tickCount, tick);
    }
    DataBlock message(int participant, int targetId, int kind, int words) {
        DataBlock b(participant, MESSAGE, 0, fw->tickCount, 24 + 4 * words, nullptr);
        wire::putInt(b.payload, -1);
        wire::putInt(b.payload + 4, -1);
        wire::putInt(b.payload + 8, targetId);
        wire::putInt(b.payload + 12, targetId == -1 ? -1 : 0);
        wire::putInt(b.payload + 16, kind);
        wire::putInt(b.payload + 20, fw->tickCount);
        for (int k = 0; k < words; ++k)
            wire::putInt(b.payload + 24 + 4 * k, 2 + k);
        return b;
    }
    // Hands the blocks to the tick's orders channel, as the session does.
    void process(const std::vector<DataBlock>& blocks) {
        for (const DataBlock& b : blocks)
            session->getOrders()->addDataBlockToEnd(new DataBlock(b));
        flow->processOrdersFromOtherPlayers();
    }

    RunTree tree;
    std::unique_ptr<nettest::TestSpy> spy;
    Framework* fw = nullptr;
    OrderFlow* flow = nullptr;
    ClientSession* session = nullptr;
};

} // namespace

TEST_F(LockstepLoop, TicksWaitForTheirTurnOneAFrame) {
    EXPECT_NE(World::turnAvailable, nullptr);
    // Without the relay's word only the ticks before the delay may run.
    for (int i = 0; i < 10; ++i)
        frame(false);
    EXPECT_EQ(fw->tickCount, Session::DELAY_IN_TURNS - 1);
    EXPECT_FALSE(World::turnAvailable(Session::DELAY_IN_TURNS));
    // Waiting piles up no ticks.
    flow->tickAccumulator = 10 * fw->tickLength;
    flow->multiplayerLoop();
    EXPECT_LE(flow->tickAccumulator, fw->tickLength);
    // Each END_TURN was stamped with the tick its orders reach: the ticks go on,
    // one a frame.
    for (int i = 0; i < 30; ++i) {
        const int before = fw->tickCount;
        frame();
        EXPECT_LE(fw->tickCount, before + 1);
    }
    EXPECT_GE(fw->tickCount, 30);
    // The last tick's END_TURN is still on its way to the relay.
    EXPECT_EQ(flow->relay->getLastAnnouncedTick(), fw->tickCount - 2 + Session::DELAY_IN_TURNS);
    EXPECT_FALSE(flow->checksumError);
    flow->closeSession();
    EXPECT_EQ(World::turnAvailable, nullptr);
}

TEST_F(LockstepLoop, AnEventTravelsToItsTickWithOnlyTheBytesItCarried) {
    runTo(5);
    const int32_t data[2] = {2, 41};
    EXPECT_TRUE(flow->sendEventMsg(58, data, sizeof data, 0));
    // Stamped the delay ahead: not there one tick early, there at its tick.
    runTo(5 + Session::DELAY_IN_TURNS - 1);
    EXPECT_EQ(fw->messenger->getQueuedCount(58), 0);
    runTo(5 + Session::DELAY_IN_TURNS);
    ASSERT_EQ(fw->messenger->getQueuedCount(58), 1);
    const Message* e = (*fw->messenger->getQueue(58))[0];
    EXPECT_EQ(e->tickNo, 5 + Session::DELAY_IN_TURNS);
    EXPECT_EQ(e->parameters[1].getInt(), 41);
    EXPECT_EQ(e->parameters[2].getInt(), 0);
    OrderReplay::Data* r = fw->orderReplay->rewind();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->count, 2);
    EXPECT_EQ(r->party, 2);
    EXPECT_EQ(r->receiver.getId(), -1);
    EXPECT_EQ(r->parameters[2].getInt(), 0);

    // An observer's command channel is closed: nothing leaves, still true.
    session->closeCommandChannel();
    EXPECT_TRUE(flow->sendEventMsg(58, data, sizeof data, 0));
    runTo(fw->tickCount + Session::DELAY_IN_TURNS + 1);
    EXPECT_EQ(fw->orderReplay->getCount(), 1);
}

TEST_F(LockstepLoop, BlocksFromNobodyOrForOthersOrBrokenChangeNothing) {
    runTo(2);
    // Stale bytes past the block's length are never read.
    DataBlock stale = message(0, -1, 59, 2);
    std::memset(stale.payload + stale.length, 0xAB, 100);
    process({stale});
    ASSERT_EQ(fw->messenger->getQueuedCount(59), 1);
    EXPECT_EQ((*fw->messenger->getQueue(59))[0]->parameters[2].getInt(), 0);
    ASSERT_EQ(fw->orderReplay->getCount(), 1);
    EXPECT_EQ(fw->orderReplay->rewind()->parameters[2].getInt(), 0);

    flow->refusedEvent = 60;
    DataBlock shortBlock = message(0, -1, 59, 0);
    shortBlock.length = 20;
    DataBlock oversize = message(0, -1, 59, 0);
    oversize.length = 24 + 4 * Messenger::MAX_WORDS + 4;
    DataBlock unterminated(0, CHEAT, 0, 2, 4, "abcd");
    process({
        message(5, -1, 59, 2),  // a participant without a party
        message(0, -1, 60, 2),  // an event the match refuses
        message(0, 7, 3, 2),    // an order to no entity of the party
        message(0, -1, 999, 2), // no such event
        shortBlock, oversize, unterminated, DataBlock(5, CHEAT, 0, 2, 5, "gold"), // an observer's cheat
    });
    EXPECT_EQ(fw->messenger->getQueuedCount(59), 1);
    EXPECT_EQ(fw->messenger->getQueuedCount(60), 0);
    EXPECT_EQ(fw->orderReplay->getCount(), 1);
    EXPECT_TRUE(flow->cheats.empty());

    process({DataBlock(0, CHEAT, 0, 2, 5, "gold"), DataBlock(-1, END_REPLAY, 0, 2, 0, nullptr)});
    EXPECT_EQ(flow->cheats, std::vector<std::string>{"gold"});
    EXPECT_EQ(flow->endPlays, 1);
    EXPECT_EQ(session->getOrders()->size(), 0);
}

TEST_F(LockstepLoop, AMismatchSetsTheErrorAndAsksForTheReset) {
    runTo(2);
    process({DataBlock(0, POVS_MISMATCH, 0, 2, 0, nullptr)});
    EXPECT_TRUE(flow->checksumError);
    EXPECT_EQ(flow->statusText, "RUNNING UNDER CHECKSUM ERROR...");
}
