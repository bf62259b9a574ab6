// An internet game behind a real NAT: network namespaces of the test's own
// (an "internet" with a stack of its own and a guest, a router masquerading
// through nftables, a home network with the host), made and removed by the
// test. The host tests its router, registers on the master list from behind
// the NAT, and the guest joins it through the negotiation. Needs root, ip
// and nft; skipped otherwise.
#include "PlayerTree.h"
#include "StackEnv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// The full path of a tool on PATH; empty when there is none.
std::string where(const char* tool) {
    std::string path;
    if (FILE* pipe = popen(("command -v " + std::string(tool) + " 2>/dev/null").c_str(), "r")) {
        char buffer[512];
        if (fgets(buffer, sizeof buffer, pipe))
            path = buffer;
        pclose(pipe);
    }
    while (!path.empty() && (path.back() == '\n' || path.back() == ' '))
        path.pop_back();
    return path;
}

// Runs a command; a failure carries what it wrote.
bool sh(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run: " << command;
        return false;
    }
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const bool ok = pclose(pipe) == 0;
    if (!ok)
        ADD_FAILURE() << "failed: " << command << "\n" << output;
    return ok;
}

// The three namespaces and the stack; everything goes with the object, also
// when the test fails half way.
class NatNetwork {
public:
    // The internet's addresses: the stack's two, the guest's, the router's.
    static constexpr const char* STACK = "198.18.0.1";
    static constexpr const char* STACK2 = "198.18.0.2";
    static constexpr const char* GUEST = "198.18.0.3";
    static constexpr const char* ROUTER = "198.18.0.254";
    static constexpr const char* HOME = "192.168.77.2";

    // The second router and home of a network of two symmetric NATs.
    static constexpr const char* ROUTER_B = "198.18.1.254";
    static constexpr const char* HOME_B = "192.168.78.2";

    // symmetric: both routers map each destination to a port of its own
    // (and let in only what answers it), the guest behind the second.
    explicit NatNetwork(bool symmetric = false)
        : tag(std::to_string(getpid()) + (symmetric ? "s" : "")), wan("vxnat-" + tag + "-w"),
          router("vxnat-" + tag + "-r"), home("vxnat-" + tag + "-h"), routerB("vxnat-" + tag + "-R"),
          homeB("vxnat-" + tag + "-H"), symmetric(symmetric) {
        char dirTemplate[] = "/tmp/vxnat-stack.XXXXXX";
        if (mkdtemp(dirTemplate))
            dir = dirTemplate;
    }
    ~NatNetwork() {
        if (stackStarted)
            std::system(("bash " + script() + " stop --dir " + dir + " >/dev/null 2>&1").c_str());
        for (const std::string* ns : {&homeB, &routerB, &home, &router, &wan}) {
            // What is left in a namespace of ours was started by this test.
            std::system(("ip netns pids " + *ns + " 2>/dev/null | xargs -r kill -KILL").c_str());
            std::system(("ip netns del " + *ns + " 2>/dev/null").c_str());
        }
        if (!dir.empty())
            std::system(("rm -rf " + dir).c_str());
        // The other tests of this process see the shared stack again.
        for (const auto& kv : replaced)
            if (kv.second.first)
                setenv(kv.first.c_str(), kv.second.second.c_str(), 1);
            else
                unsetenv(kv.first.c_str());
    }

    // False when this machine cannot make network namespaces at all.
    bool canMake() { return std::system(("ip netns add " + wan + " 2>/dev/null").c_str()) == 0; }

    bool build() {
        const std::string w = "ip -n " + wan + " ", r = "ip -n " + router + " ", h = "ip -n " + home + " ";
        const std::string nft = "ip netns exec " + router + " nft ";
        return sh("ip netns add " + router) && sh("ip netns add " + home) && sh(w + "link set lo up") &&
               sh(r + "link set lo up") && sh(h + "link set lo up") &&
               sh(r + "link add rw type veth peer name wr netns " + wan) &&
               sh(r + "link add rh type veth peer name hr netns " + home) &&
               sh(w + "addr add " + STACK + "/24 dev wr") && sh(w + "addr add " + STACK2 + "/24 dev wr") &&
               sh(w + "addr add " + GUEST + "/24 dev wr") && sh(w + "link set wr up") &&
               sh(r + "addr add " + ROUTER + "/24 dev rw") && sh(r + "link set rw up") &&
               sh(r + "addr add 192.168.77.1/24 dev rh") && sh(r + "link set rh up") &&
               sh(h + "addr add " + HOME + "/24 dev hr") && sh(h + "link set hr up") &&
               sh(h + "route add default via 192.168.77.1") &&
               sh("ip netns exec " + router + " sysctl -qw net.ipv4.ip_forward=1") &&
               sh(nft + "add table ip nat") &&
               sh(nft + "'add chain ip nat post { type nat hook postrouting priority 100; }'") &&
               sh(nft + "add rule ip nat post oifname rw masquerade" + (symmetric ? " fully-random" : "")) &&
               (!symmetric || buildSecond());
    }

    // The second router on a network of its own beside the internet's,
    // which routes between the two; the guest's home behind it.
    bool buildSecond() {
        const std::string w = "ip -n " + wan + " ", r = "ip -n " + routerB + " ", h = "ip -n " + homeB + " ";
        const std::string nft = "ip netns exec " + routerB + " nft ";
        return sh("ip netns add " + routerB) && sh("ip netns add " + homeB) && sh(r + "link set lo up") &&
               sh(h + "link set lo up") && sh(r + "link add rw type veth peer name wb netns " + wan) &&
               sh(r + "link add rh type veth peer name hr netns " + homeB) &&
               sh(w + "addr add 198.18.1.1/24 dev wb") && sh(w + "link set wb up") &&
               sh("ip netns exec " + wan + " sysctl -qw net.ipv4.ip_forward=1") &&
               sh("ip -n " + router + " route add default via 198.18.0.1") &&
               sh(r + "addr add " + ROUTER_B + "/24 dev rw") && sh(r + "link set rw up") &&
               sh(r + "addr add 192.168.78.1/24 dev rh") && sh(r + "link set rh up") &&
               sh(r + "route add default via 198.18.1.1") && sh(h + "addr add " + HOME_B + "/24 dev hr") &&
               sh(h + "link set hr up") && sh(h + "route add default via 192.168.78.1") &&
               sh("ip netns exec " + routerB + " sysctl -qw net.ipv4.ip_forward=1") &&
               sh(nft + "add table ip nat") &&
               sh(nft + "'add chain ip nat post { type nat hook postrouting priority 100; }'") &&
               sh(nft + "add rule ip nat post oifname rw masquerade fully-random");
    }

    // The stack in the internet's namespace; its addresses into this
    // process's environment for the players.
    bool startStack() {
        stackStarted = true;
        if (!sh("ip netns exec " + wan + " env VEXTRAL_STACK_HOST=" + STACK +
                " VEXTRAL_STACK_HOST2=" + STACK2 + " VEXTRAL_STACK_LIFETIME=300 bash " + script() +
                " start --dir " + dir + " --lobbyd " + VX_LOBBYD))
            return false;
        for (const auto& kv : onlineruns::stackEnv(dir)) {
            const char* old = std::getenv(kv.first.c_str());
            replaced.emplace(kv.first, std::make_pair(old != nullptr, std::string(old ? old : "")));
        }
        return onlineruns::useStack(dir);
    }

    std::vector<std::string> in(const std::string& ns) const { return {where("ip"), "netns", "exec", ns}; }

    const std::string tag, wan, router, home, routerB, homeB;
    const bool symmetric;

private:
    static std::string script() { return std::string(VX_SOURCE_DIR) + "/tools/online/stack.sh"; }
    std::string dir;
    bool stackStarted = false;
    // The variables the stack's addresses replaced: whether each was set, and to what.
    std::map<std::string, std::pair<bool, std::string>> replaced;
};

// A host's and a guest's player: each runs its script in a namespace of
// the network, bound to its address there.
struct Player {
    std::string ns;
    const char* bind;
    const char* name;
    std::string script;
};

// The two players' outputs; each exited well.
struct Played {
    ChildResult host, guest;
};

// The network of the test's NATs with its stack, for each test; skipped
// where the machine makes none. The symmetric tests' network has two
// symmetric routers.
class OnlineBehindNat : public ::testing::Test {
protected:
    virtual bool symmetric() const { return false; }
    void SetUp() override {
        if (geteuid() != 0 || where("ip").empty() || where("nft").empty())
            GTEST_SKIP() << "needs root, ip and nft for network namespaces with a NAT";
        net = std::make_unique<NatNetwork>(symmetric());
        if (!net->canMake())
            GTEST_SKIP() << "this machine makes no network namespaces";
        ASSERT_TRUE(net->build());
        ASSERT_TRUE(net->startStack());
    }

    // The host starts first; the guest plays while it runs.
    Played play(const Player& host, const Player& guest) {
        PlayerTree hostTree, guestTree;
        hostTree.prefix = net->in(host.ns);
        guestTree.prefix = net->in(guest.ns);
        const std::unique_ptr<RunningChild> hosting =
            hostTree.start({"--bind", host.bind, "--name", host.name}, host.script);
        Played out;
        if (!hosting->started()) {
            ADD_FAILURE() << "the host did not start";
            return out;
        }
        out.guest = guestTree.run({"--bind", guest.bind, "--name", guest.name}, guest.script);
        out.host = hosting->finish();
        EXPECT_EQ(out.guest.exitCode, 0) << out.guest.output << guestTree.log();
        EXPECT_EQ(out.host.exitCode, 0) << out.host.output << hostTree.log();
        return out;
    }

    // A player's login on the test's stack as id, shown as name.
    std::string login(const std::string& id, const std::string& name) const {
        return std::string(onlineruns::LOGIN) + "login('" + id + "." + net->tag + "@example.org', '" + name +
               "')\n";
    }

    // A player's script of an automatic match of two on "crossing": first
    // runs before the search; the one the service chooses hosts, the other
    // joins it, each waiting up to wait for the other; hostEnd and
    // joinerEnd close their parts.
    std::string autoMatch(const std::string& who, const std::string& first, int wait,
                          const std::string& hostEnd, const std::string& joinerEnd) const {
        const std::string w = std::to_string(wait);
        return login(who, who) + first +
               "role = nil\n"
               "function OnHost(text) role = 'host ' .. text end\n"
               "function OnClient(text) role = 'client ' .. text end\n"
               "mRegisterEventCallback('inet_automatch_host', 'OnHost')\n"
               "mRegisterEventCallback('inet_automatch_client', 'OnClient')\n"
               "mStartAutoMatch(2, 'crossing')\n"
               "expect('role', 30000)\n"
               "mRunnerPrint(role)\n"
               "if strsub(role, 1, 4) == 'host' then\n"
               "  if not mHostMultiPlayerGame('crossing', {AUTOMATCHING = 1}) then mRunnerFail('hosting') "
               "end\n"
               "  expect(\"slot(2) and slot(2).NAME ~= '' and 1\", " +
               w +
               ")\n"
               "  mRunnerPrint('host sees ' .. slot(2).NAME)\n" +
               hostEnd +
               "else\n"
               "  if not mJoinGame('automatching') then mRunnerFail('join') end\n"
               "  expect('slot(2) and mGetMyInfo().SLOT == 2', " +
               w +
               ")\n"
               "  mRunnerPrint('joined the host')\n" +
               joinerEnd + "end\n";
    }

    // Both players of an automatic match took their roles and met.
    static void expectMatched(const Played& p) {
        const std::string both = p.host.output + p.guest.output;
        EXPECT_NE(both.find("host crossing"), std::string::npos) << both;
        EXPECT_NE(both.find("client crossing"), std::string::npos) << both;
        EXPECT_NE(both.find("joined the host"), std::string::npos) << both;
        EXPECT_NE(both.find("host sees "), std::string::npos) << both;
    }

    std::unique_ptr<NatNetwork> net;
};

class OnlineBehindSymmetricNats : public OnlineBehindNat {
protected:
    bool symmetric() const override { return true; }
};

// The router test's report: the NAT's kind (and, with mapping, its public
// address) printed as "nat ...", then NAT_DONE.
std::string natDetection(bool mapping) {
    return std::string("function OnNat(a, b)\n"
                       "  local t = type(a) == 'table' and a or b\n") +
           (mapping
                ? "  local m = t and t.MAPPINGS and t.MAPPINGS[1]\n"
                  "  mRunnerPrint('nat ' .. tostring(t and t.NATTYPE) .. ' ' .. tostring(m and m.PUBLICIP))\n"
                : "  mRunnerPrint('nat ' .. tostring(t and t.NATTYPE))\n") +
           "  NAT_DONE = 1\n"
           "end\n"
           "mRegisterEventCallback('nat_detection_completed', 'OnNat')\n"
           "mStartNatDetection()\n"
           "expect('NAT_DONE')\n";
}

// A host of an internet game on "crossing" that waits up to wait for Gus.
std::string hostForGus(int wait) {
    return "if not mHostMultiPlayerGame('crossing', {INTERNET = 1}) then mRunnerFail('host') end\n"
           "expect(\"slot(2) and slot(2).NAME == 'Gus' and 1\", " +
           std::to_string(wait) +
           ")\n"
           "mRunnerPrint('host sees Gus')\n";
}

// A guest that joins the first internet game it finds, waiting for its
// slot up to wait (or the runner's own bound); then end.
std::string joinFirstGame(const std::string& wait, const std::string& end) {
    return "mSearchForGames(SFG_INET)\n"
           "expect('Runner_FirstGame()', 30000)\n"
           "key = Runner_FirstGame()\n"
           "mRunnerPrint('listed ' .. key)\n"
           "if not mJoinGame(key) then mRunnerFail('cannot join') end\n"
           "expect('slot(2) and mGetMyInfo().SLOT == 2'" +
           (wait.empty() ? "" : ", " + wait) +
           ")\n"
           "mRunnerPrint('joined')\n" +
           end + "mSearchForGames(SFG_NONE)\n";
}

} // namespace

TEST_F(OnlineBehindNat, TheRouterTestSeesTheNatAndAGuestJoinsThroughTheNegotiation) {
    const Played p = play({net->home, NatNetwork::HOME, "Hana",
                           login("hana", "Hana") + natDetection(true) + hostForGus(30000) +
                               "expect(\"heard('joined')\", 20000)\n"},
                          {net->wan, NatNetwork::GUEST, "Gus",
                           login("gus", "Gus") + joinFirstGame("", "lastWord('joined')\n")});
    const std::string& h = p.host.output;
    const std::string& g = p.guest.output;
    // The router test sees the router's public address, so a NAT of some kind.
    EXPECT_NE(h.find(std::string(" ") + NatNetwork::ROUTER), std::string::npos) << h;
    EXPECT_EQ(h.find("nat no_nat"), std::string::npos) << h;
    EXPECT_EQ(h.find("nat nil"), std::string::npos) << h;
    // Listed by its home and public addresses, joined through the router.
    const std::string listed = std::string("listed ") + NatNetwork::HOME + "-" + NatNetwork::ROUTER + ":";
    EXPECT_NE(g.find(listed), std::string::npos) << g;
    EXPECT_NE(g.find("joined"), std::string::npos) << g;
    EXPECT_NE(h.find("host sees Gus"), std::string::npos) << h;
}

// An automatic match across the router: one player at home behind the NAT,
// one on the internet, both asking the service for a match of two. The one
// the service chooses hosts; the other joins it through the NAT
// negotiation, its cookie relayed to the matched host.
TEST_F(OnlineBehindNat, AnAutomaticMatchAcrossTheRouterIsJoinedThroughTheNegotiation) {
    // Each learns its public address first, which a host reports.
    const std::string first = "function OnNat() NAT_DONE = 1 end\n"
                              "mRegisterEventCallback('nat_detection_completed', 'OnNat')\n"
                              "mStartNatDetection()\n"
                              "expect('NAT_DONE')\n";
    auto script = [&](const std::string& who) {
        return autoMatch(who, first, 30000, "  expect(\"heard('joined')\", 20000)\n",
                         "  lastWord('joined')\n");
    };
    expectMatched(play({net->home, NatNetwork::HOME, "Hana", script("Hana")},
                       {net->wan, NatNetwork::GUEST, "Gus", script("Gus")}));
}

// Two players each behind a symmetric NAT of its own (a new public port for
// every destination, and only answers let in): no punch gets through
// either router, so the guest joins through the service's relay server,
// which the host's probes reach at the guest's relayed address.
TEST_F(OnlineBehindSymmetricNats, TwoPlayersMeetThroughTheRelayServer) {
    const std::string relay =
        "function OnConsole(level, text)\n"
        "  if strfind(text or '', 'relay server') then mRunnerPrint('console ' .. text) end\n"
        "end\n"
        "mRegisterEventCallback('console_output', 'OnConsole')\n";
    const Played p = play({net->home, NatNetwork::HOME, "Hana",
                           login("hana", "Hana") + natDetection(false) + hostForGus(30000) +
                               "expect(\"heard('joined')\", 30000)\n"},
                          {net->homeB, NatNetwork::HOME_B, "Gus",
                           login("gus", "Gus") + relay + joinFirstGame("30000", "lastWord('joined')\n")});
    const std::string& h = p.host.output;
    const std::string& g = p.guest.output;
    // The host's router test sees a symmetric NAT.
    EXPECT_NE(h.find("nat symmetric"), std::string::npos) << h;
    const std::string listed = std::string("listed ") + NatNetwork::HOME + "-" + NatNetwork::ROUTER + ":";
    EXPECT_NE(g.find(listed), std::string::npos) << g;
    EXPECT_NE(g.find("joined"), std::string::npos) << g;
    EXPECT_NE(h.find("host sees Gus"), std::string::npos) << h;
    // Through the relay, not past the routers.
    EXPECT_NE(g.find("console The link to the game goes through the relay server"), std::string::npos) << g;
}

// An automatic match of two players each behind a symmetric NAT, neither of
// which ran the router test: the host the service chooses learns its
// public address before it tells the service where it is, so the other
// does not take its home address for one of its own network, and joins
// through the relay server.
TEST_F(OnlineBehindSymmetricNats, AnAutomaticMatchWithoutARouterTestMeetsThroughTheRelay) {
    auto script = [&](const std::string& who) {
        return autoMatch(who, "", 30000, "  expect(\"heard('joined')\", 30000)\n", "  lastWord('joined')\n");
    };
    expectMatched(play({net->home, NatNetwork::HOME, "Hana", script("Hana")},
                       {net->homeB, NatNetwork::HOME_B, "Gus", script("Gus")}));
}
