// The wrapper itself: names, the account-result mapper, the think list, the
// blocking waits and the report pump thread.
#include "NetFixture.h"

#include "foundation/AutoMutex.h"
#include "net/GameSPYInternal.h"
#include "net/NetTypes.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

using nettest::pumpUntil;
using nettest::TestSpy;

TEST(Results, NamesAndAccountMapping) {
    EXPECT_STREQ(inetresName(IRES_OK), "IRES_OK");
    EXPECT_STREQ(inetresName(14), "IRES_NO_RECURSION");
    EXPECT_STREQ(inetresName(31), "IRES_TIMEOUT");
    EXPECT_EQ(inetresName(9), nullptr);
    const int cases[][2] = {{0, 0},   {1, 24},  {2, 25},   {3, 22},          {4, 16},
                            {260, 8}, {514, 8}, {3587, 8}, {5, 0x10000 + 5}, {261, 0x10000 + 261}};
    for (const auto& c : cases)
        EXPECT_EQ(GameSPY::mapAccountResult(c[0]), c[1]) << c[0];
}

TEST(Service, NoBackendHasNoSocket) {
    GameSPY* offline = GameSPY::noBackend();
    EXPECT_EQ(offline->getSocket(), -1);
    EXPECT_EQ(offline->registerGame(false), IRES_QR2INIT);
    EXPECT_EQ(offline->connect("127.0.0.1", nullptr, 0, 0, 0), nullptr);
    EXPECT_FALSE(offline->startGameDiscovery(false));
    offline->Think();
}

TEST(Service, AccessorsAndThinkList) {
    VX_NEED_PRIVATE_NETWORK();
    TestSpy spy("127.72.30.1");
    EXPECT_EQ(spy.getPort(), 7000);
    EXPECT_EQ(spy.getProductID(), 1);
    EXPECT_EQ(spy.getMyProfileId(), 0u);
    EXPECT_EQ(spy.backendAvailable(), IRES_NO_BACKEND);
    struct Counter : GameSPY::ThinkObject {
        int n = 0;
        void think() override { ++n; }
    } counter;
    spy.registerThinkObject(&counter);
    spy.registerThinkObject(&counter);
    spy.Think();
    EXPECT_EQ(counter.n, 1) << "a set: one entry";
    spy.unregisterThinkObject(&counter);
    spy.Think();
    EXPECT_EQ(counter.n, 1);
    EXPECT_EQ(spy.internals()->thinkList.size(), 3u) << "the account and chat clients and the internet list";
}

TEST(Service, WrappersOnTheSameAddressDoNotShareIt) {
    VX_NEED_PRIVATE_NETWORK();
    TestSpy first("127.72.31.1");
    OfflineGameSPY second("vextral", "secret", 7000, 1, "1.0", 0, TestSpy::settingsFor("127.72.31.1"));
    EXPECT_NE(first.getSocket(), -1);
    EXPECT_TRUE(first.getTransportError().empty());
    EXPECT_EQ(second.getSocket(), -1) << "the port is taken";
    EXPECT_EQ(second.getTransportError(),
              "Cannot open the network port 127.72.31.1:7000: " + std::string(std::strerror(EADDRINUSE)));
    EXPECT_EQ(second.registerGame(false), IRES_QR2INIT);
    // A test's wrapper on the taken address ends the test with the reason.
    try {
        TestSpy third("127.72.31.1");
        ADD_FAILURE() << "bound a taken address";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), second.getTransportError());
    }
}

namespace {
// A wrapper whose idle passes run a script.
class Waiter : public TestSpy {
public:
    using TestSpy::TestSpy;
    void idle(int) override {
        ++idles;
        if (onIdle)
            onIdle();
    }
    bool isCanceled() override { return cancel; }
    void resetCancel() override {
        ++resets;
        cancel = false;
    }
    std::function<void()> onIdle;
    bool cancel = false;
    int idles = 0, resets = 0;
};
} // namespace

TEST(Blocking, ResultsRecursionAndCancel) {
    VX_NEED_PRIVATE_NETWORK();
    Waiter w("127.72.32.1");
    GameSPY::Internal& in = *w.internals();
    GameSPY::Internal::WaitSlot* slot = nullptr;
    auto start = [&](GameSPY::Internal::WaitSlot& s) {
        slot = &s;
        return true;
    };
    // The answer arrives during the third pass.
    w.onIdle = [&] {
        if (w.idles == 3)
            slot->result = IRES_OK;
    };
    EXPECT_EQ(in.runBlocking(start, IRES_PATCH_CHECK_PROBLEM), IRES_OK);
    EXPECT_EQ(w.idles, 3);
    EXPECT_EQ(w.resets, 2) << "before and after the wait";
    EXPECT_EQ(in.busy, 0);

    // A second blocking operation from inside the wait is refused at once.
    int inner = -1;
    w.idles = 0;
    w.onIdle = [&] {
        inner = in.runBlocking([](GameSPY::Internal::WaitSlot&) { return true; }, 0);
        slot->result = IRES_OK;
    };
    EXPECT_EQ(in.runBlocking(start, 0), IRES_OK);
    EXPECT_EQ(inner, IRES_NO_RECURSION);

    // Cancelled by the user.
    w.onIdle = [&] { w.cancel = true; };
    EXPECT_EQ(in.runBlocking(start, 0), IRES_CANCELED);
    EXPECT_FALSE(w.cancel) << "reset after the wait";

    // A request that does not start.
    w.onIdle = nullptr;
    EXPECT_EQ(in.runBlocking([](GameSPY::Internal::WaitSlot&) { return false; }, IRES_PATCH_CHECK_PROBLEM),
              IRES_PATCH_CHECK_PROBLEM);
    EXPECT_EQ(in.busy, 0);

    // The account waits end with the answer, never with a cancel.
    int account = -1;
    w.idles = 0;
    w.onIdle = [&] {
        w.cancel = true;
        if (w.idles == 2)
            account = IRES_WRONG_PASSWORD;
    };
    EXPECT_EQ(in.waitForAccount(account), IRES_WRONG_PASSWORD);
    EXPECT_EQ(w.idles, 2);
}

namespace {
// Waits (bounded) until the pump thread has made count passes.
bool passes(GameSPY::Internal& in, int count) {
    const double end = platform::monotonicSeconds() + 30.0;
    while (in.pumpPasses < count && platform::monotonicSeconds() < end)
        platform::sleepMillis(1);
    return in.pumpPasses >= count;
}
} // namespace

// The pump thread answers queries only while the game is registered and
// background think is on; Think answers them on the main thread otherwise.
TEST(PumpThread, PumpsOnlyWhenRegisteredWithBackgroundThink) {
    VX_NEED_PRIVATE_NETWORK();
    TestSpy host("127.72.33.1");
    host.keys = {{1, "h"}};
    GameSPY::Internal& in = *host.internals();
    const auto query = reportwire::makeQuery(1, std::string("\x01", 1));
    auto deliver = [&] { return in.routeDatagram(0x7F480302u, 7000, query.data(), query.size()); };

    host.setBackgroundThink(true);
    deliver(); // not registered: dropped
    ASSERT_EQ(host.registerGame(false), IRES_OK);
    host.setBackgroundThink(false);
    deliver();
    // A whole pass of the pump thread after the query, without background
    // think: nothing answered (the pass under way may have begun before it).
    ASSERT_TRUE(passes(in, in.pumpPasses + 2));
    EXPECT_EQ(host.serverKeyCalls, 0);
    host.setBackgroundThink(true);
    const double end = platform::monotonicSeconds() + 30.0;
    while (host.pumpThreadCalls == 0 && platform::monotonicSeconds() < end)
        platform::sleepMillis(5);
    EXPECT_EQ(host.pumpThreadCalls, 1);
    EXPECT_EQ(host.serverKeyCalls, 1);
    {
        AutoMutex lock(in.mutex);
        EXPECT_EQ(in.outgoingAnswers.size(), 1u) << "built on the pump thread, sent by Think";
    }
    host.Think();
    {
        AutoMutex lock(in.mutex);
        EXPECT_TRUE(in.outgoingAnswers.empty());
    }
    host.setBackgroundThink(false);
    host.unregisterGame();
}

TEST(PumpThread, DestructorDoesNotWaitOutTheSleep) {
    VX_NEED_PRIVATE_NETWORK();
    auto spy = std::make_unique<TestSpy>("127.72.34.1");
    // The thread is asleep, or on its way there holding the sleep's lock.
    ASSERT_TRUE(passes(*spy->internals(), 1));
    const double start = platform::monotonicSeconds();
    spy.reset();
    // Woken at once rather than after its 50 ms; a loose bound for loaded machines.
    EXPECT_LT(platform::monotonicSeconds() - start, 0.5);
}
