// Launch parameters of a save or a replay ("game_launch_params.txt"), read by
// the game over a small world of one slot: whatever the file holds, the slots
// keep at most four participants and the world folder stays a world's.
#include "FuzzGame.h"

#include "foundation/File.h"
#include "world/OrderReplay.h"
#include "session/Game.h"
#include "core/VersionInfo.h"

#include <cstring>
#include <string>

namespace {

const char DEF[] = "version 3\nfreeId 100\nmusic \"m\"\nbackground \"b\"\ntitle \"t\"\nauthor \"a\"\n"
                   "description \"d\"\nnumSlots 1\n\nnumStartPositions 0\n\nhidden no\n";
const char PARTY[] = "type 0\ndisplayName \"Fleet\"\nisDiplomat yes\nslotConstraint 1\nrequired no\n"
                     "aiType 1\nstartPosConstraint 1\nstartPos 0\nfactionConstraint 1\nfaction -1\n"
                     "colorConstraint 0\ncolor 0\nteamConstraint 1\nteam 0\nattitude 0\n"
                     "attitudeImprovable yes\nattitudeDegradable yes\n";
const char IDS[] = "0 fleet\n";
const char ENGINE[] = "gWorldName                \"first\"\nisMultiplayer             no \n"
                      "playerId                  0    \ninitialRandomSeed         7\n";

// Writes the text without its terminating zero, so the file holds just the characters shown in the
// constants.
void put(const char* rel, const char* text) {
    fuzz::write(rel, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

// Builds the game on the first call only, after the world's files and the engine's parameters are
// in place. Later inputs get the same Game, with whatever slot state the input before left in it.
Game* game() {
    static Game* g = [] {
        fuzz::gameState();
        put("worlds/first/def.txt", DEF);
        put("worlds/first/parties/fleet.party", PARTY);
        put("worlds/first/ids/parties.ids", IDS);
        put("launch_params.txt", ENGINE);
        return fuzz::makeGame();
    }();
    return g;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Game* g = game();
    fuzz::write("game_launch_params.txt", data, size);
    const bool read = g->loadLaunchParams("..");
    const std::string folder = Framework::framework->worldFolder;
    // The rfind from position 0 tests the prefix alone, and the search from 3 skips the leading
    // "../". So "../worlds/first" passes, while "../worlds/../x" fails on the ".." at position 10.
    // This must hold after a refused file too.
    fuzz::check(folder.rfind("../worlds/", 0) == 0 && folder.find("..", 3) == std::string::npos,
                "the world folder is a world's");
    for (int i = 0; i < Game::MAX_SLOTS; ++i) {
        const SlotInfo& s = g->getSlotInfos()[i];
        fuzz::check(s.nofParticipants >= 0 && s.nofParticipants <= SlotInfo::MAX_PARTICIPANTS,
                    "a slot keeps at most four participants");
        // The colour is checked only when the load succeeded, unlike the participant count, which
        // must stay in range even after a refused file.
        fuzz::check(s.color >= 0 || !read, "a colour read is never negative");
    }
    if (read) {
        // Only success is checked on the way out and back; the values themselves are not compared.
        fuzz::check(g->saveLaunchParams(".."), "what reads is written");
        fuzz::check(g->loadLaunchParams(".."), "what is written reads back");
    }
    return 0;
}
