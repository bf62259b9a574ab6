#pragma once

// Running Lua test scripts on GlobalScript: the checks of
// testsupport/lua/checks.lua, sections whose FAILURES become test failures,
// and an "_ALERT" that records instead of ending the process.
#include "platform/lua40.h"

#include <string>

namespace luachecks {

// What the recording "_ALERT" was given, in order.
std::string& alerts();
int recordAlert(lua_State* L);
// Runs the checks, then the script file; false when either does not run.
bool loadScripts(const std::string& checks, const std::string& path);
#ifdef VX_SOURCE_DIR
inline bool loadScript(const std::string& path) {
    return loadScripts(VX_SOURCE_DIR "/testsupport/lua/checks.lua", path);
}
#endif
// Runs a chunk; the script's FAILURES become test failures, then empty.
void run(const std::string& chunk);
// What "return <expression>" gives: a number (-12345 for none) or a text
// ("(none)" for none).
double number(const std::string& expression);
std::string text(const std::string& expression);

} // namespace luachecks
