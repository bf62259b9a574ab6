// Construction, start-up, launching and ending plays, destruction.
#include "flow/GameFlow.h"

#include "foundation/Config.h"
#include "foundation/Console.h"
#include "foundation/File.h"
#include "foundation/FileChecksum.h"
#include "platform/FileEntry.h"
#include "foundation/FileServer.h"
#include "foundation/LineTokens.h"
#include "foundation/Log.h"
#include "foundation/Random.h"
#include "flow/CreateGameParams.h"
#include "flow/EngineLuaFunctions.h"
#include "flow/EngineState.h"
#include "lua/EventReactor.h"
#include "input/FilteredInput.h"
#include "framework/Framework.h"
#include "flow/GameFlowConfig.h"
#include "lua/LuaScript.h"
#include "flow/IChecksum.h"
#include "drivers/ISystem.h"
#include "drivers/IVideoDevice.h"
#include "drivers/IWindow.h"
#include "framework/ObjectFactory.h"
#include "flow/PlayerProfile.h"
#include "sound/SilentSoundManager.h"
#include "sound/SoundManager.h"
#include "graphics/FontManager.h"
#include "graphics/IRenderer.h"
#include "view/Scene3DSpace.h"
#include "gui/MCursor.h"
#include "gui/MEventDispatcher.h"
#include "gui/MGameEvent.h"
#include "gui/MGUIInterface.h"
#include "net/ClientSession.h"
#include "net/GameSPY.h"
#include "net/Session.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Time.h"
#include "script/builtins/Builtins.h"
#include "script/Event.h"
#include "script/Func.h"
#include "script/Type.h"
#include "world/EngineClasses.h"
#include "world/OrderReplay.h"
#include "world/World.h"
#include "foundation/FloatBits.h"

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

Framework* fw() {
    return Framework::framework;
}

// Without a framework or a log the text is dropped, so callers need no check.
void logf(const char* text) {
    if (fw() && fw()->log)
        fw()->log->append("%s\n", text);
}

// The window sizes a start accepts: from a small window to what the
// platform's windows and textures hold.
const int MIN_WIDTH = 320, MIN_HEIGHT = 240, MAX_SIDE = 16384;

// The window handle the renderer is created with; it must outlive the call.
unsigned nativeWindowHandle = 0;

} // namespace

// The framework must exist already, since the flow registers itself there. The hooks in the
// start-up code find the flow only from that step on.
GameFlow::GameFlow() {
    // 1. State, flags and pointers start cleared (member initialisers); one
    // empty profile serves as local and current profile.
    localProfile = new PlayerProfile();
    // Both pointers name one object, which is why the destructor deletes it through localProfile
    // and merely clears currentProfile.
    currentProfile = localProfile;
    purgeTimer.reset();
    // 2. The checksum of the engine library file.
    dllChecksum = getFileChecksum("libEngine.so"); // the engine library beside the program
    // 3.
    fw()->gameFlow = this;
    // 4.
    if (cfgBool("kindWarnings", false))
        showIntroductionNotes();
    // 5.
    initMultiplayerStuff();
    // 6.
    playTimer = new Timer();
    heartbeatTimer = new Timer();
    // 7.
    fw()->orderReplay = new OrderReplay();
    // 8. Every floating-point exception is masked.
    fedisableexcept(FE_ALL_EXCEPT);
}

// Without the text file no box is shown and the start goes on.
void GameFlow::showIntroductionNotes() {
    File f;
    if (!f.open("../data/systemRequirements.txt", File::READ, File::TEXT))
        return;
    std::string text;
    while (const char* line = f.getLine()) {
        text += line;
        text += "\n";
    }
    ISystem::showMsgBox(text.c_str(), "VEXTRAL DEMO NOTES", MB_OK);
}

// Runs once after construction, in an order where later steps use earlier ones: settings, system,
// plug-ins, renderer, sound, script tables, display, input, profile. Each way out pops the log
// state that on() set at the top, so a new early return must do so too. What was created before a
// failure stays in place for the destructor.
bool GameFlow::init() {
    Log* log = fw()->log;
    log->on();
    logf("GameFlow::init");
    playChecksum = createEmptyChecksum();
    replayChecksum = createEmptyChecksum();

    // Each setting must be present and in range: a height of 200 is under MIN_HEIGHT, 240, and
    // ends the start here.
    int width = 0, height = 0, bpp = 0, frequency = 0;
    bool fullscreen = false;
    // The window, the viewport and the GUI's scale divide by the size: a
    // setting no display has is refused before any window is made.
    if (!cfgRequireIntIn("width", width, MIN_WIDTH, MAX_SIDE) ||
        !cfgRequireIntIn("height", height, MIN_HEIGHT, MAX_SIDE) || !cfgRequireIntIn("bpp", bpp, 8, 32) ||
        !cfgRequireIntIn("frequency", frequency, 0, 1000) || !cfgRequireBool("fullscreen", fullscreen)) {
        log->pop();
        return false;
    }

    ISystem* sys = fw()->system;
    if (!sys || !sys->init()) {
        log->pop();
        return false;
    }
    if (!ObjectFactory::instance()->init()) {
        log->pop();
        return false;
    }
    logf("plug-ins loaded");
    FontManager::init();

    // A missing setting and a class the factory cannot create both leave the renderer null and end
    // in the same error box.
    std::string rendererName;
    IWindow* window = sys->getWindow();
    nativeWindowHandle = window ? window->getHandle() : 0;
    if (cfgRequireString("defaultRenderer", rendererName))
        fw()->renderer = static_cast<IRenderer*>(
            ObjectFactory::instance()->create(rendererName.c_str(), &nativeWindowHandle));
    if (!fw()->renderer) {
        ISystem::showMsgBox("Cannot create renderer", "Error", MB_OK | MB_ICONERROR);
        log->pop();
        return false;
    }
    log->append("renderer \"%s\" created\n", rendererName.c_str());

    bool soundReplay = cfgBool("soundReplay", false);
    SoundManager* sound =
        static_cast<SoundManager*>(ObjectFactory::instance()->create("FModSoundManager", nullptr));
    if (!sound) {
        // No back-end registered: play on without output.
        logf("No sound back-end \"FModSoundManager\": using the silent sound manager");
        sound = new SilentSoundManager();
    }
    fw()->soundManager = sound;
    // The mode is chosen before init. If init(true) fails, init(false) is tried and its result is
    // not looked at, so a sound failure does not stop the start.
    sound->setMode(soundReplay ? SoundManager::REPLAY : SoundManager::RECORD);
    sound->setSoundsPath("../data/resources/sounds");
    if (!sound->init(true))
        sound->init(false);
    logf("sound back-end ready");

    // Both sets of classes must be registered before Type::init, which fails when a type's class
    // is missing. Functions are bound after Func::init has built their table.
    registerEngineClasses();
    registerGameClasses();
    // A game type whose class is missing has already been named in a box.
    if (!Type::init()) {
        log->pop();
        return false;
    }
    // A function table that does not hold together has been named in a box.
    if (!Func::init()) {
        log->pop();
        return false;
    }
    bindEngineFuncs();
    registerGameFunctions();
    Event::init();
    registerGameProfileSamples();
    initPermanentGameTables();
    setSoundCategories();
    logf("class and script tables ready");

    if (fw()->engineState)
        fw()->engineState->initAppStart();

    // Without a video device (configuration "createVideoDevice" false) there
    // is no display mode to set.
    IVideoDevice* video = sys->getVideoDevice();
    DisplayMode mode;
    mode.width = width;
    mode.height = height;
    mode.bpp = bpp;
    mode.frequency = frequency;
    mode.fullscreen = fullscreen;
    if (video)
        video->setDisplayMode(mode);
    else
        logf("No video device: display mode not set");
    if (window) {
        window->setSize(width, height);
        if (fullscreen) {
            window->setWindowed(false);
            if (video)
                video->setDisplayMode(mode);
        }
    }
    sys->showCursor(false);
    fw()->renderer->setViewport(0, 0, width, height);
    if (window)
        window->show();
    logf("display set");

    if (soundReplay) {
        fw()->tickCount = 0;
        // Set at creation already; setting it again would reopen the record.
        if (sound->getMode() != SoundManager::REPLAY)
            sound->setMode(SoundManager::REPLAY);
        gameState = SOUNDREPLAY;
    }

    input = new FilteredInput(sys->getInput(), nullptr);
    input->init();
    globalCursor = new MsGUI::MCursor(input);

    // Takes the first profile listed, or id 1 when the list is empty. If what was loaded is not
    // valid, a new profile is created, so a first run needs no profile on disk.
    std::vector<unsigned> ids;
    localProfile->listProfiles(ids);
    localProfile->load(ids.empty() ? 1u : ids[0], nullptr);
    if (!localProfile->isValid())
        localProfile->create();
    log->append("local profile %u\n", localProfile->getId());

    log->pop();
    return true;
}

// Empties the GUI and the event dispatcher before the script state is reset, then registers the
// functions again so that they land in the fresh state. A "luaMemoryLimit" of 64 becomes 64 << 20
// = 67108864 bytes; a missing, zero or negative value sets no limit here.
void GameFlow::initLuaStuff() {
    MsGUI::MGUIInterface::Instance()->KillGUI();
    MsGUI::gEventDispatcher.ClearAll();
    GlobalScript.Reset(true);
    // The memory a script may take, in megabytes.
    if (CfgVar* limit = fw()->config ? fw()->config->get("luaMemoryLimit") : nullptr)
        if (limit->getInt() > 0)
            lua40_setlimits(GlobalScript, (size_t)limit->getInt() << 20, 0);
    RegisterEngineLuaFunctions(this);
    MsGUI::MGUIInterface::Instance()->RegisterLuaFunctions();
    if (fw()->renderer)
        fw()->renderer->onLuaInit();
    MsGUI::MCursor::RegisterLuaFunctions();
    MsGUI::gEventDispatcher.RegisterLuaFunctions();
}

// The name becomes part of a path, so it is checked before it is stored. The launch parameters
// must succeed before the play is started.
bool GameFlow::launchWorld(const char* worldName) {
    if (!isSafeName(worldName))
        return false;
    setWorldName(worldName);
    return initLaunchParams(false) && launchPlay();
}

bool GameFlow::launchFromFile(const char* folder) {
    return loadLaunchParams(folder) && launchPlay();
}

// Starts a new play, not a saved one. The orders, the tick checksums and recordedReplay are
// dropped together, because recordedReplay names the replay those checksums belong to.
bool GameFlow::launchPlay() {
    if (fw()->orderReplay)
        fw()->orderReplay->clear();
    clearTickChecksums();
    recordedReplay.clear();
    if (!start(nullptr))
        return false;
    // With a session the play is loaded but not yet running: synchroStart has paused a multiplayer
    // game, and launchPlayFinal is left for later.
    if (!fw()->session)
        launchPlayFinal();
    return true;
}

// In multiplayer only the host acts, handing its random seed to the session; on a guest the call
// does nothing.
void GameFlow::signalLaunchPlay() {
    if (!isMultiplayer)
        launchPlay();
    else if (fw()->session && fw()->session->isHosting())
        fw()->session->beginSession(initialRandomSeed);
}

// Prepares a game but does not launch it. The old network state is reset before the name is
// checked, so even a refused name has ended the previous connection. isHost is set last, once the
// hosting and the launch parameters have succeeded.
bool GameFlow::createGame(const CreateGameParams& params) {
    Console::Instance()->clear();
    resetNetwork();
    if (!isSafeName(params.worldName))
        return false;
    setWorldName(params.worldName);
    bool network = params.isNetworkGame();
    if (network && !initHost(params))
        return false;
    if (!initLaunchParams(network))
        return false;
    joinedAsGuest = false;
    if (network)
        isHost = true;
    return true;
}

// True says only that joining was begun, since initGuest reports nothing back. playerId is set to
// -1, the value that makes initState call findPlayerId if no id has arrived by then.
bool GameFlow::joinGame(const char* address, int joinDataLength, void* joinData, unsigned short port,
                        const char* password) {
    Console::Instance()->clear();
    resetNetwork();
    isMultiplayer = true;
    playerId = -1;
    joinedAsGuest = true;
    isHost = false;
    initGuest(address, joinDataLength, joinData, port, password);
    return true;
}

// Sets the name and the folder together, so they cannot disagree: "desert" gives
// "../worlds/desert". Null counts as empty. The name is not checked here; callers that take it
// from outside run isSafeName first.
void GameFlow::setWorldName(const char* name) {
    std::snprintf(fw()->worldName, sizeof fw()->worldName, "%s", name ? name : "");
    std::snprintf(fw()->worldFolder, sizeof fw()->worldFolder, "../worlds/%s", fw()->worldName);
}

PlayerProfile* GameFlow::getOnlineProfile() {
    return gameSpy ? gameSpy->getProfile() : nullptr;
}

namespace {
// Background think on while a match loads, so the hosting report keeps
// answering; off on every way out.
struct BackgroundThink {
    explicit BackgroundThink(GameSPY* spy) : spy(spy) {
        if (spy)
            spy->setBackgroundThink(true);
    }
    ~BackgroundThink() {
        if (spy)
            spy->setBackgroundThink(false);
    }
    GameSPY* spy;
};
} // namespace

// Builds the world and fills it, from the save when a name is given, else from the world's start
// sets. On false gameState stays LOADING and the partly built world remains until initSubsystems
// or endPlay deletes it, so the caller must leave that state itself.
bool GameFlow::start(const char* saveName) {
    BackgroundThink think(gameSpy);
    gameState = LOADING;
    if (gameSpy)
        gameSpy->signalStateChanged();
    // Must come before the state is loaded or set up, because it replaces the world that the later
    // steps fill.
    initSubsystems();

    markLoadPhase("Game State");
    if (saveName) {
        if (!loadState(saveName))
            return false;
    } else if (!initState()) {
        return false;
    }
    if (!initWorldDependentData())
        return false;

    markLoadPhase("Level entities");
    if (saveName) {
        // Sets in "sets/load" are spawned for a loaded game and those in "sets/start" for a new
        // one, so what a save already holds does not belong in "sets/load". The results are not
        // used; the overLimit check below decides.
        spawnFolder("sets/load");
        std::string path = saveRoot() + "/" + saveName + "/entities.set";
        // The save's path is complete and goes with false, while spawnFolder passes true with a
        // path that lacks the world folder.
        fw()->world->spawnSet(nullptr, false, path.c_str(), false, -1, nullptr, nullptr, nullptr);
        fw()->world->admitNewEntities();
    } else {
        spawnFolder("sets/start");
        spawnInitialEntities();
    }
    // A set over the entity limits was refused with the load error: the world
    // does not play without it.
    if (fw()->world->overLimit)
        return false;
    if (!cfgBool("log", true))
        fw()->log->off();
    if (isMultiplayer)
        processNegotiationUpdate();
    // The result is kept aside so that synchroStart runs even when the parameters could not be
    // written; start still returns false then.
    bool ok = saveLaunchParams("..");
    return synchroStart() && ok;
}

void GameFlow::initSubsystems() {
    Session::TickDelay = isMultiplayer ? Session::DELAY_IN_TURNS : 1;
    // This seed comes from the clock and differs between runs. The generator with a repeatable
    // seed is fw()->random, set in initState, so anything that must replay alike has to draw from
    // that one.
    std::srand(static_cast<unsigned>(static_cast<uint64_t>(platform::monotonicMillis())));
    delete fw()->world;
    fw()->world = new World();
    fw()->world->init();
    Scene3DSpace* scene = new Scene3DSpace(fw()->world);
    scene->init();
    fw()->world->setScene(scene);
}

// Sets up a new play only; a load goes through loadState instead. The random generator is seeded
// before initGameStart, so an override that draws numbers there gets the same ones for the same
// seed.
bool GameFlow::initState() {
    playLaunched = false;
    platform::deleteDirectory("../temp", false);
    fw()->tickCount = 0;
    fw()->random->setSeed(initialRandomSeed);
    if (fw()->engineState)
        fw()->engineState->initGameStart();
    // Asked only while the id is unknown, so an id already assigned is kept.
    if (playerId == -1)
        findPlayerId();
    return true;
}

// The enumerations must be read before the prototypes are cached, because the prototype catalog
// takes its count, names and files from the Prototype enumeration.
bool GameFlow::initWorldDependentData() {
    markLoadPhase("File Cache");
    FileServer::precacheFiles(fw()->worldFolder, "eff;seq;set;blp;trj;ent;txt;var;ids;txt");
    markLoadPhase("Object Tables");
    Type::initEnumerations(true, 0, nullptr);
    initWorldDependentGameTables();
    markLoadPhase("Prototypes");
    fw()->world->precachePrototypes(false);
    return true;
}

// The folder is relative to the world folder and stays so in the recursion: "sets/start" with a
// subfolder "north" calls itself with "sets/start/north". The first set that fails ends the whole
// walk with false, and sets spawned before it remain.
bool GameFlow::spawnFolder(const char* folder) {
    char path[600];
    std::snprintf(path, sizeof path, "%s/%s", fw()->worldFolder, folder);
    std::vector<FileEntry> entries;
    FileServer::instance().listDir(path, entries);
    for (const FileEntry& e : entries) {
        if (LineTokens::sameNoCase(e.name, "cvs") || LineTokens::sameNoCase(e.name, ".svn"))
            continue;
        char sub[600];
        std::snprintf(sub, sizeof sub, "%s/%s", folder, e.name);
        if (e.isFolder()) {
            if (!spawnFolder(sub))
                return false;
            continue;
        }
        // The length test keeps the suffix pointer inside the name. "a.SET" has 5 characters, so
        // the comparison starts at index 1 and matches, as case is ignored.
        size_t n = std::strlen(e.name);
        if (n >= 4 && LineTokens::sameNoCase(e.name + n - 4, ".set") &&
            !fw()->world->spawnSet(nullptr, true, sub, false, -1, nullptr, nullptr, nullptr))
            return false;
    }
    return true;
}

// The last step of start, for new and loaded games alike. A multiplayer game is left paused with
// its timer stopped, so no machine runs ahead before the play is released.
bool GameFlow::synchroStart() {
    markLoadPhase("User Interface");
    userInterfaceInitPlay();
    if (isMultiplayer) {
        tickMode = TICK_PAUSED;
        playTimer->pause();
        markLoadPhase("Waiting for network");
    } else {
        markLoadPhase("");
    }
    if (input)
        input->init();
    // The play timer is set to match the tick counter: with ticks of 1/15 s, a save from tick 300
    // resumes at 20 s and a new play at 0. The empty accumulator keeps loading time from being
    // caught up as ticks.
    playTimer->reset();
    playTimer->advance(fw()->tickCount * fw()->tickLength);
    tickAccumulator = 0.0;
    // 1/45 s, the double 0x3F96C16C16C16C17.
    smoothedFrameTime = FloatBits::toDouble(0x3F96C16C16C16C17ull);
    return true;
}

// Turns a loaded game into a running one. playLaunched becomes true only here, after the state,
// the statistics and the visible windows are set; initState clears it for the next play.
void GameFlow::launchPlayFinal() {
    gameState = PLAY;
    beginGameStats();
    resume();
    MsGUI::MGUIInterface::Instance()->MakeOnlyVisible(-1);
    fw()->system->showCursor(false);
    gEventReactor.postEvent("LAUNCH_PLAY_FINAL");
    playLaunched = true;
    savePreviewPending = false;
}

void GameFlow::shutdownPlay() {
    endPlay(true);
}

void GameFlow::shutdownReplay() {
    endPlay(false);
}

// The order matters: the replay is saved while session and world still exist, the interface is
// shut down before the world goes, and the world is deleted last. gameState is not changed here,
// so the caller chooses what comes next.
void GameFlow::endPlay(bool play) {
    fw()->log->pop();
    if (fw()->soundManager)
        fw()->soundManager->stopAllSounds(-1);
    if (fw()->engineState)
        fw()->engineState->shutdownPlay();
    // A replay saves no replay and has no session to close.
    if (play)
        saveReplay("only");
    userInterfaceShutdownPlay();
    if (play && fw()->session)
        closeSession();
    Type::clearExternTables();
    // The world signals read the world: unbind them before it goes.
    MsGUI::MGameEvent::Instance()->Initialize(nullptr);
    delete fw()->world;
    fw()->world = nullptr;
}

// The flow owns these checksums, so the vector must not be emptied without deleting them.
void GameFlow::clearTickChecksums() {
    for (IChecksum* c : tickChecksums)
        delete c;
    tickChecksums.clear();
}

// Needs a living framework, whose log it uses and whose renderer, sound manager and order record
// it deletes. Those pointers are set to null at once, so later shutdown code finds nothing to
// delete twice.
GameFlow::~GameFlow() {
    fw()->log->on();
    cleanupMultiplayerStuff();
    MsGUI::MGUIInterface::Instance()->KillGUI();
    delete fw()->renderer;
    fw()->renderer = nullptr;
    delete fw()->soundManager;
    fw()->soundManager = nullptr;
    delete playTimer;
    delete heartbeatTimer;
    playTimer = heartbeatTimer = nullptr;
    // Cleared too, so that nothing reaches the deleted record.
    delete fw()->orderReplay;
    fw()->orderReplay = nullptr;
    delete playChecksum;
    delete replayChecksum;
    delete input;
    input = nullptr;
    delete globalCursor;
    globalCursor = nullptr;
    delete localProfile;
    localProfile = currentProfile = nullptr;
    MsGUI::gEventDispatcher.ClearAll();
    gEventReactor.unregisterAll();
    clearTickChecksums();
}

// ---- engine bodies of the virtual operations ----
void GameFlow::GameRender() {}
// An override also receives "", which synchroStart passes when a single-player load has finished.
void GameFlow::markLoadPhase(const char*) {}
// init does not look at this result, so an override that fails must report it itself.
bool GameFlow::initPermanentGameTables() {
    return true;
}
void GameFlow::setSoundCategories() {}
// Called after the enumerations are read and before prototypes are cached; its result is not used
// either.
bool GameFlow::initWorldDependentGameTables() {
    return true;
}
void GameFlow::registerGameFunctions() {}
// Called just before Type::init, so an override must register here the classes its script types
// name.
void GameFlow::registerGameClasses() {}
void GameFlow::unregisterGameClasses() {}
void GameFlow::registerGameProfileSamples() {}
void GameFlow::identifyEntitiesToSave(Group&) {}
// Called for a new play only, after "sets/start"; a loaded game takes its entities from the save.
void GameFlow::spawnInitialEntities() {}
bool GameFlow::launchPlayAllowed() {
    return true;
}
// Single-step mode does not count as paused.
bool GameFlow::isPaused() {
    return tickMode == TICK_PAUSED;
}
// Leaves the one local player with id 0, which also ends the -1 state that initState tests for.
void GameFlow::findPlayerId() {
    playerId = 0;
}
void GameFlow::dumpSimulationState(const char*) {}
void GameFlow::goToMainMenu() {}
void GameFlow::userInterfaceInitPlay() {}
void GameFlow::userInterfaceDisplay() {}
void GameFlow::userInterfaceUpdate() {}
void GameFlow::userInterfaceFlush() {}
void GameFlow::userInterfaceAdvance() {}
// Runs while the world still exists, so an override can release what refers to it.
void GameFlow::userInterfaceShutdownPlay() {}
void GameFlow::processDebugKey(int) {}
