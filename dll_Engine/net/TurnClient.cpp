/*
 * Talks to a TURN relay over datagrams that the owner sends and feeds in. start() sends the first
 * request, receive() sorts each datagram into peer payload or answer, and answered() and failed()
 * move the state on. Requests wait in pending until an answer or the last try; pump() resends them
 * and renews the allocation, permissions and channels, so it must be called regularly with the
 * same clock as the other calls. The read functions and Writer below Client hold the wire format
 * and keep no state between messages.
 */
#include "net/TurnClient.h"

#include "net/NetworkOrder.h"

#include "platform/Digest.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace turn {

namespace {
enum : uint16_t {
    USERNAME = 0x0006,
    MESSAGE_INTEGRITY = 0x0008,
    ERROR_CODE = 0x0009,
    CHANNEL_NUMBER = 0x000C,
    LIFETIME = 0x000D,
    XOR_PEER_ADDRESS = 0x0012,
    DATA_ATTRIBUTE = 0x0013,
    REALM = 0x0014,
    NONCE = 0x0015,
    XOR_RELAYED_ADDRESS = 0x0016,
    REQUESTED_TRANSPORT = 0x0019,
    XOR_MAPPED_ADDRESS = 0x0020,
};
// What the server grants at most, and how early each grant is renewed.
const double PERMISSION_RENEW = 120;
// A permission lasts 300 seconds on the server and a channel binding 600, so both renewals leave
// ample time for lost datagrams and retries.
const double CHANNEL_RENEW = 300;
const size_t MAX_TEXT = 763;

using netorder::get16;
using netorder::get32;
using netorder::put16;
using netorder::put32;

// The method's bits are spread around the class's two bits.
uint16_t typeOf(uint16_t method, uint16_t klass) {
    // The method's low four bits stay, the next three move up by one and the top five by two,
    // leaving bits 4 and 8 for the class. ALLOCATE with SUCCESS gives 0x103, SEND with INDICATION
    // gives 0x016. read() undoes the same shifts.
    return uint16_t((method & 0x000F) | ((method & 0x0070) << 1) | ((method & 0x0F80) << 2) | klass);
}

// Accepts IPv4 only: family 1 and exactly 8 bytes. The length is tested first so that v[1] is
// inside the value, and out stays untouched on false.
bool xorEndpoint(const uint8_t* v, size_t length, stun::Endpoint& out) {
    if (length != 8 || v[1] != 0x01)
        return false;
    // The port is masked with the upper half of the magic number and the address with all of it.
    // Writer::endpoint() applies the same XOR, which is its own inverse.
    out.port = uint16_t(get16(v + 2) ^ uint16_t(stun::MAGIC >> 16));
    out.ip = get32(v + 4) ^ stun::MAGIC;
    return true;
}

// One generator, seeded at first use and shared by every Client, supplies the transaction ids.
std::mt19937& engine() {
    static std::mt19937 e{std::random_device{}()};
    return e;
}
} // namespace

bool read(const uint8_t* data, size_t length, Message& out) {
    out = Message();
    // The length test comes before any byte is read. The two top bits must be zero, which keeps
    // ChannelData out, and the length field must account for the whole datagram, so trailing bytes
    // make it invalid.
    if (!data || length < stun::HEADER || length > MAX_MESSAGE || (data[0] & 0xC0) != 0 ||
        get32(data + 4) != stun::MAGIC || size_t(get16(data + 2)) + stun::HEADER != length || length % 4 != 0)
        return false;
    const uint16_t type = get16(data);
    out.klass = type & 0x0110;
    // Type 0x0113, for example, yields class 0x110 (FAILURE) and method 3 (ALLOCATE).
    out.method = uint16_t((type & 0x000F) | ((type & 0x00E0) >> 1) | ((type & 0x3E00) >> 2));
    std::memcpy(out.transaction, data + 8, 12);
    size_t at = stun::HEADER;
    while (at + 4 <= length) {
        const uint16_t attribute = get16(data + at);
        const size_t size = get16(data + at + 2);
        // The claimed size is checked before the value is touched. On false, out may already hold
        // attributes read earlier, so callers must not use it.
        if (at + 4 + size > length)
            return false;
        const uint8_t* v = data + at + 4;
        switch (attribute) {
        case ERROR_CODE:
            // The hundreds digit and the remainder sit in separate bytes: 4 and 38 make 438. A
            // shorter value leaves errorCode at 0.
            if (size >= 4)
                out.errorCode = int(v[2] & 7) * 100 + int(v[3] % 100);
            break;
        case REALM:
        case NONCE:
            if (size > MAX_TEXT)
                return false;
            (attribute == REALM ? out.realm : out.nonce).assign(reinterpret_cast<const char*>(v), size);
            break;
        case XOR_RELAYED_ADDRESS:
            out.hasRelayed = xorEndpoint(v, size, out.relayed);
            break;
        case XOR_MAPPED_ADDRESS:
            out.hasMapped = xorEndpoint(v, size, out.mapped);
            break;
        case XOR_PEER_ADDRESS:
            out.hasPeer = xorEndpoint(v, size, out.peer);
            break;
        case LIFETIME:
            // A lifetime of another size counts as absent, and answered() then falls back to its
            // own value.
            if (size == 4) {
                out.hasLifetime = true;
                out.lifetime = get32(v);
            }
            break;
        case DATA_ATTRIBUTE:
            out.data = v;
            out.dataLength = size;
            break;
        default:
            break;
        }
        // The size field excludes padding, so the step rounds up to four: a value of 5 bytes
        // advances by 12 in total.
        at += 4 + ((size + 3) & ~size_t(3));
    }
    return true;
}

// Channel numbers begin with the bits 01 and STUN messages with 00, so no datagram passes both
// this and read(). The outputs are written only on success.
bool readChannelData(const uint8_t* data, size_t length, uint16_t& channel, const uint8_t*& payload,
                     size_t& payloadLength) {
    if (!data || length < 4)
        return false;
    const uint16_t number = get16(data);
    const size_t size = get16(data + 2);
    // The payload may be shorter than what follows the header, which allows for padding, but never
    // longer. An empty payload is valid.
    if (number < FIRST_CHANNEL || number > LAST_CHANNEL || size + 4 > length)
        return false;
    channel = number;
    payload = data + 4;
    payloadLength = size;
    return true;
}

std::vector<uint8_t> channelData(uint16_t channel, const uint8_t* data, size_t length) {
    std::vector<uint8_t> out;
    out.reserve(length + 4);
    put16(out, channel);
    // The length field has 16 bits; send() limits the payload well below that. No padding is
    // added, since datagrams do not need it.
    put16(out, uint16_t(length));
    out.insert(out.end(), data, data + length);
    return out;
}

Writer::Writer(uint16_t type, const uint8_t transaction[12]) {
    put16(out, type);
    // A placeholder for the body length, which finish() fills in once the attributes are known.
    put16(out, 0);
    put32(out, stun::MAGIC);
    out.insert(out.end(), transaction, transaction + 12);
}

void Writer::endpoint(uint16_t attribute, const stun::Endpoint& e) {
    put16(out, attribute);
    put16(out, 8);
    out.push_back(0);
    out.push_back(0x01);
    put16(out, uint16_t(e.port ^ (stun::MAGIC >> 16)));
    put32(out, e.ip ^ stun::MAGIC);
}

void Writer::number(uint16_t attribute, uint32_t value) {
    put16(out, attribute);
    put16(out, 4);
    put32(out, value);
}

void Writer::bytes(uint16_t attribute, const void* data, size_t length) {
    put16(out, attribute);
    // The field carries the length without padding: 5 bytes are announced as 5 and followed by
    // three zeros. Counting from the start of out works because the header and every attribute end
    // on a multiple of four.
    put16(out, uint16_t(length));
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + length);
    while (out.size() % 4)
        out.push_back(0);
}

// Must be the last call on a Writer, as both the length and the integrity cover what was added
// before. An empty key leaves the integrity out.
std::vector<uint8_t> Writer::finish(const std::string& key) {
    size_t body = out.size() - stun::HEADER;
    if (!key.empty()) {
        // The integrity covers the header with a length that counts it.
        body += 24;
        // The length must be in place before hashing. It already counts the 24 bytes to come, a
        // 4-byte attribute header and a 20-byte HMAC-SHA1: a body of 40 is announced as 64 while
        // only 40 are hashed after the header.
        out[2] = uint8_t(body >> 8);
        out[3] = uint8_t(body);
        const std::string mac = platform::hmacSha1(key, out.data(), out.size());
        bytes(MESSAGE_INTEGRITY, mac.data(), mac.size());
    }
    out[2] = uint8_t(body >> 8);
    out[3] = uint8_t(body);
    return out;
}

Client::Client(Sender s) : sender(std::move(s)) {}

void Client::start(const stun::Endpoint& server, const std::string& u, const std::string& p, double now) {
    // Comes before the server and credentials change, because giving back an old allocation needs
    // the old ones. It also empties the nonce, so the first request goes out without credentials.
    release();
    serverAt = server;
    user = u;
    password = p;
    current = ALLOCATING;
    ask(ALLOCATE, 0, stun::Endpoint(), 0, 0, now);
}

// Ignored before start() and after a failure, and for an address already listed. While the
// allocation is under way the address is only noted; answered() asks for it once the relay is
// ready.
void Client::permit(uint32_t ip, double now) {
    if (current == IDLE || current == FAILED || permissions.count(ip))
        return;
    permissions[ip] = 0;
    if (current == READY)
        ask(CREATE_PERMISSION, ip, stun::Endpoint(), 0, 0, now);
}

bool Client::permitted(uint32_t ip) const {
    auto it = permissions.find(ip);
    // Zero marks a permission not yet granted, so the clock passed as now must be above zero when
    // a grant arrives.
    return it != permissions.end() && it->second > 0;
}

// Returns 0 whenever the number is not usable yet, and callers can go on with send(), which needs
// no channel. Numbers only count up until release(), so a peer whose binding failed gets a new one
// at the next call.
uint16_t Client::channelFor(const stun::Endpoint& peer, double now) {
    if (current != READY)
        return 0;
    auto it = channels.find(keyOf(peer));
    if (it != channels.end())
        return it->second.bound ? it->second.number : 0;
    if (nextChannel > LAST_CHANNEL)
        return 0;
    Channel c;
    c.number = nextChannel++;
    channels[keyOf(peer)] = c;
    // A bound channel also lets the peer's address through.
    permissions.emplace(peer.ip, 0);
    ask(CHANNEL_BIND, peer.ip, peer, c.number, 0, now);
    return 0;
}

bool Client::peerOf(uint16_t channel, stun::Endpoint& peer) const {
    for (const auto& c : channels)
        if (c.second.number == channel && c.second.bound) {
            // Undoes keyOf(): the key 0x0A0000011F90 splits into address 0x0A000001 and port
            // 0x1F90.
            peer.ip = uint32_t(c.first >> 16);
            peer.port = uint16_t(c.first);
            return true;
        }
    return false;
}

bool Client::send(const stun::Endpoint& peer, const uint8_t* data, size_t length) {
    // The 64 bytes spared hold the header, the peer address, the data attribute's header and
    // padding, so a payload of up to 1984 bytes stays within MAX_MESSAGE.
    if (current != READY || length > MAX_MESSAGE - 64)
        return false;
    auto it = channels.find(keyOf(peer));
    if (it != channels.end() && it->second.bound) {
        const std::vector<uint8_t> out = channelData(it->second.number, data, length);
        return sender(serverAt.ip, serverAt.port, out.data(), out.size());
    }
    uint8_t transaction[12];
    for (uint8_t& b : transaction)
        b = uint8_t(engine()());
    Writer w(typeOf(SEND, INDICATION), transaction);
    w.endpoint(XOR_PEER_ADDRESS, peer);
    w.bytes(DATA_ATTRIBUTE, data, length);
    // Indications carry no credentials and get no answer, so nothing is put in pending and a lost
    // one is not resent.
    const std::vector<uint8_t> out = w.finish();
    return sender(serverAt.ip, serverAt.port, out.data(), out.size());
}

void Client::ask(uint16_t method, uint32_t ip, const stun::Endpoint& peer, uint16_t channel,
                 uint32_t requestLifetime, double now) {
    Pending p;
    for (uint8_t& b : p.transaction)
        b = uint8_t(engine()());
    p.method = method;
    p.ip = ip;
    p.peer = peer;
    p.channel = channel;
    p.lifetime = requestLifetime;
    pending.push_back(p);
    // Works on the stored element, not on p, so that the try count and send time remain for
    // pump(). The push may move the vector, so no reference into pending survives a call of ask().
    transmit(pending.back(), now);
}

void Client::transmit(Pending& p, double now) {
    ++p.tries;
    p.sent = now;
    // Decided anew at each transmission: a request first sent bare picks up the credentials when
    // resent after the nonce is known. answered() uses the flag to tell a first 401 from a real
    // refusal.
    p.authenticated = !nonce.empty();
    Writer w(typeOf(p.method, REQUEST), p.transaction);
    switch (p.method) {
    case ALLOCATE:
        // UDP (17) in the protocol's top byte.
        w.number(REQUESTED_TRANSPORT, 17u << 24);
        break;
    case REFRESH:
        w.number(LIFETIME, p.lifetime);
        break;
    case CREATE_PERMISSION:
        // Permissions apply to an address whatever the port, so the port is left at 0.
        w.endpoint(XOR_PEER_ADDRESS, stun::Endpoint{p.ip, 0});
        break;
    case CHANNEL_BIND:
        // The number fills the upper 16 bits and the lower ones stay zero: 0x4000 becomes
        // 0x40000000.
        w.number(CHANNEL_NUMBER, uint32_t(p.channel) << 16);
        w.endpoint(XOR_PEER_ADDRESS, p.peer);
        break;
    default:
        break;
    }
    std::vector<uint8_t> out;
    if (p.authenticated) {
        // These go in before finish() so that the integrity covers them.
        w.bytes(USERNAME, user.data(), user.size());
        w.bytes(REALM, realm.data(), realm.size());
        w.bytes(NONCE, nonce.data(), nonce.size());
        out = w.finish(key);
    } else {
        out = w.finish();
    }
    // The result is not used: a send that fails is treated like a lost datagram and pump() tries
    // again.
    sender(serverAt.ip, serverAt.port, out.data(), out.size());
}

// There is no source address here, so the caller has to match it with fromServer() first. True
// means the datagram is used up, even if incoming is empty. incoming.data points into the caller's
// buffer and is valid only as long as that is.
bool Client::receive(const uint8_t* data, size_t length, double now, Incoming& incoming) {
    incoming = Incoming();
    if (current == IDLE)
        return false;
    uint16_t channel = 0;
    const uint8_t* payload = nullptr;
    size_t size = 0;
    if (readChannelData(data, length, channel, payload, size)) {
        if (!peerOf(channel, incoming.peer))
            return true;
        incoming.has = true;
        incoming.channel = channel;
        incoming.data = payload;
        incoming.length = size;
        return true;
    }
    Message m;
    // A binding answer of the same server is the STUN client's.
    if (!read(data, length, m) || m.method < ALLOCATE || m.method > CHANNEL_BIND)
        return false;
    if (m.method == DATA && m.klass == INDICATION) {
        // Data from an address without a granted permission is dropped, yet still counts as the
        // relay's.
        if (m.hasPeer && m.data && permitted(m.peer.ip)) {
            incoming.has = true;
            incoming.peer = m.peer;
            incoming.data = m.data;
            incoming.length = m.dataLength;
        }
        return true;
    }
    if (m.klass == SUCCESS || m.klass == FAILURE)
        answered(m, now);
    return true;
}

void Client::answered(const Message& m, double now) {
    // A second answer to the same request finds no entry and is ignored.
    auto it = std::find_if(pending.begin(), pending.end(), [&m](const Pending& p) {
        return std::memcmp(p.transaction, m.transaction, 12) == 0 && p.method == m.method;
    });
    if (it == pending.end())
        return;
    // Copied because the erase ends the element's life, and because failed() may clear the whole
    // list.
    Pending p = *it;
    pending.erase(it);
    if (m.klass == FAILURE) {
        // The first request learns the realm and nonce; a stale nonce is
        // replaced. Each asks once more with them.
        const bool unauthorised = m.errorCode == 401 && !p.authenticated && !m.nonce.empty();
        const bool stale = m.errorCode == 438 && !m.nonce.empty() && p.tries < MAX_TRIES;
        if (unauthorised || stale) {
            if (!m.realm.empty())
                realm = m.realm;
            nonce = m.nonce;
            key = platform::md5(user + ":" + realm + ":" + password);
            // A stale nonce keeps the count, so a server that keeps answering 438 runs into
            // MAX_TRIES. The first 401 starts the count afresh.
            p.tries = stale ? p.tries : 0;
            pending.push_back(p);
            transmit(pending.back(), now);
            return;
        }
        failed(p);
        return;
    }
    switch (p.method) {
    case ALLOCATE:
        if (!m.hasRelayed) {
            failed(p);
            return;
        }
        relayedAt = m.relayed;
        // A missing lifetime or one of 60 seconds or less is replaced by 600, which makes pump()
        // refresh after 300.
        lifetime = m.hasLifetime && m.lifetime > 60 ? m.lifetime : 600;
        refreshed = now;
        current = READY;
        // Permissions asked for while the allocation was on its way.
        for (auto& perm : permissions)
            if (perm.second == 0)
                ask(CREATE_PERMISSION, perm.first, stun::Endpoint(), 0, 0, now);
        break;
    case REFRESH:
        refreshed = now;
        if (m.hasLifetime && m.lifetime > 60)
            lifetime = m.lifetime;
        break;
    case CREATE_PERMISSION:
        permissions[p.ip] = now;
        break;
    case CHANNEL_BIND: {
        // Looked up with find() so that an answer cannot create a channel without a number.
        auto c = channels.find(keyOf(p.peer));
        if (c != channels.end()) {
            c->second.bound = true;
            c->second.renewed = now;
        }
        permissions[p.peer.ip] = now;
        break;
    }
    default:
        break;
    }
}

// p must not refer to an element of pending, which is cleared here; both callers pass a copy.
void Client::failed(const Pending& p) {
    switch (p.method) {
    case ALLOCATE:
    case REFRESH:
        // Losing the allocation ends everything, and only start() leads out of this state.
        current = FAILED;
        pending.clear();
        break;
    case CREATE_PERMISSION:
        permissions.erase(p.ip);
        break;
    case CHANNEL_BIND:
        // send() falls back to indications for this peer.
        channels.erase(keyOf(p.peer));
        break;
    default:
        break;
    }
}

void Client::pump(double now) {
    if (current == IDLE || current == FAILED)
        return;
    // Failures are handled after the loop, since failed() may clear the list being walked.
    std::vector<Pending> late;
    for (auto it = pending.begin(); it != pending.end();) {
        if (now - it->sent < RESEND) {
            ++it;
            continue;
        }
        // With pump() called often, the tries fall at 0, 0.5 and so on to 5.5 seconds, and the
        // request fails at about 6.
        if (it->tries >= MAX_TRIES) {
            late.push_back(*it);
            it = pending.erase(it);
            continue;
        }
        transmit(*it, now);
        ++it;
    }
    for (const Pending& p : late)
        failed(p);
    if (current != READY)
        return;
    // Tells whether the same request is still unanswered; without it each pump() would queue
    // another renewal. It compares the values given to ask(), so both calls must pass the same
    // ones.
    auto asked = [this](uint16_t method, uint32_t ip, const stun::Endpoint& peer) {
        return std::any_of(pending.begin(), pending.end(), [&](const Pending& p) {
            return p.method == method && p.ip == ip && p.peer == peer;
        });
    };
    if (now - refreshed >= lifetime / 2 && !asked(REFRESH, 0, stun::Endpoint()))
        ask(REFRESH, 0, stun::Endpoint(), 0, uint32_t(lifetime), now);
    // The old grant time stays until the answer, so the peer remains permitted during a renewal.
    for (auto& perm : permissions)
        if (perm.second > 0 && now - perm.second >= PERMISSION_RENEW &&
            !asked(CREATE_PERMISSION, perm.first, stun::Endpoint()))
            ask(CREATE_PERMISSION, perm.first, stun::Endpoint(), 0, 0, now);
    for (auto& c : channels) {
        const stun::Endpoint peer{uint32_t(c.first >> 16), uint16_t(c.first)};
        if (c.second.bound && now - c.second.renewed >= CHANNEL_RENEW && !asked(CHANNEL_BIND, peer.ip, peer))
            ask(CHANNEL_BIND, peer.ip, peer, c.second.number, 0, now);
    }
}

void Client::release() {
    // Sent before the nonce, realm and key are cleared, because transmit() signs with them. The
    // request never enters pending: it goes out once, and the time of 0 is not used.
    if (current == READY) {
        Pending p;
        for (uint8_t& b : p.transaction)
            b = uint8_t(engine()());
        p.method = REFRESH;
        p.lifetime = 0;
        transmit(p, 0);
    }
    current = IDLE;
    pending.clear();
    permissions.clear();
    channels.clear();
    nextChannel = FIRST_CHANNEL;
    relayedAt = stun::Endpoint();
    nonce.clear();
    realm.clear();
    key.clear();
}

} // namespace turn
