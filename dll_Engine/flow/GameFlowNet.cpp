// The game flow's network members: the multiplayer steps from hosting or
// joining through the lobby and the synchronised start into the match.
#include "flow/GameFlow.h"

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "foundation/Log.h"
#include "foundation/Random.h"
#include "framework/Framework.h"
#include "flow/IChecksum.h"
#include "flow/NetSteps.h"
#include "flow/PlayerProfile.h"
#include "lua/EventReactor.h"
#include "net/BlockRecords.h"
#include "net/ClientSession.h"
#include "net/DataLink.h"
#include "net/EntityPovRecord.h"
#include "net/GameSPY.h"
#include "net/Participant.h"
#include "net/ServerSession.h"
#include "net/SessionHooks.h"
#include "net/WireBytes.h"
#include "world/Entity.h"
#include "world/EntityPOV.h"
#include "world/Messenger.h"
#include "world/OrderReplay.h"
#include "world/World.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
Framework* fw() {
    return Framework::framework;
}
ClientSession* session() {
    return fw() ? fw()->session : nullptr;
}

// Gives the fallback when there is no framework, no configuration or no such key, so a missing key
// is no error here.
float configFloat(const char* name, float fallback) {
    CfgVar* v = fw() && fw()->config ? fw()->config->get(name) : nullptr;
    return v ? v->getFloat() : fallback;
}

// The relay reads END_TURN checksums through the flow's own checksum objects.
class FlowChecksum : public SessionChecksum {
public:
    // Takes ownership of sum and deletes it with this wrapper.
    explicit FlowChecksum(IChecksum* sum) : sum(sum) {}
    ~FlowChecksum() override { delete sum; }
    void read(const uint8_t* data, int length) override { sum->read(data, length); }
    uint32_t getValue() const override { return sum->value; }
    void reportMismatch(const SessionChecksum& other, int tick) override {
        // The cast holds only while both checksums being compared are FlowChecksum objects, that
        // is, while they come from makeChecksum.
        sum->reportMismatch(static_cast<const FlowChecksum&>(other).sum, tick);
    }
    IChecksum* sum;
};

// Gives null when there is no game flow or when the flow has no checksum to offer, so the caller
// of the hook must cope with null.
SessionChecksum* makeChecksum() {
    GameFlow* flow = fw() ? fw()->gameFlow : nullptr;
    IChecksum* sum = flow ? flow->createEmptyChecksum() : nullptr;
    return sum ? new FlowChecksum(sum) : nullptr;
}

// No phase of a network tick runs before that tick's orders are in.
bool turnAvailable(int tick) {
    // Without a session there is nobody to wait for and any tick may run. initHost and
    // NetStepJoining install this function in World::turnAvailable, and closeSession takes it out
    // again.
    ClientSession* s = session();
    return !s || s->isTickReady(tick);
}

// ---- the steps ----

// Back to the menu from a start that failed. The step that calls this is
// deleted by the stage change, so the flow comes as a copy of its reference.
void gameStartFailed(GameFlow& flow) {
    gEventReactor.postEvent("gamestart_timeout");
    flow.setNetStepStage(nullptr);
    flow.shutdownPlay();
    flow.goToMainMenu();
}

// The lobby, for the host and for a guest once admitted. The relay's timeouts are on while this
// step lives. Leaving it tells the other side, unless the match start is what ends it.
class NetStepNegotiating : public GameFlow::NetStep {
public:
    explicit NetStepNegotiating(GameFlow& flow) : flow(flow) {
        if (flow.relay)
            flow.relay->enableTimeouts(true);
    }
    ~NetStepNegotiating() override {
        if (flow.relay)
            flow.relay->enableTimeouts(false);
    }
    void step() override;
    // setNetStepStage calls this instead of deleting the step. The farewell needs the session,
    // which is why closeSession drops the step before it deletes the session. A machine with a
    // relay also aborts the negotiation.
    void leave() override {
        if (notifyOnLeave && session()) {
            session()->leaveNegotiation();
            if (flow.relay)
                session()->abortNegotiations();
        }
        delete this;
    }
    const char* name() override { return "NetStepNegotiating"; }

    GameFlow& flow;
    bool notifyOnLeave = true;
};

// The running match. Each step moves the network traffic, watches for the loss of the server and,
// on the backup host, keeps a standby relay registered. A lost server leads into the migration
// steps or ends the session.
class NetStepSession : public GameFlow::NetStep {
public:
    explicit NetStepSession(GameFlow& flow) : flow(flow) {
        // Both bits must be set: 0x11 and 273 (0x111) count as internet, while 0x01 masks to 0x01
        // and does not. The flag later chooses where a migration searches and how a backup host
        // registers.
        internet = (flow.hostedParams.gameType & 0x11) == 0x11;
        if (flow.relay)
            flow.relay->enableTimeouts(true);
        statistics.reset();
    }
    ~NetStepSession() override {
        if (flow.relay)
            flow.relay->enableTimeouts(false);
    }
    void step() override;
    const char* name() override { return "NetStepSession"; }

    GameFlow& flow;
    Timer statistics;
    bool internet = false;
};

// Holds a machine whose match is loaded until the start signal arrives. Construction reports this
// player ready; the signal then finishes the launch and moves on to NetStepSession, while a
// timeout takes the player back to the menu.
class NetStepWaitingForStartSignal : public GameFlow::NetStep {
public:
    explicit NetStepWaitingForStartSignal(GameFlow& flow) : flow(flow) {
        if (session())
            session()->readyForStart();
        timer.reset();
    }
    void step() override {
        if (flow.relay)
            flow.relay->receive(false);
        ClientSession* s = session();
        // The signal is tested before the clock, so one that arrives in the same step as the
        // timeout still starts the match. Without a session timeout() is 0, and the start fails as
        // soon as the timer reads above zero.
        if (s && s->receivedStartSignal()) {
            flow.launchPlayFinal();
            flow.setNetStepStage(new NetStepSession(flow));
        } else if (timer.getTime() > double(timeout())) {
            gameStartFailed(flow);
        }
    }
    const char* name() override { return "NetStepWaitingForStartSignal"; }
    float timeLeft() override { return float(timeout() - timer.getTime()); }
    int timeout() const { return session() ? session()->getGameStartTimeout() : 0; }

    GameFlow& flow;
    Timer timer;
};

// Asks the host for admission over an open link. The constructor creates the client session and
// publishes it in the framework; until the host grants the request this step is responsible for
// closing that session again.
class NetStepJoining : public GameFlow::NetStep {
public:
    NetStepJoining(GameFlow& flow, DataLink* link, const std::vector<uint8_t>& joinData,
                   const std::string& password)
        : flow(flow) {
        timeout = configFloat("joinTimeout", 30.0f);
        ClientSession* s = new ClientSession(flow.getHostSettingsSize(), flow.getGameOverviewSize(),
                                             flow.getParticipantInfoSize(), false, link,
                                             flow.getHostSettings(), flow.gameSpy);
        fw()->session = s;
        World::turnAvailable = turnAvailable;
        s->requestJoining(joinData.data(), int(joinData.size()), password.c_str(), flow.getBuildNumber());
        timer.reset();
    }
    ~NetStepJoining() override {
        // closeSession calls setNetStepStage itself. That nested call finds no current step,
        // because the outer one cleared the pointer before leave(), so this object is not deleted
        // twice.
        if (closeOnLeave)
            flow.closeSession();
    }
    void step() override {
        char reason[256] = {};
        ClientSession* s = session();
        // A missing session counts as a refusal, with an empty reason.
        ClientSession::granted_t answer =
            s ? s->joiningGranted(reason, sizeof reason) : ClientSession::REFUSED;
        if (answer == ClientSession::GRANTED) {
            // Must be cleared before the stage change; otherwise the destructor would close the
            // session that the lobby step is about to use.
            closeOnLeave = false;
            flow.setNetStepStage(new NetStepNegotiating(flow));
        } else if (answer == ClientSession::WAITING) {
            if (timer.getTime() > double(timeout)) {
                flow.setNetStepStage(nullptr);
                gEventReactor.postEvent("joingame_timeout");
            }
        } else {
            // The stage change deletes this step, so only locals and globals may be used after it.
            // The reason lies in a buffer on the stack and is still valid for the event.
            flow.setNetStepStage(nullptr);
            gEventReactor.postEvent("joingame_refused", reason);
        }
    }
    const char* name() override { return "NetStepJoining"; }
    float timeLeft() override { return float(timeout - timer.getTime()); }

    GameFlow& flow;
    float timeout = 30.0f;
    Timer timer;
    bool closeOnLeave = true;
};

// Waits for the link to a host to open and owns it until then. It also keeps the join data and
// password for NetStepJoining, which sends them once the link stands.
class NetStepConnecting : public GameFlow::NetStep {
public:
    enum { TIMEOUT = 15 };
    NetStepConnecting(GameFlow& flow, DataLink* link, const void* data, int length, const char* password)
        : flow(flow), link(link), password(password ? password : "") {
        // Copied, so the caller's buffer need not outlive the constructor; null data or a length
        // of zero or less leaves the join data empty.
        if (data && length > 0)
            joinData.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
        timer.reset();
    }
    ~NetStepConnecting() override { delete link; }
    void step() override {
        // initGuest passes a null link when no usable connection came about, so that failure is
        // reported here, on the first step, as a refusal.
        if (!link || link->isClosed()) {
            flow.setNetStepStage(nullptr);
            gEventReactor.postEvent("joingame_refused");
        } else if (link->isConnected()) {
            // The link passes to the next step, and the null keeps this destructor from deleting
            // it. The new step is constructed before this one is deleted, so passing joinData and
            // password by reference is valid.
            DataLink* handed = link;
            link = nullptr;
            flow.setNetStepStage(new NetStepJoining(flow, handed, joinData, password));
        } else if (timer.getTime() > double(TIMEOUT)) {
            flow.setNetStepStage(nullptr);
            gEventReactor.postEvent("joingame_timeout");
        }
    }
    const char* name() override { return "NetStepConnecting"; }
    float timeLeft() override { return float(TIMEOUT - timer.getTime()); }

    GameFlow& flow;
    DataLink* link;
    std::vector<uint8_t> joinData;
    std::string password;
    Timer timer;
};

void NetStepNegotiating::step() {
    if (flow.relay)
        flow.relay->receive(flow.IsGameCreator());
    ClientSession* s = session();
    if (!s)
        return;
    // The order matters: processNegotiationEvents sets startRequested when it reads
    // PREPARE_FOR_START, so a start received now is acted on in this same step.
    s->negotiate();
    flow.processNegotiationEvents();
    // The start replaces this step; the lobby's events below still go out
    // (the start may come in the frame the lobby began), through the flow.
    GameFlow& f = flow;
    if (s->startRequested) {
        // The step ends because the match begins, so leave() must not tell the others that this
        // player quits. This also holds on the failure path, which drops the step too.
        notifyOnLeave = false;
        // Switched off ahead of launchPlay; the destructor would do it only after the launch has
        // returned.
        if (f.relay)
            f.relay->enableTimeouts(false);
        if (!f.launchPlay()) {
            gameStartFailed(f);
            return;
        }
        f.setNetStepStage(new NetStepWaitingForStartSignal(f));
    }
    // The flags live in the flow, not in the step, so they can still be read after the stage
    // change. Clearing each one makes its event go out once per signal.
    if (f.startNegotiationSignal) {
        gEventReactor.postEvent("negotiation_start");
        f.startNegotiationSignal = false;
    }
    if (f.endNegotiationSignal) {
        gEventReactor.postEvent("negotiation_end");
        f.endNegotiationSignal = false;
    }
}

void NetStepSession::step() {
    ClientSession* s = session();
    if (!s)
        return;
    // Read before anything is received, so the choice after a lost server rests on the backup host
    // known when the step began.
    const int backupHost = s->getBackupHostParticipantId();
    const bool backup = backupHost == s->getMyParticipantId();
    if (flow.relay)
        flow.relay->receive(false);
    s->receive();
    // False means a SERVER_DISCONNECTED event was read. The match is paused here, and
    // NetStepMigrationWait resumes it once the migration is done.
    if (!flow.processSessionEvents()) {
        flow.pause();
        GameFlow& f = flow;
        // Three outcomes: with own id 3, a backup host of 3 makes this machine take over, -1 means
        // nobody can and the session ends, and 5 makes it search for the relay of participant 5.
        if (backup) {
            gEventReactor.postEvent("migration_begin");
            f.setNetStepStage(netsteps::newMigrationNegotiate(f));
        } else if (backupHost == -1) {
            gEventReactor.postEvent("server_disconnected");
            f.setNetStepStage(nullptr);
        } else {
            gEventReactor.postEvent("migration_begin");
            f.setNetStepStage(netsteps::newMigrationSearch(f, internet, backupHost));
        }
        return;
    }
    // The timer restarts even when no update was due, so statistics go out at the next full period
    // in which play is running and its end is not requested.
    if (statistics.getTime() > 180.0) {
        if (flow.gameState == GameFlow::PLAY && !flow.endPlayRequested)
            flow.updateGameStats(false);
        statistics.reset();
    }
    s->isBackupHost = backup;
    // The standby relay is prepared as soon as this machine becomes the backup host, because it
    // has to exist when the host goes. The isRegistered test keeps a registered machine from
    // repeating this, and an existing relay is reused.
    if (backup && flow.gameSpy && !flow.gameSpy->isRegistered()) {
        if (!flow.relay)
            flow.relay = new ServerSession(flow.getHostSettingsSize(), flow.getGameOverviewSize(),
                                           flow.getParticipantInfoSize(), flow.getHostSettings(),
                                           s->getMyParticipantId(), flow.gameSpy);
        flow.gameSpy->listen(true);
        flow.gameSpy->registerGame(internet);
    }
}
} // namespace

// Gives the migration steps, which live in another file, a way into the match step, whose class is
// local to this one.
GameFlow::NetStep* netsteps::newSession(GameFlow& flow) {
    return new NetStepSession(flow);
}

// ---- members ----

void GameFlow::initMultiplayerStuff() {
    // POSIX sockets need no start-up.
    sessionHooks().createEmptyChecksum = makeChecksum;
}

void GameFlow::cleanupMultiplayerStuff() {}

void GameFlow::netStep() {
    if (gameSpy)
        gameSpy->Think();
    if (currentNetStep)
        currentNetStep->step();
    // Fetched after the step, which may have created or closed the session. The beat goes out at
    // most once per 3.0 on the timer, whichever step is current.
    ClientSession* s = session();
    if (s && beatTimer.getTime() >= 3.0) {
        DataBlock beat(-1, BEAT, 0, 0, 0, nullptr);
        s->sendToServer(-1, &beat);
        beatTimer.reset();
    }
}

// Takes ownership of next and makes the current step leave, which normally deletes it. A step that
// calls this must not touch its own members afterwards. The next step is already constructed at
// this point, so its constructor runs before the old step's destructor.
void GameFlow::setNetStepStage(NetStep* next) {
    gEventReactor.dprintf("GameFlow::setNetStepStage: %s -> %s",
                          currentNetStep ? currentNetStep->name() : "N/A", next ? next->name() : "N/A");
    if (NetStep* current = currentNetStep) {
        // Cleared before leave(), because leaving may come back here through closeSession; the
        // nested call then finds nothing to leave.
        currentNetStep = nullptr;
        current->leave();
    }
    currentNetStep = next;
}

void GameFlow::resetNetwork() {
    closeSession();
}

// Builds the relay first and then the host's own client session on the relay's loopback, so the
// host takes part through the same session class as a guest. Returns false, with everything closed
// again, when registration fails.
bool GameFlow::initHost(const CreateGameParams& params) {
    hostedParams = params;
    relay = new ServerSession(getHostSettingsSize(), getGameOverviewSize(), getParticipantInfoSize(),
                              getHostSettings(), 0, gameSpy);
    fw()->session = new ClientSession(getHostSettingsSize(), getGameOverviewSize(), getParticipantInfoSize(),
                                      true, relay->getLoopback(true), getHostSettings(), gameSpy);
    World::turnAvailable = turnAvailable;
    if (gameSpy) {
        gameSpy->listen(true);
        inetres_t result = IRES_OK;
        // 17 (0x11) registers as an internet game and 273 (0x111) skips registration, so its
        // result stays IRES_OK; the remaining types register with false.
        if (params.gameType == 17)
            result = gameSpy->registerGame(true);
        else if (params.gameType != 273)
            result = gameSpy->registerGame(false);
        // A game the service refused (its port taken, no backend) leaves
        // no session behind.
        if (result != IRES_OK) {
            closeSession();
            return false;
        }
    }
    signalStartNegotiation();
    setNetStepStage(new NetStepNegotiating(*this));
    return true;
}

void GameFlow::initGuest(const char* address, int joinDataLength, void* joinData, unsigned short port,
                         const char* password) {
    // A guest's record of the game it joins: one reached through a
    // negotiation (a NAT port) is on the internet, so that its migration
    // searches there and a backup host reports there; nothing of a game
    // this machine hosted before stays.
    hostedParams = CreateGameParams();
    hostedParams.gameType = port != 0 ? 0x11 : 0x01;
    static const unsigned char empty[1] = {0};
    GameSPY::Connection* c = gameSpy && address ? gameSpy->connect(address, empty, 0, 0, port) : nullptr;
    // The cast gives null both for no connection and for one that is not a DataLink; the latter is
    // deleted here because nobody else would hold it.
    DataLink* link = dynamic_cast<DataLink*>(c);
    if (c && !link)
        delete c;
    setNetStepStage(new NetStepConnecting(*this, link, joinData, joinDataLength, password));
}

// Ends the step, the registration, the client session and the relay, in that order. The step goes
// first because its farewell uses the session, and the session goes before the relay whose
// loopback it may be using. It also serves a half-built session, since deleting null does nothing.
void GameFlow::closeSession() {
    if (gameSpy)
        gameSpy->Think();
    setNetStepStage(nullptr);
    if (gameSpy)
        gameSpy->unregisterGame();
    delete fw()->session;
    fw()->session = nullptr;
    // Only this file's own hook is removed; a different function installed there stays.
    if (World::turnAvailable == turnAvailable)
        World::turnAvailable = nullptr;
    delete relay;
    relay = nullptr;
    isMultiplayer = false;
}

unsigned long GameFlow::getMyProfileId() {
    return currentProfile ? currentProfile->getId() : 0;
}

namespace {
// The wrapper's last step of setMyProfileId: the online profile of the id,
// loaded with the password unless it already is.
inetres_t loadOnlineProfile(PlayerProfile* profile, unsigned id, const char* password) {
    if (profile->getId() == id && profile->isValid())
        return IRES_OK;
    return profile->load(id, password) ? IRES_OK : IRES_UNSPECIFIED;
}
// The bool exists only so that its initialiser runs: the comma expression installs the loader
// during static initialisation, before anyone calls setMyProfileId.
const bool profileLoaderInstalled = (GameSPY::setProfileLoader(loadOnlineProfile), true);
} // namespace

inetres_t GameFlow::setMyProfileId(unsigned long id, const char* password) {
    // Ids above 9999 name online profiles; the wrapper answers "no backend"
    // while there is no service.
    if (id > 9999) {
        GameSPY* spy = gameSpy ? gameSpy : GameSPY::noBackend();
        inetres_t result = spy->setMyProfileId(id, password);
        PlayerProfile* online = result == IRES_OK ? getOnlineProfile() : nullptr;
        // After a failed online login the local profile becomes current, so currentProfile does
        // not keep an earlier online one. A login that succeeds without yielding a profile is
        // reported as IRES_UNSPECIFIED.
        currentProfile = online ? online : localProfile;
        return online ? IRES_OK : (result == IRES_OK ? IRES_UNSPECIFIED : result);
    }
    bool loaded = localProfile->load(static_cast<unsigned>(id), nullptr);
    // Made current whether or not the load succeeded; the caller learns of a failure only from the
    // result.
    currentProfile = localProfile;
    return loaded ? IRES_OK : IRES_UNSPECIFIED;
}

const char* GameFlow::getNetStepName() {
    return currentNetStep ? currentNetStep->name() : "none";
}

float GameFlow::getNetStepTimeout() {
    return currentNetStep ? currentNetStep->timeLeft() : 0.0f;
}

// The answer travels through the host's own session to the relay, so the refused joiner is named
// inside the record rather than by the block's address. Without a session nothing is sent.
void GameFlow::refuseJoining(int participantId, int code, const char* reason) {
    blockrec::JoiningRefused r;
    r.participantId = participantId;
    r.code = code;
    wire::putText(reinterpret_cast<uint8_t*>(r.reason), sizeof r.reason, reason);
    DataBlock b(-1, JOINING_REFUSED, 0, 0, 0, nullptr);
    blockrec::write(b, r);
    if (session())
        session()->sendToServer(-1, &b);
}

namespace {
// True when a zero byte lies within the field, which makes it fit for strcmp without reading past
// its end.
bool terminatedField(const uint8_t* at, size_t size) {
    return std::memchr(at, 0, size) != nullptr;
}
} // namespace

// Handles the lobby's events for host and guest; a non-null relay marks the host's side. A break
// inside a case leaves only the switch, so a block that is ignored or refused still reaches the
// removal at the end of the loop.
void GameFlow::processNegotiationEvents() {
    ClientSession* s = session();
    if (!s)
        return;
    Channel* ev = s->getEvents();
    ev->resetIterator();
    while (DataBlock* b = ev->getNextDataBlock()) {
        const uint8_t* p = b->payload;
        switch (b->type) {
        case REQUEST_JOIN: {
            using JR = blockrec::JoinRequest;
            // Only a machine with a relay answers join requests. The exact length and the
            // terminators are checked before the fields are read, and a malformed request is
            // dropped without an answer.
            if (!relay || b->length != JR::SIZE || !terminatedField(p + JR::PASSWORD_AT, JR::PASSWORD_SIZE) ||
                !terminatedField(p + JR::BUILD_AT, JR::BUILD_SIZE))
                break;
            const int id = wire::getInt(p);
            const uint32_t profile = wire::get32(p + JR::PROFILE_AT);
            const char* password = reinterpret_cast<const char*>(p + JR::PASSWORD_AT);
            const char* build = reinterpret_cast<const char*>(p + JR::BUILD_AT);
            if (gameSpy && gameSpy->isPublic() && (profile == 0 || profile == 0xFFFFFFFFu)) {
                refuseJoining(id, 7, "GameSPY profile needed; this is online game session");
                break;
            }
            // The profile id is the joiner's word: the service confirms it.
            if (gameSpy && gameSpy->isPublic() &&
                (!terminatedField(p + JR::PROOF_AT, JR::PROOF_SIZE) ||
                 gameSpy->inetCheckJoinProof(profile, gameSpy->getProfileChallenge(),
                                             reinterpret_cast<const char*>(p + JR::PROOF_AT)) != IRES_OK)) {
                refuseJoining(id, 7, "the online service does not confirm this profile");
                break;
            }
            // The checks run in a fixed order and the first that fails picks the code. A joiner
            // with both an old build and a wrong password gets 4 and does not hear about the
            // password.
            if (std::strcmp(build, getBuildNumber()) != 0) {
                refuseJoining(id, 4, "incorrect version");
                break;
            }
            if (hostPasswordRequired() && std::strcmp(password, hostedParams.password) != 0) {
                refuseJoining(id, 1, "wrong password");
                break;
            }
            if (!canJoinNewParticipant()) {
                refuseJoining(id, 3, "canJoinNewParticipant() returned 0");
                break;
            }
            Participant* joiner = new Participant(id);
            joiner->recordBlock = new DataBlock(-1, PARTICIPANT_INFO, 0, 0, 0, nullptr);
            wire::putInt(joiner->recordBlock->payload, id);
            // The participant's id fills the first four bytes of the record, so the info derived
            // from the join data starts at offset 4. The length is set only once this has
            // succeeded.
            if (!fillParticipantInfo(b->payload + JR::JOIN_DATA_AT, joiner->recordBlock->payload + 4,
                                     profile)) {
                delete joiner;
                refuseJoining(id, 6, "No free slots");
                break;
            }
            joiner->recordBlock->length = blockrec::ParticipantRecord::SIZE;
            s->addParticipant(joiner);
            // A copy, so that changing the type for the answer leaves the participant's own record
            // as PARTICIPANT_INFO.
            DataBlock grant(*joiner->recordBlock);
            grant.type = JOINING_GRANTED;
            s->sendToServer(-1, &grant);
            processNegotiationUpdate();
            break;
        }
        case JOINING_INFO_END:
            // Until this block arrives a guest's picture of the lobby is incomplete, and the cases
            // below hold back their updates while joined is false.
            joined = true;
            if (processJoiningGranted()) {
                signalStartNegotiation();
                processNegotiationUpdate();
            } else {
                signalEndNegotiation();
            }
            break;
        case ABORT_NEGOTIATIONS:
        case SERVER_DISCONNECTED:
            signalEndNegotiation();
            break;
        case HOST_SETTINGS:
        case PARTICIPANT_JOINED:
        case PARTICIPANT_INFO:
            // For guests only; the host runs the update itself when it admits a player or accepts
            // a change.
            if (!relay && joined)
                processNegotiationUpdate();
            break;
        case REQUEST_PARTICIPANT_INFO_CHANGE:
            if (relay && b->length == blockrec::ParticipantRecord::SIZE) {
                processRequestForParticipantInfoChange(wire::getInt(p), b->payload + 4);
                processNegotiationUpdate();
            }
            break;
        case PARTICIPANT_DISCONNECTED:
            if (b->length >= 4 && relay)
                processParticipantLeftNegotiation(wire::getInt(p));
            if (joined)
                processNegotiationUpdate();
            break;
        case PREPARE_FOR_START: {
            blockrec::RandomSeed seed;
            if (blockrec::read(*b, seed)) {
                // The seed is stored before the start is requested, because the step launches the
                // match right after this method returns.
                initialRandomSeed = seed.seed;
                s->startRequested = true;
            }
            break;
        }
        case CHAT: {
            blockrec::Chat chat;
            if (blockrec::read(*b, chat))
                processChatMsg(chat.senderId, chat.text, chat.mode);
            break;
        }
        default:
            break;
        }
        delete ev->removeCurrentDataBlock();
    }
    ev->clear();
}

// Gives false only when the server's loss was among the events. The loop still runs to its end, so
// chat and resets queued behind that event are handled too. Without a session it gives true, which
// keeps the caller from starting a migration.
bool GameFlow::processSessionEvents() {
    ClientSession* s = session();
    if (!s)
        return true;
    bool linked = true;
    Channel* ev = s->getEvents();
    ev->resetIterator();
    while (DataBlock* b = ev->getNextDataBlock()) {
        switch (b->type) {
        case SERVER_DISCONNECTED:
            linked = false;
            break;
        case CHAT: {
            blockrec::Chat chat;
            if (blockrec::read(*b, chat))
                processChatMsg(chat.senderId, chat.text, chat.mode);
            break;
        }
        case POVS_RESET: {
            // The payload must be a whole number of records; a block with a remainder is ignored
            // entirely rather than applied in part.
            if (b->length % povrecord::SIZE != 0 || !fw()->world)
                break;
            std::vector<EntityPOV> keep;
            for (int at = 0; at + povrecord::SIZE <= b->length; at += povrecord::SIZE) {
                EntityPOV pov;
                povrecord::read(b->payload + at, pov);
                // Records whose entity does not exist in this world are left out.
                if (fw()->world->getEntity(pov.handle))
                    keep.push_back(pov);
            }
            fw()->world->setEntityPOVs(keep);
            statusText = "RUNNING UNDER CHECKSUM ERROR...";
            break;
        }
        case POVS_RESET_END: {
            // Closes the exchange that processOrder opens with POVS_READY_FOR_RESET: the views
            // arrive, their end is marked, and this answer reports the machine ready to go on.
            DataBlock ready(-1, POVS_READY_TO_CONTINUE, 0, 0, 0, nullptr);
            s->sendToServer(-1, &ready);
            break;
        }
        case RESET_RANDOM_SEED: {
            blockrec::RandomSeed seed;
            // Set before any later tick, alike on every machine; the bus only tells.
            if (blockrec::read(*b, seed)) {
                if (fw()->random)
                    fw()->random->setSeed(seed.seed);
                gEventReactor.postEvent("reset_random_seed", static_cast<unsigned long long>(seed.seed));
            }
            break;
        }
        default:
            break;
        }
        delete ev->removeCurrentDataBlock();
    }
    return linked;
}

namespace {
// Orders and events share one MESSAGE layout: sender and target handles
// (unique id, then slot index), kind, tick, then the parameter words.
enum { ORDER_HEADER = 24 };

void sendMessageBlock(const Handle& sender, const Handle& target, int kind, int tick, const void* data,
                      int bytes) {
    ClientSession* s = session();
    if (!s || bytes < 0 || bytes > Messenger::MAX_WORDS * 4)
        return;
    // Six ints of four bytes make the 24-byte header, so an order with 3 parameter words becomes a
    // block of 36 bytes. A size out of range was already turned away above, without a message.
    DataBlock b(-1, MESSAGE, 0, 0, ORDER_HEADER + bytes, nullptr);
    wire::putInt(b.payload, sender.getId());
    wire::putInt(b.payload + 4, sender.getIndex());
    wire::putInt(b.payload + 8, target.getId());
    wire::putInt(b.payload + 12, target.getIndex());
    wire::putInt(b.payload + 16, kind);
    wire::putInt(b.payload + 20, tick);
    if (bytes > 0 && data)
        std::memcpy(b.payload + ORDER_HEADER, data, size_t(bytes));
    // Stamped for a later tick; nothing leaves while the command channel is closed.
    s->sendToServer(s->getMyParticipantId(), &b);
}

void dropped(const DataBlock* b, const char* why) {
    gEventReactor.dprintf("GameFlow: dropped %s of participant %d for tick %d: %s", b->typeToString(),
                          b->participantId, b->tick, why);
    if (fw() && fw()->log)
        fw()->log->append("Dropped %s of participant %d for tick %d: %s\n", b->typeToString(),
                          b->participantId, b->tick, why);
}
} // namespace

bool GameFlow::sendOrderMsg(const Handle& sender, const Handle& receiver, int type, int tickNo, void* params,
                            int count) {
    // Clamps the count instead of refusing the order: a negative one sends no parameters and one
    // above MAX_WORDS loses the excess. The result is true even when no session exists to send
    // through.
    if (count < 0 || count > Messenger::MAX_WORDS)
        count = count < 0 ? 0 : Messenger::MAX_WORDS;
    sendMessageBlock(sender, receiver, type, tickNo, params, count * 4);
    return true;
}

bool GameFlow::sendEventMsg(int eventId, const void* data, unsigned size, int tickNo) {
    // Compared as unsigned before the cast, so a huge size is cut to the limit instead of turning
    // negative.
    const int bytes = size > unsigned(Messenger::MAX_WORDS * 4) ? Messenger::MAX_WORDS * 4 : int(size);
    sendMessageBlock(Handle(), Handle(), eventId, tickNo, data, bytes);
    return true;
}

// Carries out one block of the current tick's orders. The block stays with the channel: this
// method does not delete it, and processOrdersFromOtherPlayers clears the channel afterwards.
void GameFlow::processOrder(DataBlock* b) {
    Framework* f = fw();
    switch (b->type) {
    case PARTICIPANT_DISCONNECTED:
    case PARTICIPANT_LEFT_GAME:
        if (b->length >= 4)
            participantLeftGameOrDisconnected(wire::getInt(b->payload), b->type == PARTICIPANT_DISCONNECTED);
        break;
    case MESSAGE: {
        // A block shorter than its header gives a negative count: 20 bytes would give -4, which
        // the test below rejects before any header field is read.
        const int bytes = b->length - ORDER_HEADER;
        if (bytes < 0 || bytes > Messenger::MAX_WORDS * 4) {
            dropped(b, "wrong length");
            break;
        }
        // The relay stamped the real sender: its party is what it may command.
        const int party = partyOfParticipant(b->participantId);
        if (party < 0) {
            dropped(b, "participant without a party");
            break;
        }
        // The block holds the unique id before the slot index, while Handle takes the index first,
        // hence offset 4 before offset 0.
        const Handle sender(wire::getInt(b->payload + 4), wire::getInt(b->payload));
        Handle target(wire::getInt(b->payload + 12), wire::getInt(b->payload + 8));
        const int kind = wire::getInt(b->payload + 16);
        // Moved into this tick's channel by its header's tick: the same on every machine.
        const int tick = b->tick;
        const uint8_t* data = b->payload + ORDER_HEADER;
        // Only the words the block carried; the rest stay zero.
        Message::Parameter words[Message::NUM_PARAMETERS];
        std::memset(words, 0, sizeof words);
        std::memcpy(words, data, size_t(bytes));
        // An id of -1 marks an event, which has no receiving entity. Its permission therefore
        // comes from networkEventAllowed, while an order is judged by who owns the receiver.
        if (target.getId() == -1) {
            if (!networkEventAllowed(kind, data, bytes, party)) {
                dropped(b, "event refused for the party");
                break;
            }
            if (!f->messenger || !f->messenger->injectEventBlock(kind, data, bytes, tick)) {
                dropped(b, "bad event");
                break;
            }
        } else {
            Entity* e = f->world ? f->world->getEntity(target) : nullptr;
            // An order reaches only entities of the sender's own party; a receiver that no longer
            // exists is dropped with the same message.
            if (!e || e->getPlayer() != party) {
                dropped(b, "receiver not of the sender's party");
                break;
            }
            // The word count rounds up, so 5 bytes count as 2 words.
            if (!f->messenger || !f->messenger->injectMessageBlock(sender, target, kind, tick, data, bytes,
                                                                   (bytes + 3) / 4, party)) {
                dropped(b, "bad order");
                break;
            }
        }
        // Reached only by accepted blocks, because each refusal above breaks out of the switch;
        // the replay thus records what was really injected.
        if (f->orderReplay)
            f->orderReplay->store(sender, target, kind, tick, words, (bytes + 3) / 4, party);
        break;
    }
    case END_REPLAY:
        signalEndPlay();
        break;
    case POVS_MISMATCH: {
        // The record of END_TURN t is the sum of the tick simulated DELAY_IN_TURNS earlier.
        const int differing = b->tick - Session::DELAY_IN_TURNS;
        // Only the first mismatch fixes checksumErrorTick; later ones keep it but still send the
        // answer below.
        if (!checksumError) {
            checksumErrorTick = differing;
            gEventReactor.dprintf("GameFlow: checksum mismatch at tick %d", differing);
            if (f->log)
                f->log->append("Checksum mismatch at tick %d\n", differing);
        }
        checksumError = true;
        statusText = "RUNNING UNDER CHECKSUM ERROR...";
        if (ClientSession* s = session()) {
            DataBlock ready(-1, POVS_READY_FOR_RESET, 0, 0, 0, nullptr);
            s->sendToServer(-1, &ready);
        }
        break;
    }
    case CHEAT: {
        if (partyOfParticipant(b->participantId) < 0) {
            dropped(b, "participant without a party");
            break;
        }
        // The text is handed on as a C string, so its terminator must lie within the block's
        // length.
        if (b->length <= 0 || !std::memchr(b->payload, 0, size_t(b->length))) {
            dropped(b, "unterminated text");
            break;
        }
        processCheat(reinterpret_cast<const char*>(b->payload));
        break;
    }
    default:
        break;
    }
}

// Works through the channel in its own order and empties it in one go at the end, unlike the event
// loops, which remove block by block.
void GameFlow::processOrdersFromOtherPlayers() {
    ClientSession* s = session();
    if (!s)
        return;
    Channel* orders = s->getOrders();
    orders->resetIterator();
    while (DataBlock* b = orders->getNextDataBlock())
        processOrder(b);
    orders->clear();
}

// Runs at most one tick of a network match. When the next tick is ready it sends this machine's
// checksum with END_TURN and then advances; otherwise it returns and leaves the tick to a later
// call.
void GameFlow::multiplayerLoop() {
    Framework* f = fw();
    ClientSession* s = session();
    if (!s)
        return;
    // While waiting, surplus time is discarded: with a tick length of 0.1, an accumulator of 0.35
    // falls back to 0.1, so a long wait does not build up a row of overdue ticks.
    if (!s->isTickReady(f->tickCount + 1)) {
        // Waiting for the turn: the play timer keeps at most the one due tick.
        if (tickAccumulator > f->tickLength)
            tickAccumulator = f->tickLength;
        return;
    }
    flushTick();
    uint8_t record[IChecksum::RECORD_BYTES] = {};
    int length = 0;
    if (IChecksum* c = createEmptyChecksum()) {
        // Computed before the subsystems advance, so the sum describes the state this tick starts
        // from. Without a checksum object END_TURN still goes out, with a length of 0.
        c->compute(false);
        length = std::clamp(c->write(record), 0, int(IChecksum::RECORD_BYTES));
        // During play the list takes over the object; in another state nobody keeps it, so it is
        // deleted here.
        if (gameState == PLAY)
            tickChecksums.push_back(c);
        else
            delete c;
    }
    // Stamped with the tick up to which this player's orders are complete.
    DataBlock end(-1, END_TURN, 0, 0, length, record);
    s->sendToServer(-1, &end);
    multiplayerLoopAdvanceAndProcessOrders();
}

void GameFlow::multiplayerLoopAdvanceAndProcessOrders() {
    Framework* f = fw();
    advanceSubsystems();
    // The counter moves only after this call, hence the + 1: at tickCount 41 the session goes to
    // 42. The new turn is opened after that, and its orders are processed last, when session and
    // counter agree on the tick.
    if (f->session)
        f->session->advanceToTick(f->tickCount + 1);
    advanceTickCounter();
    if (f->session)
        f->session->openTurn();
    processOrdersFromOtherPlayers();
}
