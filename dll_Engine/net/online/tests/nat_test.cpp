// NAT negotiation and detection against the stack, between wrappers on
// 127.76.2.x: a join through the negotiation, the close reason of each
// failure, where a negotiation may send the joiner, and the router test.
#include "OnlineFixture.h"

#include "foundation/AutoMutex.h"
#include "net/GameSPYInternal.h"
#include "net/OnlineServiceStun.h"

#include <algorithm>
#include <functional>
#include <memory>

using onlinetest::OnlineTest;

namespace {

// A link that records what happens to it.
class Link : public GameSPY::Connection {
public:
    explicit Link(Handle* h, std::vector<std::string>& log) : Connection(h), log(log) {}
    void onConnected(GameSPY::GT2Result r, const unsigned char*, int) override {
        log.push_back("connected " + std::to_string(int(r)));
    }
    void onClose(CR_Type reason) override { log.push_back("closed " + std::to_string(int(reason))); }
    void onRecv(void*, int, bool) override {}
    void onPing(int) override {}
    std::vector<std::string>& log;
};

// A player: hosts (reporting a name, accepting joiners) or browses.
class Player : public OfflineGameSPY {
public:
    explicit Player(const char* address)
        : OfflineGameSPY("vextral", "secret", 0, 1, "1.0.0", 1318, onlinetest::boundTo(address)) {}
    ~Player() override {
        unregisterGame();
        for (Connection* c : links)
            delete c;
    }
    void reportKeyList(int kind, KeyBuffer* buffer) override {
        if (kind == 0)
            for (int key : {1, 6, 11})
                buffer->Add(key);
    }
    void reportServerKey(int key, QueryBuffer* buffer) override {
        buffer->Add(key == 1 ? name.c_str() : key == 6 ? "online" : "openwaiting");
    }
    void onServerFound(const char*, GameServer& server) override {
        found.push_back(server.getServerKey("hostname", ""));
    }
    void onDiscoveryCleared() override { found.clear(); }
    void onDiscoveryComplete() override { ++updates; }
    void onConnectAttempt(Connection* c, unsigned, unsigned short, int, const unsigned char*, int) override {
        c->accept();
        log.push_back("joined");
    }
    Connection* createConnection(Connection::Handle* h) override {
        links.push_back(new Link(h, log));
        return links.back();
    }
    void idle(int) override { Think(); }
    void onNatDetected(bool ok, const NatRecord& r) override {
        log.push_back("nat " + std::to_string(ok) + " " + std::to_string(r.natType));
    }
    bool has(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }

    std::string name = "nat host";
    std::vector<std::string> found, log;
    std::vector<Connection*> links;
    int updates = 0;
};

class OnlineNat : public OnlineTest {
protected:
    // Pumps the players until done (a bound on passes, not on time).
    bool pump(std::vector<Player*> players, const std::function<bool()>& done) {
        for (int i = 0; i < 10000; ++i) {
            if (done())
                return true;
            for (Player* p : players) {
                p->Think();
                p->thinkGameDiscovery();
            }
            usleep(2000);
        }
        return done();
    }
    // Hosts on a, listed; a browser on b that has seen it.
    void listed(Player& host, Player& joiner) {
        host.listen(true);
        ASSERT_EQ(host.registerGame(true), IRES_OK);
        // An update is answered from the followed node: the host is pumped
        // between updates until its item has come. A stack that the whole
        // suite loads publishes late, so the bound is generous; a listed
        // host ends the wait at once.
        for (int i = 0; i < 15000; ++i) {
            ASSERT_TRUE(joiner.startGameDiscovery(true));
            const int before = joiner.updates;
            joiner.updateGameDiscovery("gamemode != 'migration'");
            ASSERT_TRUE(pump({&host, &joiner}, [&] { return joiner.updates > before; }));
            if (std::find(joiner.found.begin(), joiner.found.end(), host.name) != joiner.found.end())
                return;
            host.Think();
            usleep(2000);
        }
        FAIL() << "the host never showed in the list";
    }
};

const unsigned char EMPTY[1] = {0};

} // namespace

TEST_F(OnlineNat, AnInternetJoinNegotiatesThenConnects) {
    Player host("127.76.2.1"), joiner("127.76.2.2");
    ASSERT_NO_FATAL_FAILURE(listed(host, joiner));
    GameSPY::Connection* c = joiner.connect("127.76.2.1", EMPTY, 0, 3000, uint16_t(host.getPort()));
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(pump({&host, &joiner}, [&] { return joiner.has("connected 0") || joiner.log.size() > 0; }));
    EXPECT_EQ(joiner.log[0], "connected 0");
    EXPECT_TRUE(host.has("joined"));
    EXPECT_EQ(c->getPeerIP(), 0x7F4C0201u);
}

TEST_F(OnlineNat, EachFailedNegotiationClosesWithItsReason) {
    Player host("127.76.2.3"), joiner("127.76.2.4");
    host.name = "silent host";
    ASSERT_NO_FATAL_FAILURE(listed(host, joiner));
    // Not on the list: no partner (result 1, reason 5). The relay's answer
    // must come inside its share of the time-out, so these two give a loaded
    // service seconds.
    joiner.connect("127.76.2.99", EMPTY, 0, 5000, 7000);
    ASSERT_TRUE(pump({&joiner}, [&] { return !joiner.log.empty(); }));
    EXPECT_EQ(joiner.log.back(), "closed 5");
    // A listed host that never answers: the probes time out (result 3, reason 7).
    joiner.connect("127.76.2.3", EMPTY, 0, 5000, uint16_t(host.getPort()));
    ASSERT_TRUE(pump({&joiner}, [&] { return joiner.log.size() >= 2; }));
    EXPECT_EQ(joiner.log.back(), "closed 7");
    // Without a browser the cookie cannot go: the relay's time-out (result 2, reason 6).
    Player stranger("127.76.2.8");
    stranger.connect("127.76.2.3", EMPTY, 0, 400, uint16_t(host.getPort()));
    ASSERT_TRUE(pump({&stranger}, [&] { return !stranger.log.empty(); }));
    EXPECT_EQ(stranger.log.back(), "closed 6");
}

TEST_F(OnlineNat, OnlyTheAskedGamesAddressSaysWhereToConnect) {
    Player joiner("127.76.2.6");
    GameSPY::Connection* c = joiner.connect("127.76.2.7", EMPTY, 0, 2000, 7000);
    ASSERT_NE(c, nullptr);
    GameSPY::Internal& in = *joiner.internals();
    int32_t cookie = 0;
    {
        AutoMutex lock(in.mutex);
        ASSERT_EQ(in.negotiations.size(), 1u);
        cookie = in.negotiations.begin()->first;
        in.negotiations.begin()->second.relay = 1;
    }
    const std::vector<uint8_t> answer = punch::make(punch::ANSWER, cookie);
    // Another machine that learnt the cookie is not listened to.
    EXPECT_TRUE(in.routeDatagram(0x7F4C0208u, 7000, answer.data(), answer.size()));
    EXPECT_EQ(in.negotiations.size(), 1u);
    // The game's own address from another port is: its NAT chose the port.
    EXPECT_TRUE(in.routeDatagram(0x7F4C0207u, 7123, answer.data(), answer.size()));
    EXPECT_TRUE(in.negotiations.empty());
    EXPECT_TRUE(joiner.log.empty()) << "connecting now, to 127.76.2.7:7123";
}

TEST_F(OnlineNat, TheRouterTestFindsNoNatOnLoopback) {
    Player p("127.76.2.5");
    p.startNatDetection();
    ASSERT_TRUE(pump({&p}, [&] { return !p.log.empty(); }));
    EXPECT_EQ(p.log[0], "nat 1 0") << "no_nat";
}
