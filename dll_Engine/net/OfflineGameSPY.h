#pragma once

#include "net/GameSPY.h"

// A wrapper without a service and without a game module behind it: every
// event operation does nothing. noBackend() is one; tests derive from it to
// answer only what they look at.
class OfflineGameSPY : public GameSPY {
public:
    OfflineGameSPY() = default;
    // A wrapper with its socket and pump thread, for tests of the service.
    OfflineGameSPY(const char* gameName, const char* secretKey, int port, int productId,
                   const char* versionText, int distributionId, const Settings& settings)
        : GameSPY(gameName, secretKey, port, productId, versionText, distributionId, settings) {}
    void reportServerKey(int, QueryBuffer*) override {}
    void reportPlayerKey(int, int, QueryBuffer*) override {}
    void reportTeamKey(int, int, QueryBuffer*) override {}
    void reportKeyList(int, KeyBuffer*) override {}
    std::string getDiscoveryKeys() override { return std::string(); }
    int reportCount(int) override { return 0; }
    void onReportError(int, const char*) override {}
    void onClientMessage(const char*, int) override {}
    void onDiscoveryCleared() override {}
    void onServerFound(const char*, GameServer&) override {}
    void onServerRemoved(const char*) override {}
    void onDiscoveryComplete() override {}
    // Nobody takes the connection: it is refused and freed.
    void onConnectAttempt(Connection* connection, unsigned, unsigned short, int, const unsigned char*,
                          int) override {
        connection->reject(reinterpret_cast<const unsigned char*>(""), 0);
        delete connection;
    }
    PlayerProfile* getOnlineProfile() override { return nullptr; }
    void onGlobalKeyChanged(const char*, const char*, const char*) override {}
    void onAccountDisconnected(int, const char*) override {}
    void onChatMessage(const char*, const char*, const char*) override {}
    void onChatAction(const char*, const char*, const char*) override {}
    void onChatNotice(const char*, const char*, const char*) override {}
    void onChatConnected(inetres_t) override {}
    void onChatDisconnected(const char*) override {}
    void onRoomEntered(const char*) override {}
    void onRoomLeft(const char*) override {}
    void onUserList(inetres_t, const char*, const std::vector<std::string>&) override {}
    void onUserJoined(const char*, const char*) override {}
    void onUserLeft(const char*, const char*, const char*, const char*) override {}
    void onGameStarted(const char*, GameServer*) override {}
    void onAutoMatchFailed() override {}
    void onUnused() override {}
    void idle(int) override {}
    bool isCanceled() override { return false; }
    void resetCancel() override {}
    void onNatDetected(bool, const NatRecord&) override {}
    Connection* createConnection(Connection::Handle*) override { return nullptr; }
};
