// Lua chunks calling the engine's Lua functions, as a screen of a downloaded
// world would, on a headless framework and game flow; events the chunk posts
// run through the reactor afterwards.
#include "FuzzSupport.h"
#include "platform/WebAddress.h"
#include "flow/GameFlow.h"
#include "lua/EventReactor.h"
#include "lua/LuaScript.h"

#include <string>

namespace {

int ignore(lua_State*) {
    return 0;
}

// "mShellExecute" starts no browser while fuzzing.
bool noOpener(const char* const*) {
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::setWebAddressStarter(noOpener);
    GameFlow* gameFlow = fuzz::headlessFlow("i1 = 3\nf1 = 0.5\ns1 = \"abc\"\n");
    gameFlow->initLuaStuff();
    lua40_setlimits(GlobalScript, 64u << 20, 2000000);
    // Waiting is no fault of the engine: these wait as long as they are asked to.
    GlobalScript.Register("mSleep", ignore);
    GlobalScript.Register("mDelay", ignore);
    GlobalScript.Register("_ALERT", ignore);
    GlobalScript.DoBuffer(reinterpret_cast<const char*>(data), size, "fuzz.lua");
    GlobalScript.SetTop(0);
    gEventReactor.ExecuteAll();
    gEventReactor.ClearAll();
    gEventReactor.unregisterAll();
    return 0;
}
