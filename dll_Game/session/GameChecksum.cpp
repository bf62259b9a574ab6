/*
 * Formats a mismatch as one log line, printing zero for a null computed checksum, and stays silent
 * without a log.
 */
#include "session/GameChecksum.h"

#include "foundation/Log.h"
#include "framework/Framework.h"

void GameChecksum::reportMismatch(const IChecksum* computed, int tick) {
    if (Framework::framework && Framework::framework->log)
        Framework::framework->log->append("checksum mismatch at tick %d: %08x, computed %08x\n", tick, value,
                                          computed ? computed->value : 0u);
}
