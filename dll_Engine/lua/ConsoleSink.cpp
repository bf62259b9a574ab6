/*
 * Forwards the engine's console output and clear hooks to the global event reactor as events, with
 * null text sent as an empty string.
 */
#include "lua/ConsoleSink.h"

#include "foundation/EngineHooks.h"
#include "lua/EventReactor.h"

namespace {

void consoleOutput(int level, const char* text) {
    gEventReactor.postEvent("console_output", EventData(level), EventData(text ? text : ""));
}

void consoleClear() {
    gEventReactor.postEvent("console_clear");
}

} // namespace

void installConsoleSink(EngineHooks& hooks) {
    hooks.consoleOutput = consoleOutput;
    hooks.consoleClear = consoleClear;
}
