// World definitions: the first byte chooses the load mode, the rest is the
// world's "def.txt". Whatever it holds, the load stays inside its tables and
// gives the world folder back, and a world that loads saves and reads back
// the same.
#include "FuzzGame.h"

#include "core/WorldDef.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// A party for the mode that loads the world's parties.
const char PARTY[] = "type 0\ndisplayName \"Fleet\"\nisDiplomat yes\nslotConstraint 1\nrequired no\n"
                     "aiType 1\nstartPosConstraint 1\nstartPos 0\nfactionConstraint 1\nfaction -1\n"
                     "colorConstraint 0\ncolor 0\nteamConstraint 1\nteam 0\nattitude 0\n"
                     "attitudeImprovable yes\nattitudeDegradable yes\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::gameState();
    static bool party = (fuzz::write("worlds/f/parties/fleet.party", reinterpret_cast<const uint8_t*>(PARTY),
                                     sizeof PARTY - 1),
                         true);
    (void)party;
    if (size == 0)
        return 0;
    int mode = data[0] & WorldDef::ALL;
    fuzz::write("worlds/f/def.txt", data + 1, size - 1);
    static auto world = std::make_unique<WorldDef>();
    static auto back = std::make_unique<WorldDef>();
    std::string folder = Framework::framework->worldFolder;
    bool loaded = world->load("f", mode, false);
    fuzz::check(folder == Framework::framework->worldFolder, "the world folder is given back");
    if (!loaded)
        return 0;
    fuzz::check(world->numSlots >= 0 && world->numSlots <= WorldDef::MAX_SLOTS, "slots in their table");
    fuzz::check(world->numStartPositions >= 0 && world->numStartPositions <= WorldDef::MAX_START_POSITIONS,
                "start positions in their table");
    fuzz::check(world->save("g"), "a loaded world saves");
    fuzz::check(back->load("g", mode, false), "a saved world loads");
    fuzz::check(back->version == world->version && back->freeId == world->freeId, "numbers read back");
    fuzz::check(!std::strcmp(back->music, world->music) &&
                    !std::strcmp(back->background, world->background) &&
                    !std::strcmp(back->title, world->title) && !std::strcmp(back->author, world->author) &&
                    !std::strcmp(back->description, world->description),
                "texts read back");
    fuzz::check(back->hidden == world->hidden, "hidden reads back");
    // With the parties, the copy's (none) decide its slots.
    fuzz::check((mode & WorldDef::ENUMERATIONS) || back->numSlots == world->numSlots, "the slots read back");
    // Without their bit the start positions are not read (nor replaced).
    if (!(mode & WorldDef::START_POSITIONS))
        return 0;
    fuzz::check(back->numStartPositions == world->numStartPositions, "start positions read back");
    for (int i = 0; i < world->numStartPositions; ++i) {
        const StartPosition& a = world->startPositions[i];
        const StartPosition& b = back->startPositions[i];
        fuzz::check(a.index == b.index && a.bloodAmount == b.bloodAmount &&
                        !std::strcmp(a.substituteSet, b.substituteSet),
                    "a start position reads back");
    }
    return 0;
}
