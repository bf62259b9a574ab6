// What of internet play needs no server: discovery filters, the
// STUN codec, the NAT classifier on synthetic answers and the relayed cookie.
#include "net/GameSPYInternal.h"
#include "net/OnlineService.h"
#include "net/OnlineServiceStun.h"

#include <gtest/gtest.h>

#include <cstring>

// A filter is a list of comparisons that must all hold; quoted values are text and bare ones are
// numbers. The empty filter accepts any game.
TEST(GameFilterText, ComparisonsJoinedByAnd) {
    const std::map<std::string, std::string> game = {
        {"gamemode", "openwaiting"}, {"numplayers", "3"}, {"maxplayers", "8"}, {"hostname", "x y"}};
    // A key the game lacks fails = and >, but passes !=. Rows that do not parse also expect no
    // match, so a broken filter selects nothing instead of everything.
    const struct {
        const char* filter;
        bool parses, matches;
    } cases[] = {
        {"", true, true},
        {"gamemode != 'migration'", true, true},
        {"gamemode = 'migration'", true, false},
        {"gamemode='openwaiting' and numplayers < 4", true, true},
        {"numplayers >= 3 and maxplayers <= 8 and hostname = 'x y'", true, true},
        {"numplayers > 3", true, false},
        {"missing = 'x'", true, false},
        {"missing != 'x'", true, true},
        {"missing > 1", true, false},
        {"gamemode = 'unterminated", false, false},
        {"gamemode == 'x'", false, false},
        {"gamemode = 'x' or 1 = 1", false, false},
        {"= 'x'", false, false},
        {"numplayers = 3x", false, false},
        {"gamemode = 'openwaiting' and", false, false},
    };
    for (const auto& c : cases) {
        // A new filter for each row keeps comparisons from an earlier parse out of the result.
        GameFilter f;
        EXPECT_EQ(f.parse(c.filter), c.parses) << c.filter;
        EXPECT_EQ(f.matches(game), c.matches) << c.filter;
    }
}

TEST(StunCodec, RequestsAndResponsesRoundTrip) {
    const uint8_t tx[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::vector<uint8_t> plain = stun::bindingRequest(tx, false, false);
    // A plain request is the 20-byte STUN header with no attributes.
    ASSERT_EQ(plain.size(), 20u);
    EXPECT_TRUE(stun::isStun(plain.data(), plain.size()));
    const std::vector<uint8_t> change = stun::bindingRequest(tx, true, true);
    ASSERT_EQ(change.size(), 28u);
    // The change attribute adds 4 bytes of type and length and 4 of flags. The flags are 4 for the
    // address and 2 for the port, so both together give 6 in the last byte.
    EXPECT_EQ(change[27], 6) << "change address and port";

    // Port 40000 does not fit a signed 16-bit number, so a sign mistake in the codec would show.
    const stun::Endpoint mapped{0x01020304u, 40000}, other{0x7F000002u, 3479};
    const std::vector<uint8_t> answer = stun::bindingResponse(tx, mapped, &other);
    stun::Message m;
    ASSERT_TRUE(stun::read(answer.data(), answer.size(), m));
    EXPECT_EQ(m.type, stun::BINDING_RESPONSE);
    EXPECT_TRUE(m.hasMapped && m.mapped == mapped);
    EXPECT_TRUE(m.hasOther && m.other == other);
    // The transaction id comes back unchanged, which lets a sender match an answer to its request.
    EXPECT_EQ(0, std::memcmp(m.transaction, tx, 12));

    // Not STUN: a report query, a wrong length, no magic, an attribute past the end.
    std::vector<uint8_t> bad = answer;
    bad.push_back(0);
    EXPECT_FALSE(stun::isStun(bad.data(), bad.size()));
    bad = answer;
    // Byte 4 is the first byte of the magic cookie.
    bad[4] ^= 1;
    EXPECT_FALSE(stun::isStun(bad.data(), bad.size()));
    bad = answer;
    // A STUN message starts with two zero bits; 0xFE sets both.
    bad[0] = 0xFE;
    EXPECT_FALSE(stun::isStun(bad.data(), bad.size()));
    bad = answer;
    // Bytes 20 to 23 are the first attribute's type and length, so this one claims 255 bytes. The
    // header is still right, which is why read is tested here and not isStun.
    bad[23] = 0xFF; // the first attribute claims more than the message holds
    EXPECT_FALSE(stun::read(bad.data(), bad.size(), m));
}

TEST(NatClassifier, EveryKindOfNatFromSyntheticAnswers) {
    const uint32_t local = 0x0A000002u, pub = 0x01020304u;
    // Builds the answers of four probes. Probes 1 and 3 always answer and differ only in the
    // address and port they saw; open2 and open4 say whether probes 2 and 4 got through.
    auto tests = [&](bool open2, bool open4, uint16_t port1, uint32_t ip3, uint16_t port3) {
        stun::Tests t;
        t.localIp = local;
        t.localPort = 7000;
        t.answered1 = true;
        t.mapped1 = {pub, port1};
        t.answered2 = open2;
        t.answered3 = true;
        t.mapped3 = {ip3, port3};
        t.answered4 = open4;
        return t;
    };
    struct Case {
        const char* what;
        stun::Tests tests;
        int natType, promiscuity, scheme;
        bool ipRestricted, portRestricted;
    };
    stun::Tests none = tests(true, true, 7000, local, 7000);
    // The helper puts the public address into mapped1. Having no NAT means that the server sees
    // the local address and port, so it is replaced here.
    none.mapped1 = {local, 7000};
    stun::Tests firewall = none;
    firewall.answered2 = firewall.answered4 = false;
    // Equal ports in probes 1 and 3 mean a cone, and probe 4 then separates address from port
    // restriction. Different ports mean symmetric: 51000 to 51001 is a step of 1 and counts as
    // incremental, while 52017 is 1017 away and counts as mixed.
    const Case cases[] = {
        {"no nat", none, 0, 4, 1, false, false},
        {"firewall only", firewall, 1, 4, 1, true, true},
        {"full cone", tests(true, true, 7000, pub, 7000), 2, 0, 2, false, false},
        {"restricted cone", tests(false, true, 51000, pub, 51000), 3, 2, 0, true, false},
        {"port restricted cone", tests(false, false, 51000, pub, 51000), 4, 1, 0, true, true},
        {"symmetric, incremental", tests(false, false, 51000, pub, 51001), 5, 3, 3, true, true},
        {"symmetric, mixed", tests(false, false, 51000, pub, 52017), 5, 3, 4, true, true},
    };
    for (const Case& c : cases) {
        GameSPY::NatRecord r;
        ASSERT_TRUE(stun::classify(c.tests, r)) << c.what;
        EXPECT_EQ(r.natType, c.natType) << c.what;
        EXPECT_EQ(r.promiscuity, c.promiscuity) << c.what;
        EXPECT_EQ(r.mappingScheme, c.scheme) << c.what;
        EXPECT_EQ(r.ipRestricted, c.ipRestricted) << c.what;
        EXPECT_EQ(r.portRestricted, c.portRestricted) << c.what;
        EXPECT_EQ(r.mappings[0].privateIp, local) << c.what;
        EXPECT_STREQ(r.brand, "") << "the router's brand stays empty";
    }
    stun::Tests silent;
    GameSPY::NatRecord r;
    // Without any answer classify returns false, yet the record can still be read and says 6.
    EXPECT_FALSE(stun::classify(silent, r));
    EXPECT_EQ(r.natType, 6) << "unknown without a STUN server";
}

// A joiner's cookie as the service relays it: the addresses that read are
// kept, a cookie that is no 32-bit number or no address at all refuses it.
TEST(CookieOffer, TheCookieAndTheAddressesThatRead) {
    using Targets = std::vector<std::pair<uint32_t, uint16_t>>;
    const struct {
        std::map<std::string, std::string> attrs;
        bool accepted;
        int32_t cookie;
        Targets targets;
    } cases[] = {
        {{{"cookie", "42"}, {"public", "1.2.3.4:7000"}, {"private", "10.0.0.2:7001"}},
         true,
         42,
         {{0x01020304u, 7000}, {0x0A000002u, 7001}}},
        {{{"cookie", "-2147483648"}, {"private", "10.0.0.2:7001"}}, true, INT32_MIN, {{0x0A000002u, 7001}}},
        {{{"cookie", "2147483648"}, {"public", "1.2.3.4:7000"}}, false, 0, {}},
        {{{"cookie", "42x"}, {"public", "1.2.3.4:7000"}}, false, 0, {}},
        {{{"cookie", ""}, {"public", "1.2.3.4:7000"}}, false, 0, {}},
        {{{"public", "1.2.3.4:7000"}}, false, 0, {}},
        {{{"cookie", "7"}, {"public", "host:7000"}, {"private", "10.0.0.2"}}, false, 0, {}},
        {{{"cookie", "7"}, {"public", "host:7000"}, {"private", "10.0.0.2:9"}}, true, 7, {{0x0A000002u, 9}}},
    };
    for (const auto& c : cases) {
        int32_t cookie = 0;
        Targets targets;
        // The message looks for the key first, because at() would throw in the row that has no
        // cookie.
        ASSERT_EQ(GameSPY::Internal::readCookieOffer(c.attrs, cookie, targets), c.accepted)
            << (c.attrs.count("cookie") ? c.attrs.at("cookie") : "(none)");
        // After a refusal the outputs are not compared, so callers should not rely on them.
        if (c.accepted) {
            EXPECT_EQ(cookie, c.cookie);
            EXPECT_EQ(targets, c.targets);
        }
    }
}
