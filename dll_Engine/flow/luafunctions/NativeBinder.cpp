/*
 * Checks the argument count, converts each argument to both a number and a text, and leaves it to
 * the thunk, which knows the parameter types, to choose between them.
 */
#include "flow/luafunctions/NativeBinder.h"

#include "flow/luafunctions/LuaFunctions.h"

int NativeBinder::call(lua_State* L) const {
    // Tested first, since args below has room for MAX_ARGS entries only.
    if (argCount > MAX_ARGS)
        luafunctions::raise(L, "too many arguments");
    if (lua_gettop(L) != argCount)
        luafunctions::raise(L, "invalid argument count");
    Arg args[MAX_ARGS] = {};
    for (int i = 0; i < argCount; ++i) {
        args[i].number = luafunctions::toInt(L, i + 1);
        const char* text = lua_tostring(L, i + 1);
        args[i].text = text ? text : "";
    }
    return thunk(*this, L, args);
}
