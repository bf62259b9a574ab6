/*
 * Runs one player's side of a networked session over a single link. Outgoing blocks pass through
 * send, which numbers them; incoming ones are pulled with next by the function of the current
 * phase, which files or deletes each block. The caller must therefore poll the function that fits
 * the phase: joiningGranted after requestJoining, then negotiate, receivedStartSignal and receive,
 * or migrationGranted, negotiateMigration and migrationDone after requestMigration. During play,
 * receive parks orders in each participant's incoming channel until advanceToTick moves those of
 * one tick into orders.
 */
#include "net/ClientSession.h"

#include "foundation/TextCut.h"
#include "foundation/EngineHooks.h"
#include "net/BlockRecords.h"
#include "net/DataLink.h"
#include "net/GameSPY.h"
#include "net/Participant.h"
#include "net/WireBytes.h"

#include <algorithm>
#include <cstring>

namespace {
int tickNow() {
    return engineHooks().tickCount ? engineHooks().tickCount() : 0;
}

// Copies at most size - 1 characters of a text field of fieldSize bytes.
void copyReason(char* reason, unsigned size, const uint8_t* field, size_t fieldSize) {
    if (!reason || size == 0)
        return;
    // The text field may fill its bytes without a terminator, so the search stops at the field's
    // end. With size 8 and a text of 20 characters, 7 are copied and the terminator goes to
    // reason[7].
    size_t n = strnlen(reinterpret_cast<const char*>(field), fieldSize);
    n = std::min(n, size_t(size - 1));
    std::memcpy(reason, field, n);
    reason[n] = 0;
}

// A participant record block: the id, then size bytes of the record.
DataBlock* recordBlock(int id, const uint8_t* record, int size) {
    DataBlock* b = new DataBlock(-1, PARTICIPANT_INFO, 0, 0, blockrec::ParticipantRecord::SIZE, nullptr);
    wire::putInt(b->payload, id);
    if (record && size > 0)
        std::memcpy(b->payload + 4, record, size_t(size));
    return b;
}
} // namespace

// Takes over the link, which the destructor deletes; a null link is allowed, and then nothing is
// sent or received. joinRequest starts empty and is filled by requestJoining.
ClientSession::ClientSession(int hostSettingsSize, int overviewSize, int participantInfoSize, bool isHost,
                             DataLink* link, void* hostSettings, GameSPY* service)
    : Session(hostSettingsSize, overviewSize, participantInfoSize, hostSettings, service), link(link),
      joinRequest(-1, REQUEST_JOIN, 0, 0, 0, nullptr), isHost(isHost) {
    gameStartTimeout = configInt("gamestartTimeout", DEFAULT_GAME_START_TIMEOUT);
    openNetLog();
    if (isHost)
        createHostSettingsAndHostParticipant();
}

ClientSession::~ClientSession() {
    delete link;
    events.clear();
    orders.clear();
    closeNetLog();
    // The history holds its own copies, made in receive, so deleting them leaves the blocks filed
    // in the channels alone.
    for (DataBlock* b : history)
        delete b;
}

// ---- sending ----

void ClientSession::send(DataBlock& block) {
    // A number is used up even when there is no link. The resend in migrationGranted goes round
    // this function so that the old blocks keep the numbers they arrived with.
    block.runningId = nextRunningId++;
    if (link)
        link->sendDataBlock(&block);
}

void ClientSession::sendSimple(NetType type, int length, const void* payload) {
    DataBlock b(-1, type, 0, 0, length, payload);
    send(b);
}

// Overwrites the block's participant id and tick, so a caller that needs a tick of its own, as
// leaveGame does, must use send instead. With a delay of 3 at tick 100, a player's order is
// stamped 103, while a session block with id -1 is stamped 100 unless it is a CHEAT or END_TURN.
bool ClientSession::sendToServer(int participantId, DataBlock* block) {
    block->participantId = participantId;
    block->tick = tickNow();
    // An END_TURN names the tick up to which this player's orders are
    // complete: those it sends now are stamped that far ahead.
    if (participantId != -1 || block->type == CHEAT || block->type == END_TURN)
        block->tick += DELAY_IN_TURNS;
    if (block->type == MESSAGE) {
        // The block has its new id and tick by now, but no running id has been spent on it.
        if (commandChannelClosed)
            return false;
        // The END_TURN already sent declared its tick complete, so a later message belongs to the
        // next one: 104 instead of 103 in the example above.
        if (turnEnded)
            block->tick += 1;
        // The last word of the 24-byte message header repeats the tick and must agree with the
        // block's stamp. A shorter payload has no such word to write.
        if (block->length >= 24)
            wire::putInt(block->payload + 20, block->tick);
    }
    if (block->type == END_TURN) {
        // Stays set until openTurn is called, so every MESSAGE in between gets the extra tick.
        turnEnded = true;
        if (Participant* me = getMyParticipant())
            me->highestEndTurnTick = block->tick;
    }
    send(*block);
    return true;
}

// Sets the running id only; participant id and tick go out as the caller left them.
void ClientSession::sendData(DataBlock* block) {
    send(*block);
}

// Only prepares the request and asks for a challenge. The prepared block waits in joinRequest
// until joiningGranted sees the CHALLENGE, adds the profile and proof, and sends it.
void ClientSession::requestJoining(const void* joinData, int length, const char* password,
                                   const char* buildText) {
    blockrec::JoinRequest r;
    wire::putText(reinterpret_cast<uint8_t*>(r.password), sizeof r.password, password ? password : "");
    // A negative length becomes 0 and anything above 1024 is cut to 1024, so the copy stays within
    // the record; the bytes not covered remain zero.
    length = std::clamp(length, 0, int(sizeof r.joinData));
    if (joinData)
        std::memcpy(r.joinData, joinData, size_t(length));
    wire::putText(reinterpret_cast<uint8_t*>(r.build), sizeof r.build, buildText ? buildText : "");
    blockrec::write(joinRequest, r);
    joinRequest.participantId = -1;
    sendSimple(REQUEST_CHALLENGE);
}

// Works in two steps like joining: the session id and tick are kept here, and migrationGranted
// puts them into a MIGRATION_REQUEST when the CHALLENGE arrives.
void ClientSession::requestMigration(const char* sessionId, int tick) {
    lastReceivedRunningId = -1;
    refusedForHost = false;
    migrationSessionId = sessionId ? sessionId : "";
    migrationTick = tick;
    sendSimple(REQUEST_CHALLENGE);
}

void ClientSession::readyForStart() {
    sendSimple(PLAYER_READY_FOR_START);
}

void ClientSession::beginSession(uint64_t seed) {
    DataBlock b(-1, PREPARE_FOR_START, 0, 0, 0, nullptr);
    blockrec::write(b, PREPARE_FOR_START, blockrec::RandomSeed{seed});
    send(b);
}

void ClientSession::abortNegotiations() {
    sendSimple(ABORT_NEGOTIATIONS);
}

void ClientSession::leaveNegotiation() {
    DataBlock b(-1, PARTICIPANT_LEFT_NEGOTIATION, 0, 0, 0, nullptr);
    blockrec::write(b, PARTICIPANT_LEFT_NEGOTIATION, blockrec::ParticipantId{myParticipantId});
    send(b);
}

void ClientSession::leaveGame() {
    DataBlock b(-1, PARTICIPANT_LEFT_GAME, 0, 0, 0, nullptr);
    blockrec::write(b, PARTICIPANT_LEFT_GAME, blockrec::ParticipantId{myParticipantId});
    b.participantId = myParticipantId;
    Participant* me = getMyParticipant();
    // Dates the departure just after the last turn this player completed: with a highest END_TURN
    // tick of 42 it is 43, so orders up to 42 still count. Without a participant of its own the
    // tick is 1.
    b.tick = (me ? me->highestEndTurnTick : 0) + 1;
    send(b);
}

void ClientSession::sendHostSettings() {
    if (!hostSettings || hostSettingsSize < 0 || hostSettingsSize > DataBlock::MAX_PAYLOAD)
        return;
    DataBlock b(-1, HOST_SETTINGS, 0, 0, hostSettingsSize, hostSettings);
    sendToServer(-1, &b);
}

// The host announces the record as it stands, while any other player asks for the change. A
// participant without a record block still produces a message, with only the id filled in.
void ClientSession::sendParticipantInfo(int participantId) {
    Participant* p = getParticipant(participantId);
    DataBlock b(-1, isHost ? PARTICIPANT_INFO : REQUEST_PARTICIPANT_INFO_CHANGE, 0, 0,
                blockrec::ParticipantRecord::SIZE, nullptr);
    wire::putInt(b.payload, participantId);
    // The stored block has the same layout, id first, so the record starts at byte 4 on both
    // sides.
    if (p && p->recordBlock)
        std::memcpy(b.payload + 4, p->recordBlock->payload + 4, size_t(recordBytes()));
    sendToServer(-1, &b);
}

void ClientSession::kickParticipant(int participantId, const char* reason) {
    blockrec::Kick k;
    k.participantId = participantId;
    wire::putText(reinterpret_cast<uint8_t*>(k.reason), sizeof k.reason, reason ? reason : "");
    DataBlock b(-1, KICK_PARTICIPANT, 0, 0, 0, nullptr);
    blockrec::write(b, k);
    sendToServer(-1, &b);
}

// Sends the participant records between a begin and an end marker; participants without a record
// are left out. Does nothing unless this player is the host.
void ClientSession::finalizeMigration() {
    if (!isHost)
        return;
    DataBlock begin(-1, MIGRATION_INFO_BEGIN, 0, 0, 0, nullptr);
    sendToServer(-1, &begin);
    for (auto& entry : participants) {
        if (!entry.second->recordBlock)
            continue;
        // sendToServer stamps the block it is given and the type changes too, so a copy is sent
        // and the stored record stays a PARTICIPANT_INFO.
        DataBlock copy(*entry.second->recordBlock);
        copy.type = MIGRATION_INFO_PARTICIPANT;
        sendToServer(-1, &copy);
    }
    DataBlock end(-1, MIGRATION_INFO_END, 0, 0, 0, nullptr);
    sendToServer(-1, &end);
}

// ---- receiving ----

DataBlock* ClientSession::next() {
    // The caller owns the returned block and must either file it in a channel or delete it.
    return link ? link->recvDataBlock() : nullptr;
}

void ClientSession::signalServerDisconnected() {
    events.addDataBlockToEnd(new DataBlock(-1, SERVER_DISCONNECTED, 0, 0, 0, nullptr));
}

// Returns at the first block that settles the matter and leaves those behind it in the link, where
// negotiate picks them up. A CHALLENGE is answered on the way and the result stays WAITING.
ClientSession::granted_t ClientSession::joiningGranted(char* reason, unsigned size) {
    // Everything that came first: a refusal may wait behind another block
    // when the host has already closed the link.
    for (int n = 0; n < MAX_BLOCKS_PER_CALL; ++n) {
        DataBlock* b = next();
        if (!b)
            break;
        granted_t result = WAITING;
        blockrec::JoiningInfoBegin begin;
        // Tests the length by hand rather than with the record's reader, so a refusal with a
        // shorter text also counts: a block of 20 bytes carries 12 bytes of reason.
        if (b->type == JOINING_REFUSED && b->length >= 8) {
            copyReason(reason, size, b->payload + 8, size_t(b->length - 8));
            result = REFUSED;
        } else if (b->type == JOINING_INFO_BEGIN && blockrec::read(*b, begin)) {
            // The delay comes from the host and shapes every later tick stamp, so it is checked
            // before the id or the delay is taken over.
            if (isValidDelay(begin.delayInTurns)) {
                myParticipantId = begin.participantId;
                setDelayInTurns(begin.delayInTurns);
                result = GRANTED;
            } else {
                logLine("ClientSession: refused a delay in turns of %d", begin.delayInTurns);
                TextCut::copy(reason, size, "invalid delay in turns");
                result = REFUSED;
            }
        } else if (b->type == CHALLENGE) {
            const uint32_t profile = service ? service->getMyProfileId() : 0;
            wire::put32(joinRequest.payload + blockrec::JoinRequest::PROFILE_AT, profile);
            // A host on the internet asks the service who we are: our proof
            // for its challenge goes with the request.
            blockrec::Challenge c;
            std::string proof;
            // The challenge is passed on as a C string, so it must be non-empty and have its
            // terminator within its 9 bytes. Otherwise the proof stays empty and the request is
            // sent without one.
            if (service && profile && blockrec::read(*b, c) && c.challenge[0] &&
                std::memchr(c.challenge, 0, sizeof c.challenge))
                service->inetGetJoinProof(profile, c.challenge, proof);
            // Written for every challenge, even when empty, because joinRequest is reused and may
            // hold the proof for an earlier one.
            wire::putText(joinRequest.payload + blockrec::JoinRequest::PROOF_AT,
                          blockrec::JoinRequest::PROOF_SIZE, proof.c_str());
            send(joinRequest);
        }
        delete b;
        if (result != WAITING)
            return result;
    }
    if (link && link->isClosed()) {
        signalServerDisconnected();
        TextCut::copy(reason, size, "disconnected");
        return REFUSED;
    }
    return WAITING;
}

// Applies lobby blocks to the local state, then files them in events so that the game sees them as
// well. Types not listed, and blocks addressed to a single participant, are deleted.
void ClientSession::negotiate() {
    for (int n = 0; n < MAX_BLOCKS_PER_CALL; ++n) {
        DataBlock* b = next();
        if (!b)
            break;
        bool keep = true;
        switch (b->type) {
        case HOST_SETTINGS:
            // The copy below reads hostSettingsSize bytes, so a block of another length must not
            // reach it.
            if (b->length != hostSettingsSize) {
                logLine("ClientSession: host settings of %d bytes dropped", b->length);
                keep = false;
            } else if (!isHost && hostSettings) {
                // Only a joining player takes the settings over; the host's own buffer is where
                // they come from.
                std::memcpy(hostSettings, b->payload, size_t(hostSettingsSize));
            }
            break;
        case PARTICIPANT_JOINED:
            if (b->length != blockrec::ParticipantRecord::SIZE) {
                keep = false;
            } else if (!isHost) {
                int id = wire::getInt(b->payload);
                Participant* p = addParticipant(id);
                p->inGame = true;
                p->recordBlock = recordBlock(id, b->payload + 4, recordBytes());
            }
            break;
        case PARTICIPANT_INFO:
            if (b->length != blockrec::ParticipantRecord::SIZE) {
                keep = false;
            } else if (!isHost) {
                if (Participant* p = getParticipant(wire::getInt(b->payload))) {
                    delete p->recordBlock;
                    // The participant gets a separate copy because b itself goes on to events or
                    // is deleted at the end of the loop.
                    p->recordBlock = new DataBlock(*b);
                }
            }
            break;
        case PARTICIPANT_DISCONNECTED:
            // Before the start a participant is dropped outright, whereas receive only clears
            // inGame, since the incoming channel may still hold orders for later ticks.
            if (b->length >= 4)
                Session::removeParticipant(wire::getInt(b->payload));
            break;
        case REQUEST_JOIN:
        case JOINING_INFO_END:
        case REQUEST_PARTICIPANT_INFO_CHANGE:
        case ABORT_NEGOTIATIONS:
        case PREPARE_FOR_START:
        case CHAT:
            break;
        default:
            keep = false;
        }
        if (keep && b->participantId == -1)
            events.addDataBlockToEnd(b);
        else
            delete b;
    }
    if (link && link->isClosed())
        signalServerDisconnected();
}

// Deletes everything that arrives before the signal and stops right at it, so the blocks behind it
// are left for receive.
bool ClientSession::receivedStartSignal() {
    for (int n = 0; n < MAX_BLOCKS_PER_CALL; ++n) {
        DataBlock* b = next();
        if (!b)
            break;
        bool start = b->type == START_SIGNAL;
        delete b;
        if (start) {
            started = true;
            return true;
        }
    }
    if (link && link->isClosed())
        signalServerDisconnected();
    return false;
}

void ClientSession::receive() {
    for (int n = 0; n < MAX_BLOCKS_PER_CALL; ++n) {
        DataBlock* b = next();
        if (!b)
            break;
        // Making room before the push keeps the history at 64 blocks at most, the oldest going
        // first.
        while (history.size() >= HISTORY_SIZE) {
            delete history.front();
            history.pop_front();
        }
        // Beats and resent blocks are left out so that they do not push real traffic out of the
        // window that migrationGranted sends to a new host.
        if (b->type != BEAT && !(b->type & DataBlock::RESEND_FLAG))
            history.push_back(new DataBlock(*b));
        lastReceivedRunningId = b->runningId;
        bool keep = true;
        switch (b->type) {
        case PARTICIPANT_DISCONNECTED:
        case PARTICIPANT_LEFT_GAME:
            if (b->length >= 4)
                if (Participant* p = getParticipant(wire::getInt(b->payload)))
                    p->inGame = false;
            break;
        case END_TURN:
            // Taking the maximum keeps a late or repeated END_TURN from making a tick unready
            // again.
            lastEndTurnTick = std::max(lastEndTurnTick, b->tick);
            break;
        case START_SIGNAL:
        case MESSAGE:
        case CHAT:
        case POVS_MISMATCH:
        case POVS_RESET:
        case POVS_RESET_END:
        case RESET_RANDOM_SEED:
        case CHEAT:
            break;
        default:
            keep = false;
        }
        if (!keep) {
            delete b;
            continue;
        }
        // Session-wide blocks are available at once through events. A participant's blocks wait in
        // its own channel for advanceToTick, and those of an unknown participant are deleted.
        if (b->participantId == -1) {
            events.addDataBlockToEnd(b);
        } else if (Participant* p = getParticipant(b->participantId)) {
            p->incoming.addDataBlockToEnd(b);
        } else {
            delete b;
        }
    }
    if (link && link->isClosed())
        signalServerDisconnected();
}

// Answers the CHALLENGE with the request prepared by requestMigration, then waits for the
// response. The reason buffer is not filled.
ClientSession::granted_t ClientSession::migrationGranted(char*, unsigned) {
    while (DataBlock* b = next()) {
        if (b->type == CHALLENGE) {
            blockrec::MigrationRequest r;
            r.participantId = myParticipantId;
            r.tickCount = migrationTick;
            // The record has one byte more than the 64 sent; leaving it out of the copy keeps it
            // zero, so the id is terminated in memory even at full length.
            wire::putText(reinterpret_cast<uint8_t*>(r.sessionId), sizeof r.sessionId - 1,
                          migrationSessionId.c_str());
            r.profileId = service ? service->getMyProfileId() : 0;
            DataBlock req(-1, MIGRATION_REQUEST, 0, 0, 0, nullptr);
            blockrec::write(req, r);
            send(req);
        } else if (b->type == MIGRATION_RESPONSE && b->length >= 8) {
            const int newHost = wire::getInt(b->payload);
            bool accepted = wire::getInt(b->payload + 4) != 0;
            delete b;
            // Any machine may report a migration with the match's session id.
            refusedForHost = expectedMigrationHost != -1 && newHost != expectedMigrationHost;
            if (refusedForHost) {
                logLine("ClientSession: migration to participant %d refused: %d is the backup host", newHost,
                        expectedMigrationHost);
                return REFUSED;
            }
            hostParticipantId = newHost;
            if (!accepted)
                return REFUSED;
            // Replays the recent blocks, oldest first, to the new host. They are flagged as resent
            // and go straight to the link, because send would give them new running ids.
            for (DataBlock* h : history) {
                DataBlock copy(*h);
                copy.type |= DataBlock::RESEND_FLAG;
                if (link)
                    link->sendDataBlock(&copy);
            }
            return GRANTED;
        } else if (b->type == MIGRATION_CHALLENGE_RESPONSE) {
            events.addDataBlockToEnd(b);
            // The events channel owns the block now, so the delete at the end of the loop must be
            // skipped.
            continue;
        }
        delete b;
    }
    // Looks at the link only after the queue is empty, so a response that came before the close
    // still counts.
    return link && link->isClosed() ? REFUSED : WAITING;
}

void ClientSession::negotiateMigration() {
    while (DataBlock* b = next()) {
        if (b->type == MIGRATION_CHALLENGE_RESPONSE)
            events.addDataBlockToEnd(b);
        else
            delete b;
    }
}

// Stops at the resume block, leaving what follows it for receive; anything before it is deleted.
bool ClientSession::migrationDone() {
    while (DataBlock* b = next()) {
        bool resume = b->type == MIGRATION_RESUME;
        delete b;
        if (resume) {
            lastReceivedRunningId = -1;
            return true;
        }
    }
    return false;
}

// ---- turns and orders ----

bool ClientSession::isTickReady(int tick) const {
    // Orders are stamped at least the delay ahead, so the first ticks have none to wait for. With
    // a delay of 3, ticks 0 to 2 are ready at once and tick 3 needs an END_TURN of 3 or more.
    return tick < DELAY_IN_TURNS || lastEndTurnTick >= tick;
}

// Moves the orders of exactly this tick into the orders channel, participant by participant and in
// order of arrival for each. Blocks of other ticks stay where they are, and orders is not emptied
// first.
void ClientSession::advanceToTick(int tick) {
    if (tick < DELAY_IN_TURNS)
        return;
    for (auto& entry : participants) {
        Channel& in = entry.second->incoming;
        in.resetIterator();
        while (DataBlock* b = in.getNextDataBlock()) {
            if (b->tick != tick)
                continue;
            switch (b->type) {
            case PARTICIPANT_DISCONNECTED:
            case PARTICIPANT_LEFT_GAME:
                entry.second->inGame = false;
                break;
            case MESSAGE:
            case CHEAT:
                lastOrderRunningId = b->runningId;
                break;
            case POVS_MISMATCH:
                break;
            default:
                // Continues the walk, not just the switch, so a block of another type is left in
                // the incoming channel.
                continue;
            }
            // Ownership passes from one channel to the other. Removing during the walk is fine
            // because the channel's next call returns the block that moved up.
            orders.addDataBlockToEnd(in.removeCurrentDataBlock());
        }
    }
}

// ---- participants and link ----

int ClientSession::getBackupHostParticipantId() {
    // The choice follows the order of the participants container, taking the first one still in
    // the game that is not the host; -1 means nobody is left to take over.
    for (auto& entry : participants)
        if (entry.second->inGame && entry.first != hostParticipantId)
            return entry.first;
    return -1;
}

void ClientSession::createHostSettingsAndHostParticipant() {
    // The host is participant 0, matching the initial hostParticipantId. Its record block starts
    // with just the id.
    myParticipantId = 0;
    Participant* p = addParticipant(0);
    p->recordBlock = recordBlock(0, nullptr, 0);
}

// Takes ownership of newLink, which must not be the link already held, as that one is deleted
// first. With null the old link is closed but kept.
void ClientSession::setLinkToServer(DataLink* newLink) {
    if (link && !link->isClosed())
        link->onClose(GameSPY::Connection::CR_LOOPBACK_LOCAL);
    if (newLink) {
        delete link;
        link = newLink;
    }
}

void ClientSession::closeLink() {
    if (link)
        link->close();
}

bool ClientSession::isConnectedToServer() const {
    // A session without a link counts as connected.
    return !link || link->isConnected();
}
