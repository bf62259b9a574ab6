// Internet hosting and discovery against the stack: a host on the master
// list, found by two others, its change seen, its end and its death seen.
#include "OnlineFixture.h"

#include "foundation/AutoMutex.h"
#include "net/GameSPYInternal.h"
#include "platform/XmppLink.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sys/wait.h>

using onlinetest::OnlineTest;

namespace {

// A host reporting a few keys from a table the test changes.
class HostSpy : public OfflineGameSPY {
public:
    explicit HostSpy(const char* address)
        : OfflineGameSPY("vextral", "secret", 0, 1, "1.0.0", 1318, onlinetest::boundTo(address)) {}
    ~HostSpy() override { unregisterGame(); }
    void reportKeyList(int kind, KeyBuffer* buffer) override {
        if (kind == 0)
            for (int key : {1, 5, 6, 8, 10, 11, 19})
                buffer->Add(key);
    }
    void reportServerKey(int key, QueryBuffer* buffer) override {
        AutoMutex lock(valuesLock);
        buffer->Add(values[key].c_str());
    }
    void idle(int) override { Think(); }
    void set(int key, const std::string& value) {
        AutoMutex lock(valuesLock);
        values[key] = value;
    }
    Mutex valuesLock;
    std::map<int, std::string> values = {{1, "Ann's game"}, {5, "first"},        {6, "online"}, {8, "1"},
                                         {10, "4"},         {11, "openwaiting"}, {19, "0"}};
};

// A browser keeping what its last completed update found.
class BrowserSpy : public OfflineGameSPY {
public:
    explicit BrowserSpy(const char* address)
        : OfflineGameSPY("vextral", "secret", 0, 1, "1.0.0", 1318, onlinetest::boundTo(address)) {}
    void idle(int) override { Think(); }
    void onDiscoveryCleared() override { pending.clear(); }
    void onServerFound(const char*, GameServer& server) override {
        pending[server.getServerKey("hostname", "")] = server;
    }
    void onDiscoveryComplete() override {
        found = pending;
        ++updates;
    }
    std::map<std::string, GameServer> pending, found;
    int updates = 0;
};

class OnlineInternet : public OnlineTest {
protected:
    // One update of every browser with the filter, pumping everything.
    bool update(std::vector<BrowserSpy*> browsers, const char* filter, std::vector<GameSPY*> others) {
        std::vector<int> before;
        for (BrowserSpy* b : browsers) {
            EXPECT_TRUE(b->startGameDiscovery(true));
            b->updateGameDiscovery(filter);
            before.push_back(b->updates);
        }
        for (int i = 0; i < 3000; ++i) {
            bool done = true;
            for (size_t k = 0; k < browsers.size(); ++k) {
                browsers[k]->Think();
                browsers[k]->thinkGameDiscovery();
                done = done && browsers[k]->updates > before[k];
            }
            if (done)
                return true;
            for (GameSPY* o : others)
                o->Think();
            usleep(2000);
        }
        return false;
    }
    // Pumps the host until its report has gone out n times and nothing more
    // is due: no change waits and the STUN server has answered. A loaded
    // machine's answer can come after the first publication, which it then
    // corrects, so callers count from what a settled host has published.
    bool published(HostSpy& host, int n) {
        for (int i = 0; i < 3000; ++i) {
            host.Think();
            AutoMutex lock(host.internals()->mutex);
            const GameSPY::Internal& in = *host.internals();
            if (in.publishes >= n && !in.itemReady && !in.reportDirty && !in.stunWanted)
                return true;
            usleep(2000);
        }
        return false;
    }
    int publishes(HostSpy& host) {
        AutoMutex lock(host.internals()->mutex);
        return host.internals()->publishes;
    }
    // Updates until found() holds, within a bound of updates; an update is
    // answered from the followed node, so the others are pumped between.
    bool until(BrowserSpy& b, const char* filter, std::vector<GameSPY*> others,
               const std::function<bool()>& found) {
        for (int i = 0; i < 1500; ++i) {
            if (!update({&b}, filter, others))
                return false;
            if (found())
                return true;
            for (GameSPY* o : others)
                o->Think();
            usleep(2000);
        }
        return false;
    }
};

const char* const NORMAL = "gamemode != 'migration'";

} // namespace

TEST_F(OnlineInternet, AHostIsListedSeenChangedAndRetracted) {
    HostSpy host("127.76.1.1");
    BrowserSpy a("127.76.1.2"), b("127.76.1.3");
    ASSERT_EQ(host.registerGame(true), IRES_OK);
    EXPECT_EQ(host.registerGame(true), IRES_OK) << "a second registration";
    EXPECT_TRUE(host.isPublic());
    ASSERT_TRUE(published(host, 1));
    {
        AutoMutex lock(host.internals()->mutex);
        EXPECT_EQ(host.internals()->publicIp, 0x7F4C0101u) << "the STUN server's answer";
        EXPECT_EQ(host.internals()->publicPort, host.getPort());
    }

    ASSERT_TRUE(until(a, NORMAL, {&host, &b}, [&] { return a.found.count("Ann's game") > 0; }));
    ASSERT_TRUE(until(b, NORMAL, {&host, &a}, [&] { return b.found.count("Ann's game") > 0; }));
    const GameSPY::GameServer& s = a.found["Ann's game"];
    // The public address is what the STUN server saw: the host's own on loopback.
    EXPECT_STREQ(s.getPublicAddress(), "127.76.1.1");
    EXPECT_STREQ(s.getPrivateAddress(), "127.76.1.1");
    EXPECT_EQ(s.getQueryPort(), host.getPort());
    EXPECT_FALSE(s.isLocalLAN()) << "another public address";
    EXPECT_STREQ(s.getServerKey("mapname", ""), "first");
    EXPECT_STREQ(s.getServerKey("gamemode", ""), "openwaiting");

    // Two changes before the next publication make one.
    const int before = publishes(host);
    host.set(8, "2");
    host.signalStateChanged();
    host.signalStateChanged();
    ASSERT_TRUE(published(host, before + 1));
    EXPECT_EQ(publishes(host), before + 1);
    ASSERT_TRUE(until(b, NORMAL, {&host}, [&] {
        return b.found.count("Ann's game") &&
               std::string(b.found["Ann's game"].getServerKey("numplayers", "")) == "2";
    }));

    // The migration search does not list a normal game.
    ASSERT_TRUE(update({&a}, "gamemode = 'migration'", {&host}));
    EXPECT_EQ(a.found.count("Ann's game"), 0u);

    host.unregisterGame();
    EXPECT_FALSE(host.isRegistered());
    ASSERT_TRUE(until(a, NORMAL, {&host}, [&] { return a.found.count("Ann's game") == 0; }));
}

// Players join and a name is typed without a state change: the host builds
// its item again now and then, and a changed one reaches the list.
TEST_F(OnlineInternet, AKeyChangedWithoutASignalReachesTheList) {
    HostSpy host("127.76.6.1");
    BrowserSpy a("127.76.6.2");
    // A name of its own: the tests share one list and find games by name.
    host.set(1, "Bea's game");
    ASSERT_EQ(host.registerGame(true), IRES_OK);
    ASSERT_TRUE(published(host, 1));
    ASSERT_TRUE(until(a, NORMAL, {&host}, [&] { return a.found.count("Bea's game") > 0; }));
    const int before = publishes(host);
    {
        AutoMutex lock(host.internals()->mutex);
        host.internals()->itemRefresh = 0;
    }
    ASSERT_TRUE(published(host, before));
    EXPECT_EQ(publishes(host), before) << "an item that did not change is not sent again";
    host.set(1, "Ann's crossing");
    host.set(8, "2");
    ASSERT_TRUE(published(host, before + 1));
    ASSERT_TRUE(until(a, NORMAL, {&host}, [&] {
        return a.found.count("Ann's crossing") &&
               std::string(a.found["Ann's crossing"].getServerKey("numplayers", "")) == "2";
    }));
}

TEST_F(OnlineInternet, AKilledHostLeavesTheList) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HostSpy host("127.76.1.4");
        host.set(1, "doomed");
        if (host.registerGame(true) != IRES_OK)
            _exit(3);
        for (;;) {
            host.Think();
            usleep(5000);
        }
    }
    BrowserSpy a("127.76.1.5");
    const bool listed = until(a, NORMAL, {}, [&] { return a.found.count("doomed") > 0; });
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(listed);
    EXPECT_TRUE(until(a, NORMAL, {}, [&] { return a.found.count("doomed") == 0; }))
        << "the host's connection went, so did its game";
}

TEST_F(OnlineInternet, TwoPlayersBehindOnePublicAddressSeeEachOtherAsLocal) {
    HostSpy host("127.76.1.6");
    BrowserSpy a("127.76.1.7");
    host.set(1, "neighbour");
    ASSERT_EQ(host.registerGame(true), IRES_OK);
    ASSERT_TRUE(published(host, 1));
    ASSERT_TRUE(until(a, NORMAL, {&host}, [&] { return a.found.count("neighbour") > 0; }));
    EXPECT_FALSE(a.found["neighbour"].isLocalLAN());
    // The browser's own public address made equal to the host's.
    {
        AutoMutex lock(a.internals()->mutex);
        a.internals()->publicIp = 0x7F4C0106u;
    }
    ASSERT_TRUE(update({&a}, NORMAL, {&host}));
    ASSERT_EQ(a.found.count("neighbour"), 1u);
    EXPECT_TRUE(a.found["neighbour"].isLocalLAN());
}

TEST_F(OnlineInternet, TheComponentRefusesItemsThatAreNoReports) {
    onlinetest::OnlineSpy spy;
    OnlineService& service = spy.service();
    auto link = platform::XmppLink::login(service.settings.xmppHost, service.settings.xmppPort,
                                          service.settings.anonymousDomain(), "");
    ASSERT_EQ(service.waitOnline(*link), IRES_OK);
    const std::map<std::string, std::string> report = {{"public", "1.2.3.4:7000"}};
    const std::string item = "\\hostname\\mine";
    int n =
        link->request(service.settings.lobbyJid(), "urn:vextral:lobby", "game-publish", report, &item, true);
    while (!link->reply(n)->done)
        link->poll(5);
    EXPECT_EQ(link->reply(n)->attrs.at("code"), "forbidden") << "no presence, no game";
    link->forget(n);
    platform::XmppLink::Stanza presence;
    presence.presence = true;
    presence.to = service.settings.lobbyJid();
    link->send(presence, "urn:vextral:lobby");
    const struct {
        std::map<std::string, std::string> args;
        std::string data;
        std::string code;
    } cases[] = {
        {{{"public", "1.2.3.4:7000"}}, "\\hostname\\mine", "ok"},
        {{{"public", "1.2.3.4:7000"}}, "\\evil\\1", "bad-request"},
        {{{"public", "1.2.3.4:7000"}}, "\\hostname\\" + std::string(300, 'x'), "bad-request"},
        {{{"public", "1.2.3.4"}}, "\\hostname\\x", "bad-request"},
        {{{"public", "1.2.3.400:7000"}}, "\\hostname\\x", "bad-request"},
        {{{"public", "1.2.3.4:7000"}, {"private", "host.example"}}, "\\hostname\\x", "bad-request"},
        {{{"public", "1.2.3.4:7000"}}, "not a report", "bad-request"},
    };
    for (const auto& c : cases) {
        n = link->request(service.settings.lobbyJid(), "urn:vextral:lobby", "game-publish", c.args, &c.data,
                          true);
        while (!link->reply(n)->done)
            link->poll(5);
        EXPECT_EQ(link->reply(n)->attrs.at("code"), c.code) << c.data.substr(0, 40);
        link->forget(n);
    }
}

TEST_F(OnlineInternet, AFollowerSeesANewHostAndARetractionWithoutAsking) {
    BrowserSpy a("127.76.1.8");
    ASSERT_TRUE(update({&a}, NORMAL, {}));
    OnlineService& followed = *a.internals()->service;
    auto listed = [&] {
        for (const auto& kv : followed.nodeGames)
            if (kv.second.keys.count("hostname") && kv.second.keys.at("hostname") == "newcomer")
                return true;
        return false;
    };
    HostSpy host("127.76.1.9");
    host.set(1, "newcomer");
    ASSERT_EQ(host.registerGame(true), IRES_OK);
    // Pumped, never updated: the node's events bring the change.
    auto pumpUntil = [&](bool want) {
        for (int i = 0; i < 3000; ++i) {
            a.Think();
            host.Think();
            if (listed() == want)
                return true;
            usleep(2000);
        }
        return false;
    };
    ASSERT_TRUE(pumpUntil(true)) << "a new host";
    host.unregisterGame();
    ASSERT_TRUE(pumpUntil(false)) << "its retraction";
    {
        AutoMutex lock(a.internals()->mutex);
        EXPECT_EQ(a.internals()->nodeReads, 1) << "the node was read once and followed since";
    }
    // The next update hands out what the events left.
    ASSERT_TRUE(update({&a}, NORMAL, {}));
    EXPECT_EQ(a.found.count("newcomer"), 0u);
}

namespace {
// A stack of the test's own (the shared one's component must not stop under
// the other tests), on addresses of its own.
class OnlineInternetRestart : public OnlineInternet {
protected:
    void SetUp() override {
        dir = "/tmp/vx-restart-stack." + std::to_string(getpid());
        ASSERT_TRUE(stack("start", "VEXTRAL_STACK_HOST=127.76.20.1 VEXTRAL_STACK_HOST2=127.76.20.2 "
                                   "VEXTRAL_STACK_LIFETIME=300 "))
            << "a stack of its own";
        std::ifstream in(dir + "/env");
        std::string line;
        while (std::getline(in, line))
            if (line.find('=') != std::string::npos)
                setVariable(line.substr(0, line.find('=')), line.substr(line.find('=') + 1).c_str());
        setVariable("VEXTRAL_LOBBY_JID", nullptr);
        setVariable("VEXTRAL_WAIT_SECONDS", nullptr);
    }
    // The environment goes back to the other tests of the process.
    void TearDown() override {
        stack("stop");
        std::system(("rm -rf '" + dir + "'").c_str());
        for (const auto& kv : saved)
            if (kv.second.first)
                setenv(kv.first.c_str(), kv.second.second.c_str(), 1);
            else
                unsetenv(kv.first.c_str());
    }
    void setVariable(const std::string& name, const char* value) {
        if (!saved.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved[name] = {old != nullptr, old ? old : ""};
        }
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }
    std::map<std::string, std::pair<bool, std::string>> saved;
    bool stack(const std::string& command, const std::string& env = "") {
        const std::string cmd = env + "bash " VX_SOURCE_DIR "/tools/online/stack.sh " + command + " --dir " +
                                dir + " --lobbyd " VX_LOBBYD " >/dev/null";
        return std::system(cmd.c_str()) == 0;
    }
    std::string dir;
};
} // namespace

// The node keeps its items while the component is away; the restarted one
// asks each item's host to publish again: a host still there does and is
// vouched for again, one that went meanwhile bounces and leaves the list.
TEST_F(OnlineInternetRestart, TheRestartedComponentKeepsTheHostsThatAnswerAndDropsTheGone) {
    BrowserSpy follower("127.76.1.10");
    HostSpy stays("127.76.1.11");
    auto leaves = std::make_unique<HostSpy>("127.76.1.12");
    stays.set(1, "stays");
    leaves->set(1, "leaves");
    ASSERT_EQ(stays.registerGame(true), IRES_OK);
    ASSERT_EQ(leaves->registerGame(true), IRES_OK);
    ASSERT_TRUE(published(stays, 1));
    ASSERT_TRUE(published(*leaves, 1));
    ASSERT_TRUE(until(follower, NORMAL, {&stays, leaves.get()},
                      [&] { return follower.found.count("stays") && follower.found.count("leaves"); }));

    // Another follower, gone while the component is away.
    auto gone = std::make_unique<BrowserSpy>("127.76.1.13");
    ASSERT_TRUE(update({gone.get()}, NORMAL, {}));
    const std::string goneJid = gone->internals()->service->gamesLink->boundJid();
    const std::string followerJid = follower.internals()->service->gamesLink->boundJid();
    ASSERT_TRUE(stack("stop-lobbyd"));
    gone.reset();
    // Its connection goes while no component hears of it.
    leaves.reset();
    ASSERT_TRUE(update({&follower}, NORMAL, {&stays}));
    EXPECT_EQ(follower.found.count("leaves"), 1u) << "the node keeps what no one retracted";
    ASSERT_TRUE(stack("start-lobbyd"));

    ASSERT_TRUE(until(follower, NORMAL, {&stays}, [&] { return follower.found.count("leaves") == 0; }))
        << "the gone host's item is retracted";
    EXPECT_EQ(follower.found.count("stays"), 1u);
    // The server's record of the node's followers (prosody's node store).
    auto followers = [&] {
        std::ifstream in(dir + "/prosody/data/games%2evextral%2etest/pubsub_nodes/games.dat");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    bool dropped = false;
    for (int i = 0; i < 3000 && !dropped; ++i) {
        stays.Think();
        follower.Think();
        dropped = followers().find(goneJid) == std::string::npos;
        usleep(2000);
    }
    EXPECT_TRUE(dropped) << "the follower that went is followed no more";
    EXPECT_NE(followers().find(followerJid), std::string::npos) << "the one still there is";
    // The host that answered is vouched for: its change is taken.
    const int before = publishes(stays);
    stays.set(8, "3");
    stays.signalStateChanged();
    ASSERT_TRUE(published(stays, before + 1));
    ASSERT_TRUE(until(follower, NORMAL, {&stays}, [&] {
        return follower.found.count("stays") &&
               std::string(follower.found["stays"].getServerKey("numplayers", "")) == "3";
    }));
}

// A host that first publishes while the component is away is listed as soon
// as the component comes back: the host publishes again, after its presence,
// when no component answered or one answered that has not heard of it.
TEST_F(OnlineInternetRestart, AHostFirstPublishedWhileTheComponentIsAwayIsListedWhenItReturns) {
    BrowserSpy follower("127.76.1.20");
    ASSERT_TRUE(update({&follower}, NORMAL, {}));
    ASSERT_TRUE(stack("stop-lobbyd"));
    HostSpy late("127.76.1.21");
    late.set(1, "late");
    ASSERT_EQ(late.registerGame(true), IRES_OK);
    ASSERT_TRUE(published(late, 1));
    ASSERT_TRUE(update({&follower}, NORMAL, {&late}));
    EXPECT_EQ(follower.found.count("late"), 0u) << "no component listed it";
    ASSERT_TRUE(stack("start-lobbyd"));
    EXPECT_TRUE(until(follower, NORMAL, {&late}, [&] { return follower.found.count("late") == 1; }))
        << "the returned component lists it";
}
