#pragma once

#include "net/GameSPY.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// STUN (RFC 5389) on the transport socket: binding requests to the
// service's STUN server, with the RFC 5780 change requests for NAT
// behaviour discovery. Addresses are IPv4 in host order.
namespace stun {

enum : uint32_t { MAGIC = 0x2112A442u };
enum : uint16_t { BINDING_REQUEST = 0x0001, BINDING_RESPONSE = 0x0101, BINDING_ERROR = 0x0111 };
enum { HEADER = 20, MAX_MESSAGE = 548 };

struct Endpoint {
    uint32_t ip = 0;
    uint16_t port = 0;
    bool operator==(const Endpoint& o) const { return ip == o.ip && port == o.port; }
    bool operator!=(const Endpoint& o) const { return !(*this == o); }
};

struct Message {
    uint16_t type = 0;
    uint8_t transaction[12] = {};
    bool hasMapped = false, hasOther = false, hasOrigin = false;
    Endpoint mapped, other, origin;
};

// Whether a datagram is a STUN message: the two top bits clear, the magic
// cookie, and a length that is the datagram's own.
bool isStun(const uint8_t* data, size_t length);
std::vector<uint8_t> bindingRequest(const uint8_t transaction[12], bool changeIp, bool changePort);
// Reads a message's header and address attributes; false when it is none.
bool read(const uint8_t* data, size_t length, Message& out);
// A binding response carrying the endpoint, for tests and fuzzing.
std::vector<uint8_t> bindingResponse(const uint8_t transaction[12], const Endpoint& mapped,
                                     const Endpoint* other);

// What the behaviour tests saw; a test that got no answer is not answered.
struct Tests {
    uint32_t localIp = 0;
    uint16_t localPort = 0;
    // Test I to the primary address.
    bool answered1 = false;
    Endpoint mapped1;
    // Test II: change address and port.
    bool answered2 = false;
    // Test I again, to the other address (the mapping's behaviour).
    bool answered3 = false;
    Endpoint mapped3;
    // Test III: change port only.
    bool answered4 = false;
};

// Fills the NAT record from the tests: NAT type (0 none, 1 firewall only,
// 2 full cone, 3 restricted, 4 port restricted, 5 symmetric, 6 unknown),
// promiscuity, mapping scheme, restrictions and the first mappings.
// false when test I went unanswered (no STUN server reached).
bool classify(const Tests& t, GameSPY::NatRecord& record);

} // namespace stun

// The NAT negotiation's punch datagrams on the transport socket: the NAT
// prefix, a kind (1 probe, 2 answer) and the cookie, 11 bytes exactly.
namespace punch {
enum { PROBE = 1, ANSWER = 2, SIZE = 11 };
std::vector<uint8_t> make(int kind, int32_t cookie);
bool read(const uint8_t* data, size_t length, int& kind, int32_t& cookie);
} // namespace punch
