// The internet list: a hosted game's report published through our
// component, retracted when the host stops and dropped by the component
// when the host's connection goes; discovery reads the list. The public
// address is what the STUN server saw of the transport socket.
#include "foundation/AutoMutex.h"
#include "foundation/Console.h"
#include "net/GameSPYInternal.h"
#include "net/OnlineService.h"
#include "net/OnlineServiceStun.h"
#include "platform/NetTransport.h"
#include "platform/Time.h"
#include "platform/XmppLink.h"

#include <cctype>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <random>

using platform::XmppLink;

namespace {
const char* const LOBBY_NS = "urn:vextral:lobby";
// The internet list's node at the games service.
const char* const GAMES_NODE = "games";
// STUN binding: tries and the wait between them.
const int STUN_TRIES = 5;
const double STUN_RETRY = 0.25;
// What the client takes from the list: other machines wrote it.
const size_t MAX_LISTED = 256;
const size_t MAX_VALUE = 256;
// Seconds between attempts to reach the list's service.
const double LINK_RETRY = 2.0;
// Seconds before a publication the component refused for want of our
// presence goes again, after the presence.
const double PRESENCE_RETRY = 0.25;

std::string attr(const std::map<std::string, std::string>& m, const char* key) {
    auto it = m.find(key);
    return it == m.end() ? std::string() : it->second;
}

} // namespace

void GameSPY::Internal::onStun(uint32_t, uint16_t, const uint8_t* data, size_t length) {
    stun::Message m;
    if (!stun::read(data, length, m) || m.type != stun::BINDING_RESPONSE || !m.hasMapped)
        return;
    AutoMutex lock(mutex);
    const bool plainTest = detection.active && std::memcmp(m.transaction, detection.transaction[0], 12) == 0;
    if (detectionAnswer(m) && !plainTest)
        return;
    if (!plainTest &&
        (std::memcmp(m.transaction, stunTransaction, sizeof stunTransaction) != 0 || !stunWanted))
        return;
    stunWanted = false;
    if (publicIp != m.mapped.ip || publicPort != m.mapped.port) {
        publicIp = m.mapped.ip;
        publicPort = m.mapped.port;
        // The list shows the address the world sees.
        if (reportState == 1)
            reportDirty = true;
    }
}

bool OnlineService::readListedGame(const std::string& id, const std::map<std::string, std::string>& attrs,
                                   const std::vector<std::pair<std::string, std::string>>& keys,
                                   GameSPY::Internal::InternetGame& game, uint32_t& privateIp) {
    game = GameSPY::Internal::InternetGame();
    privateIp = 0;
    uint32_t ip = 0;
    if (id.empty() || !platform::parseIpv4Port(attr(attrs, "public"), ip, game.port))
        return false;
    game.publicAddress = platform::formatIpv4(ip);
    const std::string priv = attr(attrs, "private");
    if (!priv.empty() && platform::parseIpv4(priv.c_str(), privateIp))
        game.privateAddress = platform::formatIpv4(privateIp);
    game.host = id.substr(0, 3071);
    for (const auto& kv : keys)
        if (!kv.first.empty() && kv.first.size() <= 64 && kv.second.size() <= MAX_VALUE)
            game.keys[kv.first] = kv.second;
    return true;
}

bool GameSPY::Internal::stunSettled() const {
    return !stunWanted || !host || !service || !service->stunIp ||
           (stunTries >= STUN_TRIES && platform::monotonicSeconds() - stunSent >= STUN_RETRY);
}

void OnlineService::pumpGames() {
    GameSPY::Internal& g = *in;
    bool wanted, publish = false, retract = false, follow = false, askRelay = false;
    std::vector<std::pair<int32_t, std::string>> cookies;
    std::string item;
    {
        AutoMutex lock(g.mutex);
        // The binding of the transport socket, tried a few times.
        const double now = platform::monotonicSeconds();
        if (g.stunWanted && g.host && stunIp && g.stunTries < STUN_TRIES && now - g.stunSent >= STUN_RETRY) {
            if (g.stunTries == 0) {
                std::random_device random;
                for (uint8_t& b : g.stunTransaction)
                    b = uint8_t(random());
            }
            ++g.stunTries;
            g.stunSent = now;
            const std::vector<uint8_t> request = stun::bindingRequest(g.stunTransaction, false, false);
            g.host->sendDatagram(stunIp, stunPort, request.data(), request.size());
        }
        const bool stunSettled = !g.stunWanted || g.stunTries >= STUN_TRIES || !stunIp || !g.host;
        follow = g.discoveryActive && g.discoveryInternet;
        wanted = g.reportState == 1 || g.retractDue || g.internetQueryDue || follow || following ||
                 !g.cookiesOut.empty() || !cookieRequests.empty() || g.relayCredentials == 1 ||
                 relayRequest >= 0;
        if (!wanted && !gamesLink)
            return;
        // A publication no component was there for goes again now and then,
        // after our presence again: a component that comes back has not
        // heard of us.
        if (publishAgainAt >= 0.0 && now >= publishAgainAt) {
            publishAgainAt = -1.0;
            if (g.reportState == 1 && !g.reportItem.empty() && !g.reportDirty) {
                g.itemReady = true;
                gamesPresence = false;
            }
        }
        const bool online = gamesLink && gamesLink->state() == XmppLink::ONLINE && gamesPresence;
        if (online && g.itemReady && stunSettled) {
            publish = true;
            item = g.reportItem;
            g.itemReady = false;
            // Counted where it is decided, so that no state is seen with
            // nothing due and the publication not yet counted.
            ++g.publishes;
        }
        if (online && g.retractDue) {
            retract = true;
            g.retractDue = false;
        }
        if (online)
            cookies.swap(g.cookiesOut);
        if (online && g.relayCredentials == 1) {
            askRelay = true;
            g.relayCredentials = 2;
        }
    }
    if (!gamesLink || gamesLink->state() == XmppLink::FAILED || gamesLink->state() == XmppLink::CLOSED) {
        const bool lost = gamesLink != nullptr;
        {
            // The list cannot come: the update ends empty.
            AutoMutex lock(g.mutex);
            if (lost && g.internetQueryDue) {
                g.internetGames.clear();
                g.internetListed = true;
                g.internetQueryDue = false;
            }
        }
        gamesLink.reset();
        gamesPresence = false;
        publishRequest = -1;
        following = false;
        subscribeRequest = itemsRequest = -1;
        nodeGames.clear();
        for (const auto& c : cookieRequests)
            g.relayAnswered(c.second, 3);
        cookieRequests.clear();
        if (relayRequest >= 0) {
            // Asked again on the next link.
            relayRequest = -1;
            AutoMutex lock(g.mutex);
            g.relayCredentials = 1;
        }
        // A service that is not there is asked again only now and then.
        const double now = platform::monotonicSeconds();
        if (!wanted || now - lastLinkAttempt < LINK_RETRY)
            return;
        lastLinkAttempt = now;
        gamesLink = XmppLink::login(settings.xmppHost, settings.xmppPort, settings.anonymousDomain(), "");
        gamesLink->collectStanzas(LOBBY_NS);
        sentRequests.clear();
    }
    gamesLink->poll();
    if (gamesLink->state() != XmppLink::ONLINE)
        return;
    if (!gamesPresence) {
        // The component learns of our going from this presence.
        XmppLink::Stanza p;
        p.presence = true;
        p.to = settings.lobbyJid();
        gamesLink->send(p, LOBBY_NS);
        gamesPresence = true;
    }
    const uint32_t localIp = owner->getLocalIP();
    if (publish) {
        const uint32_t ip = g.publicIp ? g.publicIp : localIp;
        const unsigned port = g.publicIp ? g.publicPort : unsigned(g.port);
        const std::string address = platform::formatIpv4(ip) + ":" + std::to_string(port);
        publishRequest = gamesLink->request(settings.lobbyJid(), LOBBY_NS, "game-publish",
                                            {{"public", address}, {"private", platform::formatIpv4(localIp)}},
                                            &item, true);
        sentRequests.push_back(publishRequest);
    }
    if (retract)
        sentRequests.push_back(
            gamesLink->request(settings.lobbyJid(), LOBBY_NS, "game-retract", {}, nullptr, true));
    // Discovery follows the node: subscribed first, so that no change
    // between the read and the subscription is missed; a discovery that
    // ended follows it no more.
    if (follow && !following && subscribeRequest < 0 && itemsRequest < 0) {
        subscribeRequest =
            gamesLink->nodeRequest(settings.gamesJid(), GAMES_NODE, XmppLink::NODE_SUBSCRIBE, LOBBY_NS);
        itemsRequest =
            gamesLink->nodeRequest(settings.gamesJid(), GAMES_NODE, XmppLink::NODE_ITEMS, LOBBY_NS);
        AutoMutex lock(g.mutex);
        ++g.nodeReads;
    } else if (!follow && following) {
        sentRequests.push_back(
            gamesLink->nodeRequest(settings.gamesJid(), GAMES_NODE, XmppLink::NODE_UNSUBSCRIBE, LOBBY_NS));
        following = false;
        nodeGames.clear();
    }
    g.offerCookies(*gamesLink, settings.lobbyJid(), LOBBY_NS, cookies, g.publicIp ? g.publicIp : localIp,
                   g.publicIp ? g.publicPort : unsigned(g.port), localIp, cookieRequests);
    g.collectRelayAnswers(*gamesLink, cookieRequests);
    // The relay server's credentials for this session.
    if (askRelay)
        relayRequest = gamesLink->request(settings.lobbyJid(), LOBBY_NS, "relay", {}, nullptr, false);
    if (relayRequest >= 0) {
        const XmppLink::Reply* r = gamesLink->reply(relayRequest);
        if (!r || r->done) {
            g.relayCredentialsAnswered(r && !r->error && attr(r->attrs, "code") == "ok",
                                       r ? r->attrs : std::map<std::string, std::string>());
            gamesLink->forget(relayRequest);
            relayRequest = -1;
        }
    }
    // A read of the node that has ended takes its items before the events
    // that came with its answer: those may be later than the read, and
    // applying them first would lose them when the read replaces the list.
    finishNodeRead();
    // The node's changes, then cookies the component relays from joiners of
    // our game, and its asking us to publish again (it has restarted).
    for (const XmppLink::Stanza& s : gamesLink->takeStanzas()) {
        if (!s.presence && s.from == settings.gamesJid() && s.node == GAMES_NODE) {
            if (!following && itemsRequest < 0)
                continue;
            for (const XmppLink::NodeItem& ni : s.nodeItems) {
                GameSPY::Internal::InternetGame game;
                uint32_t privateIp = 0;
                if (ni.retracted)
                    nodeGames.erase(ni.id);
                else if (readListedGame(ni.id, ni.attrs, ni.pairs, game, privateIp) &&
                         (nodeGames.count(ni.id) || nodeGames.size() < MAX_LISTED))
                    nodeGames[ni.id] = std::move(game);
            }
            continue;
        }
        if (s.presence || s.from != settings.lobbyJid())
            continue;
        if (s.payload == "again") {
            AutoMutex lock(g.mutex);
            // Hosting: the item goes again (one not built yet goes anyway);
            // not hosting: whatever the node still holds of ours goes.
            if (g.reportState == 1 && !g.reportItem.empty() && !g.reportDirty)
                g.itemReady = true;
            else if (g.reportState != 1)
                g.retractDue = true;
            continue;
        }
        if (s.payload != "cookie")
            continue;
        int32_t value = 0;
        std::vector<std::pair<uint32_t, uint16_t>> targets;
        if (!GameSPY::Internal::readCookieOffer(s.attrs, value, targets))
            continue;
        {
            AutoMutex lock(g.mutex);
            if (g.reportState != 1 || g.cookieOffers.size() >= GameSPY::Internal::MAX_NEGOTIATIONS)
                continue;
            g.cookieOffers[value] = targets;
        }
        owner->NNCallback(int(value));
    }
    for (auto it = sentRequests.begin(); it != sentRequests.end();) {
        const XmppLink::Reply* r = gamesLink->reply(*it);
        if (r && !r->done) {
            ++it;
            continue;
        }
        if (r && !r->error && attr(r->attrs, "code") != "ok" && !attr(r->attrs, "code").empty())
            Console::errorf("The internet list refused a request: %s", attr(r->attrs, "why").c_str());
        else if (r && r->error)
            Console::errorf("The internet list refused a request: %s", r->condition.c_str());
        if (*it == publishRequest) {
            // No component to answer, or one that has not heard our
            // presence (it came back since): the item goes again.
            const bool noPresence = r && !r->error && attr(r->attrs, "code") == "forbidden" &&
                                    attr(r->attrs, "why") == "no presence";
            if (r && (r->error || noPresence))
                publishAgainAt = platform::monotonicSeconds() + (noPresence ? PRESENCE_RETRY : LINK_RETRY);
            publishRequest = -1;
        }
        gamesLink->forget(*it);
        it = sentRequests.erase(it);
    }
    pumpFollowing();
}

// The answers that start following the node; then each update is answered
// from what the node's events keep.
void OnlineService::finishNodeRead() {
    GameSPY::Internal& g = *in;
    const XmppLink::Reply* sub = subscribeRequest >= 0 ? gamesLink->reply(subscribeRequest) : nullptr;
    const XmppLink::Reply* items = itemsRequest >= 0 ? gamesLink->reply(itemsRequest) : nullptr;
    if (subscribeRequest >= 0 && itemsRequest >= 0 && (!sub || sub->done) && (!items || items->done)) {
        const bool ok = sub && !sub->error && items && !items->error;
        if (ok) {
            nodeGames.clear();
            for (const XmppLink::NodeItem& ni : items->nodeItems) {
                GameSPY::Internal::InternetGame game;
                uint32_t privateIp = 0;
                if (nodeGames.size() < MAX_LISTED &&
                    readListedGame(ni.id, ni.attrs, ni.pairs, game, privateIp))
                    nodeGames[ni.id] = std::move(game);
            }
        } else {
            // No node (the component never made it) or no service: this
            // update ends empty, the next one tries again.
            Console::errorf("The internet list cannot be read: %s", sub && sub->error ? sub->condition.c_str()
                                                                    : items ? items->condition.c_str()
                                                                            : "");
            nodeGames.clear();
            AutoMutex lock(g.mutex);
            if (g.internetQueryDue) {
                g.internetGames.clear();
                g.internetListed = true;
                g.internetQueryDue = false;
            }
        }
        gamesLink->forget(subscribeRequest);
        gamesLink->forget(itemsRequest);
        subscribeRequest = itemsRequest = -1;
        following = ok;
    }
}

void OnlineService::pumpFollowing() {
    GameSPY::Internal& g = *in;
    if (!following)
        return;
    AutoMutex lock(g.mutex);
    if (!g.internetQueryDue)
        return;
    std::vector<GameSPY::Internal::InternetGame> games;
    std::map<std::string, GameSPY::Internal::ListedHost> hosts;
    for (const auto& kv : nodeGames) {
        uint32_t privateIp = 0;
        if (!kv.second.privateAddress.empty())
            platform::parseIpv4(kv.second.privateAddress.c_str(), privateIp);
        hosts[kv.second.publicAddress + ":" + std::to_string(kv.second.port)] = {kv.second.host, privateIp};
        games.push_back(kv.second);
    }
    g.internetGames.swap(games);
    g.hostOf.swap(hosts);
    g.internetListed = true;
    g.internetQueryDue = false;
}

// ---- filters ----

bool GameFilter::parse(const std::string& text) {
    clauses.clear();
    valid = false;
    size_t i = 0;
    auto space = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    space();
    if (i == text.size()) {
        valid = true;
        return true;
    }
    while (true) {
        Clause c;
        space();
        while (i < text.size() && (std::isalnum((unsigned char)text[i]) || text[i] == '_'))
            c.key += text[i++];
        space();
        while (i < text.size() && std::strchr("=!<>", text[i]) && c.op.size() < 2)
            c.op += text[i++];
        space();
        if (c.key.empty() ||
            (c.op != "=" && c.op != "!=" && c.op != "<" && c.op != ">" && c.op != "<=" && c.op != ">="))
            return false;
        if (i < text.size() && text[i] == '\'') {
            const size_t end = text.find('\'', i + 1);
            if (end == std::string::npos)
                return false;
            c.value = text.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            const size_t start = i;
            while (i < text.size() &&
                   (std::isdigit((unsigned char)text[i]) || text[i] == '-' || text[i] == '.'))
                ++i;
            c.value = text.substr(start, i - start);
            char* end = nullptr;
            c.numberValue = std::strtod(c.value.c_str(), &end);
            if (c.value.empty() || *end)
                return false;
            c.number = true;
        }
        clauses.push_back(c);
        if (clauses.size() > 32)
            return false;
        space();
        if (i == text.size())
            break;
        if (text.compare(i, 3, "and") != 0 || (i + 3 < text.size() && text[i + 3] != ' '))
            return false;
        i += 3;
    }
    valid = true;
    return true;
}

bool GameFilter::matches(const std::map<std::string, std::string>& keys) const {
    if (!valid)
        return false;
    for (const Clause& c : clauses) {
        auto it = keys.find(c.key);
        const std::string value = it == keys.end() ? std::string() : it->second;
        int order;
        if (c.number) {
            char* end = nullptr;
            const double v = std::strtod(value.c_str(), &end);
            if (value.empty() || *end)
                return false;
            order = v < c.numberValue ? -1 : v > c.numberValue ? 1 : 0;
        } else {
            order = value.compare(c.value);
            order = order < 0 ? -1 : order > 0 ? 1 : 0;
        }
        const bool ok = c.op == "="    ? order == 0
                        : c.op == "!=" ? order != 0
                        : c.op == "<"  ? order < 0
                        : c.op == ">"  ? order > 0
                        : c.op == "<=" ? order <= 0
                                       : order >= 0;
        if (!ok)
            return false;
    }
    return true;
}
