#pragma once

#include "lua/LuaScript.h"

#include <string>

// Catches what the Lua layer hands "_ALERT" (error messages) on the global
// state, in place of the message box that ends the process.
inline std::string& luaAlerts() {
    static std::string text;
    return text;
}

inline int recordLuaAlert(lua_State* L) {
    const char* text = lua_tostring(L, 1);
    luaAlerts() += text ? text : "";
    return 0;
}

// Runs a chunk that must fail; the error text it raised.
inline std::string luaErrorOf(const char* chunk) {
    GlobalScript.Register("_ALERT", recordLuaAlert);
    luaAlerts().clear();
    if (GlobalScript.DoString(chunk) == 0)
        return "(no error)";
    return luaAlerts();
}
