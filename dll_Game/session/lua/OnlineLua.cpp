// The online service's Lua functions: accounts, profiles, the patch check
// and downloads. Each passes its arguments to the game's online client and
// returns its result code; service failures are never Lua errors.
#include "framework/lua/EventReactor.h"
#include "framework/lua/LuaArgs.h"
#include "framework/lua/LuaScript.h"
#include "net/GameSPY.h"
#include "session/Game.h"
#include "session/lua/GameLua.h"

#include <string>
#include <vector>

namespace gamelua {
namespace {

using luaargs::raise;
using luaargs::toText;

GameSPY* online() {
    Game* g = game();
    return g && g->gameSpy ? g->gameSpy : GameSPY::noBackend();
}

void count(lua_State* L, int expected, const char* message) {
    if (lua_gettop(L) != expected)
        raise(L, message);
}

const char* arg(lua_State* L, int index) {
    const char* s = toText(L, index);
    return s ? s : "";
}

void setText(lua_State* L, const char* key, const std::string& value) {
    lua_pushstring(L, key);
    lua_pushstring(L, value.c_str());
    lua_settable(L, -3);
}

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

int mCheckForPatch(lua_State* L) {
    GameSPY::PatchInfo info;
    if (online()->checkForPatch(info) != IRES_OK)
        return 0;
    lua_newtable(L);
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

void postProgress(int total, int now, void* user) {
    gEventReactor.postEvent(static_cast<const std::string*>(user)->c_str(), total, now);
}

int mGetURL(lua_State* L) {
    count(L, 3, "mGetURL: invalid argument count; expected: url, destFile, eventName");
    const std::string event = arg(L, 3);
    lua_pushnumber(L, online()->getURL(arg(L, 1), arg(L, 2), event.empty() ? nullptr : postProgress,
                                       const_cast<std::string*>(&event)));
    return 1;
}

const Function FUNCTIONS[] = {
    {"mInetCreateAccount", mInetCreateAccount},   {"mInetCreateProfile", mInetCreateProfile},
    {"mInetDeleteProfile", mInetDeleteProfile},   {"mInetGetProfiles", mInetGetProfiles},
    {"mInetGetProfileInfo", mInetGetProfileInfo}, {"mInetSetProfileInfo", mInetSetProfileInfo},
    {"mCheckForPatch", mCheckForPatch},           {"mGetURL", mGetURL},
};

} // namespace

void registerOnlineServiceFunctions(LuaScript& script) {
    registerAll(script, FUNCTIONS);
    registerRankingFunctions(script);
}

} // namespace gamelua
