// Blocks from participants into the host's relay: from a link that has not
// asked to join, from an admitted guest, from the host's own session, before
// and after the start. Nothing may crash, leak or grow without bound.
#include "NetSessionFuzz.h"

#include "net/BlockRecords.h"
#include "net/ClientSession.h"
#include "net/DataBlock.h"
#include "net/Participant.h"
#include "net/ServerSession.h"
#include "net/WireBytes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// A relay, its host session and two loop-back links run in one process, with the test moving
// blocks along by calling receive and negotiate in turn. The guest is admitted first by a full
// join; then each input step sends from one of the three sides or starts the match. The host
// grants every join request it sees, and after each step the pending links and END_TURN queues
// must be within their bounds.
void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "relay: %s\n", what);
        std::abort();
    }
}

// Stands in for the game's join checks: every request among the host's events is answered with a
// grant, and the whole channel is then emptied, other events included.
void grantAll(ClientSession& host) {
    Channel* ev = host.getEvents();
    ev->resetIterator();
    while (DataBlock* b = ev->getNextDataBlock()) {
        if (b->type == REQUEST_JOIN) {
            DataBlock grant(-1, JOINING_GRANTED, 0, 0, blockrec::ParticipantRecord::SIZE, nullptr);
            // The request's first four bytes are copied so that the grant names the same joiner.
            std::memcpy(grant.payload, b->payload, 4);
            host.sendToServer(-1, &grant);
        }
    }
    ev->clear();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzznet::LoopSpy spy;
    uint8_t settings[16] = {};
    ServerSession relay(16, 0, 80, settings, 0, &spy);
    ClientSession host(16, 0, 80, true, relay.getLoopback(true), settings, &spy);
    relay.receive(true);

    // An admitted guest, joined the ordinary way, and a link that only connected.
    DataLink *guestEnd = nullptr, *guest = nullptr, *waitingEnd = nullptr, *waiting = nullptr;
    check(spy.pair(guestEnd, guest) && spy.pair(waitingEnd, waiting), "loop-back pairs");
    relay.onConnectAttempt(guestEnd, 0, 0, 0, nullptr, 0);
    relay.onConnectAttempt(waitingEnd, 0, 0, 0, nullptr, 0);
    DataBlock request(-1, REQUEST_JOIN, 0, 0, 0, nullptr);
    blockrec::write(request, blockrec::JoinRequest{});
    // The join needs this order: the relay receives the request, the host negotiates it into its
    // events, grantAll answers, and a second receive lets the relay act on the grant.
    guest->sendDataBlock(&request);
    relay.receive(true);
    host.negotiate();
    grantAll(host);
    relay.receive(true);
    check(relay.isAdmitted(1), "the guest is admitted");
    fuzznet::drain(guest);

    fuzznet::Reader in{data, size};
    uint8_t selector;
    const uint8_t* bytes;
    size_t length;
    int steps = 0;
    while (in.next(selector, bytes, length) && ++steps < 200) {
        // Remainder 0 is the waiting link, 1 the guest, 2 the host: selector 6 sends as the host.
        // Remainder 3 ignores the bytes and readies both sides instead.
        DataLink* from = selector % 4 == 0 ? waiting : selector % 4 == 1 ? guest : host.getLink();
        if (selector % 4 == 3) {
            // Everyone ready: the match starts.
            DataBlock ready(-1, PLAYER_READY_FOR_START, 0, 0, 0, nullptr);
            guest->sendDataBlock(&ready);
            host.readyForStart();
        } else if (from) {
            from->send(bytes, int(length), true);
        }
        // The top bit picks the argument: selectors below 128 pass true, the rest false.
        relay.receive((selector & 0x80) == 0);
        host.negotiate();
        grantAll(host);
        // Nobody else reads these links, so what the relay sent is taken off after each step.
        fuzznet::drain(guest);
        fuzznet::drain(waiting);
        check(relay.getPendingCount() <= ServerSession::MAX_PENDING, "pending links stay bounded");
        relay.resetParticipantIterator();
        while (Participant* p = relay.getNextParticipant())
            check(p->endTurnQueue.size() <= size_t(ServerSession::END_TURN_WINDOW),
                  "END_TURN queues stay bounded");
    }
    // Only the test's own ends are deleted here; the other ends were handed to the relay.
    delete guest;
    delete waiting;
    return 0;
}
