/*
 * Searches for hosted matches on a background thread, answers queries about the local match,
 * passes incoming links to the relay and turns online callbacks into events for the screens. A
 * search request only records its kind and restarts a timer; the thread starts the discovery after
 * a delay. Results gather in a pending list that is copied under a lock to a published one when
 * the search completes, and the list queries read only that copy. The destructor has to end the
 * thread before the rest is torn down.
 */
#include "session/GameSpyClient.h"

#include "foundation/AutoMutex.h"
#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "framework/Framework.h"
#include "lua/EventReactor.h"
#include "net/ClientSession.h"
#include "net/DataLink.h"
#include "net/ServerSession.h"
#include "session/Game.h"
#include "session/OnlineProfile.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

const char* const GAME_NAME = "vextral";
const int TRANSPORT_PORT = 7000;
const int DEFAULT_DISTRIBUTION_ID = 1318;

// Also called while the base class is being constructed, so a missing framework, configuration or
// setting gives an empty text instead of failing.
std::string configText(const char* name) {
    Config* config = Framework::framework ? Framework::framework->config : nullptr;
    CfgVar* v = config ? config->get(name) : nullptr;
    return v ? v->getString() : std::string();
}

// The transport's port: the game's own, or the setting "netPort" (0: the
// system's choice, for runs beside a game that holds the game's port).
int transportPort() {
    Config* config = Framework::framework ? Framework::framework->config : nullptr;
    CfgVar* v = config ? config->get("netPort") : nullptr;
    // Values outside 0 to 65535 fall back to the default: 70000 or -1 gives 7000, while 0 is kept.
    return v && v->getInt() >= 0 && v->getInt() <= 65535 ? v->getInt() : TRANSPORT_PORT;
}

int configInt(const char* name) {
    Config* config = Framework::framework ? Framework::framework->config : nullptr;
    CfgVar* v = config ? config->get(name) : nullptr;
    return v ? v->getInt() : 0;
}

// A profile for nobody logged in: it neither loads nor saves.
class OfflineProfile : public PlayerProfile {
public:
    bool save() override { return false; }
    bool load(unsigned, const char*) override { return false; }
};

// Callbacks may hand over null texts; events get an empty text instead.
const char* text(const char* s) {
    return s ? s : "";
}

// The texts of a NAT record's codes, as the screens know them.
const char* codeText(int value, const char* const* names, int count, const char* other) {
    // The code is an index into the names, checked at both ends: of the seven NAT types, 6 gives
    // "unknown" and 7 gives the fallback text.
    return value >= 0 && value < count ? names[value] : other;
}

// Addresses are held in host order, the first part in the high byte.
std::string ipText(unsigned ip) {
    // The longest result has fifteen characters, four parts of three digits and three dots, plus
    // the terminator.
    char out[16];
    std::snprintf(out, sizeof out, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
    return out;
}

} // namespace

GameSpyClient::GameSpyClient(Game* game) : GameSpyClient(game, Settings::fromConfiguration()) {}

GameSpyClient::GameSpyClient(Game* game, const Settings& settings)
    : GameSPY(GAME_NAME, configText("onlineSecretKey").c_str(), transportPort(), configInt("onlineProductId"),
              game ? game->getVersion() : "", Game::getDistributionId(DEFAULT_DISTRIBUTION_ID), settings),
      game(game), offlineProfile(new OfflineProfile) {
    // These names are the ones fillServerInfo reads, and the numbers are the ones reportServerKey
    // answers, so the three places must agree.
    registerKey(52, "sessionid");
    registerKey(51, "mapversion");
    restartRequestTimer();
    // Comes last: the new thread reads the request timer and the discovery state at once, and the
    // members must be ready by then.
    start();
}

void GameSpyClient::start() {
    thread = std::thread([this] { discoveryThread(); });
}

GameSpyClient::~GameSpyClient() {
    // The thread polls this state, also between its short sleeps, so the join returns soon. It
    // must be over before the members it uses are destroyed.
    discoveryState = STOP;
    if (thread.joinable())
        thread.join();
    // The report pump must not ask this client for values while it goes.
    unregisterGame();
    // Profiles handed out by getOnlineProfile belong to this client, so those pointers end here.
    delete offlineProfile;
    for (auto& entry : profiles)
        delete entry.second;
}

// ---- discovery ----

double GameSpyClient::sinceRequest() const {
    // Gives seconds: the difference in timer counts divided by the counts per second.
    return double(Timer::now() - requestStart.load()) / double(Timer::clockFrequency());
}

void GameSpyClient::restartRequestTimer() {
    requestStart = Timer::now();
}

void GameSpyClient::discoveryThread() {
    // A search asked for, or the end, before the thread ran is kept.
    int created = CREATED;
    // The exchange succeeds only if the state is still CREATED. A plain assignment could overwrite
    // a search or a STOP set before the thread got going.
    if (discoveryState.compare_exchange_strong(created, SFG_NONE))
        started = false;
    while (discoveryState != STOP) {
        const int state = discoveryState;
        // Every request restarts the timer, so several in quick succession lead to one search, for
        // the last kind asked. SFG_NONE is a valid request but starts nothing, so it is excluded
        // here.
        if (!started && sinceRequest() > SEARCH_DELAY && state >= SFG_INTERNET &&
            state <= SFG_MIGRATION_LAN && state != SFG_NONE) {
            started = true;
            // A discovery that is still running is ended before the next one begins with another
            // scope or filter.
            stopGameDiscovery();
            const bool internet = state == SFG_INTERNET || state == SFG_MIGRATION_INTERNET;
            startGameDiscovery(internet);
            // The comparison relies on the numbering: both migration kinds come at or after
            // SFG_MIGRATION_INTERNET, the ordinary ones before it.
            updateGameDiscovery(state >= SFG_MIGRATION_INTERNET ? "gamemode = 'migration'"
                                                                : "gamemode != 'migration'");
        }
        thinkGameDiscovery();
        // One pass pauses for about 100 milliseconds in ten slices, so a STOP is noticed after
        // about 10 rather than after the whole pause.
        for (int i = 0; i < 10 && discoveryState != STOP; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Returns without starting the search, which is left to the discovery thread once SEARCH_DELAY has
// passed. Kinds outside the range are ignored and leave the current search as it is.
void GameSpyClient::searchForGames(int kind) {
    if (kind < SFG_INTERNET || kind > SFG_MIGRATION_LAN)
        return;
    discoveryState = kind;
    started = false;
    restartRequestTimer();
    if (kind == SFG_NONE)
        stopGameDiscovery();
}

std::string GameSpyClient::getDiscoveryKeys() {
    // The numbers are the keys that reportServerKey answers, packed one to a character. The
    // closing 0 ends the string, so no key in the list may be 0.
    static const char KEYS[] = {1, 52, 6, 11, 3, 19, 5, 51, 8, 10, 0};
    return std::string(KEYS);
}

void GameSpyClient::onDiscoveryCleared() {
    // Only the pending list is emptied. The published one stays, so the screens keep showing the
    // last result while a new search runs.
    pending.clear();
    updating = true;
}

void GameSpyClient::fillServerInfo(GameFlow::GameServerInfo& info, const char* key,
                                   const GameServer& server) {
    using Info = GameFlow::GameServerInfo;
    // The record may hold an earlier answer from the same server; resetting it keeps old values
    // from surviving.
    info = Info();
    Info::setText(info.hostName, server.getServerKey("hostname", ""));
    Info::setText(info.sessionId, server.getServerKey("sessionid", ""));
    const char* map = server.getServerKey("mapname", "");
    // A server that reports no map name has its message shown in that place.
    Info::setText(info.mapName, map[0] ? map : server.getMessage());
    Info::setText(info.gameVersion, server.getServerKey("gamever", ""));
    info.mapVersion = Info::parseInt(server.getServerKey("mapversion", ""));
    info.maxPlayers = Info::parseInt(server.getServerKey("maxplayers", ""));
    info.numPlayers = Info::parseInt(server.getServerKey("numplayers", ""));
    info.numTeams = Info::parseInt(server.getServerKey("numteams", ""));
    info.online = std::strcmp(server.getServerKey("gametype", ""), "online") == 0;
    // Matches the "1" or "0" sent by reportServerKey; a missing key gives an empty text, whose
    // first character is the terminator, and so means no password.
    info.passwordRequired = server.getServerKey("password", "")[0] == '1';
    info.gameMode = Info::parseGameMode(server.getServerKey("gamemode", ""));
    info.directConnect = server.isDirectConnectAvailable();
    info.local = server.isLocalLAN();
    Info::setText(info.publicAddress, server.getPublicAddress());
    info.queryPort = uint16_t(server.getQueryPort());
    const char* privateAddress = server.getPrivateAddress();
    info.hasPrivateAddress = privateAddress != nullptr;
    Info::setText(info.privateAddress, privateAddress);
    // The key is kept in the record so that a screen can pass it back to findGameServer.
    Info::setText(info.addressKey, key);
}

// Takes only answers that fit the current search: online or local, and migration or not. A server
// already in the list is updated in place, even when the list is full.
void GameSpyClient::onServerFound(const char* key, GameServer& server) {
    if (!key)
        return;
    const bool online = std::strcmp(server.getServerKey("gametype", ""), "online") == 0;
    if (online != isPublicDiscovery())
        return;
    const bool migration = std::strcmp(server.getServerKey("gamemode", ""), "migration") == 0;
    // Read once, because another thread can change the state between the two comparisons.
    const int state = discoveryState;
    const bool migrationSearch = state == SFG_MIGRATION_INTERNET || state == SFG_MIGRATION_LAN;
    if (migration != migrationSearch)
        return;
    auto it = pending.find(key);
    if (it == pending.end()) {
        // Any machine may answer: the list stays bounded.
        if (pending.size() >= MAX_GAMES)
            return;
        it = pending.emplace(key, GameFlow::GameServerInfo()).first;
    }
    fillServerInfo(it->second, key, server);
}

void GameSpyClient::onServerRemoved(const char* key) {
    if (key)
        pending.erase(key);
}

// The pending list is touched only by the discovery callbacks and needs no lock; the published one
// is shared with the list queries and does.
void GameSpyClient::onDiscoveryComplete() {
    updating = false;
    {
        // The lock covers just the copy and is released before the event is posted.
        AutoMutex guard(lock);
        published = pending;
    }
    restartRequestTimer();
    // With the timer restarted and this flag cleared, the thread repeats the same search after
    // another SEARCH_DELAY, so the list keeps refreshing until the kind changes to SFG_NONE.
    started = false;
    gEventReactor.postEvent("serverlist_updated");
}

// Appends to the list without clearing it, and always returns true, even when nothing has been
// found.
bool GameSpyClient::getListOfGameServers(std::list<GameFlow::GameServerInfo>& out) {
    AutoMutex guard(lock);
    for (const auto& entry : published)
        out.push_back(entry.second);
    return true;
}

bool GameSpyClient::findGameServer(const char* key, GameFlow::GameServerInfo& out) {
    if (!key)
        return false;
    // A reserved key for the opponent's server that onGameStarted stored; that record is never in
    // the published list.
    if (std::strcmp(key, "automatching") == 0) {
        out = automatch;
        return true;
    }
    AutoMutex guard(lock);
    auto it = published.find(key);
    if (it == published.end())
        return false;
    out = it->second;
    return true;
}

// ---- hosting reports ----

void GameSpyClient::reportServerKey(int key, QueryBuffer* buffer) {
    if (!buffer || !game)
        return;
    const HostSettings& settings = *game->getHostSettings();
    switch (key) {
    case 1: {
        // The name in the settings may fill its array without a terminator. The copy is one byte
        // longer and zeroed, so it always ends; the world name and session id are treated alike.
        char name[sizeof settings.sessionName + 1] = {};
        std::memcpy(name, settings.sessionName, sizeof settings.sessionName);
        buffer->Add(name);
        break;
    }
    case 3:
        buffer->Add(game->getBuildNumber());
        break;
    case 5: {
        char name[sizeof settings.worldName + 1] = {};
        std::memcpy(name, settings.worldName, sizeof settings.worldName);
        buffer->Add(name);
        break;
    }
    case 6:
        buffer->Add(isPublic() ? "online" : "lan");
        break;
    case 8:
        buffer->Add(game->countPlayers());
        break;
    case 9:
        buffer->Add(game->countTeams());
        break;
    case 10:
        buffer->Add(game->GetWorldMaxPlayers());
        break;
    case 11: {
        static const char* const MODES[] = {"openwaiting",  "closedwaiting",     "closedplaying",
                                            "closedreplay", "closedsoundreplay", "migration"};
        int state = game->gameState;
        ClientSession* session = Framework::framework ? Framework::framework->session : nullptr;
        // A backup host in play reports index 5, "migration", instead of its real state. That is
        // the value that migration searches look for and ordinary searches leave out.
        if (state == GameFlow::PLAY && session && session->isBackupHost)
            state = 5;
        // A state outside the table is reported as "closed", so a new state needs an entry at its
        // own index.
        buffer->Add(state >= 0 && state <= 5 ? MODES[state] : "closed");
        break;
    }
    case 19:
        buffer->Add(game->hostPasswordRequired() ? "1" : "0");
        break;
    case 51:
        buffer->Add(int(settings.worldVersion));
        break;
    case 52: {
        char id[sizeof settings.sessionId + 1] = {};
        std::memcpy(id, settings.sessionId, sizeof settings.sessionId);
        buffer->Add(id);
        break;
    }
    default:
        break;
    }
}

void GameSpyClient::reportKeyList(int keyType, KeyBuffer* buffer) {
    // Each number has a case in reportServerKey; a key added here needs one there too.
    static const int SERVER_KEYS[] = {52, 1, 3, 5, 51, 11, 6, 10, 8, 9, 19};
    if (keyType != 0 || !buffer)
        return;
    for (int key : SERVER_KEYS)
        buffer->Add(key);
}

int GameSpyClient::reportCount(int keyType) {
    if (!game)
        return 0;
    // Type 1 counts players and type 2 teams; other types, or no game, give 0.
    return keyType == 1 ? game->countPlayers() : keyType == 2 ? game->countTeams() : 0;
}

// ---- links ----

void GameSpyClient::onConnectAttempt(Connection* connection, unsigned ip, unsigned short port, int latency,
                                     const unsigned char* message, int length) {
    if (!connection)
        return;
    ServerSession* relay = game ? game->relay : nullptr;
    // Only the creator of a match with a relay takes links. Others are refused with a short reason
    // and the connection is deleted here.
    if (!relay || !game->IsGameCreator()) {
        static const char refusal[] = "can't join now";
        // The length leaves out the terminator, so only the visible characters are sent.
        connection->reject(reinterpret_cast<const unsigned char*>(refusal), int(sizeof refusal - 1));
        delete connection;
        return;
    }
    if (!connection->accept()) {
        delete connection;
        return;
    }
    // The cast holds because createConnection makes every connection a DataLink. From here on the
    // link is left to the relay and is no longer deleted in this method. A negative length is
    // passed as 0.
    relay->onConnectAttempt(static_cast<DataLink*>(connection), ip, port, latency, message,
                            unsigned(length > 0 ? length : 0));
}

GameSPY::Connection* GameSpyClient::createConnection(Connection::Handle* handle) {
    return handle ? new DataLink(handle) : nullptr;
}

// ---- the main loop while the wrapper waits ----

void GameSpyClient::idle(int milliseconds) {
    waitTimer.reset();
    // Runs the main loop at least once, even for zero milliseconds, so the game stays alive while
    // the wrapper waits. The last round may overrun the time asked for.
    do {
        if (game)
            game->loop();
    } while (waitTimer.getMiliseconds() < milliseconds);
}

bool GameSpyClient::isCanceled() {
    return game && game->isCanceled();
}

void GameSpyClient::resetCancel() {
    if (game)
        game->resetCancel();
}

// ---- the online profile ----

PlayerProfile* GameSpyClient::getOnlineProfile() {
    // Profiles are created on first use and kept by id, so the same account gets the same object
    // again. Id 0 means nobody is logged in and gives the shared offline profile, which is never
    // put in the map.
    const uint32_t id = getMyProfileId();
    auto it = profiles.find(id);
    if (it != profiles.end())
        return it->second;
    if (id == 0)
        return offlineProfile;
    OnlineProfile* profile = new OnlineProfile(this, id);
    profiles[id] = profile;
    return profile;
}

// ---- events for the screens ----

void GameSpyClient::onGlobalKeyChanged(const char* nick, const char* key, const char* value) {
    gEventReactor.postEvent("inet_global_key_changed", text(nick), text(key), text(value));
}

void GameSpyClient::onAccountDisconnected(int code, const char* reason) {
    gEventReactor.postEvent("inet_pm_disconnected", code, text(reason));
}

void GameSpyClient::onChatMessage(const char* room, const char* nick, const char* message) {
    gEventReactor.postEvent("inet_chat_msg", text(room), text(nick), text(message));
}

void GameSpyClient::onChatAction(const char* room, const char* nick, const char* message) {
    gEventReactor.postEvent("inet_chat_action", text(room), text(nick), text(message));
}

void GameSpyClient::onChatNotice(const char* room, const char* nick, const char* message) {
    gEventReactor.postEvent("inet_chat_notice", text(room), text(nick), text(message));
}

void GameSpyClient::onChatConnected(inetres_t result) {
    gEventReactor.postEvent("inet_chat_connected", int(result));
}

void GameSpyClient::onChatDisconnected(const char* reason) {
    gEventReactor.postEvent("inet_chat_disconnected", text(reason));
}

void GameSpyClient::onRoomEntered(const char* room) {
    gEventReactor.postEvent("inet_chat_channel_entered", text(room));
}

void GameSpyClient::onRoomLeft(const char* room) {
    gEventReactor.postEvent("inet_chat_channel_parted", text(room));
}

void GameSpyClient::onUserList(inetres_t result, const char* room, const std::vector<std::string>& nicks) {
    EventData list;
    // Made a table first, so an empty room still sends a table and not an unset value.
    list.asTable();
    // Lua lists start at 1, so nick 0 goes to index 1.
    for (size_t i = 0; i < nicks.size(); ++i)
        list[int(i + 1)] = nicks[i].c_str();
    gEventReactor.postEvent("inet_chat_userlist", int(result), text(room), list);
}

void GameSpyClient::onUserJoined(const char* room, const char* nick) {
    gEventReactor.postEvent("inet_chat_userjoined", text(room), text(nick));
}

void GameSpyClient::onUserLeft(const char* room, const char* nick, const char* reason, const char* message) {
    gEventReactor.postEvent("inet_chat_userparted", text(room), text(nick), text(reason), text(message));
}

void GameSpyClient::onGameStarted(const char* message, GameServer* server) {
    // With a server this machine joins as a client, without one it hosts. The record is stored
    // before the event is posted, so its handler can fetch it with the key "automatching".
    if (server) {
        fillServerInfo(automatch, "automatching", *server);
        gEventReactor.postEvent("inet_automatch_client", text(message));
    } else {
        gEventReactor.postEvent("inet_automatch_host", text(message));
    }
}

void GameSpyClient::onAutoMatchFailed() {
    gEventReactor.postEvent("inet_automatch_failed");
}

void GameSpyClient::onNatDetected(bool success, const NatRecord& record) {
    static const char* const PROMISCUITY[] = {"promiscuous", "not_promiscuous", "port_promiscuous",
                                              "ip_promiscuous", "promiscuity_not_applicable"};
    static const char* const NAT_TYPES[] = {"no_nat",          "firewall_only",        "full_cone",
                                            "restricted_cone", "port_restricted_cone", "symmetric",
                                            "unknown"};
    static const char* const MAPPINGS[] = {"unrecognized", "private_as_public", "consistent_port",
                                           "incremental", "mixed"};
    // The record's texts have a fixed size and may lack a terminator, so the length is limited to
    // the field.
    auto field = [](const char* s, size_t n) { return std::string(s, strnlen(s, n)); };
    EventData table;
    table["BRAND"] = field(record.brand, sizeof record.brand).c_str();
    table["MODEL"] = field(record.model, sizeof record.model).c_str();
    table["FIRMWARE"] = field(record.firmware, sizeof record.firmware).c_str();
    table["IPRESTRICTED"] = record.ipRestricted ? 1 : 0;
    table["PORTRESTRICTED"] = record.portRestricted ? 1 : 0;
    // The count passed with each table must equal its number of names; a code beyond it gives a
    // text that names the unknown type.
    table["PROMISCUITY"] =
        codeText(record.promiscuity, PROMISCUITY, 5, "internal_problem_unknown_NatPromiscuity_type");
    table["NATTYPE"] = codeText(record.natType, NAT_TYPES, 7, "internal_problem_unknown_NatType_type");
    table["MAPPINGSCHEME"] =
        codeText(record.mappingScheme, MAPPINGS, 5, "internal_problem_unknown_NatMappingScheme_type");
    table["QR2COMPATIBLE"] = record.qr2Compatible ? 1 : 0;
    // A reference into the table, so the entries filled below are part of what is posted.
    EventData& list = table["MAPPINGS"];
    list.asTable();
    for (int i = 0; i < 4; ++i) {
        // The four mappings go to indexes 1 to 4, again counted as Lua does.
        EventData& m = list[i + 1];
        m["PRIVATEIP"] = ipText(record.mappings[i].privateIp).c_str();
        m["PRIVATEPORT"] = int(record.mappings[i].privatePort);
        m["PUBLICIP"] = ipText(record.mappings[i].publicIp).c_str();
        m["PUBLICPORT"] = int(record.mappings[i].publicPort);
    }
    gEventReactor.postEvent("nat_detection_completed", success ? 1 : 0, table);
}
