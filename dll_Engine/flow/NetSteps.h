#pragma once

#include "flow/GameFlow.h"

// The steps of the flow's network state machine that others switch to:
// the match step, and the host migration's entry.
namespace netsteps {

GameFlow::NetStep* newSession(GameFlow& flow);
// The backup host takes the relay over.
GameFlow::NetStep* newMigrationNegotiate(GameFlow& flow);
// Every other player looks for the backup host's relay.
GameFlow::NetStep* newMigrationSearch(GameFlow& flow, bool internet, int backupHost);

// The waits of the migration, in seconds of the engine's clock.
enum {
    SEARCH_DUMP_PERIOD = 5,
    SEARCH_DUMPS = 6,
    CONNECT_TIMEOUT = 20,
    FINALIZE_AFTER = 20,
    RESUME_TIMEOUT = 40,
};

} // namespace netsteps
