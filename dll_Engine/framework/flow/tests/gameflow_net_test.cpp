// The multiplayer steps of the game flow: a host flow with guests as bare
// client sessions, and a guest flow against a bare wrapper, all on 127.73.T.N.
#include "drivers/NullSystem.h"
#include "foundation/Timer.h"
#include "framework/Framework.h"
#include "framework/flow/GameFlow.h"
#include "framework/lua/EventReactor.h"
#include "net/BlockRecords.h"
#include "net/ClientSession.h"
#include "net/HostSettings.h"
#include "net/Participant.h"
#include "net/ServerSession.h"
#include "net/WireBytes.h"
#include "net/tests/NetFixture.h"
#include "RunTree.h"
#include "TestGameFlow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Counts microseconds: advance() adds one million for each second. Nothing else moves it during a
// test, so time-outs depend on the test and not on the machine's speed.
int64_t fakeNow = 0;
int64_t clockNow() {
    return fakeNow;
}

// Events in the order they ran, filled by record() and emptied in SetUp.
std::vector<std::string> posted;
// The handler's user pointer is the event name. A text argument is added after a colon, as in
// "joingame_refused:wrong password"; with no argument, or a first one of another type, the bare
// name is stored.
void record(const std::vector<EventData>& args, void* name) {
    std::string text = static_cast<const char*>(name);
    if (!args.empty() && args[0].getType() == EventData::STRING)
        text += std::string(":") + static_cast<const char*>(args[0]);
    posted.push_back(text);
}
// Only events listed here reach posted, so the exact comparisons in the tests say nothing about
// others. The literals live as long as the process, which makes their addresses usable as handler
// data.
const char* const EVENTS[] = {"joingame_refused", "joingame_timeout",  "negotiation_start",
                              "negotiation_end",  "gamestart_timeout", "server_disconnected"};

// A wrapper that hands incoming connections to the flow's relay.
class FlowSpy : public nettest::TestSpy {
public:
    FlowSpy(const char* address, GameFlow*& flow) : TestSpy(address), flow(flow) {}
    void onConnectAttempt(Connection* c, unsigned ip, unsigned short port, int latency,
                          const unsigned char* data, int length) override {
        // The relay is looked up at each attempt, since the flow may have none yet; until then the
        // base class takes the connection.
        if (flow && flow->relay)
            flow->relay->onConnectAttempt(static_cast<DataLink*>(c), ip, port, latency, data,
                                          unsigned(length));
        else
            TestSpy::onConnectAttempt(c, ip, port, latency, data, length);
    }
    // A reference to the fixture's pointer, so the flow can be set after the wrapper is built. The
    // pointer must outlive the wrapper.
    GameFlow*& flow;
};

// Answers the questions the network steps put to a game with values a test can change, and keeps
// incoming chat as text.
class NetFlow : public TestGameFlow {
public:
    int getHostSettingsSize() override { return int(sizeof(HostSettings)); }
    // Must agree with the 80 given to the client sessions built by hand below.
    int getParticipantInfoSize() override { return 80; }
    HostSettings* getHostSettings() override { return &settings; }
    bool canJoinNewParticipant() override { return canJoin; }
    bool fillParticipantInfo(void*, void* record, unsigned long) override {
        // A marker byte the host test looks for in the guest's copy of the participant record.
        static_cast<uint8_t*>(record)[0] = 77;
        return freeSlot;
    }
    bool processJoiningGranted() override { return true; }
    void processChatMsg(int from, const char* text, int kind) override {
        // Sender 0, text "hello" and kind 1 are stored as "0 hello 1".
        chats.push_back(std::to_string(from) + " " + text + " " + std::to_string(kind));
    }
    std::vector<std::string> chats;
    HostSettings settings{};
    bool canJoin = true;
    bool freeSlot = true;
};

class GameFlowNetTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakeNow = 1000000;
        Timer::setTestClock(clockNow, 1000000);
        // Written before the Framework is built, because its Config ends the process when the file
        // cannot be read.
        tree.write("data/Demo.cfg", testConfig("MemoryRenderer"));
        // The result needs no variable: the constructor stores itself in Framework::framework.
        new Framework("../data/Demo.cfg");
        delete Framework::framework->system;
        // The Framework deletes whatever system points to, so it owns the replacement.
        Framework::framework->system = new TestSystem;
        flow = new NetFlow;
        posted.clear();
        for (const char* e : EVENTS)
            gEventReactor.registerHandler(e, record, const_cast<char*>(e));
    }
    void TearDown() override {
        // closeSession() reaches the session through the Framework, so both the flow and the
        // Framework must still exist here.
        flow->closeSession();
        for (const char* e : EVENTS)
            gEventReactor.unregisterHandler(e, record);
        gEventReactor.ClearAll();
        delete flow;
        flow = nullptr;
        // Released after the flow, which holds a bare pointer to it in gameSpy.
        spy.reset();
        delete Framework::framework;
        Timer::setTestClock(nullptr, 0);
    }
    void useSpy(const char* address) {
        spy = std::make_unique<FlowSpy>(address, flowPointer);
        // FlowSpy needs a reference to a GameFlow*, which a NetFlow* variable cannot bind to;
        // hence the second pointer.
        flowPointer = flow;
        flow->gameSpy = spy.get();
    }
    // One round: the other wrappers are pumped first, then the flow takes its network step and the
    // events it queued are run. The short real sleep gives socket traffic time to arrive, while
    // the fake clock stands still. A loop of 3000 rounds therefore waits at least about three
    // seconds before it gives up.
    void frame(const std::vector<GameSPY*>& others = {}) {
        for (GameSPY* s : others)
            s->Think();
        flow->netStep();
        gEventReactor.ExecuteAll();
        platform::sleepMillis(1);
    }
    static void advance(double seconds) { fakeNow += int64_t(seconds * 1e6); }

    RunTree tree;
    NetFlow* flow = nullptr;
    GameFlow* flowPointer = nullptr;
    std::unique_ptr<FlowSpy> spy;
};

struct Joiner {
    // Declared before the session so that it is destroyed after it; the session is built on this
    // wrapper.
    std::unique_ptr<nettest::TestSpy> spy;
    std::unique_ptr<ClientSession> session;
    char reason[256] = {};
    ClientSession::granted_t answer = ClientSession::WAITING;
};

} // namespace

TEST_F(GameFlowNetTest, TheHostsChecksInTheirOrder) {
    useSpy("127.73.20.1");
    CreateGameParams params;
    params.gameType = 1;
    params.setPassword("pw");
    ASSERT_TRUE(flow->initHost(params));
    EXPECT_STREQ(flow->getNetStepName(), "NetStepNegotiating");
    frame();
    EXPECT_EQ(posted, std::vector<std::string>{"negotiation_start"});

    struct Case {
        const char* build;
        const char* password;
        bool canJoin, freeSlot;
        ClientSession::granted_t answer;
        const char* reason;
    };
    // The first row has both a wrong build and a wrong password, so its answer shows that the
    // version is checked before the password. Each of the next three rows has a single fault, and
    // the last has none.
    const Case cases[] = {
        {"2", "bad", true, true, ClientSession::REFUSED, "incorrect version"},
        {"1", "bad", true, true, ClientSession::REFUSED, "wrong password"},
        {"1", "pw", false, true, ClientSession::REFUSED, "canJoinNewParticipant() returned 0"},
        {"1", "pw", true, false, ClientSession::REFUSED, "No free slots"},
        {"1", "pw", true, true, ClientSession::GRANTED, ""},
    };
    // The host has address 1, so the five guests take 2 to 6.
    int n = 2;
    for (const Case& c : cases) {
        flow->canJoin = c.canJoin;
        flow->freeSlot = c.freeSlot;
        // A new guest for each case, gone at the end of the round, so no answer carries over.
        Joiner j;
        std::string address = "127.73.20." + std::to_string(n++);
        j.spy = std::make_unique<nettest::TestSpy>(address.c_str());
        // connect() gets a valid pointer even though the data length is 0.
        static const unsigned char none[1] = {0};
        auto* link = static_cast<DataLink*>(j.spy->connect("127.73.20.1", none, 0, 0, 0));
        j.session = std::make_unique<ClientSession>(int(sizeof(HostSettings)), 0, 80, false, link, nullptr,
                                                    j.spy.get());
        // The bound keeps a lost connection from hanging the test.
        for (int i = 0; i < 3000 && !link->isConnected(); ++i)
            frame({j.spy.get()});
        const char data[2] = {1, 2};
        j.session->requestJoining(data, 2, c.password, c.build);
        for (int i = 0; i < 3000 && j.answer == ClientSession::WAITING; ++i) {
            frame({j.spy.get()});
            j.answer = j.session->joiningGranted(j.reason, sizeof j.reason);
        }
        // The expected reason is printed on failure to show which row it was.
        EXPECT_EQ(j.answer, c.answer) << c.reason;
        if (c.answer == ClientSession::REFUSED) {
            EXPECT_STREQ(j.reason, c.reason);
        } else {
            // No flow drives this bare session, so the test calls negotiate() itself while the
            // participant records travel.
            for (int i = 0; i < 50; ++i) {
                frame({j.spy.get()});
                j.session->negotiate();
            }
            // Asserted because the next check dereferences the result.
            ASSERT_NE(j.session->getParticipant(j.session->getMyParticipantId()), nullptr);
            // The marker 77 was written to byte 0 of the game's record, which starts at byte 4 of
            // the payload.
            EXPECT_EQ(j.session->getParticipant(j.session->getMyParticipantId())->recordBlock->payload[4],
                      77);
            // The host's own session must know the guest under the same id.
            EXPECT_NE(Framework::framework->session->getParticipant(j.session->getMyParticipantId()),
                      nullptr);
        }
    }
}

TEST_F(GameFlowNetTest, AGuestsJoinTimesOutAndBeatsEveryThreeSeconds) {
    useSpy("127.73.21.2");
    nettest::TestSpy host("127.73.21.1");
    host.listen(true);
    const char data[1] = {1};
    flow->joinGame("127.73.21.1", 1, const_cast<char*>(data), 7000, "");
    EXPECT_STREQ(flow->getNetStepName(), "NetStepConnecting");
    // Stops at any change of step; the assertion below then checks that it was the right one.
    for (int i = 0; i < 3000 && std::string(flow->getNetStepName()) == "NetStepConnecting"; ++i)
        frame({&host});
    ASSERT_STREQ(flow->getNetStepName(), "NetStepJoining");
    EXPECT_FLOAT_EQ(flow->getNetStepTimeout(), 30.0f);
    ASSERT_EQ(host.incoming.size(), 1u);

    // Nobody answers: BEATs every 3 s, then the time-out.
    int beats = 0;
    // Nine steps of 3 s make 27 s, so nine beats are due and 3 of the 30 seconds remain.
    for (int s = 0; s < 9; ++s) {
        advance(3.0);
        // Several rounds at a standing clock, so that the beat gets through before the blocks are
        // counted.
        for (int i = 0; i < 20; ++i)
            frame({&host});
        // Received blocks belong to the caller, so each is deleted after its type is read.
        while (DataBlock* b = host.incoming[0]->recvDataBlock()) {
            beats += b->type == BEAT;
            delete b;
        }
    }
    EXPECT_EQ(beats, 9);
    EXPECT_NEAR(flow->getNetStepTimeout(), 3.0f, 0.01f);
    // No event may come before the limit is reached.
    EXPECT_TRUE(posted.empty());
    // 27 + 4 = 31 s, just past the 30 s limit.
    advance(4.0);
    frame({&host});
    EXPECT_EQ(posted, std::vector<std::string>{"joingame_timeout"});
    EXPECT_STREQ(flow->getNetStepName(), "none");
    EXPECT_EQ(Framework::framework->session, nullptr);
}

TEST_F(GameFlowNetTest, ARefusedGuestGoesBackToIdle) {
    useSpy("127.73.22.2");
    // This host has no relay, so nothing answers by itself and the test writes the refusal by
    // hand.
    nettest::TestSpy host("127.73.22.1");
    host.listen(true);
    flow->joinGame("127.73.22.1", 0, nullptr, 7000, "");
    for (int i = 0; i < 3000 && std::string(flow->getNetStepName()) != "NetStepJoining"; ++i)
        frame({&host});
    // Checked first because the refusal is sent through incoming[0].
    ASSERT_EQ(host.incoming.size(), 1u);
    DataBlock refusal(-1, JOINING_REFUSED, 0, 0, 0, nullptr);
    blockrec::JoiningRefused r;
    r.code = 1;
    std::strcpy(r.reason, "wrong password");
    blockrec::write(refusal, r);
    host.incoming[0]->sendDataBlock(&refusal);
    for (int i = 0; i < 3000 && posted.empty(); ++i)
        frame({&host});
    // The reason from the wire must arrive as the event's text argument.
    EXPECT_EQ(posted, std::vector<std::string>{"joingame_refused:wrong password"});
    EXPECT_STREQ(flow->getNetStepName(), "none");
    EXPECT_EQ(Framework::framework->session, nullptr);
}

namespace {
// A host without a flow: the relay and the host's own session on a wrapper
// that hands connections to the relay; every join request is granted.
class BareHost : public nettest::TestSpy {
public:
    explicit BareHost(const char* address) : TestSpy(address) {
        // The session runs over the relay's loopback link, so the relay comes first. Listening
        // starts last, because onConnectAttempt() uses the relay without a check.
        relay = std::make_unique<ServerSession>(int(sizeof(HostSettings)), 0, 80, &settings, 0, this);
        session = std::make_unique<ClientSession>(int(sizeof(HostSettings)), 0, 80, true,
                                                  relay->getLoopback(true), &settings, this);
        listen(true);
    }
    ~BareHost() override {
        // Reverse order of construction: the session goes while the relay whose link it uses still
        // exists.
        session.reset();
        relay.reset();
    }
    void onConnectAttempt(Connection* c, unsigned ip, unsigned short port, int latency,
                          const unsigned char* data, int length) override {
        relay->onConnectAttempt(static_cast<DataLink*>(c), ip, port, latency, data, unsigned(length));
    }
    // Traffic passes through in one call: the wrapper takes it in, the relay receives, and the
    // session negotiates and leaves its events to be walked.
    void frame() {
        Think();
        relay->receive(true);
        session->negotiate();
        Channel* ev = session->getEvents();
        ev->resetIterator();
        while (DataBlock* b = ev->getNextDataBlock()) {
            if (b->type == REQUEST_JOIN) {
                DataBlock grant(-1, JOINING_GRANTED, 0, 0, blockrec::ParticipantRecord::SIZE, nullptr);
                // The first four bytes of the request are sent back in the grant.
                std::memcpy(grant.payload, b->payload, 4);
                session->sendToServer(-1, &grant);
            }
        }
        // Emptied after the walk so that the same request is not granted again in the next frame.
        // Unlike blocks from recvDataBlock(), those read here are not deleted by the reader.
        ev->clear();
    }
    HostSettings settings{};
    std::unique_ptr<ServerSession> relay;
    std::unique_ptr<ClientSession> session;
};
} // namespace

TEST_F(GameFlowNetTest, AGuestReachesTheLobbyGetsChatAndLosesItsHost) {
    useSpy("127.73.23.2");
    auto host = std::make_unique<BareHost>("127.73.23.1");
    // Set before the guest joins; finding 12 in the flow's settings later shows that the host's
    // settings crossed over.
    host->settings.worldVersion = 12;
    flow->joinGame("127.73.23.1", 0, nullptr, 7000, "");
    // Both sides must be stepped, as neither runs on its own.
    for (int i = 0; i < 3000 && posted.empty(); ++i) {
        host->frame();
        frame();
    }
    EXPECT_EQ(posted, std::vector<std::string>{"negotiation_start"});
    EXPECT_STREQ(flow->getNetStepName(), "NetStepNegotiating");
    EXPECT_TRUE(flow->joined);
    EXPECT_EQ(flow->settings.worldVersion, 12);

    blockrec::Chat chat;
    chat.mode = 1;
    std::strcpy(chat.text, "hello");
    DataBlock b(-1, CHAT, 0, 0, 0, nullptr);
    blockrec::write(b, chat);
    // Sent by the host's own session, which the guest is expected to see as participant 0.
    host->session->sendToServer(-1, &b);
    for (int i = 0; i < 3000 && flow->chats.empty(); ++i) {
        host->frame();
        frame();
    }
    EXPECT_EQ(flow->chats, std::vector<std::string>{"0 hello 1"});

    // The host goes: the lobby ends.
    host.reset();
    // One event is already stored, so the loop waits for the second. Only the guest is stepped
    // now.
    for (int i = 0; i < 3000 && posted.size() < 2; ++i)
        frame();
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(posted, (std::vector<std::string>{"negotiation_start", "negotiation_end"}));
}
