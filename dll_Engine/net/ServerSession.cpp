/*
 * Runs the relay side of a lock-step match. A new link waits in pending until it asks to join or
 * re-attach, then moves into links under a participant id, while links being shut down linger in
 * closing. receive drives the rest: it reads the links, passes blocks to handle, turns collected
 * disconnects and kicks into announcements, and then matches up the queued turns. When the front
 * turns of all participants agree on a tick, their checksums are compared and the tick is
 * announced; a difference starts a reset, which lasts while resetTick is not -1. After a change of
 * host, expectMigration must come before any re-attaching link, and mergeMigration brings the
 * returned participants level.
 */
#include "net/ServerSession.h"

#include "foundation/Random.h"
#include "framework/Framework.h"
#include "lua/EventReactor.h"
#include "net/BlockRecords.h"
#include "net/DataBlock.h"
#include "net/DataLink.h"
#include "net/EntityPovRecord.h"
#include "net/GameSPY.h"
#include "net/Participant.h"
#include "net/SessionHooks.h"
#include "net/WireBytes.h"
#include "world/EntityPOV.h"
#include "world/World.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Static, so one pair of timeouts serves all sessions; the constructor overwrites both from the
// configuration.
int ServerSession::clientTimeout = ServerSession::DEFAULT_CLIENT_TIMEOUT;
int ServerSession::joinTimeout = ServerSession::DEFAULT_JOIN_TIMEOUT;

namespace {
const int RECORD_SIZE = blockrec::ParticipantRecord::SIZE;

// handle asks this before its switch, so a type listed here counts as a violation when it comes
// from anyone but the host. A new host-only type has to be added here as well as to the switch.
bool needsHost(int type) {
    switch (type) {
    case HOST_SETTINGS:
    case PARTICIPANT_INFO:
    case JOINING_GRANTED:
    case JOINING_REFUSED:
    case KICK_PARTICIPANT:
    case ABORT_NEGOTIATIONS:
    case PREPARE_FOR_START:
    case MIGRATION_INFO_BEGIN:
    case MIGRATION_INFO_PARTICIPANT:
    case MIGRATION_INFO_END:
        return true;
    default:
        return false;
    }
}
} // namespace

ServerSession::ServerSession(int hostSettingsSize, int overviewSize, int participantInfoSize,
                             void* hostSettings, int hostParticipantId, GameSPY* service)
    : Session(hostSettingsSize, overviewSize, participantInfoSize, hostSettings, service),
      hostParticipantId(hostParticipantId) {
    // Zero or a negative value falls back to the default. The timers are compared with >=, so a
    // timeout of 0 would expire a link on its first check.
    int seconds = configInt("clientTimeout", DEFAULT_CLIENT_TIMEOUT);
    clientTimeout = seconds > 0 ? seconds : DEFAULT_CLIENT_TIMEOUT;
    seconds = configInt("joinTimeout", DEFAULT_JOIN_TIMEOUT);
    joinTimeout = seconds > 0 ? seconds : DEFAULT_JOIN_TIMEOUT;
    openNetLog();
}

ServerSession::~ServerSession() {
    // Links in pending and closing are not in the links map, so closeLinks would not reach them.
    for (Pending& p : pending)
        delete p.link;
    pending.clear();
    for (Closing& c : closing)
        delete c.link;
    closeLinks();
    closeNetLog();
}

// The flag is kept because onConnectAttempt needs it later. While it is false, pending links are
// neither read nor timed out.
void ServerSession::receive(bool acceptNewClients) {
    acceptingNewClients = acceptNewClients;
    if (acceptNewClients)
        receiveFromNewClients();
    receiveFromOldClients();
}

// Takes ownership of the link: it is either rejected and deleted here or stored in pending.
void ServerSession::onConnectAttempt(DataLink* link, unsigned, unsigned short, int, const unsigned char*,
                                     unsigned) {
    if (!link)
        return;
    if (!acceptingNewClients || pending.size() >= MAX_PENDING) {
        // The rejection carries no data; the one-byte array only supplies a non-null pointer for
        // length 0.
        static const unsigned char none[1] = {0};
        link->reject(none, 0);
        delete link;
        return;
    }
    Pending p;
    p.link = link;
    // rand() % 25 gives 0 to 24, so the token is 31 letters from A to Y plus the terminator. It
    // goes out in the answer to REQUEST_CHALLENGE.
    for (int i = 0; i < 31; ++i)
        p.token[i] = char('A' + std::rand() % 25);
    p.token[31] = 0;
    pending.push_back(p);
    if (!link->isConnected())
        link->accept();
}

// Builds a connected pair inside the process, keeps one end and returns the other. The host side
// is admitted at once without a handshake; otherwise the kept end goes through pending like a
// network link.
DataLink* ServerSession::getLoopback(bool hostSide) {
    // The host's earlier link is deleted even if no new pair can be made, so after a null return
    // the host has no link.
    removeLink(hostParticipantId);
    GameSPY::Connection* first = nullptr;
    GameSPY::Connection* second = nullptr;
    if (!service || !service->loopback(&first, &second))
        return nullptr;
    auto* a = static_cast<DataLink*>(first);
    auto* b = static_cast<DataLink*>(second);
    if (hostSide) {
        // An existing host participant is reused, which keeps its record and turn state.
        if (!getParticipant(hostParticipantId)) {
            Participant* host = addParticipant(hostParticipantId);
            host->recordBlock = new DataBlock(-1, PARTICIPANT_INFO, 0, 0, 0, nullptr);
            // A participant record begins with the participant's id, so even this otherwise empty
            // one can be told apart.
            wire::putInt(host->recordBlock->payload, hostParticipantId);
        }
        LinkRecord& r = links[hostParticipantId];
        r.link = a;
        r.admitted = true;
        r.receiveTimer.reset();
    } else {
        // The flag is forced on for this one call, so a local connection gets in while the session
        // is closed to others. The limit on pending links still applies.
        bool accepting = acceptingNewClients;
        acceptingNewClients = true;
        onConnectAttempt(a, 0, 0, 0, nullptr, 0);
        acceptingNewClients = accepting;
    }
    return b;
}

// Stamps one running id for all receivers. Because the same block has the same id everywhere,
// mergeMigration can later compare histories by id. Participants not yet admitted and links
// already set to null by retire are passed over.
void ServerSession::distribute(DataBlock* block, int excepted) {
    block->runningId = nextRunningId++;
    for (auto& entry : links)
        if (entry.first != excepted && entry.second.link && entry.second.admitted &&
            getParticipant(entry.first))
            entry.second.link->sendDataBlock(block);
}

void ServerSession::sendEndTurn(int tick) {
    DataBlock b(-1, END_TURN, 0, tick, 0, nullptr);
    distribute(&b, -1);
    // The maximum keeps the mark from moving back; handle and acceptEndTurn both measure their
    // windows from it.
    lastAnnouncedTick = std::max(lastAnnouncedTick, tick);
}

// A negative runningId means "take the next one"; any other value is used as given. Without a link
// nothing is sent and no id is used up.
bool ServerSession::sendData(DataLink* link, DataBlock* block, int runningId) {
    if (!link)
        return false;
    block->runningId = runningId < 0 ? nextRunningId++ : runningId;
    link->sendDataBlock(block);
    return true;
}

void ServerSession::sendTo(int participantId, DataBlock* block) {
    sendData(getLink(participantId), block, -1);
}

DataLink* ServerSession::getLink(int participantId) {
    auto it = links.find(participantId);
    return it == links.end() ? nullptr : it->second.link;
}

// Returns -1 when the participant has no link.
int ServerSession::getLatency(int participantId) {
    DataLink* l = getLink(participantId);
    return l ? l->getLatency() : -1;
}

bool ServerSession::isAdmitted(int participantId) const {
    auto it = links.find(participantId);
    return it != links.end() && it->second.admitted;
}

void ServerSession::closeLinks() {
    for (auto& entry : links) {
        // The link record owns its re-sent blocks, so they go together with the link.
        for (DataBlock* b : entry.second.migrationBlocks)
            delete b;
        delete entry.second.link;
    }
    links.clear();
}

// registerMigration accepts a participant only while this mark is false, and mergeMigration treats
// those still unmarked as gone.
void ServerSession::initMigration() {
    for (auto& entry : links)
        entry.second.present = false;
}

void ServerSession::expectMigration(const std::string& sessionId, const std::set<int>& participantIds,
                                    int matchTick) {
    migrating = true;
    // The tick is the centre of the window in which re-attaching participants are accepted; a
    // negative one counts as 0.
    migrationTick = matchTick < 0 ? 0 : matchTick;
    migrationSessionId = sessionId;
    migrationRoster = participantIds;
}

// A re-attaching participant: only one the new host's session knew in the
// match, with the match's session id, once; anyone else is refused (the
// report that led it here shows the session id to every machine).
void ServerSession::registerMigration(Pending& p, DataBlock* request) {
    // The result needs no test here: receiveFromNewClients calls this only after the same read has
    // succeeded.
    blockrec::MigrationRequest r;
    blockrec::read(*request, r);
    const int id = r.participantId;
    auto known = links.find(id);
    // The first failing check supplies the logged reason. Near the start of a match the lower
    // bound falls below zero, which is why negative ticks are excluded separately.
    const char* why = !migrating                                      ? "no migration"
                      : !migrationRoster.count(id)                    ? "not a participant of the match"
                      : migrationSessionId != r.sessionId             ? "another session"
                      : known != links.end() && known->second.present ? "already re-attached"
                      // Lock-step keeps every machine within the turn window
                      // of the others: a tick beyond it would have the merge
                      // send turns the match never played.
                      : r.tickCount < migrationTick - END_TURN_WINDOW || r.tickCount < 0 ||
                              r.tickCount > migrationTick + END_TURN_WINDOW
                          ? "a tick outside the match"
                          : nullptr;
    if (why) {
        logLine("ServerSession: migration request of %d at tick %d refused (%s)", id, int(r.tickCount), why);
        DataBlock answer(-1, MIGRATION_RESPONSE, 0, 0, 0, nullptr);
        blockrec::write(answer, blockrec::MigrationResponse{hostParticipantId, 0});
        sendData(p.link, &answer, -1);
        // The link moves to closing instead of being deleted, which leaves some frames for the
        // refusal to go out. The caller then erases the pending entry without touching the link.
        closing.push_back({p.link, 0});
        return;
    }
    if (!getParticipant(id)) {
        Participant* q = addParticipant(id);
        q->recordBlock = new DataBlock(-1, PARTICIPANT_INFO, 0, 0, 0, nullptr);
        wire::putInt(q->recordBlock->payload, id);
    }
    // Clears an older link under the same id along with its re-sent blocks. The new link is still
    // held by pending, so it is not affected.
    removeLink(id);
    LinkRecord& rec = links[id];
    rec.link = p.link;
    rec.admitted = true;
    rec.present = true;
    rec.lastRunningId = 0;
    // mergeMigration takes the highest of these ticks as the base for resuming and fills in turns
    // for this participant from its own.
    rec.resumeTick = r.tickCount;
    rec.receiveTimer.reset();
    DataBlock answer(-1, MIGRATION_RESPONSE, 0, 0, 0, nullptr);
    blockrec::write(answer, blockrec::MigrationResponse{hostParticipantId, 1});
    sendData(rec.link, &answer, -1);
    blockrec::MigrationChallengeResponse cr;
    cr.participantId = id;
    cr.profileId = r.profileId;
    // The host learns over its own link which profile came back under which id.
    DataBlock tell(-1, MIGRATION_CHALLENGE_RESPONSE, 0, 0, 0, nullptr);
    blockrec::write(tell, cr);
    sendTo(hostParticipantId, &tell);
}

namespace {
// What a relay sends in a match, and so what a history may hold.
bool distributedInMatch(int type) {
    switch (type) {
    case END_TURN:
    case MESSAGE:
    case CHEAT:
    case CHAT:
    case PARTICIPANT_DISCONNECTED:
    case PARTICIPANT_LEFT_GAME:
    case POVS_MISMATCH:
    case POVS_RESET:
    case POVS_RESET_END:
    case RESET_RANDOM_SEED:
    case START_SIGNAL:
        return true;
    default:
        return false;
    }
}
} // namespace

// A re-sent history block: whatever a participant says it received is
// passed on to the others, so only what a relay sent, in running-id order
// within one history's reach, during the migration.
void ServerSession::fileResent(int sender, LinkRecord& record, DataBlock* b) {
    // Owns the block from here on: it is either kept in the record or deleted, so the caller must
    // not touch it again.
    std::vector<DataBlock*>& kept = record.migrationBlocks;
    // Ids must rise strictly: after 7 and 8, a second 8 is dropped. The span is measured from the
    // first kept block, so with a first id of 500 the last one accepted is 500 + RESENT_ID_SPAN -
    // 1. The emptiness tests must stand before front() and back().
    const char* why = !migrating                                                ? "no migration"
                      : !distributedInMatch(b->type)                            ? "not a relay's block"
                      : kept.size() >= MAX_RESENT                               ? "more than a history"
                      : b->runningId < 0                                        ? "no running id"
                      : !kept.empty() && b->runningId <= kept.back()->runningId ? "out of order"
                      : !kept.empty() && b->runningId - kept.front()->runningId >= RESENT_ID_SPAN
                          ? "beyond the history's window"
                          : nullptr;
    if (why) {
        logLine("ServerSession: re-sent %s id %d from %d dropped (%s)", b->typeToString(), b->runningId,
                sender, why);
        delete b;
        return;
    }
    kept.push_back(b);
}

// Deletes the link and its re-sent blocks but leaves the participant in place; drop removes both.
void ServerSession::removeLink(int participantId) {
    auto it = links.find(participantId);
    if (it == links.end())
        return;
    for (DataBlock* b : it->second.migrationBlocks)
        delete b;
    delete it->second.link;
    links.erase(it);
}

// For a participant who should still receive what was just sent: the link lives on in closing
// while the participant is removed at once.
void ServerSession::retire(int participantId) {
    auto it = links.find(participantId);
    if (it != links.end() && it->second.link) {
        closing.push_back({it->second.link, 0});
        // Without this, drop would delete the link that closing now owns.
        it->second.link = nullptr;
    }
    drop(participantId);
}

void ServerSession::drop(int participantId) {
    removeLink(participantId);
    Session::removeParticipant(participantId);
}

// ---- new clients ----

void ServerSession::receiveFromNewClients() {
    // The index advances only when the entry stays, since erasing moves the next one into its
    // place.
    for (size_t i = 0; i < pending.size();) {
        Pending& p = pending[i];
        bool closed = p.link->isClosed();
        if (!closed && p.waiting.getTime() >= double(joinTimeout)) {
            logLine("ServerSession: closing a link that did not ask to join");
            closed = true;
        }
        if (closed) {
            delete p.link;
            pending.erase(pending.begin() + long(i));
            continue;
        }
        // Set once the link has passed to links or closing. Reading must stop then, because later
        // blocks belong to the new state, and the entry is erased without deleting the link.
        bool moved = false;
        for (int n = 0; n < MAX_BLOCKS_PER_LINK && !moved; ++n) {
            DataBlock* b = p.link->recvDataBlock();
            if (!b)
                break;
            if (b->type == REQUEST_CHALLENGE) {
                blockrec::Challenge c;
                std::memcpy(c.token, p.token, sizeof c.token);
                // An internet game's joiners prove their profile for this.
                if (service && service->isPublic())
                    std::snprintf(c.challenge, sizeof c.challenge, "%s", service->getProfileChallenge());
                DataBlock answer(-1, CHALLENGE, 0, 0, 0, nullptr);
                blockrec::write(answer, c);
                // Sent straight over the link with id 0, so the handshake uses up none of the
                // shared running ids.
                answer.runningId = 0;
                p.link->sendDataBlock(&answer);
            } else if (blockrec::JoinRequest join; b->type == REQUEST_JOIN && blockrec::read(*b, join)) {
                // The relay chooses the id and writes it over whatever the request held, then
                // forwards the request to the host. The joiner already has a participant and a
                // link, but it is not admitted until the host's JOINING_GRANTED reaches
                // grantJoining.
                int id = findFreeParticipantId();
                wire::putInt(b->payload, id);
                Participant* joiner = addParticipant(id);
                joiner->recordBlock = new DataBlock(-1, PARTICIPANT_INFO, 0, 0, 0, nullptr);
                LinkRecord& r = links[id];
                r.link = p.link;
                r.admitted = false;
                r.receiveTimer.reset();
                b->participantId = -1;
                sendTo(hostParticipantId, b);
                moved = true;
            } else if (blockrec::MigrationRequest request;
                       b->type == MIGRATION_REQUEST && blockrec::read(*b, request)) {
                // Accepted or refused, the link has left pending when this returns.
                registerMigration(p, b);
                moved = true;
            } else {
                logLine("ServerSession: a %s before the join request dropped", b->typeToString());
            }
            delete b;
        }
        if (moved)
            pending.erase(pending.begin() + long(i));
        else
            ++i;
    }
}

// ---- admitted and waiting participants ----

void ServerSession::violation(int sender, const DataBlock* block, const char* why) {
    logLine("ServerSession: %s from %d dropped (%s)", block->typeToString(), sender, why);
    auto it = links.find(sender);
    // The host is exempt, and the short circuit leaves its count untouched. Others are tolerated
    // up to MAX_VIOLATIONS; the next one puts them on the list of leavers.
    if (it != links.end() && sender != hostParticipantId && ++it->second.violations > MAX_VIOLATIONS)
        leaveList(sender);
}

bool ServerSession::fromHostOnly(int sender, const DataBlock* block) {
    if (sender == hostParticipantId)
        return true;
    violation(sender, block, "only the host may send it");
    return false;
}

// Only notes the departure; receiveFromOldClients announces it and removes the participant after
// its loops, so callers may be iterating over links. The tick is the first one without that
// participant: with a highest turn of 41 it is 42. Before the start it is -1.
void ServerSession::leaveList(int participantId) {
    Participant* p = getParticipant(participantId);
    disconnects[participantId] = started && p ? p->highestEndTurnTick + 1 : -1;
}

void ServerSession::receiveFromOldClients() {
    for (size_t i = 0; i < closing.size();) {
        // The frame count rises once per call, so a link whose other end never closes is still
        // deleted after CLOSING_FRAMES calls.
        if (closing[i].link->isClosed() || ++closing[i].frames > CLOSING_FRAMES) {
            delete closing[i].link;
            closing.erase(closing.begin() + long(i));
        } else {
            ++i;
        }
    }
    if (timeoutsEnabled)
        for (auto& entry : links)
            if (entry.first != hostParticipantId &&
                entry.second.receiveTimer.getTime() >= double(clientTimeout))
                leaveList(entry.first);

    // The ids are copied because handling a block can add or remove participants, which would
    // upset a loop over the map itself.
    std::vector<int> ids;
    for (auto& entry : participants)
        ids.push_back(entry.first);
    for (int id : ids) {
        auto it = links.find(id);
        if (it == links.end() || !it->second.link || !getParticipant(id))
            continue;
        DataLink* link = it->second.link;
        if (link->isClosed()) {
            Participant* p = getParticipant(id);
            disconnects[id] = p->highestEndTurnTick + 1;
        }
        // The limit per call keeps one busy link from holding up the others; the rest is read next
        // time.
        for (int n = 0; n < MAX_BLOCKS_PER_LINK; ++n) {
            // A handled block may have dropped this participant's link.
            auto rec = links.find(id);
            if (rec == links.end() || rec->second.link != link)
                break;
            DataBlock* b = link->recvDataBlock();
            if (!b)
                break;
            // Any block, a BEAT included, proves the participant alive and restarts its timeout.
            rec->second.receiveTimer.reset();
            if (b->type & DataBlock::RESEND_FLAG) {
                // The flag is taken off first so that fileResent can compare and later pass on the
                // plain type.
                b->type &= ~DataBlock::RESEND_FLAG;
                fileResent(id, rec->second, b);
                continue;
            }
            if (b->type != BEAT)
                rec->second.lastRunningId = b->runningId;
            // A true result means handle kept the block, in a turn queue or as a record; deleting
            // it then would leave a dangling pointer.
            if (!handle(id, b))
                delete b;
        }
    }

    for (auto& entry : disconnects) {
        int id = entry.first;
        // The participant may already be gone, for example refused and retired during the loop
        // above.
        if (!getParticipant(id))
            continue;
        DataBlock b(started ? id : -1, PARTICIPANT_DISCONNECTED, 0, entry.second, 0, nullptr);
        blockrec::write(b, PARTICIPANT_DISCONNECTED, blockrec::ParticipantId{id});
        // Sent before the drop, so a leaver whose link still works hears of its own removal too.
        distribute(&b, -1);
        drop(id);
    }
    disconnects.clear();

    for (int id : kicks) {
        // An id can be listed twice; the second time there is no participant left and it is
        // skipped.
        Participant* p = getParticipant(id);
        if (!p)
            continue;
        DataBlock b(started ? id : -1, PARTICIPANT_DISCONNECTED, 0, started ? p->highestEndTurnTick + 1 : -1,
                    0, nullptr);
        blockrec::write(b, PARTICIPANT_DISCONNECTED, blockrec::ParticipantId{id});
        // Retired before the announcement, which therefore reaches only those who stay. The block
        // is built first because it reads the participant's last turn.
        retire(id);
        distribute(&b, -1);
    }
    kicks.clear();

    if (pingTimer.getTime() > double(PING_PERIOD)) {
        for (auto& entry : links)
            if (entry.second.link)
                entry.second.link->ping();
        pingTimer.reset();
    }
    // Comes last so that participants removed above no longer hold up a tick with their empty
    // queues.
    processEndTurn();
}

// Returns true only if the block was kept, which makes the caller leave it alone; otherwise the
// caller deletes it.
bool ServerSession::handle(int sender, DataBlock* b) {
    const bool admitted = isAdmitted(sender);
    // Until the host grants the join, a participant can only show that it is alive or leave.
    if (!admitted && b->type != BEAT && b->type != PARTICIPANT_LEFT_NEGOTIATION) {
        violation(sender, b, "not admitted yet");
        return false;
    }
    if (needsHost(b->type) && !fromHostOnly(sender, b))
        return false;
    blockrec::ParticipantRecord record;
    // The reset concerns the participant named in the grant, not the host who sent it.
    if (b->type == JOINING_GRANTED && blockrec::read(*b, record))
        if (auto it = links.find(record.participantId); it != links.end())
            it->second.lastRunningId = 0;

    switch (b->type) {
    case JOINING_GRANTED:
        if (!blockrec::read(*b, record))
            violation(sender, b, "wrong length");
        else
            grantJoining(b);
        break;
    case JOINING_REFUSED: {
        blockrec::JoiningRefused refused;
        if (!blockrec::read(*b, refused)) {
            // The reason is checked before it is forwarded. Only someone still waiting can be
            // refused; for an admitted participant or the host the block has no effect.
            violation(sender, b, "wrong length or unterminated reason");
        } else if (const int j = refused.participantId;
                   getParticipant(j) && !isAdmitted(j) && j != hostParticipantId) {
            sendTo(j, b);
            retire(j);
        }
        break;
    }
    case HOST_SETTINGS:
        // The length must match exactly because the copy below takes hostSettingsSize bytes. The
        // stored settings are what grantJoining later hands to new joiners.
        if (b->length != hostSettingsSize) {
            violation(sender, b, "wrong length");
        } else {
            if (hostSettings)
                std::memcpy(hostSettings, b->payload, size_t(hostSettingsSize));
            distribute(b, hostParticipantId);
        }
        break;
    // Nothing is stored at this point: the request goes to the host, and the record changes when
    // the host sends PARTICIPANT_INFO.
    case REQUEST_PARTICIPANT_INFO_CHANGE:
        if (!blockrec::read(*b, record) || record.participantId != sender)
            violation(sender, b, "a change for someone else or of the wrong length");
        else
            sendTo(hostParticipantId, b);
        break;
    case PARTICIPANT_INFO: {
        if (!blockrec::read(*b, record)) {
            violation(sender, b, "wrong length");
        } else if (Participant* p = getParticipant(record.participantId)) {
            // The record gets a copy, since the caller deletes the block after this returns false.
            if (p->recordBlock)
                *p->recordBlock = *b;
            else
                p->recordBlock = new DataBlock(*b);
            distribute(b, hostParticipantId);
        }
        break;
    }
    case PARTICIPANT_LEFT_NEGOTIATION:
        leaveList(sender);
        break;
    case ABORT_NEGOTIATIONS:
        if (!started)
            distribute(b, -1);
        break;
    case PREPARE_FOR_START:
        distribute(b, -1);
        break;
    case PLAYER_READY_FOR_START: {
        getParticipant(sender)->readyForStart = true;
        bool all = true;
        for (auto& entry : participants)
            all = all && entry.second->readyForStart;
        if (all) {
            DataBlock start(-1, START_SIGNAL, 0, 0, 0, nullptr);
            distribute(&start, -1);
            // The flags are cleared so that a later start needs a fresh round of answers. The
            // receive timers restart too, so silence before the signal does not count towards the
            // timeout.
            for (auto& entry : participants)
                entry.second->readyForStart = false;
            started = true;
            for (auto& entry : links)
                entry.second.receiveTimer.reset();
        }
        break;
    }
    // With 50 as the last announced tick, an order for 50 is dropped, and orders for 51 up to 50 +
    // END_TURN_WINDOW are relayed. While a reset is running, orders within the window are silently
    // discarded.
    case MESSAGE:
    case CHEAT:
        // The header names the real sender, whatever it said.
        b->participantId = sender;
        // A tick already announced may have been simulated somewhere: an
        // order for it would be applied on some machines only. An honest
        // sender meets this only after a reset or a resume announced ticks
        // for everybody, so it is not held against it.
        if (b->tick <= lastAnnouncedTick)
            logLine("ServerSession: %s from %d for announced tick %d dropped", b->typeToString(), sender,
                    b->tick);
        else if (lastAnnouncedTick >= 0 && b->tick > lastAnnouncedTick + END_TURN_WINDOW)
            violation(sender, b, "beyond the turn window");
        else if (resetTick == -1)
            distribute(b, -1);
        break;
    case END_TURN:
        return acceptEndTurn(sender, b);
    case PARTICIPANT_LEFT_GAME:
        b->participantId = sender;
        // The id in the payload is replaced like the one in the header; a payload too short to
        // hold an id is left as it is.
        if (b->length >= 4)
            wire::putInt(b->payload, sender);
        distribute(b, -1);
        leaveList(sender);
        break;
    case CHAT:
        relayChat(sender, b);
        break;
    case POVS_READY_FOR_RESET:
        // Answers outside a reset are ignored. The set counts a repeated answer once, and the last
        // missing one triggers resetPOVs.
        if (resetTick != -1) {
            readyForReset.insert(sender);
            if (allIn(readyForReset))
                resetPOVs();
        }
        break;
    case POVS_READY_TO_CONTINUE:
        if (resetTick != -1) {
            readyToContinue.insert(sender);
            if (allIn(readyToContinue)) {
                // processEndTurn announces nothing during a reset, so the ticks after it are
                // announced here in one go. With resetTick 40 and a delay of 2, say, these are 41,
                // 42 and 43.
                for (int t = resetTick + 1; t <= resetTick + DELAY_IN_TURNS + 1; ++t)
                    sendEndTurn(t);
                resetTick = -1;
                // The next comparisons, as many as were just announced, judge the reset: a
                // difference during them ends the comparing instead of starting another reset.
                resetChecks = DELAY_IN_TURNS + 1;
            }
        }
        break;
    case KICK_PARTICIPANT: {
        blockrec::Kick kick;
        if (!blockrec::read(*b, kick))
            violation(sender, b, "unterminated reason");
        else if (kick.participantId != hostParticipantId)
            kicks.push_back(kick.participantId);
        break;
    }
    case MIGRATION_INFO_BEGIN:
        // The match is already under way, so leavers must get a real tick from leaveList instead
        // of -1.
        started = true;
        for (auto& entry : links)
            entry.second.lastRunningId = 0;
        break;
    case MIGRATION_INFO_PARTICIPANT: {
        if (!blockrec::read(*b, record)) {
            violation(sender, b, "wrong length");
            break;
        }
        const int j = record.participantId;
        // The participant list of a migration names the match's own
        // participants only: no record makes a new one.
        if (!migrationRoster.count(j)) {
            violation(sender, b, "not a participant of the match");
            break;
        }
        Participant* p = getParticipant(j);
        if (!p)
            p = addParticipant(j);
        delete p->recordBlock;
        // The block itself becomes the record, stored under the type that records have elsewhere,
        // hence the true result.
        b->type = PARTICIPANT_INFO;
        p->recordBlock = b;
        return true;
    }
    case MIGRATION_INFO_END:
        mergeMigration();
        break;
    default:
        break;
    }
    return false;
}

// Sends the joiner the begin block, the settings, the participants and the end block in that
// order, then tells the others. handle has checked the length, so reading the id is within bounds.
void ServerSession::grantJoining(DataBlock* b) {
    int j = wire::getInt(b->payload);
    Participant* p = getParticipant(j);
    // A repeated grant, or one for an unknown id or the host, changes nothing.
    if (!p || isAdmitted(j) || j == hostParticipantId)
        return;
    if (p->recordBlock)
        *p->recordBlock = *b;
    else
        p->recordBlock = new DataBlock(*b);
    p->recordBlock->type = PARTICIPANT_INFO;
    if (DataLink* link = getLink(j)) {
        DataBlock begin(-1, JOINING_INFO_BEGIN, 0, 0, 0, nullptr);
        blockrec::write(begin, blockrec::JoiningInfoBegin{j, DELAY_IN_TURNS});
        sendData(link, &begin, -1);
        if (hostSettings && hostSettingsSize >= 0 && hostSettingsSize <= DataBlock::MAX_PAYLOAD) {
            DataBlock settings(-1, HOST_SETTINGS, 0, 0, hostSettingsSize, hostSettings);
            sendData(link, &settings, -1);
        }
        for (auto& entry : participants) {
            // The joiner finds itself in the list although it is not admitted yet. Others still
            // waiting are left out; it hears of them when they are granted.
            if (entry.first != j && !isAdmitted(entry.first))
                continue;
            DataBlock joined(-1, PARTICIPANT_JOINED, 0, 0, RECORD_SIZE,
                             entry.second->recordBlock ? entry.second->recordBlock->payload : nullptr);
            // Written separately so that the id is right even for a participant without a record.
            wire::putInt(joined.payload, entry.first);
            sendData(link, &joined, -1);
        }
        DataBlock end(-1, JOINING_INFO_END, 0, 0, 0, nullptr);
        sendData(link, &end, -1);
    }
    DataBlock joined(-1, PARTICIPANT_JOINED, 0, 0, RECORD_SIZE, p->recordBlock->payload);
    distribute(&joined, j);
    // Set last: from here on the joiner receives what distribute sends and its own blocks are
    // handled.
    links[j].admitted = true;
}

void ServerSession::relayChat(int sender, DataBlock* b) {
    blockrec::Chat chat;
    if (!blockrec::read(*b, chat)) {
        violation(sender, b, "wrong length or unterminated text");
        return;
    }
    // The sender id in the payload is overwritten, so a chat line cannot appear under another
    // name.
    wire::putInt(b->payload, sender);
    if (chat.mode == 1) {
        distribute(b, -1);
        return;
    }
    // Mode 1 went to everybody, the sender included. Here the list ends at the first -1, and ids
    // not admitted or without a link are skipped.
    for (int to : chat.recipients) {
        if (to == -1)
            break;
        if (isAdmitted(to) && getLink(to))
            sendTo(to, b);
    }
}

bool ServerSession::acceptEndTurn(int sender, DataBlock* b) {
    Participant* p = getParticipant(sender);
    // The participants re-attached at different ticks and the resume
    // announced everything up to its base: their turns up to it are done.
    if (resumedThrough >= 0 && b->tick <= resumedThrough && b->tick > resumedThrough - END_TURN_WINDOW &&
        b->tick > p->highestEndTurnTick - 1 && p->endTurnQueue.empty()) {
        // The turn is counted but not queued. If the resume went through 120 and this participant
        // stands at 117, its turns 118 to 120 only raise the mark, and 121 is then the next one to
        // be queued.
        p->highestEndTurnTick = std::max(p->highestEndTurnTick, b->tick);
        return false;
    }
    // A participant without any turn so far may begin at any tick from 0 up; after that only the
    // direct successor is accepted, so 42 after 41.
    const bool first = p->endTurnQueue.empty() && p->highestEndTurnTick == 0;
    const bool next = first ? b->tick >= 0 : b->tick == p->highestEndTurnTick + 1;
    // A participant can run ahead of the announced tick by at most the window, and the size test
    // bounds the queue as well.
    if (!next || b->tick > lastAnnouncedTick + END_TURN_WINDOW || p->endTurnQueue.size() >= END_TURN_WINDOW) {
        violation(sender, b, "not the next tick");
        return false;
    }
    p->highestEndTurnTick = std::max(p->highestEndTurnTick, b->tick);
    p->endTurnQueue.push_back(b);
    return true;
}

// Only current participants are looked for, so ids of people who have left do not matter.
bool ServerSession::allIn(const std::set<int>& ids) {
    for (auto& entry : participants)
        if (!ids.count(entry.first))
            return false;
    return true;
}

// ---- ticks and checksums ----

void ServerSession::processEndTurn() {
    // One call may complete several ticks. With 5 and 6 queued by one participant and only 5 by
    // another, tick 5 is finished and the loop ends at the empty queue.
    while (!participants.empty()) {
        int tick = 0;
        bool first = true;
        for (auto& entry : participants) {
            auto& q = entry.second->endTurnQueue;
            if (q.empty())
                return;
            if (first)
                tick = q.front()->tick;
            else if (q.front()->tick != tick)
                return;
            first = false;
        }
        if (tick < 0)
            return;
        // Must run before the fronts are removed, since it reads their checksums. On a difference
        // it announces the tick itself and sets resetTick, so the test below prevents a second
        // announcement.
        checkPOVsMismatch();
        if (resetTick == -1)
            sendEndTurn(tick);
        // Turns are consumed during a reset too; otherwise the queues would fill up and further
        // turns would count as violations.
        for (auto& entry : participants) {
            delete entry.second->endTurnQueue.front();
            entry.second->endTurnQueue.pop_front();
        }
    }
}

void ServerSession::checkPOVsMismatch() {
    // Relies on processEndTurn having found a turn in every queue, because front() is called
    // without a test.
    if (resetTick != -1 || !comparing || !sessionHooks().createEmptyChecksum)
        return;
    SessionChecksum* a = sessionHooks().createEmptyChecksum();
    SessionChecksum* b = sessionHooks().createEmptyChecksum();
    if (a && b) {
        bool firstOne = true;
        bool agreed = true;
        for (auto& entry : participants) {
            DataBlock* e = entry.second->endTurnQueue.front();
            if (forceMismatch) {
                // Adds 1 to 255 modulo 256, so the byte always changes: 250 plus 10 becomes 4. The
                // flag is cleared after one block, which leaves the others to differ from it.
                if (e->length > 0)
                    e->payload[0] = uint8_t(e->payload[0] + 1 + std::rand() % 255);
                forceMismatch = false;
            }
            if (firstOne) {
                // The first participant's checksum is the reference; each of the others is read
                // into b and compared with it.
                a->read(e->payload, e->length);
                firstOne = false;
                continue;
            }
            b->read(e->payload, e->length);
            if (a->getValue() != b->getValue() && e->tick >= 0) {
                if (resetChecks > 0) {
                    // The reset did not bring the sums together for good: the
                    // difference lies beyond the motion it restores, and another
                    // would not help either. The match goes on under the error,
                    // compared no more.
                    logLine("ServerSession: checksums still differ at tick %d after the reset", e->tick);
                    // With the counter at 0 the decrement after the loop does nothing, although
                    // agreed is still true on this path.
                    resetChecks = 0;
                    comparing = false;
                    break;
                }
                // Answers from an earlier reset must not count towards this one.
                readyForReset.clear();
                resetTick = e->tick;
                // To a participant every machine has: after a migration
                // participant 0 may be gone, and a block for nobody is dropped.
                DataBlock m(hostParticipantId, POVS_MISMATCH, 0, e->tick, 0, nullptr);
                distribute(&m, -1);
                sendEndTurn(e->tick);
                a->reportMismatch(*b, e->tick);
                agreed = false;
                break;
            }
        }
        // The ticks compared right after a reset tell whether it worked.
        if (agreed && resetTick == -1 && resetChecks > 0)
            --resetChecks;
    }
    delete a;
    delete b;
}

// Takes the states from this machine's world and sends the seed, the states and the end mark, in
// that order, for the tick after the mismatch.
void ServerSession::resetPOVs() {
    std::vector<EntityPOV> povs;
    Framework* fw = Framework::framework;
    if (fw && fw->world)
        fw->world->getEntityPOVs(povs);
    const int tick = resetTick + 1;
    DataBlock seed(-1, RESET_RANDOM_SEED, 0, tick, 0, nullptr);
    blockrec::write(seed, RESET_RANDOM_SEED,
                    blockrec::RandomSeed{fw && fw->random ? fw->random->getSeed() : 0});
    seed.tick = tick;
    distribute(&seed, -1);
    size_t at = 0;
    // Runs at least once, so a single empty POVS_RESET goes out even with no entities. If
    // MAX_STATES were 20, 45 entities would make blocks of 20, 20 and 5.
    do {
        DataBlock b(-1, POVS_RESET, 0, tick, 0, nullptr);
        int n = 0;
        for (; n < blockrec::PovsReset::MAX_STATES && at < povs.size(); ++n, ++at)
            povrecord::write(b.payload + n * povrecord::SIZE, povs[at]);
        b.length = n * povrecord::SIZE;
        distribute(&b, -1);
    } while (at < povs.size());
    // Emptied before the end mark goes out, so only answers to this reset are counted.
    readyToContinue.clear();
    DataBlock end(-1, POVS_RESET_END, 0, tick, 0, nullptr);
    distribute(&end, -1);
}

void ServerSession::mergeMigration() {
    // Joins the histories by running id. emplace keeps the first block of an id and ignores the
    // copies from other participants. The map only borrows the blocks; the link records still own
    // them.
    std::map<int, DataBlock*> merged;
    int resumeBase = 0;
    for (auto& entry : links) {
        for (DataBlock* b : entry.second.migrationBlocks)
            merged.emplace(b->runningId, b);
        resumeBase = std::max(resumeBase, entry.second.resumeTick);
    }
    resumeBase += TickDelay;
    // The new relay's ids go on from the old one's, for a later migration.
    if (!merged.empty())
        nextRunningId = std::max(nextRunningId, merged.rbegin()->first + 1);
    migrating = false;
    // Orders for ticks up to the base are now treated as already announced, and acceptEndTurn uses
    // resumedThrough to pass over turns up to the same tick.
    lastAnnouncedTick = std::max(lastAnnouncedTick, resumeBase);
    resumedThrough = resumeBase;
    for (auto& entry : participants) {
        int id = entry.first;
        auto it = links.find(id);
        if (it == links.end() || !it->second.present) {
            // This runs inside receiveFromOldClients, so those who did not come back are announced
            // and dropped at the end of the same call.
            disconnects[id] = resumeBase + 1;
            continue;
        }
        DataBlock resume(-1, MIGRATION_RESUME, 0, 0, 0, nullptr);
        sendData(it->second.link, &resume, -1);
        // The highest id this participant has received. With 14 here and merged blocks up to 16,
        // it is sent 15 and 16; without any history it is sent everything.
        int own = -1;
        for (DataBlock* b : it->second.migrationBlocks)
            own = std::max(own, b->runningId);
        int resumeTick = it->second.resumeTick;
        for (auto& m : merged) {
            if (m.first <= own)
                continue;
            DataBlock* b = m.second;
            gEventReactor.dprintf("ServerSession: sending missing DataBlock id %d (%s) to pid %d", m.first,
                                  b->typeToString(), id);
            // sendData gives the block a new id. The old one is put back because the owner's turn
            // in this loop still computes its highest id from it.
            int keep = b->runningId;
            sendData(it->second.link, b, -1);
            b->runningId = keep;
            if (b->type == END_TURN && b->tick > resumeTick) {
                gEventReactor.dprintf("ServerSession: adjusting resumeTick from %d to %d pid %d", resumeTick,
                                      b->tick + 1, id);
                // The END_TURN just sent covers this tick, so the filling below starts after it.
                resumeTick = b->tick + 1;
            }
        }
        // Brings everyone to the same tick. With resume ticks 100 and 102 and a TickDelay of 2,
        // the base is 104; a participant at 100 who was just sent END_TURN 101 gets 102, 103 and
        // 104.
        for (int t = resumeTick; t <= resumeBase; ++t) {
            DataBlock e(-1, END_TURN, 0, t, 0, nullptr);
            sendData(it->second.link, &e, -1);
        }
    }
}
