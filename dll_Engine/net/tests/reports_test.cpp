// Hosting reports and game discovery on the loopback network: hosts bound to
// 127.72.T.N answer broadcast queries to 127.255.255.255.
#include "NetFixture.h"

#include "net/GameSPYInternal.h"

#include <cstring>
#include <memory>

using nettest::pumpUntil;
using nettest::TestSpy;

// Checks the report text format, the query and answer packets, and a full round of game discovery
// between engines in one process. Text is built by appending backslash-separated keys and values,
// and parsing must give back the same pairs. Queries name their keys by number, and a table shared
// by the whole process turns those numbers into names. The later tests bind real engines to
// loopback ports: a host must register before it queues queries, and a browser must start
// discovery before an update does anything.
TEST(ReportText, EscapesAndNumberedKeys) {
    std::string text;
    GameSPY::pushKeyVal(text, "a\\b", "c^d");
    // A backslash inside a key or value becomes ^b and a caret becomes ^e, so a raw backslash can
    // only be a separator: a\b is written as a^bb and c^d as c^ed.
    EXPECT_EQ(text, "\\a^bb\\c^ed");
    text.clear();
    GameSPY::pushPlayerKeyVal(text, "k", 3, 7);
    EXPECT_EQ(text, "\\k_3\\7");
    text.clear();
    GameSPY::pushTeamKeyVal(text, "k", 1, "x");
    EXPECT_EQ(text, "\\k_t1\\x");
    text.clear();
    // The pushes append, so this text holds two pairs. The number comes back as the string -12,
    // and the empty value must survive as a present pair without shifting the fields after it.
    GameSPY::pushKeyVal(text, "n", -12);
    GameSPY::pushKeyVal(text, "empty", "");
    std::map<std::string, std::string> back;
    ASSERT_TRUE(GameSPY::parseReport(text.data(), text.size(), back));
    EXPECT_EQ(back["n"], "-12");
    EXPECT_EQ(back["empty"], "");
    text.clear();
    GameSPY::pushKeyVal(text, "a\\b", "c^d");
    ASSERT_TRUE(GameSPY::parseReport(text.data(), text.size(), back));
    EXPECT_EQ(back["a\\b"], "c^d");
    // Each of these breaks one rule: no leading separator, a key without a value, an escape cut
    // off at the end, an unknown escape letter, and a third field left without a partner.
    for (const char* bad : {"x", "\\k", "\\k\\v^", "\\k\\v^q", "\\a\\b\\c"})
        EXPECT_FALSE(GameSPY::parseReport(bad, std::strlen(bad), back)) << bad;
}

TEST(ReportText, KeyNames) {
    EXPECT_EQ(GameSPY::keyName(1), "hostname");
    EXPECT_EQ(GameSPY::keyName(11), "gamemode");
    // The table is static, so this name stays registered for later tests in the same process. A
    // number nobody registered gives an empty name rather than a failure.
    GameSPY::registerKey(52, "sessionid");
    EXPECT_EQ(GameSPY::keyName(52), "sessionid");
    EXPECT_EQ(GameSPY::keyName(200), "");
}

TEST(ReportWire, QueriesAndAnswers) {
    // Each byte of the key string is one key number: 0x01 asks for hostname and 0x0b, which is 11,
    // for gamemode.
    const auto q = reportwire::makeQuery(9, std::string("\x01\x0b", 2));
    EXPECT_EQ(q[0], 0xFE);
    EXPECT_EQ(q[1], 0xFD);
    uint32_t instance = 0, ip = 0;
    std::string keys, text;
    ASSERT_TRUE(reportwire::readQuery(q.data(), q.size(), instance, keys));
    EXPECT_EQ(instance, 9u);
    EXPECT_EQ(keys, std::string("\x01\x0b", 2));
    EXPECT_FALSE(reportwire::readQuery(q.data(), q.size() - 1, instance, keys)) << "a key count past the end";
    const auto a = reportwire::makeAnswer(3, 0x0A000001u, "\\hostname\\h");
    ASSERT_TRUE(reportwire::readAnswer(a.data(), a.size(), instance, ip, text));
    EXPECT_EQ(ip, 0x0A000001u);
    EXPECT_EQ(text, "\\hostname\\h");
    EXPECT_FALSE(reportwire::readAnswer(a.data(), 5, instance, ip, text));
}

// Queries are answered only for senders on a local network, and only so
// often: a forged source cannot turn a host into a reflector.
TEST(Reports, AnswerOnlyLocalSendersWithinTheirRate) {
    VX_NEED_PRIVATE_NETWORK();
    TestSpy host("127.72.20.1");
    GameSPY::Internal& in = *host.internals();
    // The time is an argument, so the rate can be tested without waiting. These senders cover
    // loopback, the private ranges and link-local; 0xAC1F0001 lies in the last block of the
    // private range that starts at 0xAC10.
    for (uint32_t local : {0x7F000001u, 0x0A010203u, 0xAC1F0001u, 0xC0A80101u, 0xA9FE0102u})
        EXPECT_TRUE(in.mayAnswer(local, 100.0)) << std::hex << local;
    // 0xAC200001 and 0xC0A90001 each lie just past the end of a private range, so a mask that is
    // one bit too wide would fail here.
    for (uint32_t far : {0x08080808u, 0xAC200001u, 0xC0A90001u})
        EXPECT_FALSE(in.mayAnswer(far, 100.0)) << std::hex << far;
    int answered = 0;
    // All 50 calls carry the same time, so only the first 8 pass. Moving from 100.0 to 200.0 keeps
    // the answers granted above out of this count.
    for (int i = 0; i < 50; ++i)
        answered += in.mayAnswer(0x7F000002u, 200.0) ? 1 : 0;
    EXPECT_EQ(answered, 8);
    EXPECT_TRUE(in.mayAnswer(0x7F000002u, 201.5)) << "a new second";
}

TEST(Reports, RouterClaimsOnlyItsPrefixes) {
    VX_NEED_PRIVATE_NETWORK();
    TestSpy host("127.72.21.1");
    GameSPY::Internal& in = *host.internals();
    const uint8_t enetLike[4] = {0x80, 0x00, 0x12, 0x34};
    const uint8_t nat[8] = {0xFD, 0xFC, 0x1E, 0x66, 0x6A, 0xB2, 0, 0};
    // A false result means the router did not claim the datagram. An empty one with a null pointer
    // must also be turned down without being read.
    EXPECT_FALSE(in.routeDatagram(0x7F000001u, 7000, enetLike, 4));
    EXPECT_FALSE(in.routeDatagram(0x7F000001u, 7000, nullptr, 0));
    EXPECT_TRUE(in.routeDatagram(0x7F000001u, 7000, nat, 8));
    // A long query reaches the report cut to 8191 bytes.
    ASSERT_EQ(host.registerGame(false), IRES_OK);
    // The game is registered first because queries to an unregistered host are dropped. Only the
    // first three bytes make this a query; the rest is filler to exceed the limit.
    std::vector<uint8_t> big(9000, 1);
    big[0] = 0xFE;
    big[1] = 0xFD;
    big[2] = reportwire::QUERY;
    EXPECT_TRUE(in.routeDatagram(0x7F000001u, 7000, big.data(), big.size()));
    // Nothing calls Think in between, so the query is still waiting in the queue and its stored
    // length can be checked.
    ASSERT_EQ(in.pendingQueries.size(), 1u);
    EXPECT_EQ(in.pendingQueries[0].bytes.size(), 8191u);
}

TEST(Reports, RegisterStates) {
    VX_NEED_PRIVATE_NETWORK();
    TestSpy host("127.72.22.1");
    EXPECT_FALSE(host.isRegistered());
    EXPECT_EQ(host.registerGame(true), IRES_NO_BACKEND) << "no internet master list without the service";
    EXPECT_FALSE(host.isRegistered());
    EXPECT_EQ(host.registerGame(false), IRES_OK);
    EXPECT_TRUE(host.isRegistered());
    EXPECT_FALSE(host.isPublic());
    EXPECT_EQ(host.registerGame(false), IRES_OK) << "a second register changes nothing";
    host.unregisterGame();
    EXPECT_FALSE(host.isRegistered());
    // The address is a number with its first part in the highest byte: 0x48 is 72 and 0x16 is 22,
    // as in the string given to the constructor.
    EXPECT_EQ(host.getLocalIP(), 0x7F481601u) << "the bind address";
}

// Three hosts report their games, a fourth engine finds them with their keys;
// a host that stops is not found by the next update; a second update asked
// for before the first completes sends nothing.
TEST(Discovery, FindsHostsOnTheLoopbackNetwork) {
    VX_NEED_PRIVATE_NETWORK();
    const char* addresses[3] = {"127.72.23.1", "127.72.23.2", "127.72.23.3"};
    std::vector<std::unique_ptr<TestSpy>> hosts;
    for (int i = 0; i < 3; ++i) {
        hosts.emplace_back(new TestSpy(addresses[i]));
        ASSERT_NE(hosts.back()->getSocket(), -1);
        hosts.back()->keys = {
            {1, "game " + std::to_string(i)}, {11, "openwaiting"}, {52, "id\\" + std::to_string(i)}};
        ASSERT_EQ(hosts.back()->registerGame(false), IRES_OK);
    }
    // One registration serves the hosts and the browser, since they share the table. Repeating it
    // here keeps this test independent of whether KeyNames ran before.
    GameSPY::registerKey(52, "sessionid");
    TestSpy browser("127.72.23.9");
    // The third byte, 0x34, is 52, the number just registered as sessionid.
    browser.discoveryKeys = std::string("\x01\x0b\x34", 3);
    // The hosts are pumped along with the browser, because in this single-threaded loop their
    // answers go out from their own Think.
    std::vector<GameSPY*> all = {hosts[0].get(), hosts[1].get(), hosts[2].get(), &browser};

    ASSERT_TRUE(browser.startGameDiscovery(false));
    EXPECT_FALSE(browser.isPublicDiscovery());
    browser.updateGameDiscovery("gamemode != 'migration'");
    browser.updateGameDiscovery("gamemode != 'migration'");
    EXPECT_EQ(browser.cleared, 1);
    ASSERT_TRUE(pumpUntil(all, [&] { return browser.completed == 1; }));
    for (int i = 0; i < 3; ++i) {
        // A found server is filed under the host's address twice, joined by a dash, then the port.
        // On loopback both halves are equal.
        const std::string address = std::string(addresses[i]) + "-" + addresses[i] + ":7000";
        // The count is checked before indexing, because operator[] would insert an empty server
        // for a missing address.
        ASSERT_EQ(browser.found.count(address), 1u) << address;
        GameSPY::GameServer& s = browser.found[address];
        EXPECT_STREQ(s.getServerKey("hostname", "?"), ("game " + std::to_string(i)).c_str());
        EXPECT_STREQ(s.getServerKey("gamemode", "?"), "openwaiting");
        // The backslash in this value travels as ^b, so host 0 sends id^b0 and the browser must
        // read back id\0 with a real backslash.
        EXPECT_STREQ(s.getServerKey("sessionid", "?"), ("id\\" + std::to_string(i)).c_str());
        // The browser did not ask for mapname, so the lookup falls back to the default passed in.
        EXPECT_STREQ(s.getServerKey("mapname", "none"), "none");
        EXPECT_STREQ(s.getPrivateAddress(), addresses[i]);
        EXPECT_TRUE(s.isLocalLAN());
        EXPECT_EQ(s.getQueryPort(), 7000);
        // This browser's query reached each host (the second update request
        // sent none: cleared counts it); other browsers of the loopback
        // network, such as tests running beside this one, may ask too.
        EXPECT_GE(hosts[size_t(i)]->serverKeyCalls, 3) << addresses[i];
    }
    // A kept server holds its own copies.
    GameSPY::GameServer kept = browser.found[std::string(addresses[2]) + "-" + addresses[2] + ":7000"];

    // Destroying the host leaves its raw pointer in the pump list, so the list is rebuilt before
    // anything is pumped again.
    hosts[2].reset();
    all = {hosts[0].get(), hosts[1].get(), &browser};
    browser.updateGameDiscovery("");
    EXPECT_EQ(browser.cleared, 2);
    ASSERT_TRUE(pumpUntil(all, [&] { return browser.completed == 2; }));
    EXPECT_EQ(browser.found.count(std::string(addresses[2]) + "-" + addresses[2] + ":7000"), 0u);
    EXPECT_EQ(browser.found.count(std::string(addresses[0]) + "-" + addresses[0] + ":7000"), 1u);
    // The host is gone and the browser's list was cleared, yet the copied server still returns its
    // text.
    EXPECT_STREQ(kept.getServerKey("hostname", "?"), "game 2");

    browser.stopGameDiscovery();
    browser.updateGameDiscovery("");
    EXPECT_EQ(browser.cleared, 2) << "a stopped discovery does nothing";
}
