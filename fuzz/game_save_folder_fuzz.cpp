// A whole save folder launched through GameFlow::launchState: a save of the
// world "first" is made once, then each input replaces one of its files (the
// first byte picks which; the others stay as saved). Whatever the files hold,
// the launch fails or the loaded match plays on; the engine's save target
// grown by the game's own files.
#include "FuzzGame.h"

#include "RunTree.h"

#include "flow/PlayerProfile.h"
#include "session/MatchRunner.h"
#include "core/Attribute.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const char* const FILES[] = {
    "launch_params.txt", "game_launch_params.txt", "subsystems_state.txt", "engine_state.txt",
    "global.var",        "entities.set",           "game_state.txt",       "game_state_exact.txt"};
const int NUM_FILES = sizeof FILES / sizeof FILES[0];

struct Seed {
    Game* game = nullptr;
    std::string folder; // under the save root
    std::string text[NUM_FILES];
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const Seed& seed() {
    static Seed made = [] {
        Seed s;
        fuzz::gameState();
        static const int DATA_TYPES[] = {Attribute::EFFECT_DEFINITION_TYPE_ID, Attribute::WEAPON_TYPE_ID,
                                         Attribute::MODIFIER_TYPE_ID};
        Type::initEnumerations(false, 3, DATA_TYPES);
        s.game = fuzz::makeGame();
        PlayerProfile* profile = s.game->getLocalProfile();
        profile->setString("name", "fuzz");
        profile->setString("faction", "wardens");
        if (!s.game->HostSinglePlayerGame("first") || !s.game->launchPlay())
            return s;
        MatchRunner runner(s.game);
        runner.setCommands({{1, 79, {0, 0, 4}}, {2, 70, {0, -1}}, {2, 60, {0, 1}}});
        runner.run(3);
        s.folder = runner.save("seed");
        const std::string dir =
            fuzz::tree().path("save/" + std::to_string(profile->getId()) + "/" + s.folder);
        for (int i = 0; i < NUM_FILES; ++i)
            s.text[i] = readAll(dir + "/" + FILES[i]);
        return s;
    }();
    return made;
}

} // namespace

// The world and the data it names come from the source tree, copied before
// any input runs (the file watch is armed only while an input runs).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const fs::path source(VX_SOURCE_DIR);
    fs::create_directories(fuzz::tree().path("worlds"));
    fs::create_directories(fuzz::tree().path("data"));
    fs::copy(source / "worlds/first", fuzz::tree().path("worlds/first"), fs::copy_options::recursive);
    for (const char* d : {"factions", "texts", "objects"})
        fs::copy(source / "data" / d, fuzz::tree().path(std::string("data/") + d),
                 fs::copy_options::recursive);
    fs::copy_file(source / "data/playerColors.txt", fuzz::tree().path("data/playerColors.txt"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Seed& s = seed();
    fuzz::check(!s.folder.empty(), "the seed save of \"first\" is made");
    if (size == 0)
        return 0;
    const std::string dir = "save/" + std::to_string(s.game->getLocalProfile()->getId()) + "/" + s.folder;
    const int chosen = data[0] % NUM_FILES;
    for (int i = 0; i < NUM_FILES; ++i) {
        const std::string& text = s.text[i];
        if (i == chosen)
            fuzz::write(dir + "/" + FILES[i], data + 1, size - 1);
        else
            fuzz::write(dir + "/" + FILES[i], reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    if (s.game->launchState(s.folder.c_str())) {
        MatchRunner runner(s.game);
        runner.run(2);
    }
    return 0;
}
