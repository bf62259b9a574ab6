// NAT negotiation and detection on the transport socket. A joiner's cookie
// goes through our component to the host; both then send punch datagrams
// to each other's addresses until one arrives, and the joiner connects to
// where the host's came from, provided it is an address of the game it
// asked for. Detection runs the RFC 5780 tests against the STUN server.
#include "foundation/AutoMutex.h"
#include "net/GameSPYInternal.h"
#include "net/OnlineService.h"
#include "net/OnlineServiceStun.h"
#include "platform/NetTransport.h"
#include "platform/Time.h"
#include "platform/XmppLink.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

namespace {
// How often probes go out, and for how long a relay may take.
const double PROBE_EVERY = 0.1;
const double RELAY_SHARE = 0.5;
// Detection: answers are awaited this long, requests sent this often.
const double DETECTION_WINDOW = 1.5;
const double DETECTION_RESEND = 0.25;
// The answering side's probes per cookie are bounded by its deadline.
const double ANSWER_SECONDS = 5.0;

uint32_t randomNumber() {
    static std::mt19937 engine{std::random_device{}()};
    return engine();
}
} // namespace

using Internal = GameSPY::Internal;

int32_t Internal::startNegotiation(TransportHandle* handle, uint32_t ip, uint16_t natPort, int timeout) {
    int32_t cookie = int32_t(uint32_t(std::time(nullptr)) + (randomNumber() & 0xFFFFFF));
    if (cookie == -1)
        cookie = -2;
    const double now = platform::monotonicSeconds();
    const double span = (timeout > 0 ? timeout : settings.connectTimeout) / 1000.0;
    Negotiation n;
    n.handle = handle;
    n.hostIp = ip;
    n.targets.emplace_back(ip, natPort);
    n.deadline = now + span;
    n.relayDeadline = now + span * RELAY_SHARE;
    {
        AutoMutex lock(mutex);
        auto it = hostOf.find(platform::formatIpv4(ip) + ":" + std::to_string(natPort));
        if (it != hostOf.end() && it->second.privateIp) {
            n.hostPrivateIp = it->second.privateIp;
            if (it->second.privateIp != ip)
                n.targets.emplace_back(it->second.privateIp, port);
        }
        negotiations[cookie] = n;
    }
    owner->sendCookie(cookie, platform::formatIpv4(ip).c_str(), natPort);
    return cookie;
}

void Internal::cancelNegotiation(int32_t cookie) {
    AutoMutex lock(mutex);
    negotiations.erase(cookie);
}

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
    if (number.empty() || !end || *end || value < INT32_MIN || value > INT32_MAX)
        return false;
    targets.clear();
    for (const char* key : {"public", "private"}) {
        uint32_t ip = 0;
        uint16_t port = 0;
        if (platform::parseIpv4Port(text(key), ip, port))
            targets.emplace_back(ip, port);
    }
    cookie = int32_t(value);
    return !targets.empty();
}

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
        relayAnswered(it->second, r && !r->error && answer == "ok" ? 1 : answer == "not-found" ? 2 : 3);
        link.forget(it->first);
        it = requests.erase(it);
    }
}

void Internal::relayAnswered(int32_t cookie, int relay) {
    AutoMutex lock(mutex);
    auto it = negotiations.find(cookie);
    if (it != negotiations.end() && !it->second.answering && it->second.relay == 0)
        it->second.relay = relay;
}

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
        done = n.handle;
        negotiations.erase(it);
    }
    if (kind == punch::PROBE) {
        const std::vector<uint8_t> answer = punch::make(punch::ANSWER, cookie);
        host->sendDatagram(ip, fromPort, answer.data(), answer.size());
    }
    finishNegotiation(done, 0, ip, fromPort);
}

void Internal::pumpNegotiations() {
    if (!host)
        return;
    const double now = platform::monotonicSeconds();
    std::vector<std::pair<TransportHandle*, int>> ended;
    std::vector<std::pair<std::pair<uint32_t, uint16_t>, int32_t>> probes;
    {
        AutoMutex lock(mutex);
        for (auto it = negotiations.begin(); it != negotiations.end();) {
            Negotiation& n = it->second;
            int result = -1;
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
                it = negotiations.erase(it);
                continue;
            }
            if (result >= 0) {
                ended.emplace_back(n.handle, result);
                it = negotiations.erase(it);
                continue;
            }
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
    for (const auto& e : ended)
        finishNegotiation(e.first, e.second, 0, 0);
}

// ---- the wrapper's NAT operations ----

void GameSPY::NNCallback(int cookie) {
    Internal& in = *internal;
    AutoMutex lock(in.mutex);
    auto offer = in.cookieOffers.find(cookie);
    if (offer == in.cookieOffers.end() || in.negotiations.count(cookie))
        return;
    size_t answering = 0;
    for (const auto& n : in.negotiations)
        answering += n.second.answering ? 1 : 0;
    if (answering < Internal::MAX_NEGOTIATIONS) {
        Internal::Negotiation n;
        n.answering = true;
        n.targets = offer->second;
        n.deadline = platform::monotonicSeconds() + ANSWER_SECONDS;
        in.negotiations[cookie] = n;
    }
    in.cookieOffers.erase(offer);
}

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
    if (out.size() < Internal::MAX_NEGOTIATIONS)
        out.emplace_back(cookie, it->second.jid);
}

void GameSPY::startNatDetection() {
    Internal& in = *internal;
    AutoMutex lock(in.mutex);
    if (in.detection.active)
        return;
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
    if (finished)
        owner->onNatDetected(success, record);
}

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
