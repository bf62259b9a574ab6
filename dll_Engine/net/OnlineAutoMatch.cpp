// Automatic matching through the service's queue. The search asks the
// service for its status; a status that stays at 2 (waiting) or 4 (chosen
// to host, the game not up) past the restart time starts the search again.
#include "net/OnlineAutoMatch.h"

#include "foundation/AutoMutex.h"
#include "net/GameSPYInternal.h"
#include "net/OnlineService.h"
#include "platform/NetTransport.h"
#include "platform/Time.h"
#include "platform/XmppLink.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {
const char* const NS = "urn:vextral:lobby";

std::string attrOf(const std::map<std::string, std::string>& m, const char* key) {
    auto it = m.find(key);
    return it == m.end() ? std::string() : it->second;
}

} // namespace

AutoMatchClient::AutoMatchClient(OnlineService& service)
    : clock(platform::monotonicSeconds), service(service) {
    service.in->thinkList.insert(this);
}

AutoMatchClient::~AutoMatchClient() {
    service.in->thinkList.erase(this);
}

int AutoMatchClient::rate(const GameSPY::GameServer& server, int maxPlayers) {
    const char* value = server.getServerKey("maxplayers", "");
    char* end = nullptr;
    const long v = std::strtol(value, &end, 10);
    return value[0] && !*end && v == maxPlayers ? 1 : 0;
}

platform::XmppLink* AutoMatchClient::link() const {
    return service.myLink();
}

void AutoMatchClient::send(const char* op, const std::map<std::string, std::string>& args) {
    platform::XmppLink* link = this->link();
    if (pending >= 0 && link)
        link->forget(pending);
    pending = link ? link->request(service.settings.lobbyJid(), NS, op, args, nullptr, true) : -1;
    lastPoll = clock();
}

void AutoMatchClient::start(int players, const char* text) {
    stop();
    if (text)
        message = text;
    maxPlayers = players;
    platform::XmppLink* l = link();
    if (!l || l->state() != platform::XmppLink::ONLINE)
        return;
    {
        // A host chosen by the service tells where the world sees it.
        AutoMutex lock(service.in->mutex);
        service.in->wantStun();
    }
    isRunning = true;
    announcePending = false;
    send("automatch-start", {{"max", std::to_string(players)}});
    setStatus(1);
}

void AutoMatchClient::stop() {
    if (!isRunning)
        return;
    isRunning = false;
    platform::XmppLink* link = this->link();
    if (link) {
        if (pending >= 0)
            link->forget(pending);
        // Fire and forget: the queue drops the search either way.
        const int n = link->request(service.settings.lobbyJid(), NS, "automatch-stop", {}, nullptr, true);
        if (n >= 0)
            link->forget(n);
    }
    pending = -1;
}

void AutoMatchClient::setStatus(int status) {
    currentStatus = status;
    statusTime = clock();
    GameSPY* owner = service.owner;
    if (status == 0) {
        isRunning = false;
        owner->onAutoMatchFailed();
    } else if (status == 4) {
        // Chosen to host: the game starts here, with no registered game;
        // the matched players get its address from the service once the
        // STUN server has said what it is.
        announcePending = true;
        announceHosting();
        // The matched players' NAT cookies come to this account.
        if (platform::XmppLink* l = link()) {
            l->collectStanzas(NS);
            hostingMatch = true;
        }
        owner->onGameStarted(message.c_str(), nullptr);
    } else if (status == 5) {
        isRunning = false;
    }
}

void AutoMatchClient::announceHosting() {
    // The address the STUN server saw when known, else the bound one.
    GameSPY::Internal& in = *service.in;
    std::string address;
    {
        AutoMutex lock(in.mutex);
        if (!in.publicIp && !in.stunSettled())
            return;
        if (in.publicIp)
            address = platform::formatIpv4(in.publicIp) + ":" + std::to_string(in.publicPort);
    }
    if (address.empty() && !in.settings.bindAddress.empty())
        address = in.settings.bindAddress + ":" + std::to_string(in.port);
    announcePending = false;
    send("automatch-hosting", {{"address", address}});
}

void AutoMatchClient::answered(const std::map<std::string, std::string>& attrs) {
    if (attrOf(attrs, "code") != "ok") {
        setStatus(0);
        return;
    }
    const int status = std::atoi(attrOf(attrs, "status").c_str());
    if (status == 5 && attrs.count("host")) {
        // The host's game is up: a server record of it for the join.
        const std::string address = attrOf(attrs, "address");
        const std::string ip = address.substr(0, address.find(':'));
        std::map<std::string, std::string> keys = {{"maxplayers", attrOf(attrs, "maxplayers")},
                                                   {"gametype", "online"},
                                                   {"gamemode", "openwaiting"},
                                                   {"hostjid", attrOf(attrs, "host")}};
        // A host in a local range on this machine's port is on this
        // network: joined directly, as a local game is (a direct join goes
        // to this machine's own port); any other through NAT negotiation,
        // at the port its address names (its router's, when it learnt that
        // by STUN).
        int port = service.in->port;
        const size_t colon = address.find(':');
        if (colon != std::string::npos) {
            const long given = std::strtol(address.c_str() + colon + 1, nullptr, 10);
            if (given > 0 && given < 65536)
                port = int(given);
        }
        uint32_t hostIp = 0;
        const bool local = platform::parseIpv4(ip.c_str(), hostIp) && reportwire::isLocalNetwork(hostIp) &&
                           port == service.in->port;
        GameSPY::GameServer server(keys, ip, ip, port, local, message.c_str());
        if (!rate(server, maxPlayers)) {
            setStatus(0);
            return;
        }
        if (!local && hostIp) {
            // The negotiation's cookie goes to the matched host through the
            // component, as to a listed one.
            GameSPY::Internal& in = *service.in;
            AutoMutex lock(in.mutex);
            GameSPY::Internal::ListedHost& h = in.hostOf[ip + ":" + std::to_string(port)];
            h.jid = attrOf(attrs, "host");
            h.privateIp = 0;
            h.matched = true;
        }
        service.owner->onGameStarted(message.c_str(), &server);
    }
    if (status != currentStatus)
        setStatus(status);
}

void AutoMatchClient::relayCookies(platform::XmppLink* link) {
    GameSPY::Internal& g = *service.in;
    std::vector<std::pair<int32_t, std::string>> cookies;
    uint32_t ip = 0;
    unsigned port = 0;
    {
        AutoMutex lock(g.mutex);
        cookies.swap(g.matchCookiesOut);
        ip = g.publicIp;
        port = g.publicIp ? g.publicPort : unsigned(g.port);
    }
    const uint32_t localIp = service.owner->getLocalIP();
    if (!ip)
        ip = localIp;
    // As the game list's cookies go, from this account, which the service
    // knows it matched with that host.
    g.offerCookies(*link, service.settings.lobbyJid(), NS, cookies, ip, port, localIp, cookieRequests);
    g.collectRelayAnswers(*link, cookieRequests);
    if (!hostingMatch)
        return;
    // A host: the cookies the service relays from its matched players.
    for (const platform::XmppLink::Stanza& s : link->takeStanzas()) {
        if (s.presence || s.payload != "cookie" || s.from != service.settings.lobbyJid())
            continue;
        int32_t value = 0;
        std::vector<std::pair<uint32_t, uint16_t>> targets;
        if (!GameSPY::Internal::readCookieOffer(s.attrs, value, targets))
            continue;
        {
            AutoMutex lock(g.mutex);
            if (g.cookieOffers.size() >= GameSPY::Internal::MAX_NEGOTIATIONS)
                continue;
            g.cookieOffers[value] = targets;
        }
        service.owner->NNCallback(int(value));
    }
}

void AutoMatchClient::think() {
    platform::XmppLink* link = this->link();
    if (link && link->state() == platform::XmppLink::ONLINE)
        relayCookies(link);
    if (!isRunning || !link)
        return;
    if (link->state() != platform::XmppLink::ONLINE) {
        pending = -1;
        setStatus(0);
        return;
    }
    if (pending >= 0) {
        const platform::XmppLink::Reply* r = link->reply(pending);
        if (r && r->done) {
            const bool error = r->error;
            const std::map<std::string, std::string> attrs = r->attrs;
            link->forget(pending);
            pending = -1;
            if (error)
                setStatus(0);
            else
                answered(attrs);
        }
    } else if (announcePending && currentStatus == 4) {
        announceHosting();
    } else if (clock() - lastPoll >= service.settings.autoMatchPoll) {
        send("automatch-status", {});
    }
    if (isRunning && (currentStatus == 2 || currentStatus == 4) &&
        clock() - statusTime > service.settings.autoMatchRestart) {
        ++restartCount;
        start(maxPlayers, nullptr);
    }
}

// ---- the wrapper's operations ----

void GameSPY::startAutoMatch(int count, const char* text) {
    OnlineService* s = internal->service;
    if (!s)
        return;
    if (!s->autoMatch)
        s->autoMatch.reset(new AutoMatchClient(*s));
    s->autoMatch->start(count, text);
}

void GameSPY::stopAutoMatch() {
    OnlineService* s = internal->service;
    if (s && s->autoMatch)
        s->autoMatch->stop();
}

int GameSPY::getAutoMatchStatus() const {
    OnlineService* s = internal->service;
    return s && s->autoMatch ? s->autoMatch->status() : 5;
}
