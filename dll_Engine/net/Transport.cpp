// Links over the transport (ENet on the wrapper's socket) and the in-process
// loop-back pair.
//
// Channel 0 is reliable and ordered; each message on it begins with one byte
// of kind: data, or a control message (accept, reject with its text, ping and
// pong). Channel 1 carries unreliable data as it is. A disconnect carries
// why: a normal close, a hard close, or a refusal.
#include "net/GameSPY.h"

#include "foundation/Timer.h"
#include "net/GameSPYInternal.h"
#include "net/WireBytes.h"
#include "platform/NetTransport.h"
#include "platform/Time.h"

#include <cstring>

namespace {
// These values are the first byte of a reliable message, so both ends must agree on them.
enum Kind : uint8_t { DATA = 0, ACCEPT = 1, REJECT = 2, PING = 3, PONG = 4 };
enum Farewell : uint32_t { BYE_TIMEOUT = 0, BYE_NORMAL = 1, BYE_HARD = 2, BYE_REFUSED = 3 };
enum { RELIABLE_CHANNEL = 0, UNRELIABLE_CHANNEL = 1, MAX_REJECT_TEXT = 1024 };
// Handed to listeners with length 0, so that an empty message still comes with a pointer that is
// not null.
const unsigned char EMPTY[1] = {0};
// How often an idle link is pinged, so that a peer that lives is heard well
// within any time-out of silence.
const uint32_t KEEP_ALIVE_MS = 100;
} // namespace

// One transport link. It stays attached to its ENet peer until the link
// closes; what arrives after that is not heard.
class TransportHandle : public GameSPY::Connection::Handle {
public:
    // An outgoing link goes from UNCONNECTED to CONNECTING, by way of NEGOTIATING when a NAT port
    // is given, and is LINKED once ACCEPT arrives. An incoming one starts PENDING and is LINKED by
    // accept(). CLOSING waits for the transport to confirm a soft close.
    enum State { UNCONNECTED, NEGOTIATING, CONNECTING, PENDING, LINKED, CLOSING, CLOSED };

    TransportHandle(GameSPY::Internal* in, platform::NetPeer* peer, State state)
        : in(in), peer(peer), state(state), heardAt(Timer::now()), heardWall(platform::monotonicSeconds()) {
        // pumpTransport looks handles up in this set before it calls them, since a callback may
        // have deleted one.
        in->handles.insert(this);
        if (peer)
            in->host->setPeerData(peer, this);
    }
    ~TransportHandle() override {
        // The negotiation was given this handle, so it is cancelled before the handle goes.
        if (in && cookie != -1)
            in->cancelNegotiation(cookie);
        if (in) {
            in->handles.erase(this);
            if (peer) {
                // Cleared before the disconnect, so the peer no longer leads to a deleted handle.
                in->host->setPeerData(peer, nullptr);
                in->host->disconnectNow(peer, BYE_HARD);
            }
        }
    }

    void setListener(GameSPY::Connection* l) override { listener = l; }

    // Success means that the attempt has begun. Its outcome comes later, through onConnected, or
    // through onClose when the negotiation fails.
    int connect(const char* address, const unsigned char*, int, int timeout, GameSPY::Connection* l,
                unsigned short natPort) override {
        listener = l;
        uint32_t ip = 0;
        if (!in || !in->host || state != UNCONNECTED || !platform::parseIpv4(address, ip))
            return GameSPY::GT2AddressError;
        connectTimeout = timeout;
        if (natPort != 0) {
            // The negotiation says where to connect; it ends in natDone.
            state = NEGOTIATING;
            cookie = in->startNegotiation(this, ip, natPort, timeout);
            return GameSPY::GT2Success;
        }
        return start(ip, in->port) ? GameSPY::GT2Success : GameSPY::GT2OutOfMemory;
    }

    // The negotiation's end: 0 and the address to connect to, or why not.
    void natDone(int result, uint32_t ip, uint16_t port) {
        // The negotiation is over, so the destructor must not cancel it.
        cookie = -1;
        if (state != NEGOTIATING)
            return;
        // Back to the state before connecting; start() moves on to CONNECTING, and both failure
        // paths set CLOSED before telling the listener.
        state = UNCONNECTED;
        using C = GameSPY::Connection;
        if (result == 0) {
            if (!start(ip, port)) {
                state = CLOSED;
                tell(C::CR_NAT_CONNECT_FAILED);
            }
            return;
        }
        state = CLOSED;
        // Results 1 to 5 become close reasons 5 to 9, so 3 gives 7; other values give
        // CR_NAT_OTHER. The cast relies on the order of the values in CR_Type.
        tell(result >= 1 && result <= 5 ? C::CR_Type(4 + result) : C::CR_NAT_OTHER);
    }

    bool start(uint32_t ip, uint16_t port) {
        const int timeout = connectTimeout;
        // Two channels, the reliable and the unreliable one.
        peer = in->host->connect(ip, port, 2);
        if (!peer)
            return false;
        in->host->setPeerData(peer, this);
        in->host->keepPeer(peer, KEEP_ALIVE_MS);
        heard();
        // Milliseconds to seconds: a timeout of 5000 ends the attempt 5 seconds from now, while 0
        // or less takes the configured default. Time spent negotiating does not count, as the
        // clock starts here.
        deadline =
            platform::monotonicSeconds() + (timeout > 0 ? timeout : in->settings.connectTimeout) / 1000.0;
        state = CONNECTING;
        return true;
    }

    // The far end stays in CONNECTING until ACCEPT reaches it. Reliable data sent right after this
    // call is behind ACCEPT on the ordered channel and so finds the link open; unreliable data
    // that overtakes it is dropped there.
    bool accept() override {
        if (state != PENDING || !peer)
            return false;
        state = LINKED;
        control(ACCEPT, nullptr, 0);
        return true;
    }

    void reject(const unsigned char* message, int length) override {
        if (state != PENDING || !peer)
            return;
        // The length is held between 0 and the limit: -1 sends no text, 2000 sends the first 1024
        // bytes.
        control(REJECT, message, length < 0 ? 0 : length > MAX_REJECT_TEXT ? MAX_REJECT_TEXT : length);
        // The refusal leaves before the farewell; nothing more is heard.
        in->host->disconnectLater(peer, BYE_REFUSED);
        // With the peer detached, its later disconnect event finds no handle, so the listener gets
        // no onClose for a refusal made here.
        forget();
        state = CLOSED;
    }

    // Data for a link that is not LINKED is dropped without a report. A null pointer is accepted
    // with length 0.
    void send(const unsigned char* data, int length, bool reliable) override {
        if (state != LINKED || !peer || length < 0 || (length && !data))
            return;
        if (!reliable) {
            // Sent without a kind byte, as the unreliable channel carries nothing but data.
            in->host->send(peer, UNRELIABLE_CHANNEL, data, size_t(length), false);
            return;
        }
        control(DATA, data, length);
    }

    // A soft close of a linked peer ends in onDisconnect, and the listener hears of it then. In
    // other states, or when hard, the listener is told within this call. A second soft close while
    // CLOSING therefore ends the link at once.
    void close(bool hard) override {
        if (!peer)
            return;
        if (!hard && state == LINKED) {
            in->host->disconnect(peer, BYE_NORMAL);
            state = CLOSING;
            return;
        }
        in->host->disconnectNow(peer, hard ? BYE_HARD : BYE_NORMAL);
        forget();
        state = CLOSED;
        tell(hard ? GameSPY::Connection::CR_LOCAL_HARD_CLOSE : GameSPY::Connection::CR_LOCAL_CLOSE);
    }

    void ping() override {
        if (state != LINKED || !peer)
            return;
        uint8_t stamp[4];
        // The far end returns these four bytes unchanged, so the round trip is measured on this
        // machine's clock alone.
        wire::put32(stamp, platform::monotonicMillis());
        control(PING, stamp, 4);
    }

    unsigned getRemoteIP() override {
        if (!peer || !in)
            return ~0u;
        // A peer the relay carries is at its own address, not its stand-in's.
        stun::Endpoint relayed;
        if (in->relayedPeerOf(in->host->peerIP(peer), in->host->peerPort(peer), relayed))
            return relayed.ip;
        return in->host->peerIP(peer);
    }

    // ---- what the transport reports ----
    void onTransportConnected() {
        if (state == CONNECTING)
            transportUp = true;
    }

    void onReceive(int channel, const std::vector<uint8_t>& bytes) {
        // Whatever arrives counts as a sign of life, even a message that is dropped below.
        heard();
        if (channel == UNRELIABLE_CHANNEL) {
            if (state == LINKED && listener)
                listener->onRecv(const_cast<uint8_t*>(bytes.data()), int(bytes.size()), false);
            return;
        }
        if (bytes.empty())
            return;
        // Past the kind byte. With a one-byte message this points at the end of the buffer, hence
        // EMPTY in the DATA case.
        const uint8_t* body = bytes.data() + 1;
        const int size = int(bytes.size()) - 1;
        switch (bytes[0]) {
        case DATA:
            if (state == LINKED && listener)
                listener->onRecv(const_cast<uint8_t*>(size ? body : EMPTY), size, true);
            break;
        case ACCEPT:
            // The transport's own connection is not enough; the link opens when the far side's
            // accept() has been called.
            if (state == CONNECTING) {
                state = LINKED;
                if (listener)
                    listener->onConnected(GameSPY::GT2Success, EMPTY, 0);
            }
            break;
        case REJECT:
            if (state == CONNECTING) {
                // Detached before the callback, so the farewell that follows a refusal is not
                // reported as a second outcome.
                forget();
                state = CLOSED;
                // The text as a terminated copy, cut to its limit.
                std::vector<unsigned char> text(body,
                                                body + (size > MAX_REJECT_TEXT ? MAX_REJECT_TEXT : size));
                // Taken before the terminator is added: a text of 1500 bytes is reported as 1024,
                // in a buffer of 1025.
                const int n = int(text.size());
                text.push_back(0);
                if (listener)
                    listener->onConnected(GameSPY::GT2Rejected, text.data(), n);
            }
            break;
        case PING:
            if (state == LINKED && size == 4)
                control(PONG, body, 4);
            break;
        case PONG:
            if (state == LINKED && size == 4 && listener)
                listener->onPing(int(platform::monotonicMillis() - wire::get32(body)));
            break;
        default:
            break;
        }
    }

    void onDisconnect(uint32_t data) {
        // Kept because the outcome depends on the state before the close, and the handle must be
        // closed before a listener runs.
        const State was = state;
        forget();
        state = CLOSED;
        if (was == CONNECTING) {
            // A connect that fails is reported through onConnected, not onClose. The refusal code
            // also comes from a host that is not listening, which sends no REJECT text.
            if (listener)
                listener->onConnected(data == BYE_REFUSED ? GameSPY::GT2Rejected : GameSPY::GT2TimedOut,
                                      EMPTY, 0);
            return;
        }
        using C = GameSPY::Connection;
        // CLOSING is tested first: a close begun on this side is reported as local whatever code
        // the disconnect carries. Unknown codes count as a hard close by the far end.
        const C::CR_Type reason = was == CLOSING        ? C::CR_LOCAL_CLOSE
                                  : data == BYE_NORMAL  ? C::CR_REMOTE_CLOSE
                                  : data == BYE_TIMEOUT ? C::CR_TIMED_OUT
                                                        : C::CR_REMOTE_HARD_CLOSE;
        tell(reason);
    }

    // A connect that took too long.
    bool expired(double now) const { return state == CONNECTING && now >= deadline; }
    void timeOut() {
        in->host->reset(peer);
        forget();
        state = CLOSED;
        if (listener)
            listener->onConnected(GameSPY::GT2TimedOut, EMPTY, 0);
    }

    // Whether a linked peer has been silent for limit counts of the
    // engine's clock (and the least silence of the wall's): the time-out
    // runs on the clock the sessions' own time-outs run on, so a loaded
    // machine stretches them alike.
    bool silent(int64_t now, int64_t limit, double wall, double least) {
        // CONNECTING is left out because it has its own deadline. CLOSING is included, so a soft
        // close still ends when the far end has vanished.
        if (!peer || (state != LINKED && state != PENDING && state != CLOSING))
            return false;
        const uint32_t stamp = in->host->peerHeardStamp(peer);
        // A changed mark means that the transport heard the peer since the last look, be it only a
        // keep-alive, so both clocks start again.
        if (stamp != heardStamp) {
            heardStamp = stamp;
            heardAt = now;
            heardWall = wall;
        }
        // Both clocks must agree. With a limit of 10 seconds and a least silence of 3, an engine
        // clock that jumps 12 seconds while the wall clock moves 1 does not end the link.
        return now - heardAt >= limit && wall - heardWall >= least;
    }
    void heard() {
        heardAt = Timer::now();
        heardWall = platform::monotonicSeconds();
    }
    void fallSilent() {
        in->host->reset(peer);
        // Takes the usual disconnect path by hand: a linked or pending peer gives CR_TIMED_OUT, a
        // closing one CR_LOCAL_CLOSE.
        onDisconnect(BYE_TIMEOUT);
    }

    // The peer hears of it before the socket goes.
    void detach() {
        if (peer && in)
            in->host->disconnectNow(peer, BYE_HARD);
        // Must come before the owner pointer is cleared, as it reaches the host through it.
        // Afterwards the destructor leaves the host alone and connect() returns an error. The
        // listener is not told.
        forget();
        in = nullptr;
        state = CLOSED;
    }

private:
    // Needs an attached peer and a length of 0 or more; the callers check both.
    void control(Kind kind, const void* data, int length) {
        std::vector<uint8_t> message(size_t(length) + 1);
        message[0] = kind;
        if (length)
            std::memcpy(message.data() + 1, data, size_t(length));
        in->host->send(peer, RELIABLE_CHANNEL, message.data(), message.size(), true);
    }

    // Cuts the tie in both directions. Callers do this before they tell the listener, which may
    // delete the handle.
    void forget() {
        if (peer && in)
            in->host->setPeerData(peer, nullptr);
        peer = nullptr;
    }

    // The listener may delete the connection, and this handle with it.
    void tell(GameSPY::Connection::CR_Type reason) {
        if (listener)
            listener->onClose(reason);
    }

    // Null once detached, so methods that may run after that test it.
    GameSPY::Internal* in;
    platform::NetPeer* peer;
    State state;
    GameSPY::Connection* listener = nullptr;
    double deadline = 0;
    bool transportUp = false;
    int connectTimeout = 0;
    // The running negotiation's cookie, -1 without one.
    int32_t cookie = -1;
    // When the peer was last heard (the engine's clock), and the
    // transport's mark of it then.
    int64_t heardAt = 0;
    double heardWall = 0;
    uint32_t heardStamp = 0;
};

void detachTransportHandle(TransportHandle* handle) {
    handle->detach();
}

void finishNegotiation(TransportHandle* handle, int result, uint32_t ip, uint16_t port) {
    if (handle)
        handle->natDone(result, ip, port);
}

// One end of an in-process pair: what it sends arrives at once at the other.
class LoopbackHandle : public GameSPY::Connection::Handle {
public:
    ~LoopbackHandle() override {
        // The other end stays usable, but its sends and closes do nothing from now on. Its
        // listener is not told.
        if (peer)
            peer->peer = nullptr;
    }
    void setListener(GameSPY::Connection* l) override { listener = l; }
    int connect(const char*, const unsigned char*, int, int, GameSPY::Connection*, unsigned short) override {
        return 0;
    }
    bool accept() override { return false; }
    void reject(const unsigned char*, int) override {}
    void send(const unsigned char* data, int length, bool reliable) override {
        // The receiver's onRecv runs inside this call and sees the sender's own buffer, so a reply
        // can re-enter the sender before send() returns.
        if (peer && peer->listener)
            peer->listener->onRecv(const_cast<unsigned char*>(data), length, reliable);
    }
    void close(bool) override {
        // Without a pair and a listener at both ends nothing is closed or reported.
        if (!peer || !listener || !peer->listener)
            return;
        // Copied to locals because the first onClose may delete this handle, after which its
        // members are gone.
        LoopbackHandle* other = peer;
        GameSPY::Connection* mine = listener;
        GameSPY::Connection* theirs = other->listener;
        // Unpaired first: a listener that closes again or deletes its end
        // finds nothing left to do.
        peer = nullptr;
        other->peer = nullptr;
        mine->onClose(GameSPY::Connection::CR_LOOPBACK_LOCAL);
        theirs->onClose(GameSPY::Connection::CR_LOOPBACK_REMOTE);
    }
    void ping() override {
        if (listener)
            listener->onPing(0);
    }
    unsigned getRemoteIP() override { return 0x7F000001u; }

    GameSPY::Connection* listener = nullptr;
    LoopbackHandle* peer = nullptr;
};

GameSPY::Connection::~Connection() {
    // The connection owns its handle, and a transport handle's destructor drops the peer, so
    // deleting a connection also ends its link.
    delete handle;
}

bool GameSPY::Connection::accept() {
    return handle && handle->accept();
}

void GameSPY::Connection::reject(const unsigned char* message, int length) {
    if (handle)
        handle->reject(message, length);
}

void GameSPY::Connection::send(const unsigned char* data, int length, bool reliable) {
    if (handle)
        handle->send(data, length, reliable);
}

void GameSPY::Connection::ping() {
    if (handle)
        handle->ping();
}

void GameSPY::Connection::close() {
    if (handle)
        handle->close(false);
}

unsigned GameSPY::Connection::getPeerIP() {
    return handle ? handle->getRemoteIP() : ~0u;
}

void GameSPY::listen(bool on) {
    internal->listening = on;
}

GameSPY::Connection* GameSPY::connect(const char* host, const unsigned char* message, int length, int timeout,
                                      unsigned short natPort) {
    // Other machines report the address: a numeric IPv4 address only.
    uint32_t ip = 0;
    if (!internal->host || !platform::parseIpv4(host, ip))
        return nullptr;
    TransportHandle* handle = new TransportHandle(internal, nullptr, TransportHandle::UNCONNECTED);
    Connection* connection = createConnection(handle);
    if (!connection) {
        // No connection took the handle over, so it is deleted here; after this point deleting the
        // connection is enough.
        delete handle;
        return nullptr;
    }
    handle->setListener(connection);
    char address[128];
    std::snprintf(address, sizeof address, "%s", platform::formatIpv4(ip).c_str());
    if (handle->connect(address, message, length, timeout, connection, natPort) != GT2Success) {
        delete connection;
        return nullptr;
    }
    return connection;
}

bool GameSPY::loopback(Connection** first, Connection** second) {
    if (!first || !second)
        return false;
    LoopbackHandle* a = new LoopbackHandle;
    LoopbackHandle* b = new LoopbackHandle;
    Connection* ca = createConnection(a);
    Connection* cb = createConnection(b);
    // Each side is cleaned up by whichever object owns it: a connection deletes its handle, and a
    // handle without a connection is deleted directly.
    if (!ca || !cb) {
        if (ca)
            delete ca;
        else
            delete a;
        if (cb)
            delete cb;
        else
            delete b;
        return false;
    }
    // Listeners and pairing are set, and both results handed out, before onConnected runs, so the
    // callback can already send to the other end.
    a->setListener(ca);
    b->setListener(cb);
    a->peer = b;
    b->peer = a;
    *first = ca;
    *second = cb;
    ca->onConnected(GT2Success, EMPTY, 0);
    return true;
}

// Handles the waiting transport events first, then overdue connects, silent peers and broadcasts,
// and flushes last. Listener callbacks run from here and may delete connections, which shapes the
// loops below.
void GameSPY::Internal::pumpTransport() {
    if (!host)
        return;
    platform::NetEvent event;
    while (host->service(event)) {
        // Null for a new incoming peer, and for one whose handle was closed or deleted; later
        // events of the latter are ignored.
        auto* handle = static_cast<TransportHandle*>(event.peer ? host->peerData(event.peer) : nullptr);
        switch (event.kind) {
        case platform::NetEvent::CONNECT: {
            // A peer that already has a handle is an outgoing connect of this side. One without is
            // a stranger coming in.
            if (handle) {
                handle->onTransportConnected();
                break;
            }
            if (!listening) {
                host->disconnectNow(event.peer, BYE_REFUSED);
                break;
            }
            host->keepPeer(event.peer, KEEP_ALIVE_MS);
            auto* incoming = new TransportHandle(this, event.peer, TransportHandle::PENDING);
            Connection* connection = owner->createConnection(incoming);
            if (!connection) {
                // The handle's destructor also disconnects the peer, so nothing more is needed.
                delete incoming;
                break;
            }
            incoming->setListener(connection);
            // The link stays PENDING, and its data is not passed on, until accept() or reject() is
            // called on the connection.
            owner->onConnectAttempt(connection, host->peerIP(event.peer), host->peerPort(event.peer),
                                    int(host->peerRoundTrip(event.peer)), EMPTY, 0);
            break;
        }
        case platform::NetEvent::RECEIVE:
            if (handle)
                handle->onReceive(event.channel, event.bytes);
            break;
        case platform::NetEvent::DISCONNECT:
            if (handle)
                handle->onDisconnect(event.data);
            break;
        default:
            break;
        }
    }
    // Read after the events, so a connect answered during this call is no longer CONNECTING and
    // cannot count as late.
    const double now = platform::monotonicSeconds();
    // Collected first, because timeOut() may lead to deleted handles and so change the set while
    // it is walked.
    std::vector<TransportHandle*> late;
    for (TransportHandle* h : handles)
        if (h->expired(now))
            late.push_back(h);
    for (TransportHandle* h : late)
        if (handles.count(h))
            h->timeOut();
    const int64_t clock = Timer::now();
    // Milliseconds to clock counts: 15000 at 1000000 counts a second is 15000000. The product
    // before the division is 15000000000, too large for 32 bits, hence the cast first.
    const int64_t limit = int64_t(settings.peerTimeout) * Timer::clockFrequency() / 1000;
    std::vector<TransportHandle*> silent;
    for (TransportHandle* h : handles)
        if (h->silent(clock, limit, now, settings.leastSilence / 1000.0))
            silent.push_back(h);
    for (TransportHandle* h : silent)
        if (handles.count(h))
            h->fallSilent();
    if (broadcastReceiver) {
        size_t length = 0;
        uint32_t ip = 0;
        uint16_t from = 0;
        uint8_t buffer[4096];
        // At most 256 datagrams a call, so that heavy broadcast traffic cannot hold the loop here.
        for (int n = 0; n < 256 && broadcastReceiver->receive(buffer, sizeof buffer, length, ip, from); ++n)
            routeDatagram(ip, from, buffer, length);
    }
    // Sends what the callbacks above have queued now, instead of at the next call.
    host->flush();
}
