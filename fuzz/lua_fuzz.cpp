// Lua chunks through the 4.0 layer: a screen script from a downloaded world
// runs in a fresh state with the three libraries, under small limits.
#include "FuzzSupport.h"
#include "platform/lua40.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua_State* L = lua_open(0);
    lua_baselibopen(L);
    lua_strlibopen(L);
    lua_mathlibopen(L);
    lua40_setlimits(L, 64u << 20, 2000000);
    lua_register(L, "_ALERT", [](lua_State*) { return 0; });
    lua_dobuffer(L, reinterpret_cast<const char*>(data), size, "fuzz.lua");
    lua_settop(L, 0);
    lua_close(L);
    return 0;
}
