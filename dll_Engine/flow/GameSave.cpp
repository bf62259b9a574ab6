// Launch parameters, saves and replays, and the end of a play.
#include "flow/GameFlow.h"

#include "foundation/FileServer.h"
#include "foundation/File.h"
#include "foundation/NamedValueLine.h"
#include "foundation/Random.h"
#include "video/Capturer.h"
#include "flow/EngineState.h"
#include "lua/EventReactor.h"
#include "input/FilteredInput.h"
#include "framework/Framework.h"
#include "drivers/ISystem.h"
#include "flow/PlayerProfile.h"
#include "net/ClientSession.h"
#include "net/NetLog.h"
#include "net/Session.h"
#include "platform/FileSystem.h"
#include "world/Group.h"
#include "world/World.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

Framework* fw() {
    return Framework::framework;
}

// Paths are cut at 300 characters, as the save folders always were.
const int PATH_SIZE = 300;

// Formats a path; false when it does not fit, so that a cut path never names
// another file.
bool makePath(char* out, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool makePath(char* out, int size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(out, static_cast<size_t>(size), format, args);
    va_end(args);
    return n >= 0 && n < size;
}

// Reads the next line of f into line; false at the end.
bool nextLine(File& f, const char*& line) {
    line = f.getLine();
    return line != nullptr;
}

// The second token of the next line; false when the line or its value is
// missing.
bool nextValue(File& f, char (&value)[64]) {
    const char* line = f.getLine();
    char name[64];
    return line && std::sscanf(line, "%63s %63s", name, value) == 2;
}

// The three "name value" lines of the subsystem state; the names are not
// checked.
bool parseSubsystems(const char* path, int& tick, int& freeId, uint64_t& seed) {
    File f;
    if (!f.open(path, File::READ, File::TEXT))
        return false;
    char t[64], id[64], s[64];
    if (!nextValue(f, t) || !nextValue(f, id) || !nextValue(f, s))
        return false;
    tick = std::atoi(t);
    freeId = std::atoi(id);
    // Seeds above 2^63 are written signed.
    seed = s[0] == '-' ? static_cast<uint64_t>(std::strtoll(s, nullptr, 10)) : std::strtoull(s, nullptr, 10);
    return true;
}

void applySubsystems(int tick, int freeId, uint64_t seed) {
    fw()->tickCount = tick;
    if (fw()->world)
        fw()->world->setFreeId(freeId);
    fw()->random->setSeed(seed);
}

} // namespace

bool GameFlow::isSafeName(const char* name) {
    return FileServer::isSafeFileName(name);
}

uint64_t GameFlow::generateRandomSeed() {
    double t = fw()->system ? fw()->system->getTime() : 0.0;
    uint64_t bits;
    std::memcpy(&bits, &t, sizeof bits);
    return bits;
}

bool GameFlow::initLaunchParams(bool multiplayer) {
    isMultiplayer = multiplayer;
    playerId = -1;
    initialRandomSeed = generateRandomSeed();
    return true;
}

bool GameFlow::saveLaunchParams(const char* folder) {
    char path[PATH_SIZE];
    if (!makePath(path, sizeof path, "%s/launch_params.txt", folder))
        return false;
    File f;
    if (!f.open(path, File::WRITE, File::TEXT))
        return false;
    char line[600];
    saveString(line, "gWorldName", fw()->worldName, nullptr);
    f.putLine(line);
    saveBool(line, "isMultiplayer", isMultiplayer, nullptr);
    f.putLine(line);
    saveInt(line, "playerId", playerId, nullptr);
    f.putLine(line);
    saveSeed(line, "initialRandomSeed", initialRandomSeed, nullptr);
    f.putLine(line);
    return true;
}

bool GameFlow::loadLaunchParams(const char* folder) {
    char path[PATH_SIZE];
    if (!makePath(path, sizeof path, "%s/launch_params.txt", folder))
        return false;
    File f;
    if (!f.open(path, File::READ, File::TEXT))
        return false;
    char world[100];
    bool multi = false;
    int player = -1;
    uint64_t seed = 0;
    const char* line;
    if (!nextLine(f, line) || !loadString(line, "gWorldName", world, false))
        return false;
    if (!nextLine(f, line) || !loadBool(line, "isMultiplayer", multi, false))
        return false;
    if (!nextLine(f, line) || !loadInt(line, "playerId", player, false))
        return false;
    if (!nextLine(f, line) || !loadSeed(line, "initialRandomSeed", seed, false))
        return false;
    // The world name becomes a folder name: one that leaves "../worlds" is refused.
    if (!isSafeName(world))
        return false;
    isMultiplayer = multi;
    playerId = player;
    initialRandomSeed = seed;
    setWorldName(world);
    return true;
}

bool GameFlow::saveSubsystemsState(const char* folder) {
    char path[PATH_SIZE];
    if (!makePath(path, sizeof path, "%s/subsystems_state.txt", folder))
        return false;
    File f;
    if (!f.open(path, File::WRITE, File::TEXT))
        return false;
    f.printf("tickCounter %d\n", fw()->tickCount);
    f.printf("freeId %d\n", fw()->world ? fw()->world->getFreeId() : 0);
    f.printf("randomSeed %" PRId64 "\n\n", static_cast<int64_t>(fw()->random->getSeed()));
    return true;
}

bool GameFlow::loadSubsystemsState(const char* folder) {
    char path[PATH_SIZE];
    if (!makePath(path, sizeof path, "%s/subsystems_state.txt", folder))
        return false;
    int tick = 0, freeId = 0;
    uint64_t seed = 0;
    if (!parseSubsystems(path, tick, freeId, seed))
        return false;
    applySubsystems(tick, freeId, seed);
    return true;
}

std::string GameFlow::saveRoot() {
    char path[PATH_SIZE];
    makePath(path, sizeof path, "../save/%u", localProfile ? localProfile->getId() : 0u);
    return path;
}

bool GameFlow::saveState(const char* saveName) {
    if (!isSafeName(saveName))
        return false;
    std::string root = saveRoot();
    platform::createDirectory("../save");
    platform::createDirectory(root.c_str());
    char timeText[64];
    ISystem::getTimeString(timeText);
    char folder[PATH_SIZE], writing[PATH_SIZE];
    if (!makePath(folder, sizeof folder, "%s/%s@%s", root.c_str(), saveName, timeText) ||
        !makePath(writing, sizeof writing, "%s/.saving", root.c_str()))
        return false;
    if (platform::filePathExists(folder))
        return false;
    // The save is written into a folder of its own and gets its name only
    // once every file is there: a save that fails leaves no half folder
    // beside the others, and never touches them.
    platform::deleteDirectory(writing, false);
    if (!platform::createDirectory(writing))
        return false;
    if (!saveStateInto(writing) || !platform::moveFile(folder, writing)) {
        platform::deleteDirectory(writing, false);
        return false;
    }
    savePreviewPending = true;
    std::snprintf(savePreviewPath, sizeof savePreviewPath, "%s", folder);
    return true;
}

bool GameFlow::saveStateInto(const char* folder) {
    if (!saveLaunchParams(folder))
        return false;
    char temp[PATH_SIZE];
    if (!makePath(temp, sizeof temp, "%s/temp", folder))
        return false;
    platform::createDirectory("../temp");
    if (!platform::copyDirectory(temp, "../temp"))
        return false;
    if (!saveSubsystemsState(folder))
        return false;
    if (fw()->engineState && !fw()->engineState->save(folder))
        return false;
    Group group;
    identifyEntitiesToSave(group);
    char set[PATH_SIZE];
    if (!makePath(set, sizeof set, "%s/entities.set", folder))
        return false;
    if (fw()->world)
        fw()->world->saveSet(&group, set, false, nullptr);
    return true;
}

bool GameFlow::loadState(const char* folderName) {
    if (!isSafeName(folderName))
        return false;
    char folder[PATH_SIZE];
    if (!makePath(folder, sizeof folder, "%s/%s", saveRoot().c_str(), folderName))
        return false;
    if (!platform::isDirectory(folder))
        return false;
    // Check the save before anything changes: its temp folder, a complete
    // subsystem state and the engine state file.
    char temp[PATH_SIZE], path[PATH_SIZE];
    if (!makePath(temp, sizeof temp, "%s/temp", folder))
        return false;
    if (!makePath(path, sizeof path, "%s/subsystems_state.txt", folder))
        return false;
    int tick = 0, freeId = 0;
    uint64_t seed = 0;
    if (!platform::isDirectory(temp) || !parseSubsystems(path, tick, freeId, seed))
        return false;
    if (!makePath(path, sizeof path, "%s/engine_state.txt", folder))
        return false;
    if (!platform::filePathExists(path))
        return false;
    // The save's scratch files replace the old ones entirely.
    platform::deleteDirectory("../temp", true);
    platform::createDirectory("../temp");
    if (!platform::copyDirectory("../temp", temp))
        return false;
    // The subsystem state read by the check above.
    applySubsystems(tick, freeId, seed);
    return !fw()->engineState || fw()->engineState->load(folder);
}

bool GameFlow::launchState(const char* folderName) {
    if (!isSafeName(folderName))
        return false;
    char folder[PATH_SIZE];
    if (!makePath(folder, sizeof folder, "%s/%s", saveRoot().c_str(), folderName))
        return false;
    if (!loadLaunchParams(folder) || !start(folderName))
        return false;
    gameState = PLAY;
    return true;
}

void GameFlow::saveStatePreview() {
    if (savePreviewPending && platform::isDirectory(savePreviewPath)) {
        Capturer::preview_snap(savePreviewPath);
    }
    savePreviewPending = false;
}

bool GameFlow::saveReplay(const char* name) {
    if (!isSafeName(name))
        return false;
    char folder[PATH_SIZE];
    if (!makePath(folder, sizeof folder, "../replay/%s", name))
        return false;
    platform::createDirectory("../replay");
    if (!platform::isDirectory(folder) && !platform::createDirectory(folder))
        return false;
    char path[PATH_SIZE];
    if (!makePath(path, sizeof path, "%s/filtered_input.txt", folder))
        return false;
    {
        File f;
        if (!f.open(path, File::WRITE, File::TEXT))
            return false;
        // The filtered input records nothing: the file stays empty.
        if (input)
            input->save(&f);
    }
    recordedReplay = name;
    return saveLaunchParams(folder);
}

bool GameFlow::launchReplay(const char* name) {
    markLoadPhase("Replay");
    if (!isSafeName(name))
        return false;
    char folder[PATH_SIZE];
    if (!makePath(folder, sizeof folder, "../replay/%s", name))
        return false;
    if (!loadLaunchParams(folder))
        return false;
    // The checksums in memory belong to the play recorded last; for any other
    // replay there are none, and its first tick ends it.
    if (recordedReplay != name)
        clearTickChecksums();
    if (!start(nullptr))
        return false;
    gameState = REPLAY;
    return true;
}

void GameFlow::signalEndPlay() {
    if (gameState == PLAY)
        endPlayRequested = true;
    else if (gameState == REPLAY)
        endReplayRequested = true;
    gEventReactor.postEvent("END_PLAY_SIGNALED");
    updateGameStats(true);
    endGameStats();
    if (fw()->session && Session::netLog)
        Session::netLog->dump();
}

void GameFlow::signalEndPlayFromUserInterface() {
    if (fw()->session)
        fw()->session->leaveGame();
    signalEndPlay();
}
