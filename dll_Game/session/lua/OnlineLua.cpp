// The online service's Lua functions: accounts, profiles, the lobby chat,
// the patch check, downloads and the router test. Each passes its arguments to the game's online client and
// returns its result code; service failures are never Lua errors.
#include "lua/EventReactor.h"
#include "lua/LuaArgs.h"
#include "lua/LuaScript.h"
#include "net/GameSPY.h"
#include "session/Game.h"
#include "session/lua/GameLua.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace gamelua {
namespace {

using luaargs::raise;
using luaargs::toText;

// Looked up anew on each call, so a client that appears or goes away is noticed. Without a game or
// a client the calls go to the noBackend object, which is why the functions below use the result
// without a null check.
GameSPY* online() {
    Game* g = game();
    return g && g->gameSpy ? g->gameSpy : GameSPY::noBackend();
}

// The count must match exactly, so surplus arguments are an error too. It is called before
// arguments are read; functions that take none skip it and ignore whatever they are given.
void count(lua_State* L, int expected, const char* message) {
    if (lua_gettop(L) != expected)
        raise(L, message);
}

// An argument without a text becomes "", so the client never gets a null pointer by this way.
// Functions that mean "no channel" or "no user" pass nullptr themselves. The text belongs to Lua
// and is good only while the argument stays on the stack.
const char* arg(lua_State* L, int index) {
    const char* s = toText(L, index);
    return s ? s : "";
}

// Expects the table on top of the stack and leaves it there; after the key and value are pushed it
// sits at -3.
void setText(lua_State* L, const char* key, const std::string& value) {
    lua_pushstring(L, key);
    lua_pushstring(L, value.c_str());
    lua_settable(L, -3);
}

// Leaves the new table on top of the stack for the caller to return or store. Without homePage the
// key is missing, so a script reads nil rather than an empty text.
void pushProfile(lua_State* L, const GameSPY::ProfileInfo& info, bool homePage) {
    lua_newtable(L);
    setText(L, "NICK", info.nick);
    setText(L, "EMAIL", info.email);
    setText(L, "FIRSTNAME", info.firstName);
    setText(L, "LASTNAME", info.lastName);
    lua_pushstring(L, "ID");
    lua_pushnumber(L, double(info.profileId));
    lua_settable(L, -3);
    if (homePage)
        setText(L, "HOMEPAGE", info.homePage);
}

// The table index must be absolute: the key is pushed before the lookup, so -1 would name the key
// instead. A missing or non-text value gives "", while numbers are accepted as text. The result is
// copied before the pop, after which Lua may free the original.
std::string field(lua_State* L, int table, const char* key) {
    lua_pushstring(L, key);
    lua_gettable(L, table);
    const char* s = lua_isstring(L, -1) ? lua_tostring(L, -1) : nullptr;
    std::string out = s ? s : "";
    lua_pop(L, 1);
    return out;
}

int mInetCreateAccount(lua_State* L) {
    count(L, 3, "mInetCreateAccount: invalid argument count; expected: email, pass, profile");
    lua_pushnumber(L, online()->inetCreateAccount(arg(L, 1), arg(L, 2), arg(L, 3)));
    return 1;
}

int mInetCreateProfile(lua_State* L) {
    count(L, 3, "mInetCreateProfile: invalid argument count; expected: email, pass, profile");
    lua_pushnumber(L, online()->inetCreateProfile(arg(L, 1), arg(L, 2), arg(L, 3)));
    return 1;
}

int mInetDeleteProfile(lua_State* L) {
    count(L, 3, "mInetDeleteProfile: invalid argument count; expected: email, password, profileName");
    lua_pushnumber(L, online()->inetDeleteProfile(arg(L, 1), arg(L, 2), arg(L, 3)));
    return 1;
}

// The script gets a table of profiles on success and the bare result code on failure, so it has to
// check the type. An account without profiles gives an empty table. Any value but nil asks for the
// extended form, the number 0 included, and only that form carries HOMEPAGE.
int mInetGetProfiles(lua_State* L) {
    count(L, 2, "mInetGetProfiles: invalid argument count; expected: email, extended");
    const bool extended = !lua_isnil(L, 2);
    std::vector<GameSPY::ProfileInfo> list;
    const inetres_t r = online()->inetGetProfiles(arg(L, 1), list, extended);
    if (r != IRES_OK) {
        lua_pushnumber(L, r);
        return 1;
    }
    lua_newtable(L);
    for (size_t i = 0; i < list.size(); ++i) {
        lua_pushnumber(L, double(i + 1));
        pushProfile(L, list[i], extended);
        lua_settable(L, -3);
    }
    return 1;
}

// As with mInetGetProfiles, the result is a table or, on failure, a number. Here the home page is
// always part of it.
int mInetGetProfileInfo(lua_State* L) {
    count(L, 3, "mInetGetProfileInfo: invalid argument count; expected: email, pass, profile");
    GameSPY::ProfileInfo info;
    const inetres_t r = online()->inetGetProfileInfo(arg(L, 1), arg(L, 2), arg(L, 3), &info);
    if (r != IRES_OK)
        lua_pushnumber(L, r);
    else
        pushProfile(L, info, true);
    return 1;
}

// Keys missing from the table are handed over as empty texts, so a script that changes one field
// should send the others as well. If the fourth argument is no table, the request still goes out
// with a default info.
int mInetSetProfileInfo(lua_State* L) {
    count(L, 4, "mInetSetProfileInfo: invalid argument count; expected: email, pass, profile, info");
    GameSPY::ProfileInfo info;
    if (lua_istable(L, 4)) {
        info.email = field(L, 4, "EMAIL");
        info.nick = field(L, 4, "NICK");
        info.firstName = field(L, 4, "FIRSTNAME");
        info.lastName = field(L, 4, "LASTNAME");
        info.homePage = field(L, 4, "HOMEPAGE");
    }
    lua_pushnumber(L, online()->inetSetProfileInfo(arg(L, 1), arg(L, 2), arg(L, 3), &info));
    return 1;
}

// A failed check returns no value at all, which the script sees as nil and not as a result code.
int mCheckForPatch(lua_State* L) {
    GameSPY::PatchInfo info;
    if (online()->checkForPatch(info) != IRES_OK)
        return 0;
    lua_newtable(L);
    // Storing nil leaves the key out of the table, so a script can test the flag directly. A 0
    // would count as true in Lua 4.0.
    auto flag = [L](const char* key, bool on) {
        lua_pushstring(L, key);
        if (on)
            lua_pushnumber(L, 1);
        else
            lua_pushnil(L);
        lua_settable(L, -3);
    };
    flag("AVAILABLE", info.available);
    flag("MANDATORY", info.mandatory);
    setText(L, "VERSION", info.version);
    setText(L, "URL", info.url);
    lua_pushstring(L, "FILEID");
    lua_pushnumber(L, info.fileId);
    lua_settable(L, -3);
    return 1;
}

// The user pointer must be the std::string with the event name that mGetURL passes. The event
// carries the total first and the current amount second.
void postProgress(int total, int now, void* user) {
    gEventReactor.postEvent(static_cast<const std::string*>(user)->c_str(), total, now);
}

int mGetURL(lua_State* L) {
    count(L, 3, "mGetURL: invalid argument count; expected: url, destFile, eventName");
    // A local copy whose address goes along as the user pointer, so progress may be reported only
    // while getURL is running. An empty name means no progress callback. The const_cast only
    // satisfies the void pointer; postProgress just reads the text.
    const std::string event = arg(L, 3);
    lua_pushnumber(L, online()->getURL(arg(L, 1), arg(L, 2), event.empty() ? nullptr : postProgress,
                                       const_cast<std::string*>(&event)));
    return 1;
}

// ---- the lobby chat: answers arrive as events ----

int mInetChatConnect(lua_State* L) {
    // Returns nothing to the script; mInetChatIsConnected tells whether the connection stands. The
    // same function also serves the name mInetConnectPM.
    count(L, 3, "mInetChatConnect: invalid argument count; expected: email, pass, profileName");
    online()->inetChatConnect(arg(L, 1), arg(L, 2), arg(L, 3));
    return 0;
}

int mInetChatDisconnect(lua_State*) {
    online()->inetChatDisconnect();
    return 0;
}

int mInetChatReconnect(lua_State*) {
    online()->inetChatReconnect();
    return 0;
}

// Gives 1 or nil, so that the result works directly as a condition in a script.
int mInetChatIsConnected(lua_State* L) {
    if (online()->isChatConnected())
        lua_pushnumber(L, 1);
    else
        lua_pushnil(L);
    return 1;
}

int mInetChatJoinChannel(lua_State* L) {
    count(L, 1, "mInetChatJoinChannel: invalid argument count; expected: channel");
    online()->inetChatJoin(arg(L, 1));
    return 0;
}

int mInetChatPartChannel(lua_State* L) {
    count(L, 2, "mInetChatPartChannel: invalid argument count; expected: channel, reason");
    online()->inetChatPart(arg(L, 1), arg(L, 2));
    return 0;
}

int mInetChatChannelMessage(lua_State* L) {
    count(L, 2, "mInetChatChannelMessage: invalid argument count; expected: channel, messageText");
    // The first argument names a channel and the second a user, with null for the one not meant.
    // mInetChatPrivateMessage fills them the other way round.
    online()->inetChatSendMsg(arg(L, 1), nullptr, arg(L, 2));
    return 0;
}

int mInetChatChannelAction(lua_State* L) {
    count(L, 2, "mInetChatChannelAction: invalid argument count; expected: channel, actionText");
    online()->inetChatSendAction(arg(L, 1), nullptr, arg(L, 2));
    return 0;
}

int mInetChatPrivateMessage(lua_State* L) {
    count(L, 2, "mInetChatPrivateMessage: invalid argument count; expected: user, messageText");
    online()->inetChatSendMsg(nullptr, arg(L, 1), arg(L, 2));
    return 0;
}

int mInetChatRawMessage(lua_State* L) {
    count(L, 1, "mInetChatRawMessage: invalid argument count; expected: rawText");
    online()->inetChatSendRaw(arg(L, 1));
    return 0;
}

int mInetChatListUsers(lua_State* L) {
    count(L, 1, "mInetChatListUsers: invalid argument count; expected: channel");
    online()->inetChatListUsers(arg(L, 1));
    return 0;
}

// A table key as text: numbers as their decimal integer.
std::string keyText(lua_State* L, int index) {
    // Numbers are handled first because lua_tostring converts a number on the stack in place, and
    // a key changed to text would confuse the lua_next loop that calls this. The format rounds: 3
    // gives "3" and 2.7 also gives "3".
    if (lua_type(L, index) == LUA_TNUMBER) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", lua_tonumber(L, index));
        return buf;
    }
    const char* s = lua_tostring(L, index);
    return s ? s : "";
}

// Collects the table into a map and sends it in one call; an empty table sends nothing. Values
// that are neither text nor number are sent as "". The keys 1 and "1" become the same text, and
// the one visited later wins.
int mInetSetGlobalKeys(lua_State* L) {
    count(L, 1, "mInetSetGlobalKeys: invalid argument count; expected: keys");
    if (!lua_istable(L, 1))
        return 0;
    std::map<std::string, std::string> pairs;
    // A nil key starts the traversal. Each round pops only the value and leaves the key, from
    // which lua_next finds the following pair.
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
        const char* v = lua_isstring(L, -1) ? lua_tostring(L, -1) : nullptr;
        if (lua_type(L, -2) == LUA_TSTRING || lua_type(L, -2) == LUA_TNUMBER)
            pairs[keyText(L, -2)] = v ? v : "";
        lua_pop(L, 1);
    }
    if (pairs.empty())
        return 0;
    // Both lists point into the map's strings and match by position, so the map must stay
    // unchanged until the call below is done.
    std::vector<const char*> keys, values;
    for (const auto& kv : pairs) {
        keys.push_back(kv.first.c_str());
        values.push_back(kv.second.c_str());
    }
    online()->inetSetGlobalKeys(keys.data(), values.data(), int(keys.size()));
    return 0;
}

// Returns at most 64 pairs, the size of both arrays and the limit given to the client. A count of
// 0 or less yields an empty table. lua_pushstring copies the texts, so the table doesn't depend on
// the client's memory.
int mInetGetGlobalKeys(lua_State* L) {
    count(L, 1, "mInetGetGlobalKeys: invalid argument count; expected: nick");
    const char* keys[64];
    const char* values[64];
    const int n = online()->inetGetGlobalKeys(arg(L, 1), keys, values, 64);
    lua_newtable(L);
    for (int i = 0; i < n; ++i) {
        lua_pushstring(L, keys[i]);
        lua_pushstring(L, values[i]);
        lua_settable(L, -3);
    }
    return 1;
}

// Each key is sent in a call of its own. Entries that aren't strings are skipped, numbers
// included, and the pop waits until the client has been given the pointer.
int mInetWatchGlobalKeys(lua_State* L) {
    count(L, 1, "mInetWatchGlobalKeys: invalid argument count; expected: keys");
    if (!lua_istable(L, 1))
        return 0;
    const int n = lua_getn(L, 1);
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, 1, i);
        if (lua_type(L, -1) == LUA_TSTRING) {
            const char* key = lua_tostring(L, -1);
            online()->inetWatchGlobalKeys(&key, 1);
        }
        lua_pop(L, 1);
    }
    return 0;
}

// The argument is optional: without one the client gets an empty text, and surplus ones are
// ignored.
int mInetSignalStartGame(lua_State* L) {
    online()->inetGameStartSignal(lua_gettop(L) >= 1 ? arg(L, 1) : "");
    return 0;
}

int mStartNatDetection(lua_State*) {
    online()->startNatDetection();
    return 0;
}

// mInetConnectPM and mInetDisconnectPM are second names for the chat functions, so they act on the
// same connection: disconnecting through one name also ends what the other opened.
const Function FUNCTIONS[] = {
    {"mInetCreateAccount", mInetCreateAccount},
    {"mInetCreateProfile", mInetCreateProfile},
    {"mInetDeleteProfile", mInetDeleteProfile},
    {"mInetGetProfiles", mInetGetProfiles},
    {"mInetGetProfileInfo", mInetGetProfileInfo},
    {"mInetSetProfileInfo", mInetSetProfileInfo},
    {"mCheckForPatch", mCheckForPatch},
    {"mGetURL", mGetURL},
    {"mInetChatConnect", mInetChatConnect},
    {"mInetConnectPM", mInetChatConnect},
    {"mInetChatDisconnect", mInetChatDisconnect},
    {"mInetDisconnectPM", mInetChatDisconnect},
    {"mInetChatReconnect", mInetChatReconnect},
    {"mInetChatIsConnected", mInetChatIsConnected},
    {"mInetChatJoinChannel", mInetChatJoinChannel},
    {"mInetChatPartChannel", mInetChatPartChannel},
    {"mInetChatChannelMessage", mInetChatChannelMessage},
    {"mInetChatChannelAction", mInetChatChannelAction},
    {"mInetChatPrivateMessage", mInetChatPrivateMessage},
    {"mInetChatRawMessage", mInetChatRawMessage},
    {"mInetChatListUsers", mInetChatListUsers},
    {"mInetSetGlobalKeys", mInetSetGlobalKeys},
    {"mInetGetGlobalKeys", mInetGetGlobalKeys},
    {"mInetWatchGlobalKeys", mInetWatchGlobalKeys},
    {"mInetSignalStartGame", mInetSignalStartGame},
    {"mStartNatDetection", mStartNatDetection},
};

} // namespace

// Sets the ranking functions too, so a caller needs only this one registration for both groups.
void registerOnlineServiceFunctions(LuaScript& script) {
    registerAll(script, FUNCTIONS);
    registerRankingFunctions(script);
}

} // namespace gamelua
