/*
 * Publishes the engine's functions to Lua group by group and keeps the state they share: the
 * registered game flow and the table of game texts. Lua functions write texts through
 * setGlobalText, and engine code reads them through GetGlobalText.
 */
#include "flow/EngineLuaFunctions.h"

#include "framework/Framework.h"
#include "flow/luafunctions/LuaFunctions.h"

#include <map>
#include <string>

namespace {

// Not owned; each registration replaces it.
GameFlow* gFlow = nullptr;

// Name to game text; exact, case-sensitive keys. Survives Lua reloads.
std::map<std::string, std::string>& globalTexts() {
    static std::map<std::string, std::string> texts;
    return texts;
}

} // namespace

namespace luafunctions {

GameFlow* registeredFlow() {
    return gFlow;
}

GameFlow* frameworkFlow() {
    // Null while no Framework exists.
    return Framework::framework ? Framework::framework->gameFlow : nullptr;
}

void pushTextTable(lua_State* L, const std::map<std::string, std::string>& entries) {
    lua_newtable(L);
    for (const auto& entry : entries) {
        lua_pushstring(L, entry.first.c_str());
        lua_pushstring(L, entry.second.c_str());
        // The key and value lie above the table, hence -3; both are popped, leaving the table on
        // top for the caller.
        lua_settable(L, -3);
    }
}

void setGlobalText(const std::string& name, const std::string& text) {
    globalTexts()[name] = text;
}

} // namespace luafunctions

void RegisterEngineLuaFunctions(GameFlow* flow) {
    gFlow = flow;
    using namespace luafunctions;
    registerEventFunctions(GlobalScript);
    registerProfileFunctions(GlobalScript);
    registerOnlineFunctions(GlobalScript);
    registerFlowFunctions(GlobalScript);
    registerFileFunctions(GlobalScript);
    registerSoundVideoFunctions(GlobalScript);
    registerDiagnosticFunctions(GlobalScript);
    registerOnlineConstants(GlobalScript);
}

const char* GetGlobalText(const char* name) {
    // The lookup creates a missing entry, so the pointer refers to stored text and not to a
    // temporary.
    return globalTexts()[name ? name : ""].c_str();
}
