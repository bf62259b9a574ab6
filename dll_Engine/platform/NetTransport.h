#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The reliable UDP transport (ENet) and the plain datagram sockets beside it,
// behind a small API of our own. Addresses are IPv4 in host order
// (127.0.0.1 is 0x7F000001), ports in host order.
namespace platform {

// One remote end of a transport host (an ENet peer), opaque to callers.
struct NetPeer;

struct NetEvent {
    enum Kind { NONE, CONNECT, DISCONNECT, RECEIVE };
    Kind kind = NONE;
    NetPeer* peer = nullptr;
    // The value a disconnect carried (0 when the peer timed out).
    uint32_t data = 0;
    int channel = 0;
    std::vector<uint8_t> bytes;
};

// Shown every datagram the host's socket receives before the transport looks
// at it; true claims it (the transport then ignores it).
using DatagramHandler = bool (*)(void* user, uint32_t ip, uint16_t port, const uint8_t* data, size_t length);

class NetHost {
public:
    // A host bound to bindIp:port (0 = every address); null when the socket
    // cannot be bound (the port is taken) or the transport cannot start, and
    // then error (when given) says why in the system's words and inUse (when
    // given) whether another socket holds the address.
    static NetHost* open(uint32_t bindIp, uint16_t port, int maxPeers, int channels,
                         std::string* error = nullptr, bool* inUse = nullptr);
    ~NetHost();
    NetHost(const NetHost&) = delete;
    NetHost& operator=(const NetHost&) = delete;

    void setDatagramHandler(DatagramHandler handler, void* user);
    // From inside the handler, for a datagram it does not claim: the
    // transport reads the datagram as bytes (which lie inside the received
    // one) from ip:port instead, so a datagram that came wrapped by a relay
    // reaches the peer whose address is the relay's local stand-in.
    void deliverAs(uint32_t ip, uint16_t port, const uint8_t* bytes, size_t length);
    // Sends what is queued and takes the next event without waiting; false
    // when there is none.
    bool service(NetEvent& event);
    void flush();

    // Starts a connection; null when no peer slot is free.
    NetPeer* connect(uint32_t ip, uint16_t port, int channels);
    bool send(NetPeer* peer, int channel, const void* data, size_t length, bool reliable);
    // Graceful: both ends get a disconnect event once the queued data left.
    void disconnectLater(NetPeer* peer, uint32_t data);
    void disconnect(NetPeer* peer, uint32_t data);
    // At once: the remote end hears of it, this end gets no event.
    void disconnectNow(NetPeer* peer, uint32_t data);
    // Drops the peer without a word to the remote end.
    void reset(NetPeer* peer);
    // The transport never drops the peer for its silence (its owner counts
    // that on a clock of its own) and, while nothing else is on its way,
    // pings it every pingMilliseconds, so a peer that lives is heard.
    void keepPeer(NetPeer* peer, uint32_t pingMilliseconds);
    // Changes whenever the peer acknowledged something: it was heard.
    uint32_t peerHeardStamp(NetPeer* peer) const;
    void setPeerData(NetPeer* peer, void* data);
    void* peerData(NetPeer* peer) const;
    uint32_t peerIP(NetPeer* peer) const;
    uint16_t peerPort(NetPeer* peer) const;
    uint32_t peerRoundTrip(NetPeer* peer) const;

    // One raw datagram from the host's own socket and port.
    bool sendDatagram(uint32_t ip, uint16_t port, const void* data, size_t length);
    // The operating-system socket.
    int socketHandle() const;
    // The port the socket is bound to (the system's choice when opened on 0).
    uint16_t boundPort() const;
    // Bytes the transport sent and received so far, its own headers included.
    uint64_t bytesSent() const;
    uint64_t bytesReceived() const;

    struct Impl;

private:
    NetHost() = default;
    Impl* impl = nullptr;
};

// A datagram socket that only receives: bound with SO_REUSEADDR, so several
// hosts on one machine can hear broadcasts to one address and port.
class DatagramReceiver {
public:
    static DatagramReceiver* open(uint32_t bindIp, uint16_t port);
    ~DatagramReceiver();
    DatagramReceiver(const DatagramReceiver&) = delete;
    DatagramReceiver& operator=(const DatagramReceiver&) = delete;
    // The next waiting datagram (cut to capacity) without waiting; false when none.
    bool receive(uint8_t* buffer, size_t capacity, size_t& length, uint32_t& ip, uint16_t& port);
    // The port it is bound to (the system's choice when opened on 0).
    uint16_t boundPort() const;

private:
    explicit DatagramReceiver(int fd) : fd(fd) {}
    int fd;
};

struct Ipv4Interface {
    uint32_t address = 0;
    uint32_t netmask = 0;
    uint32_t broadcast = 0; // 0 without one
    bool loopback = false;
};
// The IPv4 addresses of the network interfaces, in the system's order.
bool ipv4Interfaces(std::vector<Ipv4Interface>& out);

// A dotted numeric IPv4 address only ("10.0.0.2"); never a name to resolve.
bool parseIpv4(const char* text, uint32_t& ip);
// "a.b.c.d:port" with a port of 1 to 65535 in decimal digits only; false,
// and nothing written, for anything else.
bool parseIpv4Port(const std::string& text, uint32_t& ip, uint16_t& port);
std::string formatIpv4(uint32_t ip);

} // namespace platform
