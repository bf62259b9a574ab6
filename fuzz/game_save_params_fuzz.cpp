// A save folder's "game_launch_params.txt" as the saved-game list reads it:
// the world name never holds a quote or a line break, and what the list
// would look up passes the file server's name rule or is never looked up.
#include "FuzzSupport.h"

#include "session/lua/GameLua.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const gamelua::SaveWorld save = gamelua::readSaveWorld(text.c_str());
    if (save.world.find_first_of("\"\n") != std::string::npos)
        fuzz::check(false, "the save list's world name");
    gamelua::WorldRef ref;
    if (gamelua::lookupWorld(save.world.c_str(), ref) && ref.name != save.world)
        fuzz::check(false, "the save list's world name");
    // The cache keeps a definition per name for the process; each input is a
    // new process's worth of names.
    gamelua::clearWorldCache();
    return 0;
}
