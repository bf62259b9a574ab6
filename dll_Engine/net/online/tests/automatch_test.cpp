// Automatic matching against the stack's queue: players asking for the same
// size are grouped, the first one queued hosts and the others get its
// server; a search that stalls is started again, a stopped one leaves the
// queue. Each test asks for a size of its own, since tests share the queue.
#include "OnlineFixture.h"

#include "net/OnlineAutoMatch.h"
#include "platform/XmppLink.h"

#include <memory>
#include <vector>

using onlinetest::freshEmail;
using onlinetest::OnlineSpy;
using onlinetest::OnlineTest;

namespace {

class MatchSpy : public OnlineSpy {
public:
    // Each on its own loopback address, on a port the system chooses.
    explicit MatchSpy(const std::string& address = nextAddress())
        : OnlineSpy(address.c_str(), 0), address(address) {}
    static std::string nextAddress() {
        static int n = 0;
        return "127.77.0." + std::to_string(10 + n++ % 200);
    }
    void onGameStarted(const char* message, GameServer* server) override {
        started.push_back(std::string(server ? "client " : "host ") + (message ? message : "") +
                          (server ? std::string(" ") + server->getPublicAddress() : std::string()));
        if (server)
            maxPlayers = server->getServerKey("maxplayers", "");
    }
    void onAutoMatchFailed() override { started.push_back("failed"); }
    std::vector<std::string> started;
    std::string maxPlayers;
    const std::string address;
};

std::unique_ptr<MatchSpy> player(const char* who) {
    auto spy = std::make_unique<MatchSpy>();
    const std::string email = freshEmail(who);
    const std::string nick = std::string(who) + std::to_string(getpid());
    EXPECT_EQ(spy->inetCreateAccount(email.c_str(), "pw", nick.c_str()), IRES_OK);
    EXPECT_EQ(spy->inetConnectPM(email.c_str(), "pw", nick.c_str()), IRES_OK);
    return spy;
}

// Thinks every player until done() or 2000 passes of 5 ms.
template <class Done> bool pumpUntil(std::vector<std::unique_ptr<MatchSpy>>& players, Done done) {
    for (int i = 0; i < 2000 && !done(); ++i)
        for (auto& p : players) {
            p->Think();
            p->service().account.getLink()->poll(1);
        }
    return done();
}

void matches(int size) {
    std::vector<std::unique_ptr<MatchSpy>> players;
    for (int i = 0; i < size; ++i)
        players.push_back(player("auto"));
    const std::string hostAddress = players[0]->address;
    for (auto& p : players) {
        p->startAutoMatch(size, "let us play");
        EXPECT_TRUE(p->getAutoMatchStatus() == 1 || p->getAutoMatchStatus() == 2);
        // Each waits (status 2) before the next one asks.
        pumpUntil(players, [&] { return p->getAutoMatchStatus() != 1; });
    }
    ASSERT_TRUE(pumpUntil(players, [&] {
        for (auto& p : players)
            if (p->getAutoMatchStatus() != 5)
                return false;
        return true;
    }));
    // The first one queued hosts; the others get its address.
    EXPECT_EQ(players[0]->started, std::vector<std::string>{"host let us play"});
    for (int i = 1; i < size; ++i) {
        EXPECT_EQ(players[size_t(i)]->started, std::vector<std::string>{"client let us play " + hostAddress});
        EXPECT_EQ(players[size_t(i)]->maxPlayers, std::to_string(size));
    }
}

} // namespace

using OnlineAutoMatch = OnlineTest;

TEST_F(OnlineAutoMatch, TwoPlayersAreMatched) {
    matches(2);
}

TEST_F(OnlineAutoMatch, FourPlayersAreMatched) {
    matches(4);
}

TEST_F(OnlineAutoMatch, AStalledSearchIsStartedAgainOnce) {
    std::vector<std::unique_ptr<MatchSpy>> players;
    players.push_back(player("alone"));
    MatchSpy& p = *players[0];
    p.startAutoMatch(3, "anyone");
    ASSERT_TRUE(pumpUntil(players, [&] { return p.getAutoMatchStatus() == 2; }));
    AutoMatchClient& search = *p.service().autoMatch;
    double now = search.clock();
    search.clock = [&now] { return now; };
    now += p.service().settings.autoMatchRestart - 1;
    p.Think();
    EXPECT_EQ(search.restarts(), 0);
    now += 2;
    p.Think();
    EXPECT_EQ(search.restarts(), 1);
    EXPECT_EQ(search.status(), 1) << "asked again; the timer starts with the new status";
    ASSERT_TRUE(pumpUntil(players, [&] { return p.getAutoMatchStatus() == 2; }));
    p.Think();
    EXPECT_EQ(search.restarts(), 1);
    p.stopAutoMatch();
}

TEST_F(OnlineAutoMatch, AStoppedSearchLeavesTheQueue) {
    std::vector<std::unique_ptr<MatchSpy>> players;
    players.push_back(player("quitter"));
    players.push_back(player("late"));
    players[0]->startAutoMatch(5, "x");
    ASSERT_TRUE(pumpUntil(players, [&] { return players[0]->getAutoMatchStatus() == 2; }));
    players[0]->stopAutoMatch();
    EXPECT_FALSE(players[0]->service().autoMatch->running());
    for (int i = 0; i < 3; ++i)
        players.push_back(player("late"));
    // Four more make five with the one that left: no match without it.
    for (size_t i = 1; i < players.size(); ++i)
        players[i]->startAutoMatch(5, "x");
    ASSERT_TRUE(pumpUntil(players, [&] {
        for (size_t i = 1; i < players.size(); ++i)
            if (players[i]->getAutoMatchStatus() != 2)
                return false;
        return true;
    }));
    for (auto& p : players) {
        p->Think();
        EXPECT_TRUE(p->started.empty());
    }
    for (auto& p : players)
        p->stopAutoMatch();
}

TEST_F(OnlineAutoMatch, WithoutALoginNothingStarts) {
    MatchSpy spy;
    spy.startAutoMatch(2, "x");
    EXPECT_EQ(spy.getAutoMatchStatus(), 5);
}
