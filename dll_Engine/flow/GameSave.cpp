// Launch parameters, saves and replays, and the end of a play.
#include "flow/GameFlow.h"

#include "foundation/CfgVar.h"
#include "foundation/CheckedNumber.h"
#include "foundation/Config.h"
#include "foundation/FileServer.h"
#include "foundation/Log.h"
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

#include <cstring>
#include "platform/MessageBox.h"
#include "world/Group.h"
#include "world/Entity.h"
#include "world/World.h"
#include "foundation/FloatBits.h"

#include <cerrno>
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
// vsnprintf returns the length the whole text needs, without the terminator. With a size of 300, a
// path of 299 characters fits and one of 300 is refused. After a refusal the buffer can hold a cut
// path and must not be used.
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
    // The width 63 leaves room for the terminator in both 64-byte buffers.
    return line && std::sscanf(line, "%63s %63s", name, value) == 2;
}

// The three "name value" lines of the subsystem state; the names are not
// checked, the values are: a tick and a free id outside their ranges would
// play another game (or none), so they refuse the save with why.
bool parseSubsystems(const char* path, int& tick, int& freeId, uint64_t& seed, std::string& why) {
    // The values are read by position: tick, free id, seed. The first ones may already be written
    // to the output when a later one is refused, so callers must use the three only if the result
    // is true.
    File f;
    if (!f.open(path, File::READ, File::TEXT)) {
        why = std::string(path) + " cannot be read";
        return false;
    }
    char t[64], id[64], s[64];
    if (!nextValue(f, t) || !nextValue(f, id) || !nextValue(f, s)) {
        why = std::string(path) + "(" + std::to_string(f.getLineNumber()) + "): a value is missing";
        return false;
    }
    if (!CheckedNumber::parseInt(t, 0, GameFlow::MAX_SAVED_TICK, tick)) {
        why =
            CheckedNumber::outside(path, 1, "tickCounter", t, int64_t(0), int64_t(GameFlow::MAX_SAVED_TICK));
        return false;
    }
    if (!CheckedNumber::parseInt(id, 0, INT32_MAX, freeId)) {
        why = CheckedNumber::outside(path, 2, "freeId", id, int64_t(0), int64_t(INT32_MAX));
        return false;
    }
    // Seeds above 2^63 are written signed.
    int64_t signedSeed = 0;
    // saveSubsystemsState prints the seed as a signed number, so the seed 2^64 - 1 stands in the
    // file as -1. It is read back as a signed number, and the cast restores the same 64 bits.
    if (s[0] == '-' && CheckedNumber::parseInt(s, INT64_MIN, -1, signedSeed)) {
        seed = static_cast<uint64_t>(signedSeed);
    } else {
        // strtoull sets errno on overflow but does not clear it on success, so an old error would
        // otherwise look like one of this number.
        errno = 0;
        char* end = nullptr;
        seed = std::strtoull(s, &end, 10);
        // strtoull accepts a minus sign and wraps the value around. A negative text that gets this
        // far was not a valid signed seed, such as one below -2^63, and is refused here.
        if (s[0] == '-' || end == s || errno == ERANGE) {
            why = std::string(path) + "(3): randomSeed " + std::string(s) + " is no 64-bit number";
            return false;
        }
    }
    return true;
}

void loadError(const std::string& why) {
    const std::string text = "Error loading save: " + why;
    // The text is passed through %s because it can contain a path or a value from the file, and a
    // percent sign in it must not be read as a format.
    if (fw() && fw()->log)
        fw()->log->append("%s\n", text.c_str());
    platform::showMessageBox(text.c_str(), "Load error", MB_OK);
}

// A setting of the save check: positive, else the default.
int64_t limitSetting(const char* name, int64_t fallback) {
    CfgVar* v = fw() && fw()->config ? fw()->config->get(name) : nullptr;
    return v && v->getInt() > 0 ? v->getInt() : fallback;
}

// Puts a parsed subsystem state into the running game. It is kept apart from the parsing so that a
// refused file changes nothing. Without a world the free id has nowhere to go and is dropped.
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
    // The bit pattern of the clock value serves as the seed, so small differences in time count as
    // well. Without a system the time is 0.0 and each launch gets the same seed.
    return FloatBits::of(t);
}

bool GameFlow::initLaunchParams(bool multiplayer) {
    isMultiplayer = multiplayer;
    playerId = -1;
    initialRandomSeed = generateRandomSeed();
    return true;
}

// The order of these four lines is the file format: loadLaunchParams reads them by position, and
// saveIsOfWorld reads only the first one. A new value has to go at the end, or both readers must
// change.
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

// Everything is read into locals first, and the members are set only when the whole file has
// passed, so a refused file leaves the current launch parameters as they were.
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
    // -1 until a player is found; otherwise one of the world's parties.
    if (player < -1 || player >= Entity::MAX_PLAYERS) {
        // The 3 is the line of playerId in the file, given so that the message can point to it.
        loadError(CheckedNumber::outside(path, 3, "playerId", std::to_string(player).c_str(), int64_t(-1),
                                         int64_t(Entity::MAX_PLAYERS - 1)));
        return false;
    }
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

// Writes the three lines in the order in which parseSubsystems expects them. Without a world the
// free id is written as 0, which the parser accepts.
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
    std::string why;
    // The values reach the game only after the whole file has been accepted.
    if (!parseSubsystems(path, tick, freeId, seed, why)) {
        loadError(why);
        return false;
    }
    applySubsystems(tick, freeId, seed);
    return true;
}

// Tells the player why a save is refused, whereas checkSave only returns the reason. The tests
// form a chain: an unsafe name never becomes a path, and checkSave runs only on a path that was
// built in full.
bool GameFlow::checkSaveFolder(const char* folderName) {
    std::string why;
    char folder[PATH_SIZE];
    if (!isSafeName(folderName))
        why = "the save's name leaves the save folder";
    else if (!makePath(folder, sizeof folder, "%s/%s", saveRoot().c_str(), folderName))
        why = "the save's name is too long";
    else
        why = checkSave(folder);
    if (why.empty())
        return true;
    loadError(why);
    return false;
}

// Returns the first reason to refuse the save, or an empty string when it is acceptable. The
// number, kind and size of the files come first, so that the later steps open files only in a
// folder of reasonable extent; the contents are looked at last.
std::string GameFlow::checkSave(const char* folder) const {
    const int64_t fileLimit = limitSetting("saveFileLimit", DEFAULT_SAVE_FILE_LIMIT);
    // The setting is in megabytes: a value of 200 allows 209,715,200 bytes.
    const int64_t sizeLimit = limitSetting("saveSizeLimit", DEFAULT_SAVE_SIZE_LIMIT) * 1024 * 1024;
    const std::string dir = folder;
    platform::TreeCensus census;
    // The census gets one more than the limit, so that a folder with exactly the allowed number of
    // entries can be told from one that exceeds it.
    if (!platform::censusDirectory(folder, census, fileLimit + 1))
        return dir + " is no folder";
    if (!census.strange.empty())
        return census.strange + " is no file of the save (a link or a device)";
    if (census.tooDeep)
        return dir + " holds folders deeper than a save's";
    // Folders count towards the limit as well as files.
    if (census.truncated || census.files + census.folders > fileLimit)
        return dir + " holds more than " + std::to_string(fileLimit) + " files (the setting saveFileLimit)";
    if (census.bytes > sizeLimit)
        return dir + " holds more than " + std::to_string(sizeLimit / (1024 * 1024)) +
               " MB (the setting saveSizeLimit)";
    platform::TreeCensus temp;
    // This second census only finds out whether temp is there and is a folder. Its contents were
    // already counted by the first one, so its numbers are not looked at.
    if (!platform::censusDirectory((dir + "/temp").c_str(), temp, fileLimit + 1))
        return dir + "/temp is missing or no folder";
    for (const std::string& name : requiredSaveFiles) {
        const std::string path = dir + "/" + name;
        platform::DiskFileInfo info;
        if (!platform::getDiskFileInfo(path.c_str(), info) || info.folder)
            return path + " is missing";
        if (info.size <= 0)
            return path + " is empty";
    }
    // A save of a later version has the files of every version before it:
    // one without them would load another game.
    std::string present;
    // The list has to stay in the order in which the files were introduced. If it is a, b, c and
    // the save holds a and c, last becomes 3 and present is c; the second loop then finds b
    // missing and refuses the save. A save with none of them leaves last at 0 and passes as an
    // early one.
    size_t last = 0;
    for (size_t i = 0; i < laterSaveFiles.size(); ++i)
        if (platform::filePathExists((dir + "/" + laterSaveFiles[i]).c_str())) {
            present = laterSaveFiles[i];
            last = i + 1;
        }
    for (size_t i = 0; i < last; ++i) {
        const std::string path = dir + "/" + laterSaveFiles[i];
        platform::DiskFileInfo info;
        if (!platform::getDiskFileInfo(path.c_str(), info) || info.folder)
            return path + " is missing (the save has " + present + ")";
        if (info.size <= 0)
            return path + " is empty";
    }
    int tick = 0, freeId = 0;
    uint64_t seed = 0;
    std::string why;
    // The return value is not needed, since a refusal shows in why. The parsed numbers are dropped
    // here, and loadState reads them again for itself.
    parseSubsystems((dir + "/subsystems_state.txt").c_str(), tick, freeId, seed, why);
    // The engine state is asked only when nothing else was wrong, so its answer cannot replace an
    // earlier reason.
    if (why.empty() && fw() && fw()->engineState)
        why = fw()->engineState->checkSave(folder);
    return why;
}

// Compares the world named in the save with the one given, reading no more than the first line of
// the launch parameters. An unusable folder name gives false silently; an unreadable file or a
// different world is also reported to the player.
bool GameFlow::saveIsOfWorld(const char* folderName, const char* world) {
    char path[PATH_SIZE];
    if (!isSafeName(folderName) ||
        !makePath(path, sizeof path, "%s/%s/launch_params.txt", saveRoot().c_str(), folderName))
        return false;
    File f;
    char saved[100] = {};
    const char* line = nullptr;
    if (!f.open(path, File::READ, File::TEXT) || !nextLine(f, line) ||
        !loadString(line, "gWorldName", saved, false)) {
        loadError(std::string(path) + " names no world");
        return false;
    }
    if (std::strcmp(saved, world ? world : "") == 0)
        return true;
    loadError(std::string(path) + ": the save is of the world " + saved + ", not " + (world ? world : ""));
    return false;
}

// Each profile has its own folder, named after its id: id 7 gives "../save/7", and without a
// profile it is "../save/0". The path is relative to the working directory. It is far shorter than
// PATH_SIZE, so the result of makePath needs no test.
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
    // The name carries the time, so saves under one name stand side by side. A second one with the
    // same time text is refused and does not overwrite the first.
    if (platform::filePathExists(folder))
        return false;
    // The save is written into a folder of its own and gets its name only
    // once every file is there: a save that fails leaves no half folder
    // beside the others, and never touches them.
    platform::deleteDirectory(writing, false);
    if (!platform::createDirectory(writing))
        return false;
    // moveFile takes the destination first. This rename is what makes the save visible under its
    // name.
    if (!saveStateInto(writing) || !platform::moveFile(folder, writing)) {
        platform::deleteDirectory(writing, false);
        return false;
    }
    // No picture is taken here. The path is only remembered for saveStatePreview, and a further
    // save before that replaces it, so the picture goes to the latest one.
    savePreviewPending = true;
    std::snprintf(savePreviewPath, sizeof savePreviewPath, "%s", folder);
    return true;
}

// Writes the parts of a save into a folder that already exists. It stops at the first failure it
// sees and does not tidy up; saveState deletes the unfinished folder.
bool GameFlow::saveStateInto(const char* folder) {
    if (!saveLaunchParams(folder))
        return false;
    char temp[PATH_SIZE];
    if (!makePath(temp, sizeof temp, "%s/temp", folder))
        return false;
    // The scratch folder may not exist yet, and the copy needs a source. An empty one still gives
    // the save its temp folder, which checkSave insists on.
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

// Loads a save into the game that is already running, while launchState starts a play from one.
// The launch parameters in the save are not applied here.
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
    std::string why = checkSave(folder);
    // The file is parsed again because checkSave keeps its numbers to itself. The last test covers
    // a failed read that gave no reason, so that it cannot pass as a success.
    if (why.empty() && !parseSubsystems(path, tick, freeId, seed, why) && why.empty())
        why = std::string(path) + " cannot be read";
    if (!why.empty()) {
        loadError(why);
        return false;
    }
    // The save's scratch files replace the old ones entirely.
    platform::deleteDirectory("../temp", true);
    platform::createDirectory("../temp");
    if (!platform::copyDirectory("../temp", temp))
        return false;
    // The subsystem state read by the check above.
    applySubsystems(tick, freeId, seed);
    // Without an engine state there is nothing more to load, and that counts as success.
    return !fw()->engineState || fw()->engineState->load(folder);
}

bool GameFlow::launchState(const char* folderName) {
    // An unsafe name is turned away here without a message; the reasons found by checkSaveFolder
    // are shown to the player.
    if (!isSafeName(folderName))
        return false;
    char folder[PATH_SIZE];
    if (!makePath(folder, sizeof folder, "%s/%s", saveRoot().c_str(), folderName))
        return false;
    // The whole save is checked before anything of it is used: a refused one
    // leaves the game where it was.
    if (!checkSaveFolder(folderName) || !loadLaunchParams(folder) || !start(folderName))
        return false;
    // The state changes only after start has succeeded, so GameStep does not run ticks for a play
    // that failed to start.
    gameState = PLAY;
    return true;
}

void GameFlow::saveStatePreview() {
    // The save may have been deleted since it was written, so the folder is looked for again. The
    // flag is cleared in either case, so a missing folder is not tried again on each call.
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
    // An existing folder is used again, so recording under the same name replaces the files of the
    // earlier replay.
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
    // Ties the checksums in memory to this name. They are not written to the folder, and
    // launchReplay compares the name to decide whether they belong to the replay it starts.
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
    // This brings back the recorded world, player and random seed, so it has to come before start.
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

// Only asks for the end. For a play, GameStep stops ticking once the flag is up and GameFlow::loop
// does the teardown later, so this can be called from within a tick, as the checksum test does for
// a replay.
void GameFlow::signalEndPlay() {
    if (gameState == PLAY)
        endPlayRequested = true;
    else if (gameState == REPLAY)
        endReplayRequested = true;
    gEventReactor.postEvent("END_PLAY_SIGNALED");
    // The last figures are taken before the statistics are closed.
    updateGameStats(true);
    endGameStats();
    if (fw()->session && Session::netLog)
        Session::netLog->dump();
}

void GameFlow::signalEndPlayFromUserInterface() {
    // The session is left while the play is still standing, because signalEndPlay only marks it
    // for a later teardown.
    if (fw()->session)
        fw()->session->leaveGame();
    signalEndPlay();
}
