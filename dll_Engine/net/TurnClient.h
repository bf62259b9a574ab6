#pragma once

#include "net/OnlineServiceStun.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The relay of last resort (TURN, RFC 5766) on the transport socket: an
// allocation on the service's relay server with the session's credentials,
// permissions for the peers' addresses, a channel for each peer that
// carries the match, and the messages in both directions.
namespace turn {

enum : uint16_t {
    ALLOCATE = 0x003,
    REFRESH = 0x004,
    SEND = 0x006,
    DATA = 0x007,
    CREATE_PERMISSION = 0x008,
    CHANNEL_BIND = 0x009,
};
enum : uint16_t { REQUEST = 0x000, INDICATION = 0x010, SUCCESS = 0x100, FAILURE = 0x110 };
enum : uint16_t { FIRST_CHANNEL = 0x4000, LAST_CHANNEL = 0x7FFF };
// The largest message read or written: a datagram of the match and its headers.
enum { MAX_MESSAGE = 2048 };

// A message as read: its method and class, and the attributes the client
// uses. data points into the datagram.
struct Message {
    uint16_t method = 0, klass = 0;
    uint8_t transaction[12] = {};
    int errorCode = 0;
    std::string realm, nonce;
    bool hasRelayed = false, hasMapped = false, hasPeer = false, hasLifetime = false;
    stun::Endpoint relayed, mapped, peer;
    uint32_t lifetime = 0;
    const uint8_t* data = nullptr;
    size_t dataLength = 0;
};

// Reads a STUN-framed message of up to MAX_MESSAGE bytes; false when the
// datagram is none (a realm or nonce longer than 763 bytes is none).
bool read(const uint8_t* data, size_t length, Message& out);
// A ChannelData datagram: a channel number, the length and the payload
// (which may be followed by padding); false when it is none.
bool readChannelData(const uint8_t* data, size_t length, uint16_t& channel, const uint8_t*& payload,
                     size_t& payloadLength);
std::vector<uint8_t> channelData(uint16_t channel, const uint8_t* data, size_t length);

// One message being written: attributes in order, then, when a key is
// given, the message integrity over all of it.
class Writer {
public:
    Writer(uint16_t type, const uint8_t transaction[12]);
    void endpoint(uint16_t attribute, const stun::Endpoint& e);
    void number(uint16_t attribute, uint32_t value);
    void bytes(uint16_t attribute, const void* data, size_t length);
    std::vector<uint8_t> finish(const std::string& key = std::string());

private:
    std::vector<uint8_t> out;
};

class Client {
public:
    // Sends one datagram from the transport socket.
    using Sender = std::function<bool(uint32_t ip, uint16_t port, const uint8_t* data, size_t length)>;
    enum State { IDLE, ALLOCATING, READY, FAILED };

    explicit Client(Sender sender);

    // Asks the server for an allocation with the credentials (the
    // service's for this session; never written anywhere).
    void start(const stun::Endpoint& server, const std::string& user, const std::string& password,
               double now);
    State state() const { return current; }
    const stun::Endpoint& server() const { return serverAt; }
    // The address the server relays from: where peers send to reach us.
    const stun::Endpoint& relayed() const { return relayedAt; }
    bool fromServer(uint32_t ip, uint16_t port) const {
        return current != IDLE && ip == serverAt.ip && port == serverAt.port;
    }

    // Lets datagrams from the peer's address through the relay (kept until
    // release).
    void permit(uint32_t ip, double now);
    bool permitted(uint32_t ip) const;
    // The channel that carries the peer's datagrams, asked for at the first
    // call; 0 until the server bound it.
    uint16_t channelFor(const stun::Endpoint& peer, double now);
    // The peer of a bound channel; false when the number is none of ours.
    bool peerOf(uint16_t channel, stun::Endpoint& peer) const;
    // A datagram to a permitted peer: on its channel once bound, else in a
    // send indication.
    bool send(const stun::Endpoint& peer, const uint8_t* data, size_t length);

    // What a datagram from the server carried from a peer, if anything.
    struct Incoming {
        bool has = false;
        stun::Endpoint peer;
        uint16_t channel = 0;
        const uint8_t* data = nullptr;
        size_t length = 0;
    };
    // A datagram from the server: its answers move the client on; a peer's
    // datagram comes out in incoming. False when it is not the relay's.
    bool receive(const uint8_t* data, size_t length, double now, Incoming& incoming);
    // Sends again what went unanswered and renews what would expire.
    void pump(double now);
    // Gives the allocation back (a refresh of lifetime 0) and forgets it.
    void release();

    // Retries of one request before it counts as failed, and their spacing.
    enum { MAX_TRIES = 12 };
    static constexpr double RESEND = 0.5;

private:
    struct Pending {
        uint8_t transaction[12];
        uint16_t method = 0;
        uint32_t ip = 0;
        stun::Endpoint peer;
        uint16_t channel = 0;
        uint32_t lifetime = 0;
        int tries = 0;
        double sent = 0;
        bool authenticated = false;
    };
    struct Channel {
        uint16_t number = 0;
        bool bound = false;
        double renewed = 0;
    };
    static uint64_t keyOf(const stun::Endpoint& e) { return (uint64_t(e.ip) << 16) | e.port; }
    void ask(uint16_t method, uint32_t ip, const stun::Endpoint& peer, uint16_t channel, uint32_t lifetime,
             double now);
    void transmit(Pending& p, double now);
    void answered(const Message& m, double now);
    void failed(const Pending& p);

    Sender sender;
    State current = IDLE;
    stun::Endpoint serverAt, relayedAt;
    std::string user, password, realm, nonce, key;
    double lifetime = 600, refreshed = 0;
    std::vector<Pending> pending;
    // Permissions by address: when each was last granted (0: asked).
    std::map<uint32_t, double> permissions;
    std::map<uint64_t, Channel> channels;
    uint16_t nextChannel = FIRST_CHANNEL;
};

} // namespace turn
