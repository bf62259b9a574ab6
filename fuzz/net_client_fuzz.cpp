// Blocks from the relay into a player's session in each phase: joining, the
// lobby, the wait for the start signal, the match, the migration.
#include "NetSessionFuzz.h"

#include "net/ClientSession.h"
#include "net/DataBlock.h"
#include "net/Participant.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// One session sits on one end of a loop-back pair, and the test plays the relay on the other. Each
// input step sends a block, then its selector picks one session call, so the phases come in any
// order, not just that of a real match. After every step the delay and history bounds are checked
// and the queues emptied.
void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "client session: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzznet::LoopSpy spy;
    DataLink *relayEnd = nullptr, *mine = nullptr;
    check(spy.pair(relayEnd, mine), "a loop-back pair");
    uint8_t settings[16] = {};
    // These two are static, shared by every session in the process, so they are saved here and put
    // back at the end; otherwise one input's result could depend on those before it.
    const int delay = Session::DELAY_IN_TURNS, tickDelay = Session::TickDelay;
    {
        // The inner scope ends the session while the other link end and the spy still exist.
        ClientSession session(16, 0, 80, false, mine, settings, &spy);
        session.requestJoining("join", 4, "pw", "1");
        fuzznet::Reader in{data, size};
        uint8_t selector;
        const uint8_t* bytes;
        size_t length;
        int steps = 0;
        char reason[64];
        while (in.next(selector, bytes, length) && ++steps < 200) {
            relayEnd->send(bytes, int(length), true);
            // The remainder picks the call: selector 9 gives 2, the start signal, and 13 gives 6,
            // the default.
            switch (selector % 7) {
            case 0:
                session.joiningGranted(reason, sizeof reason);
                check(std::memchr(reason, 0, sizeof reason) != nullptr, "the reason is terminated");
                break;
            case 1:
                session.negotiate();
                break;
            case 2:
                session.receivedStartSignal();
                break;
            case 3:
                session.receive();
                break;
            case 4:
                // Only selectors with remainder 4 arrive here, so the ticks asked for are 4, 11,
                // 18 and so on up to 249, in whatever order the input has them.
                session.advanceToTick(selector);
                break;
            case 5:
                session.migrationGranted(reason, sizeof reason);
                break;
            default:
                session.migrationDone();
            }
            check(Session::isValidDelay(Session::DELAY_IN_TURNS), "the delay stays sane");
            check(session.getHistorySize() <= ClientSession::HISTORY_SIZE, "the history stays bounded");
            // No game takes these events and orders, so they are dropped after each step.
            session.getEvents()->clear();
            session.getOrders()->clear();
            while (DataBlock* b = relayEnd->recvDataBlock())
                delete b;
        }
    }
    Session::DELAY_IN_TURNS = delay;
    Session::TickDelay = tickDelay;
    delete relayEnd;
    return 0;
}
