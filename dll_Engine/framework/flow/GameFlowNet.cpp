// The game flow's network members. Until the network subsystem fills them
// they answer as in a single-player game: there is never a session.
#include "framework/flow/GameFlow.h"

#include "framework/Framework.h"
#include "framework/flow/PlayerProfile.h"
#include "net/ClientSession.h"
#include "net/GameSPY.h"

void GameFlow::initMultiplayerStuff() {}
void GameFlow::cleanupMultiplayerStuff() {}

void GameFlow::netStep() {
    // Without a wrapper there is nothing to pump.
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
    // Cleared at once, because other members test this pointer before using the session.
    Framework::framework->session = nullptr;
}

unsigned long GameFlow::getMyProfileId() {
    // 0 stands for no current profile.
    return currentProfile ? currentProfile->getId() : 0;
}

inetres_t GameFlow::setMyProfileId(unsigned long id, const char* password) {
    // Ids above 9999 name online profiles; the wrapper answers "no backend"
    // while there is no service.
    if (id > 9999) {
        GameSPY* spy = gameSpy ? gameSpy : GameSPY::noBackend();
        inetres_t result = spy->setMyProfileId(id, password);
        PlayerProfile* online = result == IRES_OK ? getOnlineProfile() : nullptr;
        // Whatever goes wrong online, the local profile becomes current, so currentProfile does
        // not keep an earlier online one.
        currentProfile = online ? online : localProfile;
        // A failed call passes its own code on; success without a profile object becomes
        // IRES_UNSPECIFIED.
        return online ? IRES_OK : (result == IRES_OK ? IRES_UNSPECIFIED : result);
    }
    bool loaded = localProfile->load(static_cast<unsigned>(id), nullptr);
    // The local profile becomes current even when loading failed; only the return value tells.
    currentProfile = localProfile;
    return loaded ? IRES_OK : IRES_UNSPECIFIED;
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
void GameFlow::multiplayerLoopAdvanceAndProcessOrders() {
    Framework* fw = Framework::framework;
    advanceSubsystems();
    if (fw->session)
        fw->session->advanceToTick(fw->tickCount + 1);
    advanceTickCounter();
    if (fw->session)
        fw->session->openTurn();
    processOrdersFromOtherPlayers();
}
