// Links between wrappers on real sockets, each test on addresses of its own
// (127.72.T.N, port 7000), so the tests run side by side.
#include "NetFixture.h"

#include "LossyRelay.h"

#include "foundation/Timer.h"
#include "net/BlockRecords.h"

#include <atomic>
#include <cstring>
#include <functional>

using nettest::pumpUntil;
using nettest::RecordingLink;
using nettest::TestSpy;
using C = GameSPY::Connection;

namespace {
const unsigned char NOTHING[1] = {0};

RecordingLink* connectTo(TestSpy& from, const char* host) {
    return static_cast<RecordingLink*>(from.connect(host, NOTHING, 0, 0, 0));
}

std::vector<int> ids(DataLink& link) {
    std::vector<int> out;
    while (DataBlock* b = link.recvDataBlock()) {
        out.push_back(b->runningId);
        delete b;
    }
    return out;
}
} // namespace

TEST(Transport, ConnectAcceptSendBothWaysPingAndCloseNormally) {
    VX_NEED_PRIVATE_NETWORK();
    TestSpy host("127.72.1.1"), guest("127.72.1.2");
    ASSERT_NE(host.getSocket(), -1);
    ASSERT_NE(guest.getSocket(), -1);
    host.listen(true);
    RecordingLink* out = connectTo(guest, "127.72.1.1");
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(pumpUntil({&host, &guest}, [&] { return out->isConnected(); }));
    ASSERT_EQ(host.incoming.size(), 1u);
    EXPECT_EQ(host.attemptIPs[0], 0x7F480102u);
    EXPECT_EQ(out->results, std::vector<int>{GameSPY::GT2Success});
    RecordingLink* in = host.incoming[0];
    EXPECT_EQ(out->getPeerIP(), 0x7F480101u);

    // Blocks in order both ways, an empty one and a full one among them.
    for (int i = 0; i < 20; ++i) {
        std::vector<uint8_t> payload(size_t(i == 19 ? DataBlock::MAX_PAYLOAD : i), uint8_t(i));
        DataBlock b(-1, MESSAGE, i, 0, int(payload.size()), payload.data());
        out->sendDataBlock(&b);
        in->sendDataBlock(&b);
    }
    std::vector<int> atHost, atGuest;
    ASSERT_TRUE(pumpUntil({&host, &guest}, [&] {
        for (int id : ids(*in))
            atHost.push_back(id);
        for (int id : ids(*out))
            atGuest.push_back(id);
        return atHost.size() == 20 && atGuest.size() == 20;
    }));
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i)
        expected.push_back(i);
    EXPECT_EQ(atHost, expected);
    EXPECT_EQ(atGuest, expected);

    // The connect sent a ping (DataLink::onConnected); another one answers too.
    out->ping();
    ASSERT_TRUE(pumpUntil({&host, &guest}, [&] { return out->pings >= 2; }));
    EXPECT_GE(out->getLatency(), 0);

    out->close();
    ASSERT_TRUE(pumpUntil({&host, &guest}, [&] { return !out->closes.empty() && !in->closes.empty(); }));
    EXPECT_EQ(out->closes, std::vector<int>{C::CR_LOCAL_CLOSE});
    EXPECT_EQ(in->closes, std::vector<int>{C::CR_REMOTE_CLOSE});
    EXPECT_TRUE(out->isClosed());
    EXPECT_EQ(out->getPeerIP(), ~0u);
    delete out;
}

TEST(Transport, HardCloseAndASilentPeer) {
    VX_NEED_PRIVATE_NETWORK();
    GameSPY::Settings quickHost = TestSpy::settingsFor("127.72.2.1");
    GameSPY::Settings quickGuest = TestSpy::settingsFor("127.72.2.2");
    quickHost.peerTimeout = quickGuest.peerTimeout = 500;
    TestSpy host("127.72.2.1", &quickHost), guest("127.72.2.2", &quickGuest);
    ASSERT_NE(guest.getSocket(), -1);
    host.listen(true);
    RecordingLink* first = connectTo(guest, "127.72.2.1");
    ASSERT_TRUE(pumpUntil({&host, &guest}, [&] { return first && first->isConnected(); }));
    first->getHandle()->close(true);
    EXPECT_EQ(first->closes, std::vector<int>{C::CR_LOCAL_HARD_CLOSE}) << "told at once";
    ASSERT_TRUE(pumpUntil({&host, &guest}, [&] { return !host.incoming[0]->closes.empty(); }));
    EXPECT_EQ(host.incoming[0]->closes, std::vector<int>{C::CR_REMOTE_HARD_CLOSE});
    delete first;

    // A peer that stops answering times out.
    RecordingLink* second = connectTo(guest, "127.72.2.1");
    ASSERT_TRUE(pumpUntil({&host, &guest},
                          [&] { return second && second->isConnected() && host.incoming.size() == 2; }));
    ASSERT_TRUE(pumpUntil(
        {&host}, [&] { return !host.incoming[1]->closes.empty(); }, 5.0));
    EXPECT_EQ(host.incoming[1]->closes, std::vector<int>{C::CR_TIMED_OUT});
    delete second;
}

TEST(Transport, RejectWithAText) {
    VX_NEED_PRIVATE_NETWORK();
    TestSpy host("127.72.3.1"), guest("127.72.3.2");
    host.listen(true);
    host.policy = nettest::Policy::REJECT;
    RecordingLink* out = connectTo(guest, "127.72.3.1");
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(pumpUntil({&host, &guest}, [&] { return !out->results.empty(); }));
    EXPECT_EQ(out->results, std::vector<int>{GameSPY::GT2Rejected});
    EXPECT_EQ(out->message, "can't join now");
    EXPECT_TRUE(out->isClosed());
    EXPECT_FALSE(out->isConnected());
    // Nothing more is heard of it: no close follows the refusal. The host
    // says farewell once the guest acknowledged the refusal, before it answers
    // a connection the guest starts after that: when the next one is linked,
    // the farewell has come.
    host.policy = nettest::Policy::ACCEPT;
    RecordingLink* next = connectTo(guest, "127.72.3.1");
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(pumpUntil({&host, &guest}, [&] { return next->isConnected(); }));
    EXPECT_TRUE(out->closes.empty());
    EXPECT_EQ(out->results.size(), 1u);
    delete next;
    delete out;
}

TEST(Transport, NotListeningRefusesAndSilentAddressTimesOut) {
    VX_NEED_PRIVATE_NETWORK();
    TestSpy host("127.72.4.1"), guest("127.72.4.2");
    RecordingLink* refused = connectTo(guest, "127.72.4.1");
    ASSERT_TRUE(pumpUntil({&host, &guest}, [&] { return !refused->results.empty(); }));
    EXPECT_EQ(refused->results, std::vector<int>{GameSPY::GT2Rejected});
    EXPECT_TRUE(host.incoming.empty());
    delete refused;

    // Nobody is bound there: the connect fails after its time-out (400 ms).
    const double start = platform::monotonicSeconds();
    RecordingLink* silent = connectTo(guest, "127.72.4.250");
    ASSERT_NE(silent, nullptr);
    ASSERT_TRUE(pumpUntil({&guest}, [&] { return !silent->results.empty(); }));
    EXPECT_GE(platform::monotonicSeconds() - start, 0.39);
    EXPECT_EQ(silent->results, std::vector<int>{GameSPY::GT2TimedOut});
    EXPECT_TRUE(silent->isClosed());
    delete silent;
}

// Other machines report the address to connect to: only a numeric IPv4
// address is taken, never a name to resolve or a text with a port.
TEST(Transport, ConnectTakesNumericAddressesOnly) {
    VX_NEED_PRIVATE_NETWORK();
    TestSpy guest("127.72.5.2");
    for (const char* bad : {"localhost", "127.72.5.1:7001", "", "1.2.3", "999.1.1.1", "127.72.5.1 x"})
        EXPECT_EQ(guest.connect(bad, NOTHING, 0, 0, 0), nullptr) << bad;
    EXPECT_EQ(guest.connect(nullptr, NOTHING, 0, 0, 0), nullptr);
}

TEST(Transport, HeldConnectionsAndLinksOutliveTheWrapper) {
    VX_NEED_PRIVATE_NETWORK();
    auto* host = new TestSpy("127.72.6.1");
    TestSpy guest("127.72.6.2");
    host->listen(true);
    host->policy = nettest::Policy::HOLD;
    RecordingLink* out = connectTo(guest, "127.72.6.1");
    ASSERT_TRUE(pumpUntil({host, &guest}, [&] { return host->incoming.size() == 1; }));
    EXPECT_TRUE(out->results.empty()) << "not accepted yet";
    RecordingLink* held = host->incoming[0];
    host->incoming.clear();
    delete host; // the link goes quiet
    held->send(NOTHING, 1, true);
    held->close();
    EXPECT_EQ(held->getPeerIP(), ~0u);
    delete held;
    ASSERT_TRUE(pumpUntil({&guest}, [&] { return !out->results.empty(); }));
    EXPECT_NE(out->results[0], GameSPY::GT2Success);
    delete out;
}

TEST(Loopback, PairDeliversInsideSendAndClosesOnce) {
    VX_NEED_PRIVATE_NETWORK();
    TestSpy spy("127.72.7.1");
    GameSPY::Connection* a = nullptr;
    GameSPY::Connection* b = nullptr;
    ASSERT_TRUE(spy.loopback(&a, &b));
    auto* first = static_cast<RecordingLink*>(a);
    auto* second = static_cast<RecordingLink*>(b);
    EXPECT_EQ(first->results, std::vector<int>{GameSPY::GT2Success});
    EXPECT_TRUE(second->results.empty()) << "only the first end hears onConnected";
    EXPECT_TRUE(first->isConnected());
    EXPECT_FALSE(second->isConnected());
    EXPECT_EQ(first->pings, 1) << "the connect's ping answers at once";

    DataBlock block(-1, CHAT, 5, 0, 0, nullptr);
    first->sendDataBlock(&block);
    DataBlock* got = second->recvDataBlock();
    ASSERT_NE(got, nullptr) << "delivered inside send";
    EXPECT_EQ(got->runningId, 5);
    delete got;
    second->sendDataBlock(&block);
    got = first->recvDataBlock();
    ASSERT_NE(got, nullptr);
    delete got;
    EXPECT_EQ(first->recvDataBlock(), nullptr);
    EXPECT_EQ(a->getPeerIP(), 0x7F000001u);

    b->close();
    EXPECT_EQ(second->closes, std::vector<int>{C::CR_LOOPBACK_LOCAL});
    EXPECT_EQ(first->closes, std::vector<int>{C::CR_LOOPBACK_REMOTE});
    a->close();
    b->close();
    EXPECT_EQ(first->closes.size(), 1u) << "a second close does nothing";
    EXPECT_EQ(second->closes.size(), 1u);
    delete a;
    delete b;
}

// A message that is not exactly one block never becomes one.
TEST(DataLink, DropsMessagesThatAreNotOneBlock) {
    VX_NEED_PRIVATE_NETWORK();
    TestSpy spy("127.72.8.1");
    GameSPY::Connection* a = nullptr;
    GameSPY::Connection* b = nullptr;
    ASSERT_TRUE(spy.loopback(&a, &b));
    auto* receiver = static_cast<DataLink*>(b);
    uint8_t bytes[1400] = {};
    a->send(bytes, 10, true); // shorter than the header
    int32_t length = 40;
    std::memcpy(bytes + 16, &length, 4);
    a->send(bytes, 30, true); // says 40, carries 10
    length = 1367;
    std::memcpy(bytes + 16, &length, 4);
    a->send(bytes, 1387, true); // beyond the payload
    EXPECT_EQ(receiver->recvDataBlock(), nullptr);
    length = 10;
    std::memcpy(bytes + 16, &length, 4);
    a->send(bytes, 30, true);
    DataBlock* ok = receiver->recvDataBlock();
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->length, 10);
    delete ok;
    delete a;
    delete b;
}

namespace {
// The engine's clock of the partition test: it moves only when the test says.
std::atomic<int64_t> partitionNow{0};
int64_t partitionClock() {
    return partitionNow.load();
}
struct PartitionClock {
    PartitionClock() { Timer::setTestClock(partitionClock, 1000); }
    ~PartitionClock() { Timer::setTestClock(nullptr, 0); }
};
} // namespace

// A partition (a relay between the two that loses every datagram either
// way) holds the link for as long as the peer time-out of the engine's
// clock: what was sent meanwhile arrives in order once it heals. One as
// long as the time-out ends the link on both sides as timed out. The clock
// moves only with the test, so ten seconds of it take no ten seconds.
TEST(Transport, APartitionHoldsTheLinkUntilThePeerTimeOutAndThenEndsIt) {
    VX_NEED_PRIVATE_NETWORK();
    partitionNow = 1000000;
    PartitionClock clock;
    GameSPY::Settings hostSettings = TestSpy::settingsFor("127.72.9.1");
    GameSPY::Settings guestSettings = TestSpy::settingsFor("127.72.9.2");
    for (GameSPY::Settings* s : {&hostSettings, &guestSettings}) {
        s->peerTimeout = 10000;
        s->leastSilence = 0;
        s->connectTimeout = 60000;
    }
    TestSpy host("127.72.9.1", &hostSettings), guest("127.72.9.2", &guestSettings);
    LossyRelay relay{LossyRelay::Settings()};
    ASSERT_TRUE(relay.open("127.72.9.3", 7000, "127.72.9.1", 7000));
    host.listen(true);
    RecordingLink* out = connectTo(guest, "127.72.9.3");
    ASSERT_NE(out, nullptr);
    // Passes of both and the relay; the engine's clock moves step ms a pass.
    auto pump = [&](const std::function<bool()>& done, int64_t step) {
        for (int i = 0; i < 20000 && !done(); ++i) {
            relay.pump();
            host.Think();
            guest.Think();
            partitionNow += step;
            platform::sleepMillis(1);
        }
        return done();
    };
    ASSERT_TRUE(pump([&] { return out->isConnected() && host.incoming.size() == 1; }, 0));
    RecordingLink* in = host.incoming[0];

    // Nine and a half seconds of the engine's clock cut off, a block sent
    // each way meanwhile.
    relay.cut(true);
    int passes = 0;
    pump([&] { return ++passes > 950; }, 10);
    for (int i = 0; i < 3; ++i) {
        DataBlock b(-1, MESSAGE, i, 0, 0, nullptr);
        out->sendDataBlock(&b);
        in->sendDataBlock(&b);
    }
    EXPECT_TRUE(out->closes.empty());
    EXPECT_TRUE(in->closes.empty());
    relay.cut(false);
    std::vector<int> atHost, atGuest;
    ASSERT_TRUE(pump(
        [&] {
            for (int id : ids(*in))
                atHost.push_back(id);
            for (int id : ids(*out))
                atGuest.push_back(id);
            return atHost.size() == 3 && atGuest.size() == 3;
        },
        0));
    EXPECT_EQ(atHost, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(atGuest, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(out->closes.empty()) << "the partition was shorter than the time-out";
    EXPECT_TRUE(in->closes.empty());

    // Cut off for the whole time-out: both ends count the other as gone.
    relay.cut(true);
    const int64_t cutAt = partitionNow;
    ASSERT_TRUE(pump([&] { return !out->closes.empty() && !in->closes.empty(); }, 10));
    // At the time-out of the engine's clock, not at ten seconds of the wall's.
    EXPECT_GE(partitionNow - cutAt, 10000);
    EXPECT_LT(partitionNow - cutAt, 11000);
    EXPECT_EQ(out->closes, std::vector<int>{C::CR_TIMED_OUT});
    EXPECT_EQ(in->closes, std::vector<int>{C::CR_TIMED_OUT});
    delete out;
}
