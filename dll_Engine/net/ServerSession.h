#pragma once

#include "foundation/Timer.h"
#include "net/Session.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class DataBlock;
class DataLink;

// The host's relay: takes links from joining players, runs the first half
// of the join handshake, forwards join and change requests to the host's own
// session, distributes lobby records, chat, orders and events, times out
// silent participants, announces each tick all participants ended, compares
// their checksums and drives the reset of diverged entity states. What only
// the host may say it takes from the host participant's link alone.
class ServerSession : public Session {
public:
    enum {
        DEFAULT_CLIENT_TIMEOUT = 15,
        PING_PERIOD = 5,
        DEFAULT_JOIN_TIMEOUT = 30,
        // Links that have not yet asked to join.
        MAX_PENDING = 16,
        // Blocks taken from one link in one receive.
        MAX_BLOCKS_PER_LINK = 256,
        // Protocol breaks a participant may commit before it is dropped.
        MAX_VIOLATIONS = 16,
        // How far ahead of the announced tick an END_TURN may be.
        END_TURN_WINDOW = 64,
        // Receives a refused or kicked link is kept for, unless its far end
        // closes it first (having read its last block).
        CLOSING_FRAMES = 100,
        // Blocks a participant may re-send to a new host, and the span of
        // running ids they may cover (the relay's gaps: chat to others).
        MAX_RESENT = 64,
        RESENT_ID_SPAN = 128,
    };

    ServerSession(int hostSettingsSize, int overviewSize, int participantInfoSize, void* hostSettings,
                  int hostParticipantId, GameSPY* service);
    ~ServerSession();

    void receive(bool acceptNewClients);
    // An incoming connection; the relay takes the link.
    void onConnectAttempt(DataLink* link, unsigned ip, unsigned short port, int latency,
                          const unsigned char* data, unsigned length);
    DataLink* getLoopback(bool hostSide);
    void distribute(DataBlock* block, int exceptedParticipant);
    void sendEndTurn(int tick);
    bool sendData(DataLink* link, DataBlock* block, int runningId);
    DataLink* getLink(int participantId);
    int getLatency(int participantId);
    void closeLinks();
    void enableTimeouts(bool on) { timeoutsEnabled = on; }
    void forceChecksumMismatch() { forceMismatch = true; }
    void initMigration();
    // Who may re-attach to this relay as the new host's: the match's session
    // id and the participants the new host's session knew in the match.
    // matchTick: the new host's own tick. A participant may resume only within
    // the turn window of it; one that asks for another tick is dropped.
    void expectMigration(const std::string& sessionId, const std::set<int>& participantIds, int matchTick);

    int getHostParticipantId() const { return hostParticipantId; }
    int getResetTick() const { return resetTick; }
    int getPendingCount() const { return int(pending.size()); }
    bool isAdmitted(int participantId) const;
    int getLastAnnouncedTick() const { return lastAnnouncedTick; }
    // Seconds; "clientTimeout" when present.
    static int clientTimeout;
    // Seconds a link may wait before its join request; "joinTimeout".
    static int joinTimeout;

private:
    struct LinkRecord {
        DataLink* link = nullptr;
        bool admitted = false;
        bool present = false;
        Timer receiveTimer;
        int lastRunningId = 0;
        int resumeTick = 0;
        std::vector<DataBlock*> migrationBlocks;
        int violations = 0;
    };
    struct Pending {
        DataLink* link;
        char token[32];
        Timer waiting;
    };

    int findFreeParticipantId() { return nextParticipantId++; }
    void removeLink(int participantId);
    void drop(int participantId);
    void receiveFromNewClients();
    void receiveFromOldClients();
    // Handles one block from sender; true when the block was kept.
    bool handle(int sender, DataBlock* block);
    bool fromHostOnly(int sender, const DataBlock* block);
    void violation(int sender, const DataBlock* block, const char* why);
    void grantJoining(DataBlock* block);
    void relayChat(int sender, DataBlock* block);
    bool acceptEndTurn(int sender, DataBlock* block);
    void leaveList(int participantId);
    void processEndTurn();
    void checkPOVsMismatch();
    void resetPOVs();
    void mergeMigration();
    void registerMigration(Pending& p, DataBlock* request);
    void fileResent(int sender, LinkRecord& record, DataBlock* block);
    bool allIn(const std::set<int>& ids);
    void sendTo(int participantId, DataBlock* block);

    std::map<int, LinkRecord> links;
    std::vector<Pending> pending;
    int nextRunningId = 0;
    std::set<int> readyForReset;
    std::set<int> readyToContinue;
    int resetTick = -1;
    bool forceMismatch = false;
    // Compared ticks after a reset that must still agree for it to count.
    int resetChecks = 0;
    // Off once a reset failed: the difference is reported once.
    bool comparing = true;
    Timer pingTimer;
    bool timeoutsEnabled = false;
    bool acceptingNewClients = false;
    int hostParticipantId;
    int nextParticipantId = 1;
    int lastAnnouncedTick = -1;
    int migrationTick = 0;
    // Links of refused or kicked participants, kept until the far end has
    // closed them or CLOSING_FRAMES receives passed: a link cut at once may
    // take its last block with it.
    struct Closing {
        DataLink* link;
        int frames;
    };
    void retire(int participantId);
    std::vector<Closing> closing;
    std::map<int, int> disconnects;
    // A migration in progress: who may re-attach.
    bool migrating = false;
    std::string migrationSessionId;
    std::set<int> migrationRoster;
    // END_TURNs up to this tick were announced by the resume: dropped.
    int resumedThrough = -1;
    std::vector<int> kicks;
};
