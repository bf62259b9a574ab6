// The numeric globals the menu and lobby screens name their values by.
#include "lua/LuaScript.h"
#include "session/lua/GameLua.h"

namespace gamelua {

namespace {

// Pairs the name of a Lua global with its value, which reaches the scripts as a Lua number.
struct Constant {
    const char* name;
    int value;
};

// A value means something only within its prefix: 1 is CHANGESLOT_STATUS, SFG_LAN and
// CHAT_HINT_ALL alike. The IRES_ values have gaps (8 is followed by 10, 16 by 22), so each row
// states its number and the order of the rows does not matter.
const Constant CONSTANTS[] = {
    {"CHANGESLOT_STATUS", 1},
    {"CHANGESLOT_FACTION", 2},
    {"CHANGESLOT_TEAM", 3},
    {"CHANGESLOT_COLOR", 4},
    {"PARTICIPANTTYPE_CAPTAIN", 0},
    {"PARTICIPANTTYPE_ASSISTANT", 1},
    {"PARTICIPANTTYPE_OBSERVER", 2},
    {"GLOBALSTATE_MENU", 0},
    {"GLOBALSTATE_LOADING", 1},
    {"GLOBALSTATE_PLAY", 2},
    {"GLOBALSTATE_REPLAY", 3},
    {"GLOBALSTATE_SOUNDREPLAY", 4},
    {"GLOBALSTATE_MIGRATION", 5},
    {"GLOBALSTATE_UNKNOWN", -1},
    {"SFG_INET", 0},
    {"SFG_LAN", 1},
    {"SFG_NONE", 2},
    {"IRES_OK", 0},
    {"IRES_UNSPECIFIED", 1},
    {"IRES_NO_BACKEND", 2},
    {"IRES_EMAIL_FORMAT_ERROR", 3},
    {"IRES_EMAIL_NOT_FOUND", 4},
    {"IRES_NOT_IMPLEMENTED", 5},
    {"IRES_NOT_CONNECTED", 6},
    {"IRES_CHAT_LISTUSERS_ERROR", 7},
    {"IRES_WRONG_PASSWORD", 8},
    {"IRES_LOCAL_MAC_NOT_FOUND", 10},
    {"IRES_REMOTE_MAC_NOT_FOUND", 11},
    {"IRES_PATCH_CHECK_PROBLEM", 12},
    {"IRES_CANCELED", 13},
    {"IRES_NO_RECURSION", 14},
    {"IRES_EMAIL_EXISTS", 15},
    {"IRES_SERVER_ERROR", 16},
    {"IRES_NETWORK_ERROR", 22},
    {"IRES_NO_BACKEND_PERMANENT", 23},
    {"IRES_NO_MEMORY", 24},
    {"IRES_BAD_PARAMETER", 25},
    {"IRES_QR2INIT", 27},
    {"IRES_TIMEOUT", 31},
    {"PLAYER_SURRENDER", 0},
    {"PLAYER_VICTORIUS", 1},
    {"PLAYER_DEFEATED", 2},
    {"CONSOLE_DEBUG", 0},
    {"CONSOLE_INFO", 1},
    {"CONSOLE_ERROR", 2},
    {"CONSOLE_ANNOUNCE", 3},
    {"CONSOLE_OBJECTIVE", 4},
    {"CONSOLE_CHAT", 5},
    {"PLANET_HIDDEN", 0},
    {"PLANET_UNAVAILABLE", 1},
    {"PLANET_AVAILABLE", 2},
    {"PLANET_OBJECTIVE", 3},
    {"CHAT_HINT_PLAYER", 0},
    {"CHAT_HINT_ALL", 1},
    {"CHAT_HINT_TEAM", 2},
};
// Adding or removing a row stops the build until this count follows. A changed name or value is
// not caught here.
static_assert(sizeof CONSTANTS / sizeof CONSTANTS[0] == 55, "the screens know 55 constants");

} // namespace

void registerConstants(LuaScript& script) {
    lua_State* L = script.GetState();
    for (const Constant& c : CONSTANTS) {
        // lua_setglobal pops the number pushed here, so the stack is level after each pass. A
        // global that already has the name is overwritten.
        lua_pushnumber(L, c.value);
        lua_setglobal(L, c.name);
    }
}

} // namespace gamelua
