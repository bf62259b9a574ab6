/*
 * Puts an ENet host and plain IPv4 UDP sockets behind host-order addresses and opaque peer
 * pointers. While service runs ENet, a hook shows incoming datagrams to the registered handler,
 * which may claim one or have it read under another address. The hook finds its host through a
 * thread-local pointer that service sets and restores. The receiver socket, the interface list and
 * the address parsers work without a host.
 */
#include "platform/NetTransport.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {

namespace {
// A NetPeer handle is the ENetPeer pointer itself under another type, so the caller has nothing to
// free.
ENetPeer* raw(NetPeer* peer) {
    return reinterpret_cast<ENetPeer*>(peer);
}

// ENet keeps addresses in network order.
ENetAddress toENet(uint32_t ip, uint16_t port) {
    ENetAddress a;
    // Only the host is swapped, as ENet converts the port itself at the socket. 0x7F000001 is
    // stored as the bytes 7F 00 00 01.
    a.host = htonl(ip);
    a.port = port;
    return a;
}

// The first call starts ENet and later ones return the same result, so a failed start is not tried
// again.
bool startENet() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = enet_initialize() == 0; });
    return ok;
}
} // namespace

struct NetHost::Impl {
    ENetHost* host = nullptr;
    DatagramHandler handler = nullptr;
    void* user = nullptr;
    // What deliverAs asked for the datagram being shown.
    bool rewrite = false;
    ENetAddress rewriteFrom{};
    // Points into ENet's receive buffer, not to a copy, so it holds only while that datagram is
    // handled.
    const uint8_t* rewriteData = nullptr;
    size_t rewriteLength = 0;
    // The transport's 32-bit counters, folded in before they can wrap.
    uint64_t sent = 0, received = 0;
};

namespace {
// The intercept carries no user data: the host being serviced is this
// thread's.
thread_local NetHost::Impl* servicing = nullptr;

// ENet calls this for a datagram it has read but not parsed. Returning 1 ends ENet's interest in
// it; 0 lets ENet parse whatever the received fields hold by then.
int ENET_CALLBACK intercept(ENetHost* host, ENetEvent*) {
    NetHost::Impl* impl = servicing;
    if (!impl || impl->host != host || !impl->handler)
        return 0;
    const ENetAddress& from = host->receivedAddress;
    // Cleared first, because a handler that called deliverAs and then claimed its datagram leaves
    // the request standing.
    impl->rewrite = false;
    if (impl->handler(impl->user, ntohl(from.host), from.port, host->receivedData, host->receivedDataLength))
        return 1;
    if (impl->rewrite) {
        // ENet reads the received datagram from these three fields.
        impl->rewrite = false;
        // ENet checks this address against the peer's own and gives it to a new peer, so replies
        // go to rewriteFrom as well.
        host->receivedAddress = impl->rewriteFrom;
        host->receivedData = const_cast<enet_uint8*>(impl->rewriteData);
        host->receivedDataLength = impl->rewriteLength;
    }
    return 0;
}
} // namespace

NetHost* NetHost::open(uint32_t bindIp, uint16_t port, int maxPeers, int channels, std::string* error,
                       bool* inUse) {
    if (inUse)
        *inUse = false;
    if (!startENet()) {
        if (error)
            *error = "the transport does not start";
        return nullptr;
    }
    ENetAddress address = toENet(bindIp, port);
    // enet_host_create can fail without setting errno, for instance on too many peers; a leftover
    // value would then be reported as the reason.
    errno = 0;
    ENetHost* host = enet_host_create(&address, size_t(maxPeers), size_t(channels), 0, 0);
    if (!host) {
        // The bind's errno survives the socket's close.
        const int why = errno;
        if (error)
            *error = why ? std::strerror(why) : "the transport does not start";
        if (inUse)
            *inUse = why == EADDRINUSE;
        return nullptr;
    }
    enet_socket_set_option(host->socket, ENET_SOCKOPT_BROADCAST, 1);
    host->intercept = intercept;
    NetHost* result = new NetHost;
    result->impl = new Impl;
    result->impl->host = host;
    return result;
}

// Ends all peer handles of this host. The remote ends are not told, so disconnect them first if
// they should know.
NetHost::~NetHost() {
    if (impl) {
        enet_host_destroy(impl->host);
        delete impl;
    }
}

void NetHost::setDatagramHandler(DatagramHandler handler, void* user) {
    impl->handler = handler;
    impl->user = user;
}

// Only records the request; intercept applies it once the handler returns false. For a 100-byte
// datagram with a 10-byte wrapper the handler passes its data pointer plus 10 and a length of 90.
// A second call for the same datagram replaces the first.
void NetHost::deliverAs(uint32_t ip, uint16_t port, const uint8_t* bytes, size_t length) {
    const uint8_t* begin = impl->host->receivedData;
    const uint8_t* end = begin + impl->host->receivedDataLength;
    // Only bytes of the datagram being shown, and only while it is.
    if (servicing != impl || !begin || bytes < begin || bytes + length > end)
        return;
    impl->rewrite = true;
    impl->rewriteFrom = toENet(ip, port);
    impl->rewriteData = bytes;
    impl->rewriteLength = length;
}

bool NetHost::service(NetEvent& event) {
    // Saved and restored rather than nulled, so a handler that services another host on this
    // thread leaves this host's interception working.
    Impl* outer = servicing;
    servicing = impl;
    ENetEvent e;
    const int got = enet_host_service(impl->host, &e, 0);
    servicing = outer;
    impl->sent += impl->host->totalSentData;
    impl->received += impl->host->totalReceivedData;
    // Zeroed right after being added, or the next call would count the same bytes again.
    impl->host->totalSentData = impl->host->totalReceivedData = 0;
    event = NetEvent();
    // A negative result is an ENet error; the caller sees it as no event.
    if (got <= 0)
        return false;
    event.peer = reinterpret_cast<NetPeer*>(e.peer);
    event.data = e.data;
    event.channel = e.channelID;
    switch (e.type) {
    case ENET_EVENT_TYPE_CONNECT:
        event.kind = NetEvent::CONNECT;
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        event.kind = NetEvent::DISCONNECT;
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        event.kind = NetEvent::RECEIVE;
        event.bytes.assign(e.packet->data, e.packet->data + e.packet->dataLength);
        // ENet hands a received packet over to the application, so it must be freed here once its
        // bytes are copied.
        enet_packet_destroy(e.packet);
        break;
    default:
        event.kind = NetEvent::NONE;
        break;
    }
    return true;
}

void NetHost::flush() {
    enet_host_flush(impl->host);
}

NetPeer* NetHost::connect(uint32_t ip, uint16_t port, int channels) {
    ENetAddress address = toENet(ip, port);
    return reinterpret_cast<NetPeer*>(enet_host_connect(impl->host, &address, size_t(channels), 0));
}

// The data is copied, so the buffer may be reused at once. True means queued, not delivered: the
// packet leaves with the next service or flush.
bool NetHost::send(NetPeer* peer, int channel, const void* data, size_t length, bool reliable) {
    ENetPacket* packet = enet_packet_create(data, length, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!packet)
        return false;
    if (enet_peer_send(raw(peer), enet_uint8(channel), packet) != 0) {
        // ENet takes the packet over only on success; after a refusal, such as an unconnected
        // peer, it is still ours to free.
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

void NetHost::disconnectLater(NetPeer* peer, uint32_t data) {
    enet_peer_disconnect_later(raw(peer), data);
}

// Unlike disconnectLater, this throws away what is still queued for the peer.
void NetHost::disconnect(NetPeer* peer, uint32_t data) {
    enet_peer_disconnect(raw(peer), data);
}

void NetHost::disconnectNow(NetPeer* peer, uint32_t data) {
    enet_peer_disconnect_now(raw(peer), data);
}

// The slot is free for a new connection afterwards, so an old handle may come to mean another
// peer.
void NetHost::reset(NetPeer* peer) {
    enet_peer_reset(raw(peer));
}

// The settings go with the connection: ENet restores its defaults when the peer is reset, so each
// new connection needs this call.
void NetHost::keepPeer(NetPeer* peer, uint32_t pingMilliseconds) {
    // ENet's limit counts retries; the minimum and maximum are the time,
    // which no silence reaches.
    enet_peer_timeout(raw(peer), 0, UINT32_MAX, UINT32_MAX);
    enet_peer_ping_interval(raw(peer), pingMilliseconds);
}

uint32_t NetHost::peerHeardStamp(NetPeer* peer) const {
    // The time of its last acknowledgement: a peer that lives acknowledges
    // the pings of keepPeer.
    return raw(peer)->lastReceiveTime;
}

void NetHost::setPeerData(NetPeer* peer, void* data) {
    raw(peer)->data = data;
}

void* NetHost::peerData(NetPeer* peer) const {
    return raw(peer)->data;
}

uint32_t NetHost::peerIP(NetPeer* peer) const {
    return ntohl(raw(peer)->address.host);
}

uint16_t NetHost::peerPort(NetPeer* peer) const {
    return raw(peer)->address.port;
}

// Includes what ENet counted since the last service call: 1000 folded in and 50 from a later flush
// give 1050.
uint64_t NetHost::bytesSent() const {
    return impl->sent + impl->host->totalSentData;
}

uint64_t NetHost::bytesReceived() const {
    return impl->received + impl->host->totalReceivedData;
}

uint32_t NetHost::peerRoundTrip(NetPeer* peer) const {
    return raw(peer)->roundTripTime;
}

// Bypasses ENet's queue and counters, so the datagram is not repeated or included in bytesSent. A
// full socket buffer also gives true, since ENet reports that as 0 bytes and not as an error.
bool NetHost::sendDatagram(uint32_t ip, uint16_t port, const void* data, size_t length) {
    ENetAddress address = toENet(ip, port);
    ENetBuffer buffer;
    buffer.data = const_cast<void*>(data);
    buffer.dataLength = length;
    return enet_socket_send(impl->host->socket, &address, &buffer, 1) >= 0;
}

int NetHost::socketHandle() const {
    return int(impl->host->socket);
}

uint16_t NetHost::boundPort() const {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (::getsockname(int(impl->host->socket), reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return impl->host->address.port;
    return ntohs(a.sin_port);
}

DatagramReceiver* DatagramReceiver::open(uint32_t bindIp, uint16_t port) {
    // Non-blocking lets receive return at once; close-on-exec keeps the socket out of programs
    // this process starts.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    // The option has to be set before bind to have an effect on it.
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(bindIp);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return nullptr;
    }
    return new DatagramReceiver(fd);
}

uint16_t DatagramReceiver::boundPort() const {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return 0;
    return ntohs(a.sin_port);
}

DatagramReceiver::~DatagramReceiver() {
    ::close(fd);
}

bool DatagramReceiver::receive(uint8_t* buffer, size_t capacity, size_t& length, uint32_t& ip,
                               uint16_t& port) {
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const ssize_t got =
        ::recvfrom(fd, buffer, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &size);
    if (got < 0)
        return false;
    // MSG_TRUNC makes recvfrom return the full size: a 1500-byte datagram read with capacity 512
    // gives got 1500 and length 512, and the rest is lost.
    length = size_t(got) < capacity ? size_t(got) : capacity;
    ip = ntohl(from.sin_addr.s_addr);
    port = ntohs(from.sin_port);
    return true;
}

bool ipv4Interfaces(std::vector<Ipv4Interface>& out) {
    out.clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP))
            continue;
        Ipv4Interface entry;
        entry.address = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
        if (i->ifa_netmask)
            entry.netmask = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
        // ifa_broadaddr shares its storage with the far end of a point-to-point link, so the flag
        // has to be tested before the address is believed.
        if ((i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr)
            entry.broadcast = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr);
        entry.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
        out.push_back(entry);
    }
    ::freeifaddrs(list);
    return true;
}

bool parseIpv4(const char* text, uint32_t& ip) {
    if (!text)
        return false;
    in_addr a{};
    // inet_pton takes exactly four dotted decimal parts, no names.
    if (::inet_pton(AF_INET, text, &a) != 1)
        return false;
    ip = ntohl(a.s_addr);
    return true;
}

bool parseIpv4Port(const std::string& text, uint32_t& ip, uint16_t& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || text.size() > 21)
        return false;
    const std::string digits = text.substr(colon + 1);
    // strtol would also take a sign or leading spaces, so anything but digits is refused
    // beforehand.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long p = std::strtol(digits.c_str(), nullptr, 10);
    uint32_t address = 0;
    if (p <= 0 || p > 65535 || !parseIpv4(text.substr(0, colon).c_str(), address))
        return false;
    ip = address;
    port = uint16_t(p);
    return true;
}

std::string formatIpv4(uint32_t ip) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (ip >> 24) & 255u, (ip >> 16) & 255u, (ip >> 8) & 255u,
                  ip & 255u);
    return text;
}

} // namespace platform
