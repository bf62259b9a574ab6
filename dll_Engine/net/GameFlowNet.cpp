// The game flow's network members. Until the network subsystem fills them
// they answer as in a single-player game: there is never a session.
#include "framework/GameFlow.h"

#include "framework/Framework.h"
#include "framework/PlayerProfile.h"
#include "net/ClientSession.h"
#include "net/GameSPY.h"

void GameFlow::initMultiplayerStuff() {}
void GameFlow::cleanupMultiplayerStuff() {}

void GameFlow::netStep() {
    if (gameSpy)
        gameSpy->Think();
}

void GameFlow::resetNetwork() {
    closeSession();
}

bool GameFlow::initHost(const CreateGameParams&) {
    return false;
}

void GameFlow::initGuest(const char*, int, void*, unsigned short, const char*) {}

void GameFlow::closeSession() {
    delete Framework::framework->session;
    Framework::framework->session = nullptr;
}

unsigned long GameFlow::getMyProfileId() {
    return currentProfile ? currentProfile->getId() : 0;
}

inetres_t GameFlow::setMyProfileId(unsigned long id, const char*) {
    // Online ids need the online service, which is not there.
    if (id > 9999)
        return -1;
    if (!localProfile->load(static_cast<unsigned>(id), nullptr))
        return -1;
    currentProfile = localProfile;
    return 0;
}

const char* GameFlow::getNetStepName() {
    return "none";
}
float GameFlow::getNetStepTimeout() {
    return 0.0f;
}

bool GameFlow::sendOrderMsg(const Handle&, const Handle&, int, int, void*, int) {
    return true;
}
bool GameFlow::sendEventMsg(int, const void*, unsigned, int) {
    return true;
}
void GameFlow::processOrdersFromOtherPlayers() {}
void GameFlow::multiplayerLoop() {}
void GameFlow::multiplayerLoopAdvanceAndProcessOrders() {}
