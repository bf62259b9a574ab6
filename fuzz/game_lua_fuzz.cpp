// Lua chunks calling the game's Lua functions (with the engine's), as a
// downloaded world's screen would, on a headless game over one small world
// and a save folder. Quitting and the alert box end nothing here.
#include "FuzzGame.h"

#include "lua/EventReactor.h"
#include "lua/LuaScript.h"
#include "platform/WebAddress.h"
#include "session/Game.h"
#include "session/lua/GameLua.h"

#include <cstring>

namespace {

const char DEF[] = "version 3\nfreeId 100\nmusic \"m\"\nbackground \"b\"\ntitle \"t\"\nauthor \"a\"\n"
                   "description \"d\"\nnumSlots 1\n\nnumStartPositions 0\n\nhidden no\n";
const char PARAMS[] = "gWorldName                \"first\"\nworldVersion              3\n";

int ignore(lua_State*) {
    return 0;
}

bool noOpener(const char* const*) {
    return true;
}

void put(const char* rel, const char* text) {
    fuzz::write(rel, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

Game* game() {
    static Game* g = [] {
        fuzz::gameState();
        put("worlds/first/def.txt", DEF);
        put("worlds/_test/def.txt", DEF);
        put("save/0/autosave_A@1/game_launch_params.txt", PARAMS);
        put("save/0/B@2/game_launch_params.txt", "gWorldName \"../x\"\n");
        return fuzz::makeGame();
    }();
    return g;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::setWebAddressStarter(noOpener);
    Game* g = game();
    g->GameFlow::initLuaStuff();
    gamelua::registerGameLua(GlobalScript, g);
    lua40_setlimits(GlobalScript, 64u << 20, 2000000);
    for (const char* name : {"mSleep", "mDelay", "_ALERT", "mQuitGame", "mCallGameLoop"})
        GlobalScript.Register(name, ignore);
    GlobalScript.DoBuffer(reinterpret_cast<const char*>(data), size, "fuzz.lua");
    GlobalScript.SetTop(0);
    gEventReactor.ExecuteAll();
    gEventReactor.ClearAll();
    gEventReactor.unregisterAll();
    // The world cache lives as long as the process; an input is one run.
    gamelua::clearWorldCache();
    return 0;
}
