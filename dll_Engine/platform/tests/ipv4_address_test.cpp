// Addresses with a port as the online service and the game list write them:
// anything but four dotted numbers and a decimal port is refused whole.
#include "platform/NetTransport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Ipv4Port, OnlyADottedAddressAndADecimalPort) {
    struct Case {
        std::string text;
        bool accepted;
        uint32_t ip;
        uint16_t port;
    };
    const std::vector<Case> cases = {
        {"10.0.0.2:7000", true, 0x0A000002u, 7000},
        {"255.255.255.255:65535", true, 0xFFFFFFFFu, 65535},
        {"127.0.0.1:1", true, 0x7F000001u, 1},
        {"127.0.0.1:0", false, 0, 0},
        {"127.0.0.1:65536", false, 0, 0},
        {"127.0.0.1:", false, 0, 0},
        {"127.0.0.1", false, 0, 0},
        {"127.0.0.1: 80", false, 0, 0},
        {"127.0.0.1:+80", false, 0, 0},
        {"127.0.0.1:-1", false, 0, 0},
        {"127.0.0.1:80x", false, 0, 0},
        {"127.0.0.1:0000080", false, 0, 0},
        {"localhost:80", false, 0, 0},
        {"1.2.3:80", false, 0, 0},
        {"1.2.3.4.5:80", false, 0, 0},
        {"255.255.255.255:655350", false, 0, 0},
        {":80", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Marker values that no accepted case yields, so a parser that stored the address before
        // finding the port bad would be caught.
        uint32_t ip = 0xDEADBEEFu;
        uint16_t port = 4321;
        EXPECT_EQ(platform::parseIpv4Port(c.text, ip, port), c.accepted) << c.text;
        EXPECT_EQ(ip, c.accepted ? c.ip : 0xDEADBEEFu) << c.text << ": a refusal writes nothing";
        EXPECT_EQ(port, c.accepted ? c.port : 4321) << c.text;
    }
}
