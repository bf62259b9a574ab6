// Blocks into a new host's relay during a migration: migration requests of
// anyone, re-sent histories, the participant list from the new host's own
// session, the resume and the turns after it. Nothing may crash, leak or
// grow without bound; only the match's participants re-attach.
#include "FuzzSupport.h"
#include "NetSessionFuzz.h"

#include "net/BlockRecords.h"
#include "net/ClientSession.h"
#include "net/DataBlock.h"
#include "net/Participant.h"
#include "net/ServerSession.h"
#include "net/WireBytes.h"

#include <cstring>
#include <vector>

namespace {
// A block of the type and running id the selector's bits give, with the
// input as its payload (the length cut to fit).
DataBlock shaped(uint8_t selector, const uint8_t* bytes, size_t length) {
    static const int TYPES[] = {MIGRATION_REQUEST,    REQUEST_CHALLENGE,          END_TURN,           MESSAGE,
                                MIGRATION_INFO_BEGIN, MIGRATION_INFO_PARTICIPANT, MIGRATION_INFO_END, CHAT};
    const int type = TYPES[(selector >> 2) & 7];
    DataBlock b(-1, NetType(type), 0, 0, 0, nullptr);
    const size_t n = length < size_t(DataBlock::MAX_PAYLOAD) ? length : size_t(DataBlock::MAX_PAYLOAD);
    std::memcpy(b.payload, bytes, n);
    b.length = type == MIGRATION_REQUEST            ? blockrec::MigrationRequest::SIZE
               : type == MIGRATION_INFO_PARTICIPANT ? blockrec::ParticipantRecord::SIZE
                                                    : int(n);
    b.tick = n >= 2 ? bytes[0] | bytes[1] << 8 : 0;
    b.runningId = n >= 4 ? bytes[2] | bytes[3] << 8 : 0;
    if (selector & 0x20)
        b.type |= DataBlock::RESEND_FLAG;
    return b;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzznet::LoopSpy spy;
    uint8_t settings[16] = {};
    // The match had participants 0 (the old host), 1 (this new host) and 2.
    ServerSession relay(16, 0, 80, settings, 1, &spy);
    relay.initMigration();
    relay.expectMigration("S1", {0, 1, 2}, 100);
    DataLink* own = relay.getLoopback(false);
    DataLink *ends[3] = {}, *peers[3] = {};
    for (int i = 0; i < 3; ++i) {
        fuzz::check(spy.pair(ends[i], peers[i]), "loop-back pairs");
        relay.onConnectAttempt(ends[i], 0, 0, 0, nullptr, 0);
    }
    relay.receive(true);

    fuzznet::Reader in{data, size};
    uint8_t selector;
    const uint8_t* bytes;
    size_t length;
    int steps = 0;
    while (in.next(selector, bytes, length) && ++steps < 300) {
        DataLink* from = (selector & 3) == 3 ? own : peers[selector & 3];
        if (selector & 0x40) {
            from->send(bytes, int(length), true);
        } else {
            DataBlock b = shaped(selector, bytes, length);
            from->sendDataBlock(&b);
        }
        relay.receive((selector & 0x80) == 0);
        fuzznet::drain(own);
        for (DataLink* p : peers)
            fuzznet::drain(p);
        fuzz::check(relay.getPendingCount() <= ServerSession::MAX_PENDING, "pending links stay bounded");
        relay.resetParticipantIterator();
        while (Participant* p = relay.getNextParticipant()) {
            fuzz::check(p->id >= 0 && p->id <= 2, "only the match's participants");
            fuzz::check(p->endTurnQueue.size() <= size_t(ServerSession::END_TURN_WINDOW),
                        "END_TURN queues stay bounded");
        }
    }
    for (DataLink* p : peers)
        delete p;
    delete own;
    return 0;
}
