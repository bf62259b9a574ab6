/*
 * Adds the complete game flow to the match fixture. Set-up copies authored data into the run tree,
 * swaps the base fixture's match state for the one a Game makes, and fills in the local profile.
 * From then on the state belongs to the Game, so tear-down deletes the Game first and leaves the
 * base fixture only the objects it still has to free. The adapter list and the clock are static so
 * that the captureless hooks can read them, and a test can change them after set-up.
 */
#include "FlowFixture.h"
#include "NoOnlineService.h"

#include "foundation/CacheFile.h"
#include "foundation/FileServer.h"
#include "script/Type.h"
#include "core/Attribute.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

std::vector<std::string> FlowTest::adapters;
long long FlowTest::now = 0;

void FlowTest::SetUp() {
    MatchTest::SetUp();
    namespace fs = std::filesystem;
    const fs::path source(VX_SOURCE_DIR);
    fs::copy(source / "worlds", tree.path("worlds"), fs::copy_options::recursive);
    fs::copy(source / "data/factions", tree.path("data/factions"), fs::copy_options::recursive);
    fs::copy(source / "data/texts", tree.path("data/texts"), fs::copy_options::recursive);
    // The factions' starting genes name the data's weapons.
    fs::copy(source / "data/objects", tree.path("data/objects"), fs::copy_options::recursive);
    static const int DATA_TYPES[] = {Attribute::EFFECT_DEFINITION_TYPE_ID, Attribute::WEAPON_TYPE_ID,
                                     Attribute::MODIFIER_TYPE_ID};
    Type::initEnumerations(false, 3, DATA_TYPES);
    // The game makes its own match state.
    fw->engineState = nullptr;
    delete state;
    std::memset(&info, 0, sizeof info);
    std::snprintf(info.version, sizeof info.version, "%s", VX_VERSION_TEXT);
    game = new Game(&info);
    state = GameState::current();
    state->initAppStart();
    profile = game->getLocalProfile();
    profile->setString("name", "Ilse");
    profile->setString("faction", "wardens");
    profile->setString("color", "2");
    profile->setString("team", "0");
    adapters = {"00-0C-29-3A-5B-7D"};
    now = 0x1234;
    Game::macAddresses = [](std::vector<std::string>& out) {
        out = adapters;
        return !adapters.empty();
    };
    Game::calendarTime = [] { return now; };
}

void FlowTest::TearDown() {
    // The play may have made a new world, and the game flow deletes the
    // sound manager with itself.
    world = fw->world;
    // Detached so that deleting the game does not free it; it is put back below for the base
    // tear-down, which deletes it.
    fw->soundManager = nullptr;
    delete game;
    // Null turns the base tear-down's delete of the state into a no-op.
    state = nullptr;
    // The launch cached the world's files for the process.
    FileServer::clear();
    CacheFile::clearCache();
    fw->soundManager = sound;
    MatchTest::TearDown();
}

bool FlowTest::hostAndLaunch(const char* worldName) {
    // A world that cannot be hosted is never launched, because && stops at the first failure.
    return game->HostSinglePlayerGame(worldName) && game->launchPlay();
}

std::vector<std::string> FlowTest::lines(const std::string& path) const {
    std::ifstream in(tree.path(path));
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

void FlowTest::writeLines(const std::string& path, const std::vector<std::string>& text) {
    std::string all;
    for (const std::string& l : text)
        all += l + "\n";
    tree.write(path, all);
}
