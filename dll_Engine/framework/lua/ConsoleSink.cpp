// Makes the event reactor the console's sink when the engine library is
// loaded: each console line is the event "console_output" with the level and
// the text, a clear is "console_clear".
#include "foundation/EngineHooks.h"
#include "framework/lua/EventReactor.h"

namespace {

void consoleOutput(int level, const char* text) {
    gEventReactor.postEvent("console_output", EventData(level), EventData(text ? text : ""));
}

void consoleClear() {
    gEventReactor.postEvent("console_clear");
}

struct InstallConsoleSink {
    InstallConsoleSink() {
        EngineHooks& hooks = engineHooks();
        hooks.consoleOutput = consoleOutput;
        hooks.consoleClear = consoleClear;
    }
} installConsoleSink;

} // namespace
