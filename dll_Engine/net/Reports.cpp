// Hosting reports and game discovery on the local network, the report texts
// and the router of the datagrams the transport does not know.
#include "net/GameSPY.h"

#include "foundation/AutoMutex.h"
#include "net/GameSPYInternal.h"
#include "net/OnlineService.h"
#include "net/OnlineServiceStun.h"
#include "net/WireBytes.h"
#include "platform/NetTransport.h"
#include "platform/Time.h"

#include <cstdio>
#include <cstring>

namespace {
// The same six bytes that open the punch datagrams; routeDatagram uses them to pick out what goes
// to onPunch.
const uint8_t NAT_MAGIC[6] = {0xFD, 0xFC, 0x1E, 0x66, 0x6A, 0xB2};
// Answers to one sender per second, and the senders remembered at once.
const int ANSWERS_PER_SECOND = 8;
// Bounds the memory that the rate table can take, whatever number of addresses send queries.
const size_t MAX_SENDERS = 256;
const uint32_t LOOPBACK_BROADCAST = 0x7FFFFFFFu;

// The standard report keys by number; custom ones come from registerKey.
std::map<int, std::string>& keyNames() {
    static std::map<int, std::string> names = {
        {1, "hostname"},   {2, "gamename"},       {3, "gamever"},      {4, "hostport"},
        {5, "mapname"},    {6, "gametype"},       {7, "gamevariant"},  {8, "numplayers"},
        {9, "numteams"},   {10, "maxplayers"},    {11, "gamemode"},    {12, "teamplay"},
        {13, "fraglimit"}, {14, "teamfraglimit"}, {15, "timeelapsed"}, {16, "timelimit"},
        {17, "roundtime"}, {18, "roundelapsed"},  {19, "password"},
    };
    return names;
}
// Guards the name table, which is one static map shared by every GameSPY object, so an object's
// own mutex would not be enough.
std::mutex keyNamesLock;

bool within(uint32_t ip, uint32_t net, int bits) {
    const uint32_t mask = bits == 0 ? 0 : ~0u << (32 - bits);
    return (ip & mask) == net;
}
} // namespace

namespace reportwire {

std::vector<uint8_t> makeQuery(uint32_t instance, const std::string& keys) {
    // The count travels in one byte, so keys past the 255th are cut off.
    const size_t n = keys.size() > 255 ? 255 : keys.size();
    std::vector<uint8_t> q(HEADER + 1 + n);
    q[0] = 0xFE;
    q[1] = 0xFD;
    q[2] = QUERY;
    wire::put32(q.data() + 3, instance);
    q[HEADER] = uint8_t(n);
    std::memcpy(q.data() + HEADER + 1, keys.data(), n);
    return q;
}

bool readQuery(const uint8_t* data, size_t length, uint32_t& instance, std::string& keys) {
    if (!data || length < HEADER + 1 || data[0] != 0xFE || data[1] != 0xFD || data[2] != QUERY)
        return false;
    const size_t n = data[HEADER];
    // The count must account for every remaining byte; a short query and one with trailing bytes
    // are both refused.
    if (length != HEADER + 1 + n)
        return false;
    instance = wire::get32(data + 3);
    keys.assign(reinterpret_cast<const char*>(data + HEADER + 1), n);
    return true;
}

// The sender's private address goes ahead of the report text, so the receiver learns it as well as
// the address the datagram came from.
std::vector<uint8_t> makeAnswer(uint32_t instance, uint32_t privateIp, const std::string& text) {
    std::vector<uint8_t> a(ANSWER_HEADER + text.size());
    a[0] = 0xFE;
    a[1] = 0xFD;
    a[2] = ANSWER;
    wire::put32(a.data() + 3, instance);
    wire::put32(a.data() + HEADER, privateIp);
    std::memcpy(a.data() + ANSWER_HEADER, text.data(), text.size());
    return a;
}

bool readAnswer(const uint8_t* data, size_t length, uint32_t& instance, uint32_t& privateIp,
                std::string& text) {
    // A datagram of just the header passes and yields an empty text.
    if (!data || length < ANSWER_HEADER || length > MAX_DATAGRAM || data[0] != 0xFE || data[1] != 0xFD ||
        data[2] != ANSWER)
        return false;
    instance = wire::get32(data + 3);
    privateIp = wire::get32(data + HEADER);
    text.assign(reinterpret_cast<const char*>(data + ANSWER_HEADER), length - ANSWER_HEADER);
    return true;
}

bool isLocalNetwork(uint32_t ip) {
    return within(ip, 0x7F000000u, 8) || within(ip, 0x0A000000u, 8) || within(ip, 0xAC100000u, 12) ||
           within(ip, 0xC0A80000u, 16) || within(ip, 0xA9FE0000u, 16);
}

} // namespace reportwire

// ---- report texts ----

void GameSPY::pushString(std::string& text, const char* s) {
    // Escapes the separator and the escape sign itself, so a\b^c becomes a^bb^ec. A null string
    // adds nothing.
    for (; s && *s; ++s) {
        if (*s == '\\')
            text += "^b";
        else if (*s == '^')
            text += "^e";
        else
            text += *s;
    }
}

// Both parts are escaped, so each plain backslash in the finished text starts a field. That is
// what parseReport relies on to split it.
void GameSPY::pushKeyVal(std::string& text, const char* key, const char* value) {
    text += '\\';
    pushString(text, key);
    text += '\\';
    pushString(text, value);
}

void GameSPY::pushKeyVal(std::string& text, const char* key, int value) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", value);
    pushKeyVal(text, key, number);
}

namespace {
// The format must take a string and then an int. Key score with number 2 gives score_2 for a
// player and score_t2 for a team; a name longer than 255 characters is cut.
std::string numberedKey(const char* key, const char* format, int n) {
    char name[256];
    std::snprintf(name, sizeof name, format, key ? key : "", n);
    return name;
}
} // namespace

void GameSPY::pushPlayerKeyVal(std::string& text, const char* key, int n, const char* value) {
    pushKeyVal(text, numberedKey(key, "%s_%d", n).c_str(), value);
}

void GameSPY::pushPlayerKeyVal(std::string& text, const char* key, int n, int value) {
    pushKeyVal(text, numberedKey(key, "%s_%d", n).c_str(), value);
}

void GameSPY::pushTeamKeyVal(std::string& text, const char* key, int n, const char* value) {
    pushKeyVal(text, numberedKey(key, "%s_t%d", n).c_str(), value);
}

void GameSPY::pushTeamKeyVal(std::string& text, const char* key, int n, int value) {
    pushKeyVal(text, numberedKey(key, "%s_t%d", n).c_str(), value);
}

bool GameSPY::parseReport(const char* text, size_t length, std::map<std::string, std::string>& out) {
    out.clear();
    if (!text)
        return length == 0;
    std::vector<std::string> fields;
    size_t i = 0;
    if (length == 0)
        return true;
    if (text[0] != '\\')
        return false;
    while (i < length) {
        ++i; // the backslash
        std::string field;
        while (i < length && text[i] != '\\') {
            if (text[i] == '^') {
                // Only the two escapes that pushString writes are accepted; a lone ^ at the end or
                // any other letter rejects the whole text.
                if (i + 1 >= length || (text[i + 1] != 'b' && text[i + 1] != 'e'))
                    return false;
                field += text[i + 1] == 'b' ? '\\' : '^';
                i += 2;
            } else if (text[i] == 0) {
                return false;
            } else {
                field += text[i++];
            }
        }
        fields.push_back(field);
    }
    // A key without a value rejects the report. Since pairs are stored only after this test, the
    // map stays empty on every failure.
    if (fields.size() % 2 != 0)
        return false;
    // emplace keeps the first value when a key is repeated.
    for (size_t f = 0; f < fields.size(); f += 2)
        out.emplace(fields[f], fields[f + 1]);
    return true;
}

// Appends, so several calls for one key join into a single value. A null value adds nothing.
void GameSPY::QueryBuffer::Add(const char* value) {
    if (out)
        *out += value ? value : "";
}

void GameSPY::QueryBuffer::Add(int value) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", value);
    Add(number);
}

void GameSPY::KeyBuffer::Add(int key) {
    if (out)
        out->push_back(key);
}

// ---- hosting ----

inetres_t GameSPY::registerGame(bool internet) {
    Internal& in = *internal;
    {
        // The lock is let go while the backend is asked, so the state is tested here and again
        // afterwards, in case another thread registered in between.
        AutoMutex lock(in.mutex);
        if (in.reportState != 0)
            return IRES_OK;
    }
    if (internet) {
        const inetres_t available = backendAvailable();
        if (available != IRES_OK)
            return available;
    }
    AutoMutex lock(in.mutex);
    if (in.reportState != 0)
        return IRES_OK;
    if (!in.host || (internet && !in.service))
        return IRES_QR2INIT;
    // State 1 is a report on the internet list, 2 one on the local network only, and 0 none.
    in.reportState = internet ? 1 : 2;
    if (internet) {
        // The master list learns of the game from Think, once the socket's
        // public address is known (or could not be learnt).
        in.reportDirty = true;
        in.itemReady = false;
        // Drops a retraction still waiting from an earlier unregisterGame, as the game is to be
        // listed again.
        in.retractDue = false;
        in.wantStun();
    }
    return IRES_OK;
}

void GameSPY::unregisterGame() {
    AutoMutex lock(internal->mutex);
    // Only an internet report has a listing to withdraw, so the state must be looked at before it
    // is zeroed.
    if (internal->reportState == 1)
        internal->retractDue = true;
    internal->reportState = 0;
    internal->reportDirty = internal->itemReady = false;
    internal->pendingQueries.clear();
    internal->outgoingAnswers.clear();
}

bool GameSPY::isRegistered() const {
    AutoMutex lock(internal->mutex);
    return internal->reportState != 0;
}

bool GameSPY::isPublic() const {
    AutoMutex lock(internal->mutex);
    return internal->reportState == 1;
}

void GameSPY::registerKey(int key, const char* name) {
    // A query names each key in one byte and pumpReport skips zero, which leaves 1 to 255. Using a
    // standard number replaces its name.
    if (key <= 0 || key > 255 || !name)
        return;
    std::lock_guard<std::mutex> lock(keyNamesLock);
    keyNames()[key] = name;
}

// Returns a copy, because the entry may be replaced as soon as the lock is released.
std::string GameSPY::keyName(int key) {
    std::lock_guard<std::mutex> lock(keyNamesLock);
    auto it = keyNames().find(key);
    return it == keyNames().end() ? std::string() : it->second;
}

// Local-network browsers ask again at each update; the internet list gets
// the report again (changes before it goes make one).
void GameSPY::signalStateChanged() {
    AutoMutex lock(internal->mutex);
    if (internal->reportState == 1)
        internal->reportDirty = true;
}

void GameSPY::Internal::wantStun() {
    // Leaves a known address or a running request alone, so repeated calls do not reset the count
    // of tries.
    if (publicIp || stunWanted)
        return;
    stunWanted = true;
    stunTries = 0;
    stunSent = 0;
}

void GameSPY::Internal::buildReportItem() {
    std::vector<int> keys;
    KeyBuffer list(&keys);
    owner->reportKeyList(0, &list);
    std::string text;
    for (int key : keys) {
        const std::string name = GameSPY::keyName(key);
        // Keys without a name are left out here, while an answer to a local query falls back to
        // the number.
        if (name.empty())
            continue;
        std::string value;
        QueryBuffer buffer(&value);
        owner->reportServerKey(key, &buffer);
        GameSPY::pushKeyVal(text, name.c_str(), value.c_str());
    }
    reportItem = text;
    itemReady = true;
    reportDirty = false;
}

// Decides whether a query gets an answer, and counts it against its sender. Only senders on a
// private, loopback or link-local range or on one of this machine's subnets qualify.
bool GameSPY::Internal::mayAnswer(uint32_t ip, double now) {
    bool local = reportwire::isLocalNetwork(ip);
    for (const auto& subnet : localSubnets)
        local = local || (ip & subnet.second) == subnet.first;
    if (!local)
        return false;
    auto it = answerRates.find(ip);
    if (it == answerRates.end()) {
        // When the table is full, entries whose second has passed are removed. If none can go, the
        // new sender is refused and the known ones keep their counts.
        if (answerRates.size() >= MAX_SENDERS) {
            for (auto r = answerRates.begin(); r != answerRates.end();)
                r = now - r->second.windowStart >= 1.0 ? answerRates.erase(r) : std::next(r);
            if (answerRates.size() >= MAX_SENDERS)
                return false;
        }
        it = answerRates.emplace(ip, Rate{now, 0}).first;
    }
    Rate& rate = it->second;
    // The second starts with the sender's first query, not with the clock. Eight queries within it
    // are answered and the ninth is not; the first one after it opens a new window.
    if (now - rate.windowStart >= 1.0)
        rate = Rate{now, 0};
    return ++rate.count <= ANSWERS_PER_SECOND;
}

bool GameSPY::Internal::routeDatagram(uint32_t ip, uint16_t fromPort, const uint8_t* data, size_t length) {
    if (!data || length == 0)
        return false;
    // The relay server's datagrams first: its channels' numbers may begin
    // like anything else.
    if (relay && relay->fromServer(ip, fromPort))
        if (const int relayed = relayDatagram(data, length))
            return relayed == 1;
    if (length >= 2 && data[0] == 0xFE && data[1] == 0xFD) {
        // Leaves room for the closing zero; a longer datagram is cut to the buffer.
        const size_t n = length < sizeof reportBuffer - 1 ? length : sizeof reportBuffer - 1;
        std::memcpy(reportBuffer, data, n);
        reportBuffer[n] = 0;
        AutoMutex lock(mutex);
        uint32_t instance = 0, privateIp = 0;
        std::string text;
        // Queries are only queued here, and pumpReport builds the answers. mayAnswer stands last
        // in the condition because calling it uses up part of the sender's allowance.
        if (n > 2 && reportBuffer[2] == reportwire::QUERY) {
            // Only a hosting report answers; the chat's report has none yet.
            if (reportState != 0 && pendingQueries.size() < 64 && mayAnswer(ip, platform::monotonicSeconds()))
                pendingQueries.push_back(
                    Datagram{ip, fromPort, std::vector<uint8_t>(reportBuffer, reportBuffer + n)});
        } else if (reportwire::readAnswer(reportBuffer, n, instance, privateIp, text)) {
            if (discoveryActive && updating && instance == discoveryInstance && answers.size() < 256)
                answers.push_back(Answer{ip, privateIp, text});
        }
        // Anything with this prefix counts as handled, even when it was dropped, so it is not
        // tried as another kind.
        return true;
    }
    if (length >= sizeof NAT_MAGIC && std::memcmp(data, NAT_MAGIC, sizeof NAT_MAGIC) == 0) {
        onPunch(ip, fromPort, data, length);
        return true;
    }
    if (stun::isStun(data, length)) {
        onStun(ip, fromPort, data, length);
        return true;
    }
    return false;
}

void GameSPY::Internal::pumpReport() {
    if (reportState == 1) {
        const double now = platform::monotonicSeconds();
        if (reportDirty) {
            buildReportItem();
            itemBuilt = now;
        } else if (!reportItem.empty() && now - itemBuilt >= itemRefresh) {
            itemBuilt = now;
            const std::string before = reportItem;
            // buildReportItem marks the item ready each time. The earlier mark is kept aside so
            // that a refresh with unchanged text does not send the report again.
            const bool pending = itemReady;
            buildReportItem();
            itemReady = pending || reportItem != before;
        }
    }
    std::vector<Datagram> queries;
    queries.swap(pendingQueries);
    const uint32_t self = owner->getLocalIP();
    for (const Datagram& q : queries) {
        uint32_t instance = 0;
        std::string keys;
        if (!reportwire::readQuery(q.bytes.data(), q.bytes.size(), instance, keys))
            continue;
        std::string text;
        // Unsigned, so that keys above 127 do not turn negative.
        for (unsigned char key : keys) {
            if (key == 0)
                continue;
            std::string value;
            QueryBuffer buffer(&value);
            owner->reportServerKey(key, &buffer);
            std::string name = GameSPY::keyName(key);
            if (name.empty())
                name = std::to_string(int(key));
            std::string pair;
            GameSPY::pushKeyVal(pair, name.c_str(), value.c_str());
            // The answer stays one datagram: keys that do not fit are left out.
            if (reportwire::ANSWER_HEADER + text.size() + pair.size() > reportwire::MAX_DATAGRAM)
                break;
            text += pair;
        }
        outgoingAnswers.push_back(Datagram{q.ip, q.port, reportwire::makeAnswer(instance, self, text)});
    }
}

void GameSPY::Internal::sendReportAnswers() {
    std::vector<Datagram> out;
    {
        AutoMutex lock(mutex);
        // The queue is taken over under the lock and sent after it is released, so other threads
        // do not wait for the network.
        out.swap(outgoingAnswers);
    }
    for (const Datagram& a : out)
        if (host)
            host->sendDatagram(a.ip, a.port, a.bytes.data(), a.bytes.size());
}

// ---- discovery ----

void thinkInternetDiscovery(GameSPY& spy, GameSPY::Internal& in);

bool GameSPY::startGameDiscovery(bool internet) {
    Internal& in = *internal;
    AutoMutex lock(in.mutex);
    // Starting the mode that already runs changes nothing and keeps its answers. Switching mode
    // ends the earlier discovery first, even if the new one then cannot start.
    if (in.discoveryActive && in.discoveryInternet == internet)
        return true;
    in.discoveryActive = false;
    in.answers.clear();
    in.internetQueryDue = in.internetListed = false;
    if (internet ? !in.service : !in.host)
        return false;
    in.discoveryActive = true;
    in.discoveryInternet = internet;
    in.needsUpdate = true;
    in.updating = false;
    if (internet)
        in.wantStun();
    return true;
}

void GameSPY::updateGameDiscovery(const char* filter) {
    Internal& in = *internal;
    {
        AutoMutex lock(in.mutex);
        if (!in.discoveryActive || !in.needsUpdate)
            return;
        // Further calls return early until the running update has ended and set this again.
        in.needsUpdate = false;
        in.answers.clear();
    }
    // Both hooks run without the lock, so the game's code does not hold up threads that need it.
    onDiscoveryCleared();
    const std::string keys = getDiscoveryKeys();
    AutoMutex lock(in.mutex);
    in.updating = true;
    if (in.discoveryInternet) {
        // Think asks the list; thinkGameDiscovery hands its answer out.
        in.discoveryFilter = filter ? filter : "";
        in.internetQueryDue = true;
        in.internetListed = false;
        return;
    }
    in.discoveryKeys = keys;
    // A new number for each update, so routeDatagram drops late answers to the one before.
    ++in.discoveryInstance;
    in.queryDue = true;
    in.updateStart = platform::monotonicSeconds();
}

void GameSPY::Internal::sendDiscoveryQuery() {
    std::vector<uint8_t> query;
    {
        AutoMutex lock(mutex);
        if (!queryDue || !host)
            return;
        // One query goes out per update. Without a host the function returned above, and the query
        // stays due.
        queryDue = false;
        // The collection window runs from the moment the query leaves.
        updateStart = platform::monotonicSeconds();
        query = reportwire::makeQuery(discoveryInstance, discoveryKeys);
    }
    // On a loopback address the loopback network is the local network; else
    // every interface's broadcast address.
    if ((bindIp >> 24) == 127) {
        host->sendDatagram(LOOPBACK_BROADCAST, port, query.data(), query.size());
        return;
    }
    // Interfaces without a broadcast address are passed over.
    std::vector<platform::Ipv4Interface> interfaces;
    if (platform::ipv4Interfaces(interfaces))
        for (const auto& i : interfaces)
            if (!i.loopback && i.broadcast)
                host->sendDatagram(i.broadcast, port, query.data(), query.size());
}

void GameSPY::thinkGameDiscovery() {
    Internal& in = *internal;
    std::vector<Internal::Answer> answers;
    bool complete = false;
    bool internetMode = false;
    {
        AutoMutex lock(in.mutex);
        if (!in.discoveryActive)
            return;
        internetMode = in.discoveryInternet;
        // Taken over under the lock, so the callbacks below run without it. Answers taken in the
        // pass that ends the update are still reported before onDiscoveryComplete.
        answers.swap(in.answers);
        // The update ends when its window has passed since the query left.
        if (!internetMode && in.updating && !in.queryDue &&
            platform::monotonicSeconds() - in.updateStart >= in.settings.discoveryWindow / 1000.0) {
            in.updating = false;
            in.needsUpdate = true;
            complete = true;
        }
    }
    if (internetMode) {
        thinkInternetDiscovery(*this, in);
        return;
    }
    for (const Internal::Answer& a : answers) {
        std::map<std::string, std::string> keys;
        // An answer that does not parse is skipped, and the others are still reported.
        if (!parseReport(a.text.data(), a.text.size(), keys))
            continue;
        const std::string privateAddress = platform::formatIpv4(a.privateIp);
        const std::string publicAddress = platform::formatIpv4(a.ip);
        char address[64];
        std::snprintf(address, sizeof address, "%s-%s:%u", privateAddress.c_str(), publicAddress.c_str(),
                      unsigned(in.port));
        GameServer server(keys, publicAddress, a.privateIp ? privateAddress : std::string(), in.port, true,
                          "");
        onServerFound(address, server);
    }
    if (complete)
        onDiscoveryComplete();
}

// Hands out the internet list's answer once it is in.
void thinkInternetDiscovery(GameSPY& spy, GameSPY::Internal& in) {
    using Internal = GameSPY::Internal;
    std::vector<Internal::InternetGame> games;
    std::string filterText;
    uint32_t mine = 0;
    {
        AutoMutex lock(in.mutex);
        // Waits until the list has arrived for the running update; the flags are then reset so
        // that it is handed out once.
        if (!in.updating || !in.internetListed)
            return;
        games.swap(in.internetGames);
        filterText = in.discoveryFilter;
        in.internetListed = false;
        in.updating = false;
        in.needsUpdate = true;
        mine = in.publicIp;
    }
    GameFilter filter;
    filter.parse(filterText);
    for (const Internal::InternetGame& g : games) {
        if (!filter.matches(g.keys))
            continue;
        // An unknown own address is zero and is ruled out below, so it cannot make a game count as
        // local.
        uint32_t ip = 0;
        platform::parseIpv4(g.publicAddress.c_str(), ip);
        char address[64];
        std::snprintf(address, sizeof address, "%s-%s:%u", g.privateAddress.c_str(), g.publicAddress.c_str(),
                      unsigned(g.port));
        // Behind the same public address: the private one reaches it.
        GameSPY::GameServer server(g.keys, g.publicAddress, g.privateAddress, g.port, mine != 0 && ip == mine,
                                   "");
        spy.onServerFound(address, server);
    }
    spy.onDiscoveryComplete();
}

// Ends discovery without calling onDiscoveryComplete. Answers already queued are dropped, and
// later ones fail the test in routeDatagram.
void GameSPY::stopGameDiscovery() {
    AutoMutex lock(internal->mutex);
    internal->internetQueryDue = internal->internetListed = false;
    internal->discoveryActive = false;
    internal->updating = false;
    internal->queryDue = false;
    internal->answers.clear();
}

bool GameSPY::isPublicDiscovery() const {
    return internal->discoveryInternet;
}

// ---- found games ----

GameSPY::GameServer::GameServer(const std::map<std::string, std::string>& keys,
                                const std::string& publicAddress, const std::string& privateAddress,
                                int queryPort, bool local, const char* message)
    : keys(keys), publicAddress(publicAddress), privateAddress(privateAddress), queryPort(queryPort),
      local(local), message(message ? message : "") {}

// The result points into this server's own map, so it lasts no longer than the server does. A
// missing key returns def as given, which may be null.
const char* GameSPY::GameServer::getServerKey(const char* key, const char* def) const {
    auto it = keys.find(key ? key : "");
    return it == keys.end() ? def : it->second.c_str();
}

const char* GameSPY::GameServer::getTeamKey(const char* key, int team, const char* def) const {
    // The built name lives only for this call, but the result points to the stored value or to
    // def, not to the name.
    return getServerKey(numberedKey(key, "%s_t%d", team).c_str(), def);
}

const char* GameSPY::GameServer::getPlayerKey(const char* key, int player, const char* def) const {
    return getServerKey(numberedKey(key, "%s_%d", player).c_str(), def);
}
