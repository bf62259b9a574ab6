#pragma once

#include "net/DataBlock.h"
#include "net/Session.h"

#include <cstdint>
#include <deque>
#include <string>

class DataLink;

// One player's end of a lock-step session: sends the player's requests and
// orders to the relay on one link, stamped with ticks and running ids, and
// sorts what arrives into the event channel, the participants' channels and,
// tick by tick, the orders channel. The host's player has one too, linked to
// the relay by a loop-back pair.
class ClientSession : public Session {
public:
    enum granted_t { GRANTED = 0, WAITING = 1, REFUSED = 2 };
    enum { HISTORY_SIZE = 64, DEFAULT_GAME_START_TIMEOUT = 180, MAX_BLOCKS_PER_CALL = 256 };

    ClientSession(int hostSettingsSize, int overviewSize, int participantInfoSize, bool isHost,
                  DataLink* link, void* hostSettings, GameSPY* service);
    virtual ~ClientSession();

    // ---- sending ----
    // Stamps and sends; the caller keeps the block. False when a MESSAGE is
    // held back because the command channel is closed.
    bool sendToServer(int participantId, DataBlock* block);
    void sendData(DataBlock* block);
    void requestJoining(const void* joinData, int length, const char* password, const char* buildText);
    void requestMigration(const char* sessionId, int tick);
    // The backup host computed before the loss: a new relay that names
    // another host is refused (-1 takes any).
    void expectMigrationHost(int participantId) { expectedMigrationHost = participantId; }
    // The last refusal of migrationGranted was for a relay of another host.
    bool migrationRefusedForHost() const { return refusedForHost; }
    void readyForStart();
    // Host only: the start preparation with the initial random seed.
    void beginSession(uint64_t seed);
    void abortNegotiations();
    void leaveNegotiation();
    void leaveGame();
    void sendHostSettings();
    void sendParticipantInfo(int participantId);
    void kickParticipant(int participantId, const char* reason);
    void finalizeMigration();

    // ---- receiving, one operation per phase ----
    granted_t joiningGranted(char* reason, unsigned size);
    granted_t migrationGranted(char* reason, unsigned size);
    void negotiate();
    bool receivedStartSignal();
    void receive();
    void negotiateMigration();
    bool migrationDone();

    // ---- turns and orders ----
    bool isTickReady(int tick) const;
    void advanceToTick(int tick);
    void openTurn() { turnEnded = false; }
    // Stops the local user's commands: from now on the user only watches.
    void closeCommandChannel() { commandChannelClosed = true; }
    bool isCommandChannelClosed() const { return commandChannelClosed; }
    Channel* getOrders() { return &orders; }

    // ---- participants and link ----
    int getMyParticipantId() const { return myParticipantId; }
    Participant* getMyParticipant() { return getParticipant(myParticipantId); }
    int getHostParticipantId() const { return hostParticipantId; }
    void setHostParticipantId(int id) { hostParticipantId = id; }
    bool removeParticipant(int participantId) { return Session::removeParticipant(participantId); }
    int getBackupHostParticipantId();
    void createHostSettingsAndHostParticipant();
    void setLinkToServer(DataLink* link);
    void closeLink();
    bool isConnectedToServer() const;
    DataLink* getLink() { return link; }

    bool isHosting() const { return isHost; }
    void setHosting(bool on) { isHost = on; }
    int getGameStartTimeout() const { return gameStartTimeout; }
    int getLastEndTurnTick() const { return lastEndTurnTick; }
    int getHistorySize() const { return int(history.size()); }

    bool startRequested = false;
    bool isBackupHost = false;

private:
    void send(DataBlock& block);
    void sendSimple(NetType type, int length = 0, const void* payload = nullptr);
    void signalServerDisconnected();
    // The next block of the link, null when none.
    DataBlock* next();

    DataLink* link;
    int myParticipantId = -1;
    int hostParticipantId = 0;
    int lastReceivedRunningId = -1;
    int nextRunningId = 1;
    int lastEndTurnTick = -1;
    int lastOrderRunningId = -1;
    Channel orders{0};
    DataBlock joinRequest;
    bool turnEnded = false;
    bool commandChannelClosed = false;
    std::deque<DataBlock*> history;
    std::string migrationSessionId;
    int migrationTick = 0;
    int expectedMigrationHost = -1;
    bool refusedForHost = false;
    int gameStartTimeout = DEFAULT_GAME_START_TIMEOUT;
    bool isHost;
};
