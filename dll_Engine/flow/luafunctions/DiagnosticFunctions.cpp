// Lua functions for diagnostics and for testing the native binder.
#include "foundation/IntConvert.h"
#include "flow/luafunctions/LuaFunctions.h"
#include "flow/luafunctions/NativeBinder.h"

namespace luafunctions {
namespace {

int mLuaDebug(lua_State* L) {
    // Lua's lua_tostring turns a number argument into a string in its stack slot; the text itself
    // is dropped and the script gets no result.
    lua_tostring(L, 1);
    return 0;
}

// Walks the table and does nothing with it.
int mTestFunc(lua_State* L) {
    if (lua_gettop(L) != 1 || !lua_istable(L, 1))
        raise(L, "TestFunc: table expected");
    // The nil key starts the traversal. Each lua_next leaves a key and a value; popping only the
    // value keeps the key for the next step, and the final call leaves nothing behind.
    lua_pushnil(L);
    while (lua_next(L, 1) != 0)
        lua_pop(L, 1);
    return 0;
}

int boom(void*, const char*, const char*) {
    return 2;
}
int magic1(int a, int b) {
    // A plain a + b would be undefined behaviour when the signed sum overflows.
    return IntConvert::wrapAdd(a, b);
}
int magic2(int a, const char*) {
    return a;
}
const char* magic3(const char*, const char*) {
    // A string literal lives for the whole program, so the pointer outlasts the call.
    return "test foo bar";
}
int magic4(int a) {
    return a;
}
void magic5(const char*, const char*, int) {}
void magic6() {}

// These must stay objects with static storage, because luaFunction takes their addresses as
// template arguments.
const NativeBinder BOOM = NativeBinder::bind(&boom, nullptr);
const NativeBinder MAGIC1 = NativeBinder::bind(&magic1);
const NativeBinder MAGIC2 = NativeBinder::bind(&magic2);
const NativeBinder MAGIC3 = NativeBinder::bind(&magic3);
const NativeBinder MAGIC4 = NativeBinder::bind(&magic4);
const NativeBinder MAGIC5 = NativeBinder::bind(&magic5);
const NativeBinder MAGIC6 = NativeBinder::bind(&magic6);

} // namespace

void registerDiagnosticFunctions(LuaScript& script) {
    script.Register("mLuaDebug", mLuaDebug);
    script.Register("mTestFunc", mTestFunc);
    script.Register("mBoom", NativeBinder::luaFunction<&BOOM>);
    script.Register("mMagic1", NativeBinder::luaFunction<&MAGIC1>);
    script.Register("mMagic2", NativeBinder::luaFunction<&MAGIC2>);
    script.Register("mMagic3", NativeBinder::luaFunction<&MAGIC3>);
    script.Register("mMagic4", NativeBinder::luaFunction<&MAGIC4>);
    script.Register("mMagic5", NativeBinder::luaFunction<&MAGIC5>);
    script.Register("mMagic6", NativeBinder::luaFunction<&MAGIC6>);
}

} // namespace luafunctions
