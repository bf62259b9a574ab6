// Lua functions of the online profile, its stored data on the service and
// the automatic match. They go through the game's online wrapper, or the
// "no backend" one while the game has set none.
#include "flow/GameFlow.h"
#include "flow/luafunctions/LuaFunctions.h"
#include "net/GameSPY.h"

#include <cmath>

namespace luafunctions {
namespace {

GameSPY* onlineService() {
    GameFlow* flow = frameworkFlow();
    return flow && flow->gameSpy ? flow->gameSpy : GameSPY::noBackend();
}

GameSPY::Storage::type_t storageType(lua_State* L, int index) {
    return static_cast<GameSPY::Storage::type_t>(toInt(L, index));
}

// An online profile id: the number truncated, negative ids read as 0.
unsigned long onlineId(lua_State* L, int index) {
    if (!lua_isnumber(L, index))
        return 0;
    double v = std::trunc(lua_tonumber(L, index));
    if (!(v > 0))
        return 0;
    return v >= 4294967295.0 ? 4294967295ul : static_cast<unsigned long>(v);
}

int mGetMyProfileID(lua_State* L) {
    GameFlow* flow = frameworkFlow();
    lua_pushnumber(L, flow ? static_cast<double>(flow->getMyProfileId()) : 0.0);
    return 1;
}

int mSetMyProfileID(lua_State* L) {
    if (lua_gettop(L) != 2)
        raise(L, "mSetMyProfileID: invalid argument count; expected: profileid, password");
    GameFlow* flow = frameworkFlow();
    if (!flow)
        return 0;
    lua_pushnumber(L, flow->setMyProfileId(onlineId(L, 1), toText(L, 2)));
    return 1;
}

int mGetProfileStorage(lua_State* L) {
    int count = lua_gettop(L);
    if (count < 3 || count > 4)
        raise(L, "mGetProfileStorage: invalid argument count; expected: index, profileid, type [, password]");
    const char* password = count == 4 ? toText(L, 4) : nullptr;
    GameSPY::Storage storage =
        onlineService()->getProfileStorage(toInt(L, 1), toInt(L, 2), storageType(L, 3), password);
    if (!storage.isValid())
        return 0;
    pushTextTable(L, storage.getAllData());
    return 1;
}

// Copies the elements of the table at index into the storage: text keys as
// texts, number keys as integer keys, each element's text as its value.
void copyTable(lua_State* L, int index, GameSPY::Storage& storage) {
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        // The key is read without converting it in place, so that lua_next
        // can go on.
        int keyType = lua_type(L, -2);
        const char* value = lua_tostring(L, -1);
        if (value && keyType == LUA_TSTRING)
            storage[lua_tostring(L, -2)] = value;
        else if (value && keyType == LUA_TNUMBER)
            storage[toInt(L, -2)] = value;
        lua_pop(L, 1);
    }
}

int mSetProfileStorage(lua_State* L) {
    int count = lua_gettop(L);
    if (count < 4 || count > 5)
        raise(L, "mSetProfileStorage: invalid argument count; expected: index, data, profileid, type [, "
                 "password]");
    const char* password = count == 5 ? toText(L, 5) : nullptr;
    GameSPY::Storage storage =
        onlineService()->getProfileStorage(toInt(L, 1), toInt(L, 3), storageType(L, 4), password);
    // Nothing is written through a storage that could not be opened.
    if (!storage.isValid())
        return 0;
    if (lua_istable(L, 2))
        copyTable(L, 2, storage);
    storage.commit();
    return 0;
}

int mStartAutoMatch(lua_State* L) {
    int count = lua_isnumber(L, 1) ? toInt(L, 1) : 0;
    const char* text = lua_isstring(L, 2) ? lua_tostring(L, 2) : "";
    onlineService()->startAutoMatch(count, text);
    return 0;
}

int mStopAutoMatch(lua_State*) {
    onlineService()->stopAutoMatch();
    return 0;
}

void setConstant(lua_State* L, const char* name, int value) {
    lua_pushnumber(L, value);
    lua_setglobal(L, name);
}

} // namespace

void registerOnlineFunctions(LuaScript& script) {
    script.Register("mGetMyProfileID", mGetMyProfileID);
    script.Register("mSetMyProfileID", mSetMyProfileID);
    script.Register("mGetProfileStorage", mGetProfileStorage);
    script.Register("mSetProfileStorage", mSetProfileStorage);
    script.Register("mStartAutoMatch", mStartAutoMatch);
    script.Register("mStopAutoMatch", mStopAutoMatch);
}

void registerOnlineConstants(LuaScript& script) {
    lua_State* L = script.GetState();
    setConstant(L, "PUBLIC_RD", GameSPY::Storage::PUBLIC_RO);
    setConstant(L, "PUBLIC_RO", GameSPY::Storage::PUBLIC_RO);
    setConstant(L, "PUBLIC_RW", GameSPY::Storage::PUBLIC_RW);
    setConstant(L, "PRIVATE_RD", GameSPY::Storage::PRIVATE_RO);
    setConstant(L, "PRIVATE_RO", GameSPY::Storage::PRIVATE_RO);
    setConstant(L, "PRIVATE_RW", GameSPY::Storage::PRIVATE_RW);
}

} // namespace luafunctions
