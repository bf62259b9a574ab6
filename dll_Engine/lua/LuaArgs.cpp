#include "lua/LuaArgs.h"

#include "foundation/IntConvert.h"

#include <cstdlib>

namespace luaargs {

int toInt(lua_State* L, int index) {
    if (!lua_isnumber(L, index))
        return 0;
    return IntConvert::toInt(lua_tonumber(L, index));
}

const char* toText(lua_State* L, int index) {
    return lua_tostring(L, index);
}

bool toFlag(lua_State* L, int index) {
    return !lua_isnoneornil(L, index);
}

void pushBool(lua_State* L, bool value) {
    if (value)
        lua_pushnumber(L, 1);
    else
        lua_pushnil(L);
}

void raise(lua_State* L, const char* message) {
    lua_error(L, message);
    // lua_error does not come back; this keeps the compiler sure of it.
    std::abort();
}

} // namespace luaargs
