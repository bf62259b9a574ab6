/*
 * Runs Lua files and chunks on the shared GlobalScript and turns what they leave behind into test
 * results. loadScripts comes first, then run for sections that gather FAILURES, or number and text
 * for single values. These three restore the stack height they found, so calls don't disturb each
 * other.
 */
#include "LuaChecks.h"

#include "lua/LuaScript.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace luachecks {

namespace {

bool runFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string script = text.str();
    // A missing file reads as empty text and so counts as a failure.
    return !script.empty() && GlobalScript.DoBuffer(script.data(), script.size(), path.c_str()) == 0;
}

} // namespace

std::string& alerts() {
    static std::string text;
    return text;
}

// Returns 0 because it leaves no results for Lua.
int recordAlert(lua_State* L) {
    const char* text = lua_tostring(L, 1);
    alerts() += text ? text : "(no text)";
    alerts() += "\n";
    return 0;
}

bool loadScripts(const std::string& checks, const std::string& path) {
    return runFile(checks) && runFile(path);
}

void run(const std::string& chunk) {
    const int top = GlobalScript.GetTop();
    EXPECT_EQ(GlobalScript.DoString(chunk.c_str()), 0) << chunk << ": " << alerts();
    lua_getglobal(GlobalScript, "FAILURES");
    const int n = lua_istable(GlobalScript, -1) ? lua_getn(GlobalScript, -1) : 0;
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(GlobalScript, -1, i);
        ADD_FAILURE() << chunk << ": " << lua_tostring(GlobalScript, -1);
        // Puts the FAILURES table back on top, where the next lua_rawgeti expects it.
        lua_pop(GlobalScript, 1);
    }
    GlobalScript.SetTop(top);
    GlobalScript.DoString("FAILURES = {}");
}

double number(const std::string& expression) {
    const int top = GlobalScript.GetTop();
    GlobalScript.DoString(("return " + expression).c_str());
    // -12345 means no result at all; a result that is no number, such as nil, gives 0. Of several
    // results the last counts.
    const double v = GlobalScript.GetTop() > top ? lua_tonumber(GlobalScript, -1) : -12345.0;
    GlobalScript.SetTop(top);
    return v;
}

std::string text(const std::string& expression) {
    const int top = GlobalScript.GetTop();
    GlobalScript.DoString(("return " + expression).c_str());
    const char* s = GlobalScript.GetTop() > top ? lua_tostring(GlobalScript, -1) : nullptr;
    // Copied before SetTop, after which Lua may free the string.
    std::string out = s ? s : "(none)";
    GlobalScript.SetTop(top);
    return out;
}

} // namespace luachecks
