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

} // namespace

TEST(OnlineBehindNat, TheRouterTestSeesTheNatAndAGuestJoinsThroughTheNegotiation) {
    if (geteuid() != 0 || where("ip").empty() || where("nft").empty())
        GTEST_SKIP() << "needs root, ip and nft for network namespaces with a NAT";
    NatNetwork net;
    if (!net.canMake())
        GTEST_SKIP() << "this machine makes no network namespaces";
    ASSERT_TRUE(net.build());
    ASSERT_TRUE(net.startStack());

    const std::string host =
        std::string(onlineruns::LOGIN) + "login('hana." + net.tag + "@example.org', 'Hana')\n" +
        "function OnNat(a, b)\n"
        "  local t = type(a) == 'table' and a or b\n"
        "  local m = t and t.MAPPINGS and t.MAPPINGS[1]\n"
        "  mRunnerPrint('nat ' .. tostring(t and t.NATTYPE) .. ' ' .. tostring(m and m.PUBLICIP))\n"
        "  NAT_DONE = 1\n"
        "end\n"
        "mRegisterEventCallback('nat_detection_completed', 'OnNat')\n"
        "mStartNatDetection()\n"
        "expect('NAT_DONE')\n"
        "if not mHostMultiPlayerGame('crossing', {INTERNET = 1}) then mRunnerFail('host') end\n"
        "expect(\"slot(2) and slot(2).NAME == 'Gus' and 1\", 30000)\n"
        "mRunnerPrint('host sees Gus')\n"
        "expect(\"heard('joined')\", 20000)\n";
    const std::string guest = std::string(onlineruns::LOGIN) + "login('gus." + net.tag +
                              "@example.org', 'Gus')\n" +
                              "mSearchForGames(SFG_INET)\n"
                              "expect('Runner_FirstGame()', 30000)\n"
                              "key = Runner_FirstGame()\n"
                              "mRunnerPrint('listed ' .. key)\n"
                              "if not mJoinGame(key) then mRunnerFail('cannot join') end\n"
                              "expect('slot(2) and mGetMyInfo().SLOT == 2')\n"
                              "mRunnerPrint('joined')\n"
                              "lastWord('joined')\n"
                              "mSearchForGames(SFG_NONE)\n";
    PlayerTree hostTree, guestTree;
    hostTree.prefix = net.in(net.home);
    guestTree.prefix = net.in(net.wan);
    const std::unique_ptr<RunningChild> hosting =
        hostTree.start({"--bind", NatNetwork::HOME, "--name", "Hana"}, host);
    ASSERT_TRUE(hosting->started());
    const ChildResult g = guestTree.run({"--bind", NatNetwork::GUEST, "--name", "Gus"}, guest);
    const ChildResult h = hosting->finish();
    EXPECT_EQ(g.exitCode, 0) << g.output << guestTree.log();
    EXPECT_EQ(h.exitCode, 0) << h.output << hostTree.log();
    // The router test sees the router's public address, so a NAT of some kind.
    EXPECT_NE(h.output.find(std::string(" ") + NatNetwork::ROUTER), std::string::npos) << h.output;
    EXPECT_EQ(h.output.find("nat no_nat"), std::string::npos) << h.output;
    EXPECT_EQ(h.output.find("nat nil"), std::string::npos) << h.output;
    // Listed by its home and public addresses, joined through the router.
    const std::string listed = std::string("listed ") + NatNetwork::HOME + "-" + NatNetwork::ROUTER + ":";
    EXPECT_NE(g.output.find(listed), std::string::npos) << g.output;
    EXPECT_NE(g.output.find("joined"), std::string::npos) << g.output;
    EXPECT_NE(h.output.find("host sees Gus"), std::string::npos) << h.output;
}

// An automatic match across the router: one player at home behind the NAT,
// one on the internet, both asking the service for a match of two. The one
// the service chooses hosts; the other joins it through the NAT
// negotiation, its cookie relayed to the matched host.
TEST(OnlineBehindNat, AnAutomaticMatchAcrossTheRouterIsJoinedThroughTheNegotiation) {
    if (geteuid() != 0 || where("ip").empty() || where("nft").empty())
        GTEST_SKIP() << "needs root, ip and nft for network namespaces with a NAT";
    NatNetwork net;
    if (!net.canMake())
        GTEST_SKIP() << "this machine makes no network namespaces";
    ASSERT_TRUE(net.build());
    ASSERT_TRUE(net.startStack());

    auto script = [&](const std::string& who) {
        return std::string(onlineruns::LOGIN) + "login('" + who + "." + net.tag + "@example.org', '" + who +
               "')\n"
               // Each learns its public address first, which a host reports.
               "function OnNat() NAT_DONE = 1 end\n"
               "mRegisterEventCallback('nat_detection_completed', 'OnNat')\n"
               "mStartNatDetection()\n"
               "expect('NAT_DONE')\n"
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
               "  expect(\"slot(2) and slot(2).NAME ~= '' and 1\", 30000)\n"
               "  mRunnerPrint('host sees ' .. slot(2).NAME)\n"
               "  expect(\"heard('joined')\", 20000)\n"
               "else\n"
               "  if not mJoinGame('automatching') then mRunnerFail('join') end\n"
               "  expect('slot(2) and mGetMyInfo().SLOT == 2', 30000)\n"
               "  mRunnerPrint('joined the host')\n"
               "  lastWord('joined')\n"
               "end\n";
    };
    PlayerTree homeTree, wanTree;
    homeTree.prefix = net.in(net.home);
    wanTree.prefix = net.in(net.wan);
    const std::unique_ptr<RunningChild> home =
        homeTree.start({"--bind", NatNetwork::HOME, "--name", "Hana"}, script("Hana"));
    ASSERT_TRUE(home->started());
    const ChildResult g = wanTree.run({"--bind", NatNetwork::GUEST, "--name", "Gus"}, script("Gus"));
    const ChildResult h = home->finish();
    EXPECT_EQ(g.exitCode, 0) << g.output << wanTree.log();
    EXPECT_EQ(h.exitCode, 0) << h.output << homeTree.log();
    const std::string both = h.output + g.output;
    EXPECT_NE(both.find("host crossing"), std::string::npos) << both;
    EXPECT_NE(both.find("client crossing"), std::string::npos) << both;
    EXPECT_NE(both.find("joined the host"), std::string::npos) << both;
    EXPECT_NE(both.find("host sees "), std::string::npos) << both;
}

// Two players each behind a symmetric NAT of its own (a new public port for
// every destination, and only answers let in): no punch gets through
// either router, so the guest joins through the service's relay server,
// which the host's probes reach at the guest's relayed address.
TEST(OnlineBehindNat, TwoPlayersBehindSymmetricNatsMeetThroughTheRelayServer) {
    if (geteuid() != 0 || where("ip").empty() || where("nft").empty())
        GTEST_SKIP() << "needs root, ip and nft for network namespaces with a NAT";
    NatNetwork net(true);
    if (!net.canMake())
        GTEST_SKIP() << "this machine makes no network namespaces";
    ASSERT_TRUE(net.build());
    ASSERT_TRUE(net.startStack());

    const std::string host =
        std::string(onlineruns::LOGIN) + "login('hana." + net.tag + "@example.org', 'Hana')\n" +
        "function OnNat(a, b)\n"
        "  local t = type(a) == 'table' and a or b\n"
        "  mRunnerPrint('nat ' .. tostring(t and t.NATTYPE))\n"
        "  NAT_DONE = 1\n"
        "end\n"
        "mRegisterEventCallback('nat_detection_completed', 'OnNat')\n"
        "mStartNatDetection()\n"
        "expect('NAT_DONE')\n"
        "if not mHostMultiPlayerGame('crossing', {INTERNET = 1}) then mRunnerFail('host') end\n"
        "expect(\"slot(2) and slot(2).NAME == 'Gus' and 1\", 30000)\n"
        "mRunnerPrint('host sees Gus')\n"
        "expect(\"heard('joined')\", 30000)\n";
    const std::string guest =
        std::string(onlineruns::LOGIN) + "login('gus." + net.tag + "@example.org', 'Gus')\n" +
        "function OnConsole(level, text)\n"
        "  if strfind(text or '', 'relay server') then mRunnerPrint('console ' .. text) end\n"
        "end\n"
        "mRegisterEventCallback('console_output', 'OnConsole')\n"
        "mSearchForGames(SFG_INET)\n"
        "expect('Runner_FirstGame()', 30000)\n"
        "key = Runner_FirstGame()\n"
        "mRunnerPrint('listed ' .. key)\n"
        "if not mJoinGame(key) then mRunnerFail('cannot join') end\n"
        "expect('slot(2) and mGetMyInfo().SLOT == 2', 30000)\n"
        "mRunnerPrint('joined')\n"
        "lastWord('joined')\n"
        "mSearchForGames(SFG_NONE)\n";
    PlayerTree hostTree, guestTree;
    hostTree.prefix = net.in(net.home);
    guestTree.prefix = net.in(net.homeB);
    const std::unique_ptr<RunningChild> hosting =
        hostTree.start({"--bind", NatNetwork::HOME, "--name", "Hana"}, host);
    ASSERT_TRUE(hosting->started());
    const ChildResult g = guestTree.run({"--bind", NatNetwork::HOME_B, "--name", "Gus"}, guest);
    const ChildResult h = hosting->finish();
    EXPECT_EQ(g.exitCode, 0) << g.output << guestTree.log();
    EXPECT_EQ(h.exitCode, 0) << h.output << hostTree.log();
    // The host's router test sees a symmetric NAT.
    EXPECT_NE(h.output.find("nat symmetric"), std::string::npos) << h.output;
    const std::string listed = std::string("listed ") + NatNetwork::HOME + "-" + NatNetwork::ROUTER + ":";
    EXPECT_NE(g.output.find(listed), std::string::npos) << g.output;
    EXPECT_NE(g.output.find("joined"), std::string::npos) << g.output;
    EXPECT_NE(h.output.find("host sees Gus"), std::string::npos) << h.output;
    // Through the relay, not past the routers.
    EXPECT_NE(g.output.find("console The link to the game goes through the relay server"), std::string::npos)
        << g.output;
}

// An automatic match of two players each behind a symmetric NAT, neither of
// which ran the router test: the host the service chooses learns its
// public address before it tells the service where it is, so the other
// does not take its home address for one of its own network, and joins
// through the relay server.
TEST(OnlineBehindNat, AnAutomaticMatchBetweenSymmetricNatsWithoutARouterTestMeetsThroughTheRelay) {
    if (geteuid() != 0 || where("ip").empty() || where("nft").empty())
        GTEST_SKIP() << "needs root, ip and nft for network namespaces with a NAT";
    NatNetwork net(true);
    if (!net.canMake())
        GTEST_SKIP() << "this machine makes no network namespaces";
    ASSERT_TRUE(net.build());
    ASSERT_TRUE(net.startStack());

    auto script = [&](const std::string& who) {
        return std::string(onlineruns::LOGIN) + "login('" + who + "." + net.tag + "@example.org', '" + who +
               "')\n"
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
               "  expect(\"slot(2) and slot(2).NAME ~= '' and 1\", 30000)\n"
               "  mRunnerPrint('host sees ' .. slot(2).NAME)\n"
               "  expect(\"heard('joined')\", 30000)\n"
               "else\n"
               "  if not mJoinGame('automatching') then mRunnerFail('join') end\n"
               "  expect('slot(2) and mGetMyInfo().SLOT == 2', 30000)\n"
               "  mRunnerPrint('joined the host')\n"
               "  lastWord('joined')\n"
               "end\n";
    };
    PlayerTree homeTree, otherTree;
    homeTree.prefix = net.in(net.home);
    otherTree.prefix = net.in(net.homeB);
    const std::unique_ptr<RunningChild> home =
        homeTree.start({"--bind", NatNetwork::HOME, "--name", "Hana"}, script("Hana"));
    ASSERT_TRUE(home->started());
    const ChildResult g = otherTree.run({"--bind", NatNetwork::HOME_B, "--name", "Gus"}, script("Gus"));
    const ChildResult h = home->finish();
    EXPECT_EQ(g.exitCode, 0) << g.output << otherTree.log();
    EXPECT_EQ(h.exitCode, 0) << h.output << homeTree.log();
    const std::string both = h.output + g.output;
    EXPECT_NE(both.find("host crossing"), std::string::npos) << both;
    EXPECT_NE(both.find("client crossing"), std::string::npos) << both;
    EXPECT_NE(both.find("joined the host"), std::string::npos) << both;
    EXPECT_NE(both.find("host sees "), std::string::npos) << both;
}
