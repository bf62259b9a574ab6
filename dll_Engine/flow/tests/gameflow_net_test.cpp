// The multiplayer steps of the game flow: a host flow with guests as bare
// client sessions, and a guest flow against a bare wrapper, all on 127.73.T.N.
#include "drivers/NullSystem.h"
#include "foundation/Random.h"
#include "foundation/Timer.h"
#include "framework/Framework.h"
#include "flow/GameFlow.h"
#include "lua/EventReactor.h"
#include "net/BlockRecords.h"
#include "net/ClientSession.h"
#include "net/HostSettings.h"
#include "net/Participant.h"
#include "net/NetLog.h"
#include "net/ServerSession.h"
#include "net/Session.h"
#include "net/WireBytes.h"
#include "framework/ObjectFactory.h"
#include "graphics/memory/MemoryRenderer.h"
#include "flow/CreateGameParams.h"
#include "net/tests/NetFixture.h"
#include "RunTree.h"
#include "TestGameFlow.h"
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The test clock's reading, in millionths of a second: startEngine resets it to 1000000 and
// registers that rate with Timer, so advance(3.0) adds 3000000. It moves nowhere else, so
// time-outs and beats depend on advance and not on how fast the test runs.
int64_t fakeNow = 0;
int64_t clockNow() {
    return fakeNow;
}

// The events dispatched since the last clear, in order. Tests compare the whole vector, so an
// extra or repeated event fails them as surely as a missing one.
std::vector<std::string> posted;
// One handler serves all the watched events, because each registration passes the event's own name
// as user data. A leading string argument is appended: joingame_refused with "wrong password" is
// stored as "joingame_refused:wrong password", while an event without one is stored under its bare
// name.
void record(const std::vector<EventData>& args, void* name) {
    std::string text = static_cast<const char*>(name);
    if (!args.empty() && args[0].getType() == EventData::STRING)
        text += std::string(":") + static_cast<const char*>(args[0]);
    posted.push_back(text);
}
// Only these events reach posted. A name added here also shows up in the exact comparisons of
// tests that never meant to look at it.
const char* const EVENTS[] = {"joingame_refused",  "joingame_timeout",  "negotiation_start",
                              "negotiation_end",   "gamestart_timeout", "server_disconnected",
                              "LAUNCH_PLAY_FINAL", "migration_begin"};

// A wrapper that hands incoming connections to the flow's relay.
class FlowSpy : public nettest::TestSpy {
public:
    // Takes the flow pointer by reference, so the wrapper can be built while the pointer is still
    // null and sees the flow as soon as it is set.
    FlowSpy(const char* address, GameFlow*& flow) : TestSpy(address), flow(flow) {}
    void onConnectAttempt(Connection* c, unsigned ip, unsigned short port, int latency,
                          const unsigned char* data, int length) override {
        // The relay exists only while the flow hosts. At other times the attempt falls back to the
        // fixture's own handling.
        if (flow && flow->relay)
            flow->relay->onConnectAttempt(static_cast<DataLink*>(c), ip, port, latency, data,
                                          unsigned(length));
        else
            TestSpy::onConnectAttempt(c, ip, port, latency, data, length);
    }
    GameFlow*& flow;
};

// Stands in for the game above the flow: public fields set the answers its hooks give, and others
// record what the flow called.
class NetFlow : public TestGameFlow {
public:
    // The bare sessions in this file are built with the same sizes, sizeof(HostSettings) here and
    // 80 for the participant record. Both ends must agree on them, so change them together.
    int getHostSettingsSize() override { return int(sizeof(HostSettings)); }
    int getParticipantInfoSize() override { return 80; }
    HostSettings* getHostSettings() override { return &settings; }
    bool canJoinNewParticipant() override { return canJoin; }
    // Marks the record with 77 so that a test can recognise it on the guest's side. Returning
    // false makes the host refuse the guest with "No free slots".
    bool fillParticipantInfo(void*, void* record, unsigned long) override {
        static_cast<uint8_t*>(record)[0] = 77;
        return freeSlot;
    }
    bool processJoiningGranted() override {
        // The guest plays the host's world.
        if (settings.worldName[0])
            setWorldName(settings.worldName);
        return true;
    }
    void goToMainMenu() override { ++mainMenus; }
    // Flattens a message to one string: "hello" from participant 0 with kind 1 becomes "0 hello
    // 1".
    void processChatMsg(int from, const char* text, int kind) override {
        chats.push_back(std::to_string(from) + " " + text + " " + std::to_string(kind));
    }
    std::vector<std::string> chats;
    HostSettings settings{};
    bool canJoin = true;
    int mainMenus = 0;
    bool freeSlot = true;
};

// A guest as a bare client session on its own wrapper.
struct Joiner {
    // Declared before the session, and so destroyed after it, because the session is given a raw
    // pointer to this wrapper.
    std::unique_ptr<nettest::TestSpy> spy;
    std::unique_ptr<ClientSession> session;
    char reason[256] = {};
    ClientSession::granted_t answer = ClientSession::WAITING;
};

class GameFlowNetTest : public ::testing::Test {
protected:
    // Leaves the wrapper to the test, which picks its address with useSpy before it hosts or
    // joins.
    void SetUp() override {
        VX_NEED_PRIVATE_NETWORK();
        flow = startEngine(tree);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp skipped or failed. Without the private network
        // no engine was started, so there is nothing to stop.
        if (!testsupport::inPrivateNetwork())
            return;
        // The flow closes its session while the wrapper it points to still exists, so the wrapper
        // goes last.
        stopEngine(flow);
        flow = nullptr;
        spy.reset();
    }

public:
    // A framework and a flow in the run tree; extra is added to the
    // configuration. The tests' clock stands still until advance moves it.
    static NetFlow* startEngine(const RunTree& tree, const std::string& extra = "") {
        fakeNow = 1000000;
        Timer::setTestClock(clockNow, 1000000);
        // The configuration and the world file must be on disk before the framework is constructed
        // from them.
        tree.write("data/Demo.cfg", testConfig("MemoryRenderer") + extra);
        tree.write("worlds/test/global.var", "variables\n");
        // The constructor makes the object reachable as Framework::framework, which is why the
        // result is not kept; stopEngine deletes it through that pointer.
        new Framework("../data/Demo.cfg");
        delete Framework::framework->system;
        Framework::framework->system = new TestSystem;
        NetFlow* flow = new NetFlow;
        posted.clear();
        // The handler's user data is a plain void pointer, hence the cast; record only reads the
        // name. The names are literals, so they outlive every registration.
        for (const char* e : EVENTS)
            gEventReactor.registerHandler(e, record, const_cast<char*>(e));
        return flow;
    }
    // Takes the engine down in reverse: the session closes first, the handlers and queued events
    // go next so that none carries over to a later engine, and the flow is deleted before the
    // framework it ran in. The test clock is removed last.
    static void stopEngine(NetFlow* flow) {
        flow->closeSession();
        for (const char* e : EVENTS)
            gEventReactor.unregisterHandler(e, record);
        gEventReactor.ClearAll();
        delete flow;
        delete Framework::framework;
        Timer::setTestClock(nullptr, 0);
    }
    // The whole start-up, as a match needs it.
    static bool initFlow(NetFlow* flow) {
        // The class has to be known to the factory before init, since the configuration written by
        // startEngine names MemoryRenderer as its renderer.
        ObjectFactory::instance()->registerClass("MemoryRenderer", "IRenderer", makeMemoryRenderer);
        return flow->init();
    }
    static void* makeMemoryRenderer(void*) { return new MemoryRenderer(); }

protected:
    // Gives the flow a wrapper on the address. The new wrapper is built before the assignment
    // destroys the old one, so a second call needs another address or a reset first. It must also
    // be called again after a restart, to renew flowPointer.
    void useSpy(const char* address) {
        spy = std::make_unique<FlowSpy>(address, flowPointer);
        flowPointer = flow;
        flow->gameSpy = spy.get();
    }
    // One round: the other wrappers run first, then the flow's network step, then the queued
    // events, so an event queued by the step is recorded in the same frame. The sleep gives the
    // real sockets time while the test clock stands still; a loop of 3000 frames therefore waits
    // at least about three real seconds and no engine time.
    void frame(const std::vector<GameSPY*>& others = {}) {
        for (GameSPY* s : others)
            s->Think();
        flow->netStep();
        gEventReactor.ExecuteAll();
        platform::sleepMillis(1);
    }
    static void advance(double seconds) { fakeNow += int64_t(seconds * 1e6); }
    void join(Joiner& j, const std::string& address, const char* host, const char* password,
              const char* build);

    RunTree tree;
    NetFlow* flow = nullptr;
    // The same flow under its base type. FlowSpy needs a reference to a GameFlow pointer, and a
    // NetFlow pointer cannot bind to that.
    GameFlow* flowPointer = nullptr;
    std::unique_ptr<FlowSpy> spy;
};

} // namespace

// Connects j from address to the host flow at host and asks to join; the
// answer is in j.answer (WAITING when none came within the frames).
void GameFlowNetTest::join(Joiner& j, const std::string& address, const char* host, const char* password,
                           const char* build) {
    j.spy = std::make_unique<nettest::TestSpy>(address.c_str());
    static const unsigned char none[1] = {0};
    auto* link = static_cast<DataLink*>(j.spy->connect(host, none, 0, 0, 0));
    j.session =
        std::make_unique<ClientSession>(int(sizeof(HostSettings)), 0, 80, false, link, nullptr, j.spy.get());
    // Each frame runs both ends, the guest's wrapper through Think and the host through its
    // network step, so the handshake can finish within this one thread.
    for (int i = 0; i < 3000 && !link->isConnected(); ++i)
        frame({j.spy.get()});
    // A failed assertion in a helper leaves only the helper. The caller goes on and finds the
    // answer still WAITING.
    ASSERT_TRUE(link->isConnected()) << address << " never connected";
    const char data[2] = {1, 2};
    j.session->requestJoining(data, 2, password, build);
    for (int i = 0; i < 3000 && j.answer == ClientSession::WAITING; ++i) {
        frame({j.spy.get()});
        // The answer is polled after each frame, and a refusal also fills in the reason. The
        // session is not negotiated here, so a granted caller still has to do that to receive the
        // participants.
        j.answer = j.session->joiningGranted(j.reason, sizeof j.reason);
    }
}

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
    // The first guest has both a wrong build and a wrong password and hears only of the version,
    // which shows that this check comes first. Each later row clears one more obstacle, until the
    // last guest is let in.
    const Case cases[] = {
        {"2", "bad", true, true, ClientSession::REFUSED, "incorrect version"},
        {"1", "bad", true, true, ClientSession::REFUSED, "wrong password"},
        {"1", "pw", false, true, ClientSession::REFUSED, "canJoinNewParticipant() returned 0"},
        {"1", "pw", true, false, ClientSession::REFUSED, "No free slots"},
        {"1", "pw", true, true, ClientSession::GRANTED, ""},
    };
    // The host sits on .1 and the five guests take .2 to .6, one address each.
    int n = 2;
    for (const Case& c : cases) {
        // The host asks these hooks while it handles the join request, so both answers are set
        // before the guest connects.
        flow->canJoin = c.canJoin;
        flow->freeSlot = c.freeSlot;
        Joiner j;
        join(j, "127.73.20." + std::to_string(n++), "127.73.20.1", c.password, c.build);
        EXPECT_EQ(j.answer, c.answer) << c.reason;
        if (c.answer == ClientSession::REFUSED) {
            EXPECT_STREQ(j.reason, c.reason);
        } else {
            // The grant alone does not give the guest its participants; these frames let the
            // blocks arrive and negotiate takes them in.
            for (int i = 0; i < 50; ++i) {
                frame({j.spy.get()});
                j.session->negotiate();
            }
            ASSERT_NE(j.session->getParticipant(j.session->getMyParticipantId()), nullptr);
            // The 77 from fillParticipantInfo was the record's first byte and arrives at index 4,
            // behind four bytes of the block's own.
            EXPECT_EQ(j.session->getParticipant(j.session->getMyParticipantId())->recordBlock->payload[4],
                      77);
            // The host's own session must know the guest under the same id that the guest was
            // given.
            EXPECT_NE(Framework::framework->session->getParticipant(j.session->getMyParticipantId()),
                      nullptr);
        }
    }
}

TEST_F(GameFlowNetTest, AHostWhosePortIsTakenKeepsNoSession) {
    useSpy("127.73.21.1");
    // A second wrapper on that address gets no socket: the service refuses
    // its game, and the refused host leaves neither relay nor session.
    OfflineGameSPY second("vextral", "secret", 7000, 1, "1.0", 0,
                          nettest::TestSpy::settingsFor("127.73.21.1"));
    // Makes sure the address is really taken; otherwise the refusal below would prove nothing.
    ASSERT_EQ(second.getSocket(), -1);
    flow->gameSpy = &second;
    CreateGameParams params;
    params.gameType = 1;
    EXPECT_FALSE(flow->initHost(params));
    EXPECT_EQ(flow->relay, nullptr);
    EXPECT_EQ(Framework::framework->session, nullptr);
    // The second wrapper is a local and dies with the test body, while TearDown still closes the
    // flow, so the flow gets the fixture's wrapper back first.
    flow->gameSpy = spy.get();
}

TEST_F(GameFlowNetTest, AGuestsJoinTimesOutAndBeatsEveryThreeSeconds) {
    useSpy("127.73.21.2");
    // A plain fixture wrapper accepts the connection and keeps what arrives, but runs no session,
    // so the join request stays unanswered.
    nettest::TestSpy host("127.73.21.1");
    host.listen(true);
    const char data[1] = {1};
    flow->joinGame("127.73.21.1", 1, const_cast<char*>(data), 0, "");
    EXPECT_STREQ(flow->getNetStepName(), "NetStepConnecting");
    for (int i = 0; i < 3000 && std::string(flow->getNetStepName()) == "NetStepConnecting"; ++i)
        frame({&host});
    ASSERT_STREQ(flow->getNetStepName(), "NetStepJoining");
    EXPECT_FLOAT_EQ(flow->getNetStepTimeout(), 30.0f);
    ASSERT_EQ(host.incoming.size(), 1u);

    // Nobody answers: BEATs every 3 s, then the time-out.
    int beats = 0;
    // Nine rounds of 3 s use up 27 of the 30 s, which leaves the 3 s checked below. The clock
    // stands still during the 20 frames of a round, so each round can give one beat only.
    for (int s = 0; s < 9; ++s) {
        advance(3.0);
        for (int i = 0; i < 20; ++i)
            frame({&host});
        // Blocks received from a link belong to the caller and are deleted here. Types other than
        // BEAT, such as the guest's requests, are drained without being counted.
        while (DataBlock* b = host.incoming[0]->recvDataBlock()) {
            beats += b->type == BEAT;
            delete b;
        }
    }
    EXPECT_EQ(beats, 9);
    EXPECT_NEAR(flow->getNetStepTimeout(), 3.0f, 0.01f);
    EXPECT_TRUE(posted.empty());
    // Brings the total to 31 s, past the limit of 30, so a single frame is enough to end the join.
    advance(4.0);
    frame({&host});
    EXPECT_EQ(posted, std::vector<std::string>{"joingame_timeout"});
    EXPECT_STREQ(flow->getNetStepName(), "none");
    EXPECT_EQ(Framework::framework->session, nullptr);
}

TEST_F(GameFlowNetTest, ARefusedGuestGoesBackToIdle) {
    useSpy("127.73.22.2");
    nettest::TestSpy host("127.73.22.1");
    host.listen(true);
    flow->joinGame("127.73.22.1", 0, nullptr, 0, "");
    // The refusal can be sent only once the guest has connected and its link is listed in
    // host.incoming.
    for (int i = 0; i < 3000 && std::string(flow->getNetStepName()) != "NetStepJoining"; ++i)
        frame({&host});
    ASSERT_EQ(host.incoming.size(), 1u);
    DataBlock refusal(-1, JOINING_REFUSED, 0, 0, 0, nullptr);
    blockrec::JoiningRefused r;
    r.code = 1;
    std::strcpy(r.reason, "wrong password");
    // Packs the record into the block, which was created without a payload. Its reason text comes
    // back as the event's string argument.
    blockrec::write(refusal, r);
    host.incoming[0]->sendDataBlock(&refusal);
    for (int i = 0; i < 3000 && posted.empty(); ++i)
        frame({&host});
    EXPECT_EQ(posted, std::vector<std::string>{"joingame_refused:wrong password"});
    EXPECT_STREQ(flow->getNetStepName(), "none");
    EXPECT_EQ(Framework::framework->session, nullptr);
}

namespace {
// A host without a flow: the relay and the host's own session on a wrapper
// that hands connections to the relay; every join request is granted.
class BareHost : public nettest::TestSpy {
public:
    // The relay comes first because the session is built on its loopback link. Listening starts
    // last, so no connection can arrive before there is a relay to take it.
    explicit BareHost(const char* address) : TestSpy(address) {
        relay = std::make_unique<ServerSession>(int(sizeof(HostSettings)), 0, 80, &settings, 0, this);
        session = std::make_unique<ClientSession>(int(sizeof(HostSettings)), 0, 80, true,
                                                  relay->getLoopback(true), &settings, this);
        listen(true);
    }
    // The session goes before the relay whose loopback it uses, and both go before the base
    // wrapper they were given.
    ~BareHost() override {
        session.reset();
        relay.reset();
    }
    void onConnectAttempt(Connection* c, unsigned ip, unsigned short port, int latency,
                          const unsigned char* data, int length) override {
        relay->onConnectAttempt(static_cast<DataLink*>(c), ip, port, latency, data, unsigned(length));
    }
    // Takes in the network, lets the relay pass blocks on and the session read them, then answers
    // the join requests found among the session's events. A test has to call it in turn with the
    // guest's frame, as nothing else drives this host.
    void frame() {
        Think();
        relay->receive(true);
        session->negotiate();
        Channel* ev = session->getEvents();
        ev->resetIterator();
        while (DataBlock* b = ev->getNextDataBlock()) {
            if (b->type == REQUEST_JOIN) {
                DataBlock grant(-1, JOINING_GRANTED, 0, 0, blockrec::ParticipantRecord::SIZE, nullptr);
                // The grant returns the first four bytes of the request's payload, which tie it to
                // the guest that asked.
                std::memcpy(grant.payload, b->payload, 4);
                session->sendToServer(-1, &grant);
            }
        }
        // Without this the next frame would rewind the iterator, find the same request and grant
        // it again.
        ev->clear();
    }
    // Declared before the relay and the session, which both receive its address, so it outlives
    // them.
    HostSettings settings{};
    std::unique_ptr<ServerSession> relay;
    std::unique_ptr<ClientSession> session;
};
} // namespace

TEST_F(GameFlowNetTest, AGuestReachesTheLobbyGetsChatAndLosesItsHost) {
    useSpy("127.73.23.2");
    // Held by pointer so that the test can make the host vanish halfway through.
    auto host = std::make_unique<BareHost>("127.73.23.1");
    // Set before the guest joins; finding 12 in the guest's settings afterwards shows that the
    // host's settings were transferred.
    host->settings.worldVersion = 12;
    flow->joinGame("127.73.23.1", 0, nullptr, 0, "");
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
    host->session->sendToServer(-1, &b);
    for (int i = 0; i < 3000 && flow->chats.empty(); ++i) {
        host->frame();
        frame();
    }
    // The 0 is the sender's number, here the host's own session, and the 1 is the chat mode set
    // above.
    EXPECT_EQ(flow->chats, std::vector<std::string>{"0 hello 1"});

    // The host goes: the lobby ends.
    host.reset();
    for (int i = 0; i < 3000 && posted.size() < 2; ++i)
        frame();
    // Losing the host while still in the lobby gives negotiation_end; server_disconnected belongs
    // to a match that has started.
    EXPECT_EQ(posted, (std::vector<std::string>{"negotiation_start", "negotiation_end"}));
}

namespace {
// Hosts "test" on a started host flow.
bool hostTheWorld(NetFlow* flow) {
    std::snprintf(flow->settings.worldName, sizeof flow->settings.worldName, "test");
    CreateGameParams params;
    params.gameType = 1;
    params.setWorldName("test");
    return flow->createGame(params);
}
} // namespace

TEST_F(GameFlowNetTest, AStartThatFailsOrNeverGetsItsSignalTimesOut) {
    struct Case {
        const char* what;
        bool launchFails;
    };
    for (const Case c : {Case{"the guest never gets ready", false}, Case{"the launch fails", true}}) {
        SCOPED_TRACE(c.what);
        if (c.launchFails) {
            // The launch parameters cannot be written: the start fails.
            stopEngine(flow);
            // A new flow also starts with its main menu count at zero, so the check for exactly
            // one return holds in both cases.
            flow = startEngine(tree);
            std::filesystem::remove(tree.path("launch_params.txt"));
            // A directory now stands where the file should go, so opening it for writing fails.
            std::filesystem::create_directories(tree.path("launch_params.txt"));
        }
        ASSERT_TRUE(initFlow(flow));
        const std::string host = c.launchFails ? "127.73.26.1" : "127.73.27.1";
        useSpy(host.c_str());
        ASSERT_TRUE(hostTheWorld(flow));
        Joiner j;
        join(j, c.launchFails ? "127.73.26.2" : "127.73.27.2", host.c_str(), "", "1");
        ASSERT_EQ(j.answer, ClientSession::GRANTED);
        // Drops the lobby's negotiation_start, so that only the outcome of the start is compared.
        posted.clear();
        flow->signalLaunchPlay();
        // Ends when the flow leaves the lobby step: for the waiting step when the launch works, or
        // straight for "none" when it fails. In the failing case the event has then been recorded
        // already, without moving the clock.
        for (int i = 0; i < 300 && std::string(flow->getNetStepName()) == "NetStepNegotiating"; ++i) {
            frame({j.spy.get()});
            j.session->negotiate();
        }
        if (!c.launchFails) {
            // The guest got the seed and stays silent.
            ASSERT_STREQ(flow->getNetStepName(), "NetStepWaitingForStartSignal");
            bool prepared = false;
            for (int i = 0; i < 300 && !prepared; ++i) {
                frame({j.spy.get()});
                j.session->negotiate();
                Channel* ev = j.session->getEvents();
                // The iterator is rewound each time so that the walk covers the whole channel.
                // These blocks stay the channel's property and are not deleted, unlike those taken
                // from a link.
                ev->resetIterator();
                while (DataBlock* b = ev->getNextDataBlock())
                    prepared = prepared || b->type == PREPARE_FOR_START;
            }
            EXPECT_TRUE(prepared);
            EXPECT_EQ(flow->gameState, GameFlow::LOADING);
            EXPECT_FLOAT_EQ(flow->getNetStepTimeout(), float(ClientSession::DEFAULT_GAME_START_TIMEOUT));
            // One second short of the limit nothing may happen yet; the two seconds added later
            // pass it by one, and a single frame then ends the start.
            advance(ClientSession::DEFAULT_GAME_START_TIMEOUT - 1);
            for (int i = 0; i < 20; ++i)
                frame({j.spy.get()});
            EXPECT_NEAR(flow->getNetStepTimeout(), 1.0f, 0.01f);
            EXPECT_TRUE(posted.empty());
            advance(2);
            frame({j.spy.get()});
        }
        // Both failures must look the same from outside: one event, one return to the main menu,
        // and neither session nor relay left.
        EXPECT_EQ(posted, std::vector<std::string>{"gamestart_timeout"});
        EXPECT_EQ(flow->mainMenus, 1);
        EXPECT_STREQ(flow->getNetStepName(), "none");
        EXPECT_EQ(Framework::framework->session, nullptr);
        EXPECT_EQ(flow->relay, nullptr);
    }
}

namespace {
const char* const START_HOST = "127.73.25.1";

// A guest engine in a child process: a whole flow that joins the host flow
// at START_HOST from address once the parent says the host listens, and
// plays the match until its first frames in the session. What it saw goes
// to its output; it ends with 0 when it reached the match.
int guestEngine(const char* address) {
    // The parent sends this letter once its host listens. A guest that never gets it ends with 2,
    // which sets it apart from one that tried and missed the match and ends with 1.
    if (RunningChild::waitForParent(1000) != 'g') {
        std::printf("guest %s: the host never said it listens\n", address);
        return 2;
    }
    int code = 1;
    {
        // Each guest process has a run tree of its own, and the block makes sure that it is gone
        // before the function returns.
        RunTree tree;
        NetFlow* flow = GameFlowNetTest::startEngine(tree);
        GameFlow* flowPointer = flow;
        FlowSpy spy(address, flowPointer);
        flow->gameSpy = &spy;
        if (GameFlowNetTest::initFlow(flow)) {
            flow->joinGame(START_HOST, 0, nullptr, 0, "");
            int frames = 0;
            // A child has no fixture, so this loop repeats what frame does: step, events, sleep.
            for (; frames < 5000 && std::string(flow->getNetStepName()) != "NetStepSession"; ++frames) {
                flow->netStep();
                gEventReactor.ExecuteAll();
                platform::sleepMillis(1);
            }
            std::string seen;
            for (const std::string& e : posted)
                seen += " " + e;
            // The parent searches this output for an exact piece of text, from "step" to the last
            // event, so the wording and order here must match the check in the test. The two seeds
            // show that the random generator really runs on the seed the flow received.
            std::printf("guest %s: step %s state %d seed %llu random %llu events%s\n", address,
                        flow->getNetStepName(), flow->gameState,
                        static_cast<unsigned long long>(flow->initialRandomSeed),
                        static_cast<unsigned long long>(Framework::framework->random->getSeed()),
                        seen.c_str());
            if (std::string(flow->getNetStepName()) == "NetStepSession" && flow->gameState == GameFlow::PLAY)
                code = 0;
            else
                std::printf("guest %s: no match after %d frames\n", address, frames);
        }
        // The wrapper is a local of this block, so the flow lets go of it before the engine is
        // stopped.
        flow->gameSpy = nullptr;
        GameFlowNetTest::stopEngine(flow);
    }
    return code;
}

// The guests' engines start before the host's, in processes of their own.
class GameFlowNetStart : public GameFlowNetTest {
protected:
    // Does not call the base SetUp, because that would start the host's engine before the guest
    // processes exist.
    void SetUp() override {
        VX_NEED_PRIVATE_NETWORK();
        // The address is captured by value, since the loop variable is gone by the time the child
        // may use it.
        for (const char* address : {"127.73.25.2", "127.73.25.3"})
            guests.push_back(std::make_unique<RunningChild>([address] { return guestEngine(address); }));
        flow = startEngine(tree, "netlog = true\n");
    }
    void TearDown() override {
        // The children go before the host's engine. When SetUp was skipped the list is empty and
        // the base TearDown returns early.
        guests.clear();
        GameFlowNetTest::TearDown();
    }
    std::vector<std::unique_ptr<RunningChild>> guests;
};
} // namespace

TEST_F(GameFlowNetStart, TwoGuestEnginesJoinAndStartWithTheHostsSeed) {
    ASSERT_TRUE(initFlow(flow));
    useSpy(START_HOST);
    ASSERT_TRUE(hostTheWorld(flow));
    // The guests are told only now that the host's game exists, so none of them tries to connect
    // too early.
    for (auto& g : guests) {
        ASSERT_TRUE(g->started());
        g->tell('g');
    }
    ClientSession* own = Framework::framework->session;
    // The host's own session counts as a participant, so two guests make three. The launch waits
    // for all of them, because the test expects both guests to start with the host.
    for (int i = 0; i < 5000 && own->getNofParticipants() < 3; ++i) {
        frame();
        for (auto& g : guests)
            g->collect();
    }
    ASSERT_EQ(own->getNofParticipants(), 3) << "the guests never joined";
    flow->signalLaunchPlay();
    for (int i = 0; i < 5000 && std::string(flow->getNetStepName()) != "NetStepSession"; ++i) {
        frame();
        for (auto& g : guests)
            g->collect();
    }
    EXPECT_STREQ(flow->getNetStepName(), "NetStepSession");
    EXPECT_EQ(flow->gameState, GameFlow::PLAY);
    EXPECT_EQ(posted, (std::vector<std::string>{"negotiation_start", "LAUNCH_PLAY_FINAL"}));
    const std::string seed = std::to_string(flow->initialRandomSeed);
    for (auto& g : guests) {
        // The host goes on beating while the guest finishes.
        for (int i = 0; i < 200; ++i)
            frame();
        ChildResult r = g->finish();
        EXPECT_EQ(r.exitCode, 0) << r.output;
        // Compares the guest's seed and its generator's seed with the host's, and expects just the
        // two events of a normal start. State 2 is the value GameFlow::PLAY prints as.
        EXPECT_NE(r.output.find("step NetStepSession state 2 seed " + seed + " random " + seed +
                                " events negotiation_start LAUNCH_PLAY_FINAL"),
                  std::string::npos)
            << r.output;
    }
    // The end of the play writes the network log.
    ASSERT_NE(Session::netLog, nullptr);
    Session::netLog->append("the match ends\n");
    flow->signalEndPlay();
    // The whole file is compared, so any other line logged during the match would fail this check.
    EXPECT_EQ(tree.read("netlog.txt/0.txt"), "the match ends\n");
}

TEST_F(GameFlowNetTest, AGuestThatCannotConnectIsRefusedOrTimesOut) {
    struct Case {
        nettest::Policy policy;
        const char* event;
    };
    // Counts up twice per case: the first guest and host use .1 and .2, the second pair .3 and .4.
    int n = 0;
    for (const Case c : {Case{nettest::Policy::REJECT, "joingame_refused"},
                         Case{nettest::Policy::HOLD, "joingame_timeout"}}) {
        SCOPED_TRACE(c.event);
        const std::string guestAddress = "127.73.29." + std::to_string(++n);
        const std::string hostAddress = "127.73.29." + std::to_string(++n);
        // The flow must not keep pointing at the previous wrapper while that is destroyed and
        // replaced.
        flow->gameSpy = nullptr;
        spy.reset();
        useSpy(guestAddress.c_str());
        nettest::TestSpy host(hostAddress.c_str());
        // Set before listening starts, so that the very first attempt meets the policy.
        host.policy = c.policy;
        host.listen(true);
        posted.clear();
        flow->joinGame(hostAddress.c_str(), 0, nullptr, 0, "");
        EXPECT_FLOAT_EQ(flow->getNetStepTimeout(), 15.0f);
        for (int i = 0; i < 3000 && host.attemptIPs.empty(); ++i)
            frame({&host});
        ASSERT_EQ(host.attemptIPs.size(), 1u);
        if (c.policy == nettest::Policy::HOLD) {
            EXPECT_STREQ(flow->getNetStepName(), "NetStepConnecting");
            // A held attempt is never answered, so only the clock can end it: 14 of the 15 s leave
            // 1, and 2 more pass the limit. A rejected one ends without any time passing.
            advance(14);
            frame({&host});
            EXPECT_NEAR(flow->getNetStepTimeout(), 1.0f, 0.01f);
            advance(2);
        }
        for (int i = 0; i < 3000 && posted.empty(); ++i)
            frame({&host});
        // A link that fails says nothing of why.
        EXPECT_EQ(posted, std::vector<std::string>{c.event});
        EXPECT_STREQ(flow->getNetStepName(), "none");
        EXPECT_EQ(Framework::framework->session, nullptr);
    }
}

TEST_F(GameFlowNetTest, AGuestBeatsInEveryStepFromJoiningToTheMatch) {
    ASSERT_TRUE(initFlow(flow));
    useSpy("127.73.28.2");
    auto host = std::make_unique<nettest::TestSpy>("127.73.28.1");
    host->listen(true);
    flow->joinGame("127.73.28.1", 0, nullptr, 0, "");
    for (int i = 0; i < 3000 && host->incoming.empty(); ++i)
        frame({host.get()});
    ASSERT_EQ(host->incoming.size(), 1u);
    // Stays in use as the host's end of the connection until the host is reset, and must not be
    // touched after that.
    nettest::RecordingLink* guest = host->incoming[0];
    // What the guest sent, by type, since the last look.
    auto sent = [&] {
        // Runs 20 frames first, so that anything the guest is about to send has arrived, then
        // empties the link. Calling it and ignoring the result therefore clears the record.
        std::vector<int> types;
        for (int i = 0; i < 20; ++i)
            frame({host.get()});
        while (DataBlock* b = guest->recvDataBlock()) {
            types.push_back(b->type);
            delete b;
        }
        return types;
    };
    auto send = [&](DataBlock& b) {
        guest->sendDataBlock(&b);
        for (int i = 0; i < 20; ++i)
            frame({host.get()});
    };
    // Waits for the step, clears what was sent so far, moves the clock by one beat interval and
    // expects exactly one BEAT and nothing else. Each call uses up 3 s of the step's time-out.
    auto beatsIn = [&](const char* step) {
        for (int i = 0; i < 3000 && std::string(flow->getNetStepName()) != step; ++i)
            frame({host.get()});
        ASSERT_STREQ(flow->getNetStepName(), step);
        sent();
        advance(3.0);
        EXPECT_EQ(sent(), std::vector<int>{BEAT}) << step;
    };
    // The join request follows the host's challenge.
    EXPECT_EQ(sent(), std::vector<int>{REQUEST_CHALLENGE});
    DataBlock challenge(-1, CHALLENGE, 0, 0, 0, nullptr);
    send(challenge);
    EXPECT_EQ(sent(), std::vector<int>{REQUEST_JOIN});
    beatsIn("NetStepJoining");

    DataBlock b(-1, JOINING_INFO_BEGIN, 0, 0, 0, nullptr);
    blockrec::JoiningInfoBegin begin;
    begin.participantId = 1;
    begin.delayInTurns = 4;
    blockrec::write(b, begin);
    send(b);
    // The guest takes its world from these settings when it is admitted, so they must name one
    // that exists in the run tree.
    HostSettings settings{};
    std::strcpy(settings.worldName, "test");
    DataBlock s(-1, HOST_SETTINGS, 0, 0, int(sizeof settings), &settings);
    send(s);
    DataBlock end(-1, JOINING_INFO_END, 0, 0, 0, nullptr);
    // Completes the joining information; after it the guest moves on to the lobby step.
    send(end);
    beatsIn("NetStepNegotiating");
    EXPECT_EQ(posted, std::vector<std::string>{"negotiation_start"});

    // Both halves of the 64 bits are filled and the bytes differ, so a seed cut to 32 bits or with
    // its bytes swapped would not pass the comparison below.
    const uint64_t seed = 0x1234567890abcdefull;
    DataBlock prepare(-1, PREPARE_FOR_START, 0, 0, 0, nullptr);
    blockrec::write(prepare, PREPARE_FOR_START, blockrec::RandomSeed{seed});
    send(prepare);
    for (int i = 0; i < 3000 && std::string(flow->getNetStepName()) != "NetStepWaitingForStartSignal"; ++i)
        frame({host.get()});
    // The guest reports ready by itself after loading, and sends this once.
    EXPECT_EQ(sent(), std::vector<int>{PLAYER_READY_FOR_START});
    EXPECT_EQ(flow->gameState, GameFlow::LOADING);
    beatsIn("NetStepWaitingForStartSignal");
    // The step started with the full time-out, and the beat check just took 3 s of it.
    EXPECT_NEAR(flow->getNetStepTimeout(), ClientSession::DEFAULT_GAME_START_TIMEOUT - 3.0f, 0.01f);

    DataBlock start(-1, START_SIGNAL, 0, 0, 0, nullptr);
    send(start);
    beatsIn("NetStepSession");
    EXPECT_EQ(flow->gameState, GameFlow::PLAY);
    EXPECT_EQ(Framework::framework->random->getSeed(), seed);
    EXPECT_EQ(posted, (std::vector<std::string>{"negotiation_start", "LAUNCH_PLAY_FINAL"}));

    // The host goes with no backup host known: the match pauses and ends.
    host.reset();
    // Two events are already recorded, so the third is the sign that the guest has noticed the
    // loss.
    for (int i = 0; i < 3000 && posted.size() < 3; ++i)
        frame();
    EXPECT_EQ(posted,
              (std::vector<std::string>{"negotiation_start", "LAUNCH_PLAY_FINAL", "server_disconnected"}));
    EXPECT_STREQ(flow->getNetStepName(), "none");
    EXPECT_TRUE(flow->isPaused());
}
