// NAT negotiation and detection on the transport socket. A joiner's cookie
// goes through our component to the host; both then send punch datagrams
// to each other's addresses until one arrives, and the joiner connects to
// where the host's came from, provided it is an address of the game it
// asked for. Detection runs the RFC 5780 tests against the STUN server.
#include "foundation/AutoMutex.h"
#include "foundation/Console.h"
#include "net/GameSPYInternal.h"
#include "net/OnlineService.h"
#include "net/OnlineServiceStun.h"
#include "platform/NetTransport.h"
#include "platform/Time.h"
#include "platform/XmppLink.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

namespace {
// How often probes go out, and for how long a relay may take.
const double PROBE_EVERY = 0.1;
// A share of the join's span, not seconds: with a timeout of 8000 ms the span is 8 s, and a cookie
// offer still unanswered after 4 s ends the join in pumpNegotiations.
const double RELAY_SHARE = 0.5;
// Detection: answers are awaited this long, requests sent this often.
const double DETECTION_WINDOW = 1.5;
// About six rounds fit into the 1.5 s window, so one lost datagram does not by itself decide a
// test.
const double DETECTION_RESEND = 0.25;
// The answering side's probes per cookie are bounded by its deadline.
const double ANSWER_SECONDS = 5.0;
// How long a host's probe through the relay waits for one that came
// straight: the host probes our own addresses first (our relayed address
// goes to it later), so a straight path that works has shown by then.
const double RELAY_GRACE = 0.3;

// The engine is seeded once and then reused. Callers take just the bits they need: the low 24 for
// a cookie, the low 8 for a transaction byte.
uint32_t randomNumber() {
    static std::mt19937 engine{std::random_device{}()};
    return engine();
}
} // namespace

using Internal = GameSPY::Internal;

// Starts the joiner's side and returns the cookie that names it from then on. The pumps do the
// rest: pumpNegotiations sends the probes and watches the deadlines, and onPunch ends the join
// when the host is heard.
int32_t Internal::startNegotiation(TransportHandle* handle, uint32_t ip, uint16_t natPort, int timeout) {
    // The clock plus up to 16777215 at random: joins begun in the same second still get different
    // cookies in all likelihood. The sum is made unsigned, where wrapping is well defined.
    int32_t cookie = int32_t(uint32_t(std::time(nullptr)) + (randomNumber() & 0xFFFFFF));
    // -1 is kept out of the values handed back, so a caller never gets it as a cookie.
    if (cookie == -1)
        cookie = -2;
    const double now = platform::monotonicSeconds();
    // Both sources are in milliseconds. A timeout of zero or less falls back to the configured
    // one, so 5000 gives a span of 5.0 s.
    const double span = (timeout > 0 ? timeout : settings.connectTimeout) / 1000.0;
    Negotiation n;
    n.handle = handle;
    n.hostIp = ip;
    n.targets.emplace_back(ip, natPort);
    n.deadline = now + span;
    n.relayDeadline = now + span * RELAY_SHARE;
    n.hostAddress = platform::formatIpv4(ip);
    n.natPort = natPort;
    {
        AutoMutex lock(mutex);
        // The relay's credentials are fetched now, so that they are there
        // when punching fails.
        if (service && relayCredentials == 0)
            relayCredentials = 1;
        // The key is "address:port" as text, the same form sendCookie looks up. A host that is not
        // listed is still entered here with its public address alone.
        auto it = hostOf.find(platform::formatIpv4(ip) + ":" + std::to_string(natPort));
        if (it != hostOf.end() && it->second.privateIp) {
            n.hostPrivateIp = it->second.privateIp;
            // The private address is paired with our own transport port, not with natPort, which
            // belongs to the public address. When both addresses are equal there is no second
            // target.
            if (it->second.privateIp != ip)
                n.targets.emplace_back(it->second.privateIp, port);
        }
        // The entry must be stored before sendCookie runs, because that call marks it as failed
        // when the host is unknown. The lock is released first, as sendCookie takes the same
        // mutex.
        negotiations[cookie] = n;
    }
    owner->sendCookie(cookie, platform::formatIpv4(ip).c_str(), natPort);
    return cookie;
}

// Ends a join without a result: finishNegotiation is not called, and a punch that arrives later
// finds no cookie and is dropped by onPunch. An unknown cookie does no harm.
void Internal::cancelNegotiation(int32_t cookie) {
    AutoMutex lock(mutex);
    negotiations.erase(cookie);
}

// Reads an offer on the answering side. It succeeds with a valid cookie and at least one usable
// address; the targets come out in the order public, private, relay.
bool Internal::readCookieOffer(const std::map<std::string, std::string>& attrs, int32_t& cookie,
                               std::vector<std::pair<uint32_t, uint16_t>>& targets) {
    auto text = [&attrs](const char* key) {
        auto it = attrs.find(key);
        return it == attrs.end() ? std::string() : it->second;
    };
    // The text outlives the parse: the end pointer points into it.
    const std::string number = text("cookie");
    char* end = nullptr;
    const long long value = std::strtoll(number.c_str(), &end, 10);
    // The whole text must be a number: "12x" fails because the end pointer stops at the x. A
    // number too large for strtoll is clamped to its limit and so fails the range test as well.
    if (number.empty() || !end || *end || value < INT32_MIN || value > INT32_MAX)
        return false;
    targets.clear();
    for (const char* key : {"public", "private", "relay"}) {
        uint32_t ip = 0;
        uint16_t port = 0;
        // A missing or malformed address is skipped rather than failing the offer, so a first
        // offer without a relayed address passes. The port here is the local one, not the member.
        if (platform::parseIpv4Port(text(key), ip, port))
            targets.emplace_back(ip, port);
    }
    cookie = int32_t(value);
    return !targets.empty();
}

// Turns finished replies into the relay state of their joins. Requests still open stay in the map
// for the next call; every other one is forgotten and erased, so it is counted once.
void Internal::collectRelayAnswers(platform::XmppLink& link, std::map<int, int32_t>& requests) {
    for (auto it = requests.begin(); it != requests.end();) {
        const platform::XmppLink::Reply* r = link.reply(it->first);
        if (r && !r->done) {
            ++it;
            continue;
        }
        std::string answer;
        if (r && r->attrs.count("code"))
            answer = r->attrs.at("code");
        // 1 means delivered, 2 the partner is gone, 3 anything else. "ok" counts only without an
        // error, while "not-found" counts even with one. A reply the link no longer has leaves the
        // answer empty and gives 3.
        relayAnswered(it->second, r && !r->error && answer == "ok" ? 1 : answer == "not-found" ? 2 : 3);
        link.forget(it->first);
        it = requests.erase(it);
    }
}

// Sends queued cookies to the component and notes each request number, by which
// collectRelayAnswers later finds the cookie again.
void Internal::offerCookies(platform::XmppLink& link, const std::string& to, const std::string& ns,
                            const std::vector<std::pair<int32_t, std::string>>& cookies, uint32_t ip,
                            unsigned publicPort, uint32_t localIp, std::map<int, int32_t>& requests) {
    for (const auto& c : cookies) {
        std::map<std::string, std::string> args = {
            {"host", c.second},
            {"cookie", std::to_string(c.first)},
            {"public", platform::formatIpv4(ip) + ":" + std::to_string(publicPort)},
            {"private", platform::formatIpv4(localIp) + ":" + std::to_string(port)}};
        // Empty on the first offer of a join. Once pumpNegotiations has stored our relayed
        // address, the same cookie is offered again and carries it.
        const std::string relayed = relayOfferFor(c.first);
        if (!relayed.empty())
            args["relay"] = relayed;
        // A negative number means there is no request to wait for, so the failure is reported at
        // once instead of leaving the join to its relay deadline.
        const int n = link.request(to, ns, "cookie", args, nullptr, true);
        if (n >= 0)
            requests[n] = c.first;
        else
            relayAnswered(c.first, 3);
    }
}

// Only the first answer counts. If the first offer was delivered (1) and the repeated one with the
// relayed address fails (3), the state stays 1 and the punching goes on.
void Internal::relayAnswered(int32_t cookie, int relay) {
    AutoMutex lock(mutex);
    auto it = negotiations.find(cookie);
    if (it != negotiations.end() && !it->second.answering && it->second.relay == 0)
        it->second.relay = relay;
}

// Takes a punch datagram that came straight to the transport socket. The answering side just
// replies and keeps its entry until the deadline; on the joiner's side an accepted datagram ends
// the negotiation with success.
void Internal::onPunch(uint32_t ip, uint16_t fromPort, const uint8_t* data, size_t length) {
    int kind = 0;
    int32_t cookie = 0;
    if (!punch::read(data, length, kind, cookie) || !host)
        return;
    TransportHandle* done = nullptr;
    {
        AutoMutex lock(mutex);
        auto it = negotiations.find(cookie);
        if (it == negotiations.end())
            return;
        Negotiation& n = it->second;
        if (n.answering) {
            // The cookie is the proof: the joiner's own address answers.
            if (kind == punch::PROBE) {
                const std::vector<uint8_t> answer = punch::make(punch::ANSWER, cookie);
                host->sendDatagram(ip, fromPort, answer.data(), answer.size());
            }
            return;
        }
        // Only the game that was asked for may say where to connect.
        if (ip != n.hostIp && (n.hostPrivateIp == 0 || ip != n.hostPrivateIp))
            return;
        // The handle is copied and the entry erased under one lock, so a second punch with this
        // cookie finds nothing and the join cannot finish twice.
        done = n.handle;
        negotiations.erase(it);
    }
    // The reply goes to the address the probe really came from, whose port may differ from the
    // listed one.
    if (kind == punch::PROBE) {
        const std::vector<uint8_t> answer = punch::make(punch::ANSWER, cookie);
        host->sendDatagram(ip, fromPort, answer.data(), answer.size());
    }
    // Called after the lock is released, with result 0 for success and the port seen on the
    // datagram as the one to connect to.
    finishNegotiation(done, 0, ip, fromPort);
}

// Moves all negotiations on by one step. Decisions are made under the lock and gathered in lists;
// sending and reporting follow after it, since sendCookie takes the mutex itself and
// finishNegotiation leads out of this bookkeeping.
void Internal::pumpNegotiations() {
    if (!host)
        return;
    const double now = platform::monotonicSeconds();
    std::vector<std::pair<TransportHandle*, int>> ended;
    std::vector<std::pair<std::pair<uint32_t, uint16_t>, int32_t>> probes;
    std::vector<std::pair<TransportHandle*, stun::Endpoint>> relayed;
    std::vector<std::pair<int32_t, std::pair<std::string, uint16_t>>> offers;
    {
        AutoMutex lock(mutex);
        for (auto it = negotiations.begin(); it != negotiations.end();) {
            Negotiation& n = it->second;
            int result = -1;
            if (!n.answering && n.relay != 2 && n.relay != 3) {
                // The relay server is tried beside the punching.
                if (!n.throughRelay && relayCredentials != 4)
                    n.throughRelay = true;
                // Done once per join, when the allocation is ready. A TURN server passes on a
                // peer's datagrams only after a permission for its address, so the host is
                // permitted before it learns our relayed address.
                if (n.throughRelay && !n.relayOffered && relay && relay->state() == turn::Client::READY) {
                    relay->permit(n.hostIp, now);
                    const stun::Endpoint at = relay->relayed();
                    // Stored before the second offer is queued, because offerCookies fetches it
                    // through relayOfferFor when it builds the request.
                    relayOffers[it->first] = platform::formatIpv4(at.ip) + ":" + std::to_string(at.port);
                    n.relayOffered = true;
                    offers.push_back({it->first, {n.hostAddress, n.natPort}});
                }
                // The host's probe came through the relay: once its channel
                // is bound, the link goes to the host's local stand-in.
                if (n.relayHeard && now - n.relayHeardAt >= RELAY_GRACE && relay &&
                    relay->channelFor(n.relayPeer, now) != 0 && relayedPeers.size() < MAX_NEGOTIATIONS) {
                    const uint32_t local = bindIp ? bindIp : 0x7F000001u;
                    RelayedPeer p;
                    p.peer = n.relayPeer;
                    // Port 0 lets the system choose a free one, which boundPort then tells. If no
                    // socket opens, the entry stays and the next pump tries again until the
                    // deadline.
                    p.socket.reset(platform::DatagramReceiver::open(local, 0));
                    if (p.socket) {
                        p.standIn = stun::Endpoint{local, p.socket->boundPort()};
                        relayed.push_back({n.handle, p.standIn});
                        relayedPeers.push_back(std::move(p));
                        relayOffers.erase(it->first);
                        it = negotiations.erase(it);
                        continue;
                    }
                }
            }
            // With a span of 8 s, a cookie unanswered at 4 s gives 2; one delivered at 3 s whose
            // host is never heard gives 3 at 8 s. A reported failure ends the join at once,
            // without waiting for either deadline.
            if (!n.answering) {
                // 1 the partner is not there, 2 the relay did not answer,
                // 3 the partner's probes never came, 4 anything else.
                if (n.relay == 2)
                    result = 1;
                else if (n.relay == 3)
                    result = 4;
                else if (n.relay == 0 && now >= n.relayDeadline)
                    result = 2;
                else if (now >= n.deadline)
                    result = 3;
            } else if (now >= n.deadline) {
                // The answering side has no handle waiting for a result, so its entry goes
                // silently.
                it = negotiations.erase(it);
                continue;
            }
            if (result >= 0) {
                ended.emplace_back(n.handle, result);
                relayOffers.erase(it->first);
                it = negotiations.erase(it);
                continue;
            }
            // A joiner holds its probes until the offer is delivered, since the host does not know
            // the cookie before. The answering side has the cookie already and probes at once,
            // about ten times a second per target.
            if ((n.answering || n.relay == 1) && now - n.lastProbe >= PROBE_EVERY) {
                n.lastProbe = now;
                for (const auto& t : n.targets)
                    probes.push_back({t, it->first});
            }
            ++it;
        }
    }
    for (const auto& p : probes) {
        const std::vector<uint8_t> probe = punch::make(punch::PROBE, p.second);
        host->sendDatagram(p.first.first, p.first.second, probe.data(), probe.size());
    }
    // Address and port are those the join began with, because sendCookie needs them to find the
    // host in hostOf.
    for (const auto& o : offers)
        owner->sendCookie(o.first, o.second.first.c_str(), o.second.second);
    for (const auto& e : ended)
        finishNegotiation(e.first, e.second, 0, 0);
    for (const auto& r : relayed) {
        Console::output(1, "The link to the game goes through the relay server");
        finishNegotiation(r.first, 0, r.second.ip, r.second.port);
    }
}

// ---- the relay server of last resort ----

bool Internal::readRelayCredentials(const std::map<std::string, std::string>& attrs, stun::Endpoint& server,
                                    std::string& user, std::string& password) {
    auto text = [&attrs](const char* key) {
        auto it = attrs.find(key);
        return it == attrs.end() ? std::string() : it->second;
    };
    const std::string portText = text("port"), name = text("user"), secret = text("password");
    uint32_t ip = 0;
    char* end = nullptr;
    // The limit of five digits checked below keeps the value small: "99999" parses and is then
    // refused as above 65535, while "08080" is read in base ten as 8080.
    const long p = std::strtol(portText.c_str(), &end, 10);
    // Other machines wrote it: a numeric address, a port in digits, bounded texts.
    if (!platform::parseIpv4(text("host").c_str(), ip) || portText.empty() || portText.size() > 5 ||
        portText.find_first_not_of("0123456789") != std::string::npos || !end || *end || p <= 0 ||
        p > 65535 || name.empty() || name.size() > size_t(MAX_CREDENTIAL) || secret.empty() ||
        secret.size() > size_t(MAX_CREDENTIAL))
        return false;
    // The outputs are written only after every check has passed, so a refused answer leaves them
    // as they were.
    server = stun::Endpoint{ip, uint16_t(p)};
    user = name;
    password = secret;
    return true;
}

// Sets the state that the pumps go by: 3 lets pumpRelay start an allocation, 4 keeps
// pumpNegotiations from turning further joins to the relay. startNegotiation asks only from state
// 0.
void Internal::relayCredentialsAnswered(bool ok, const std::map<std::string, std::string>& attrs) {
    stun::Endpoint server;
    std::string user, password;
    const bool good = ok && readRelayCredentials(attrs, server, user, password);
    AutoMutex lock(mutex);
    if (!good) {
        relayCredentials = 4;
        return;
    }
    // Server, user and password change together with the state under one lock, so whoever sees 3
    // under the mutex also sees a complete set.
    relayServer = server;
    relayUser = user;
    relayPassword = password;
    relayCredentials = 3;
}

std::string Internal::relayOfferFor(int32_t cookie) {
    AutoMutex lock(mutex);
    auto it = relayOffers.find(cookie);
    return it == relayOffers.end() ? std::string() : it->second;
}

bool Internal::relayedPeerOf(uint32_t ip, uint16_t fromPort, stun::Endpoint& peer) const {
    for (const RelayedPeer& p : relayedPeers)
        if (p.standIn.ip == ip && p.standIn.port == fromPort) {
            peer = p.peer;
            return true;
        }
    return false;
}

// Keeps the allocation in step with its use and carries outgoing game traffic. Incoming traffic
// takes the other way, through relayDatagram.
void Internal::pumpRelay() {
    if (!host)
        return;
    const double now = platform::monotonicSeconds();
    AutoMutex lock(mutex);
    bool wanted = false;
    // Only our own joins count; answering a joiner needs no allocation on this side.
    for (const auto& n : negotiations)
        wanted = wanted || (!n.second.answering && n.second.throughRelay);
    if (!relay)
        relay.reset(new turn::Client([this](uint32_t ip, uint16_t to, const uint8_t* data, size_t length) {
            return host && host->sendDatagram(ip, to, data, length);
        }));
    // An allocation lives while a join wants it or a peer uses it; one
    // that failed is tried again only for a later join.
    const turn::Client::State state = relay->state();
    // Release and start are separate steps on purpose of state: start is reached only from IDLE,
    // and a running allocation is left alone while a join or a peer remains.
    if (!wanted && relayedPeers.empty() && state != turn::Client::IDLE)
        relay->release();
    else if (wanted && relayCredentials == 3 && state == turn::Client::IDLE)
        relay->start(relayServer, relayUser, relayPassword, now);
    relay->pump(now);
    // What the transport sent to a stand-in goes out through the relay.
    uint8_t buffer[turn::MAX_MESSAGE];
    for (RelayedPeer& p : relayedPeers) {
        size_t length = 0;
        uint32_t ip = 0;
        uint16_t from = 0;
        // At most 256 datagrams per peer and call, so a busy link cannot hold the loop. Only those
        // sent from our own transport port and address are forwarded; others are read and dropped.
        for (int k = 0; k < 256 && p.socket->receive(buffer, sizeof buffer, length, ip, from); ++k)
            if (from == port && (ip == p.standIn.ip || ip == bindIp))
                relay->send(p.peer, buffer, length);
    }
}

// Returns 0 when the datagram is not the relay's, 1 when it was used up here, and 2 when its
// content was handed to the transport as game traffic.
int Internal::relayDatagram(const uint8_t* data, size_t length) {
    turn::Client::Incoming incoming;
    if (!relay->receive(data, length, platform::monotonicSeconds(), incoming))
        return 0;
    if (!incoming.has)
        return 1;
    int kind = 0;
    int32_t cookie = 0;
    if (punch::read(incoming.data, incoming.length, kind, cookie)) {
        AutoMutex lock(mutex);
        auto it = negotiations.find(cookie);
        // Only the host asked for, answering our relayed address.
        if (it != negotiations.end() && !it->second.answering && it->second.relayOffered &&
            (incoming.peer.ip == it->second.hostIp ||
             (it->second.hostPrivateIp && incoming.peer.ip == it->second.hostPrivateIp)) &&
            !it->second.relayHeard) {
            it->second.relayHeard = true;
            it->second.relayHeardAt = platform::monotonicSeconds();
            it->second.relayPeer = incoming.peer;
            // The result is not needed yet: this asks for the channel early, so that it may be
            // bound by the time the grace has passed.
            relay->channelFor(incoming.peer, platform::monotonicSeconds());
        }
        return 1;
    }
    for (const RelayedPeer& p : relayedPeers)
        if (p.peer == incoming.peer) {
            host->deliverAs(p.standIn.ip, p.standIn.port, incoming.data, incoming.length);
            return 2;
        }
    return 1;
}

// ---- the wrapper's NAT operations ----

void GameSPY::NNCallback(int cookie) {
    Internal& in = *internal;
    AutoMutex lock(in.mutex);
    auto offer = in.cookieOffers.find(cookie);
    if (offer == in.cookieOffers.end())
        return;
    auto running = in.negotiations.find(cookie);
    if (running != in.negotiations.end()) {
        // The joiner offers again, with its relayed address: probed too.
        Internal::Negotiation& n = running->second;
        if (n.answering) {
            // If the first offer brought a public and a private address and the second repeats
            // them with a relayed one, only the third is added. Four targets are the limit.
            for (const auto& t : offer->second)
                if (n.targets.size() < 4 &&
                    std::find(n.targets.begin(), n.targets.end(), t) == n.targets.end())
                    n.targets.push_back(t);
            n.deadline = platform::monotonicSeconds() + ANSWER_SECONDS;
        }
        in.cookieOffers.erase(offer);
        return;
    }
    size_t answering = 0;
    for (const auto& n : in.negotiations)
        answering += n.second.answering ? 1 : 0;
    // The limit counts answering entries alone, so our own joins do not use it up. An offer beyond
    // it is dropped.
    if (answering < Internal::MAX_NEGOTIATIONS) {
        Internal::Negotiation n;
        n.answering = true;
        n.targets = offer->second;
        n.deadline = platform::monotonicSeconds() + ANSWER_SECONDS;
        in.negotiations[cookie] = n;
    }
    in.cookieOffers.erase(offer);
}

// Queues a cookie for the host listed under this address and port; offerCookies sends it later.
// Both the first offer and the repeated one with the relayed address pass here.
void GameSPY::sendCookie(int cookie, const char* ip, int port) {
    Internal& in = *internal;
    AutoMutex lock(in.mutex);
    // The browser's last list names the hosts; a join usually stops the
    // search first, so the list counts, not a running search.
    if (!ip || (in.hostOf.empty() && !(in.discoveryActive && in.discoveryInternet)))
        return;
    auto it = in.hostOf.find(std::string(ip) + ":" + std::to_string(port));
    if (it == in.hostOf.end()) {
        // Nobody to relay to: the negotiation ends as a missing partner.
        auto n = in.negotiations.find(cookie);
        if (n != in.negotiations.end())
            n->second.relay = 2;
        return;
    }
    auto& out = it->second.matched ? in.matchCookiesOut : in.cookiesOut;
    // A cookie that finds the queue full is not sent, and a join whose first offer is lost this
    // way ends at its relay deadline.
    if (out.size() < Internal::MAX_NEGOTIATIONS)
        out.emplace_back(cookie, it->second.jid);
}

void GameSPY::startNatDetection() {
    Internal& in = *internal;
    AutoMutex lock(in.mutex);
    if (in.detection.active)
        return;
    // A fresh record clears the answers of the last run, and new transaction numbers keep its late
    // replies from being taken for this one's.
    in.detection = Internal::Detection();
    in.detection.active = true;
    in.detection.start = platform::monotonicSeconds();
    for (auto& t : in.detection.transaction)
        for (uint8_t& b : t)
            b = uint8_t(randomNumber());
}

void Internal::pumpDetection() {
    GameSPY::NatRecord record;
    bool finished = false, success = false;
    {
        AutoMutex lock(mutex);
        Detection& d = detection;
        if (!d.active)
            return;
        const double now = platform::monotonicSeconds();
        const uint32_t stunIp = service ? service->stunIp : 0;
        const uint16_t stunPort = service ? service->stunPort : 0;
        const bool all = d.answered[0] && d.answered[1] && d.answered[2] && d.answered[3];
        // Ends early when all four tests are answered or when there is no socket or STUN address;
        // the latter still reports, so a caller is not left waiting.
        if (!host || !stunIp || all || now - d.start >= DETECTION_WINDOW) {
            stun::Tests t;
            t.localIp = owner->getLocalIP();
            t.localPort = port;
            t.answered1 = d.answered[0];
            t.mapped1 = d.mapped[0];
            t.answered2 = d.answered[1];
            t.answered3 = d.answered[2];
            t.mapped3 = d.mapped[2];
            t.answered4 = d.answered[3];
            success = stun::classify(t, record);
            d.active = false;
            finished = true;
        } else if (now - d.lastSend >= DETECTION_RESEND) {
            d.lastSend = now;
            ++d.sends;
            // I: plain; II: change address and port; IV: change port; III:
            // plain to the other address, once test I has named it.
            const bool changeIp[4] = {false, true, false, false}, changePort[4] = {false, true, false, true};
            for (int i = 0; i < 4; ++i) {
                if (d.answered[i] || (i == 2 && !d.hasOther))
                    continue;
                const std::vector<uint8_t> r =
                    stun::bindingRequest(d.transaction[i], changeIp[i], changePort[i]);
                const uint32_t to = i == 2 ? d.other.ip : stunIp;
                host->sendDatagram(to, stunPort, r.data(), r.size());
            }
        }
    }
    // Reported after the lock is released. The active flag is already off, so each run reports
    // once and the callback finds detection ready to start again.
    if (finished)
        owner->onNatDetected(success, record);
}

// Matches a reply to its test by the 12-byte transaction number and returns whether it belonged to
// one. A duplicate reply just writes its fields again.
bool Internal::detectionAnswer(const stun::Message& m) {
    Detection& d = detection;
    if (!d.active)
        return false;
    for (int i = 0; i < 4; ++i)
        if (std::memcmp(m.transaction, d.transaction[i], 12) == 0) {
            d.answered[i] = true;
            d.mapped[i] = m.mapped;
            if (i == 0 && m.hasOther) {
                d.other = m.other;
                d.hasOther = true;
            }
            return true;
        }
    return false;
}
