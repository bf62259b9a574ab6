#pragma once

#include "foundation/Mutex.h"
#include "foundation/Timer.h"
#include "flow/GameServerInfo.h"
#include "flow/PlayerProfile.h"
#include "net/GameSPY.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>

class Game;
class OnlineProfile;

// The game's online client: everything game-specific the online-service
// wrapper asks for. It says what a hosted game reports (its keys and
// counts), keeps the games a background discovery thread finds (the pending
// list of the update in progress, published under the lock when the update
// completes), hands joining players to the host's relay, makes the
// transport's links, runs the main loop while the wrapper waits, turns the
// service's chat, automatch and NAT results into events for the screens,
// and gives the engine its online profile.
//
// Threads: the discovery thread runs its loop and every discovery
// callback; it alone touches the pending list. The main thread reads the
// published list under the lock and sets the search kind; the kind, the
// started flag and the time of the last request are atomic, so the thread
// sees each change whole. Found games are any machine's word: their texts
// are cut to the record's fields and the lists hold at most MAX_GAMES.
class GameSpyClient : public GameSPY {
public:
    // Discovery states: the search kinds 0 to 4 (sfg_type), then these.
    enum { CREATED = 5, STOP = 6 };
    enum { MAX_GAMES = 256 };
    // Seconds after a request or a completed update before a search starts.
    static constexpr double SEARCH_DELAY = 3.0;

    // The settings of the transport come from the configuration; the
    // secret key and product id are the configuration's "onlineSecretKey"
    // and "onlineProductId", never logged.
    explicit GameSpyClient(Game* game);
    GameSpyClient(Game* game, const Settings& settings);
    ~GameSpyClient() override;

    // The games of the last completed update, in key order.
    bool getListOfGameServers(std::list<GameFlow::GameServerInfo>& out);
    // The found game under key ("automatching" names the automatch record);
    // false when there is none.
    bool findGameServer(const char* key, GameFlow::GameServerInfo& out);
    // Switches the discovery to the kind; the thread starts it about
    // SEARCH_DELAY seconds later.
    void searchForGames(int kind);
    int getDiscoveryState() const { return discoveryState; }

    // The ranked match's statistics record; null when no ranked match runs.
    std::unique_ptr<GameMatch> statistics;

    // Fills a found-game record from a server's report.
    static void fillServerInfo(GameFlow::GameServerInfo& info, const char* key, const GameServer& server);

    // ---- the wrapper's event operations ----
    void reportServerKey(int key, QueryBuffer* buffer) override;
    void reportPlayerKey(int, int, QueryBuffer*) override {}
    void reportTeamKey(int, int, QueryBuffer*) override {}
    void reportKeyList(int keyType, KeyBuffer* buffer) override;
    std::string getDiscoveryKeys() override;
    int reportCount(int keyType) override;
    void onReportError(int, const char*) override {}
    void onClientMessage(const char*, int) override {}
    void onDiscoveryCleared() override;
    void onServerFound(const char* key, GameServer& server) override;
    void onServerRemoved(const char* key) override;
    void onDiscoveryComplete() override;
    void onConnectAttempt(Connection* connection, unsigned ip, unsigned short port, int latency,
                          const unsigned char* message, int length) override;
    PlayerProfile* getOnlineProfile() override;
    void onGlobalKeyChanged(const char* nick, const char* key, const char* value) override;
    void onAccountDisconnected(int code, const char* reason) override;
    void onChatMessage(const char* room, const char* nick, const char* text) override;
    void onChatAction(const char* room, const char* nick, const char* text) override;
    void onChatNotice(const char* room, const char* nick, const char* text) override;
    void onChatConnected(inetres_t result) override;
    void onChatDisconnected(const char* reason) override;
    void onRoomEntered(const char* room) override;
    void onRoomLeft(const char* room) override;
    void onUserList(inetres_t result, const char* room, const std::vector<std::string>& nicks) override;
    void onUserJoined(const char* room, const char* nick) override;
    void onUserLeft(const char* room, const char* nick, const char* reason, const char* text) override;
    void onGameStarted(const char* text, GameServer* server) override;
    void onAutoMatchFailed() override;
    void onUnused() override {}
    void idle(int milliseconds) override;
    bool isCanceled() override;
    void resetCancel() override;
    void onNatDetected(bool success, const NatRecord& record) override;
    Connection* createConnection(Connection::Handle* handle) override;

private:
    void start();
    void discoveryThread();
    double sinceRequest() const;
    void restartRequestTimer();

    Game* game;
    std::atomic<int> discoveryState{CREATED};
    std::atomic<bool> started{false};
    // The engine clock's count at the last request or completed update.
    std::atomic<int64_t> requestStart{0};
    std::map<std::string, GameFlow::GameServerInfo> published;
    std::map<std::string, GameFlow::GameServerInfo> pending;
    mutable Mutex lock;
    std::atomic<bool> updating{false};
    Timer waitTimer;
    std::thread thread;
    std::map<uint32_t, OnlineProfile*> profiles;
    PlayerProfile* offlineProfile;
    GameFlow::GameServerInfo automatch;
};
