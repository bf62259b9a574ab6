/*
 * Starts and ends the game's half of the flow and keeps what lives for the whole run: the start-up
 * textures, the tips, the online client and the version text. The constructor hangs a new
 * GameState on the framework, init() checks the installation and brings up the client, the engine
 * and the scripts in that order, and the destructor takes these down again. The framework must
 * therefore exist before a Game is built and outlive it.
 */
#include "session/Game.h"

#include "session/GameSpyClient.h"
#include "session/lua/GameLua.h"

#include "drivers/ISystem.h"
#include "core/EffectDefinitionTable.h"
#include "foundation/Application.h"
#include "foundation/File.h"
#include "foundation/FileChecksum.h"
#include "foundation/Log.h"
#include "foundation/TextBuffer.h"
#include "framework/Framework.h"
#include "lua/EventReactor.h"
#include "lua/LuaScript.h"
#include "sound/SoundManager.h"
#include "graphics/ITextureManager.h"
#include "gui/MGUIInterface.h"
#include "interface/MGameOrderDispatcher.h"
#include "interface/MGuiInfoCollector.h"
#include "interface/MUiOrderProcessor.h"
#include "interface/MCameraManager.h"
#include "interface/SelectionRectangle.h"
#include "net/GameSPY.h"
#include "scriptlib/GameClasses.h"
#include "core/GameChecksum.h"
#include "core/GameState.h"
#include "core/Attribute.h"
#include "core/Order.h"
#include "core/SymbolShapes.h"
#include "core/WorldDef.h"
#include "foundation/FloatBits.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const STARTUP_TEXTURES[] = {
    "../data/resources/textures/loading.dds",
    "../data/resources/textures/interface/announce_bgr.dds",
    "../data/resources/textures/interface/menu_frame.dds",
};
// Counted from the list, so a path added there also gets its handle.
const int STARTUP_TEXTURE_COUNT = sizeof(STARTUP_TEXTURES) / sizeof(STARTUP_TEXTURES[0]);
ResourceHandle<ITexture> gStartupTextures[STARTUP_TEXTURE_COUNT];

Log* log() {
    // The framework is not tested for null, so this works only while one exists.
    return Framework::framework->log;
}

} // namespace

// Without a texture manager the handles are set empty, and startupTexturesKept() then returns
// false.
void keepStartupTextures() {
    for (int i = 0; i < STARTUP_TEXTURE_COUNT; ++i)
        gStartupTextures[i] = ITextureManager::manager
                                  ? ITextureManager::manager->load(STARTUP_TEXTURES[i], true, true)
                                  : ResourceHandle<ITexture>();
}

void releaseStartupTextures() {
    // The handles are globals: left filled, they would hold their textures until the program's
    // exit, after the framework is gone.
    for (ResourceHandle<ITexture>& h : gStartupTextures)
        h = ResourceHandle<ITexture>();
}

bool startupTexturesKept() {
    for (const ResourceHandle<ITexture>& h : gStartupTextures)
        if (!h.isNull())
            return true;
    return false;
}

Game::Game(const VersionInfo* info) : GameFlow(), versionInfo(info) {
    SlotInfo closed;
    std::memset(&closed, 0, sizeof closed);
    closed.state = HostSettings::SLOT_CLOSED;
    for (SlotInfo& s : slotInfos)
        s = closed;
    std::memset(&hostSettings, 0, sizeof hostSettings);
    for (HostSettings::Slot& s : hostSettings.slots)
        s.status = HostSettings::SLOT_CLOSED;
    std::memset(&localParticipant, 0, sizeof localParticipant);
    // The zero left by memset would name participant 0 as the captain.
    localParticipant.captainId = -1;

    moduleChecksum = getFileChecksum("game.so");
    GameState* state = new GameState();
    // The framework only carries the pointer; the destructor here deletes the state.
    Framework::framework->engineState = state;
    // The game's own files of a save: one missing would play another game.
    for (const char* name : {"game_launch_params.txt", "game_state.txt", "behaviour_state.txt"})
        requiredSaveFiles.push_back(name);
    // Without "exact_state.txt" (a save of before it) the units alone load.
    laterSaveFiles = {"game_state_exact.txt", "exact_state.txt"};
    std::memset(colourTaken, 0, sizeof colourTaken);

    // The text is read within its field even when it lacks its ending zero.
    int length = (int)strnlen(versionInfo->version, sizeof versionInfo->version);
    // The base class must be named: this class has its own getDllChecksum(), which returns
    // moduleChecksum, and a value XORed with itself is 0. With version "1.2" and checksums f0 and
    // 0f the text is "1.2-[ff]".
    std::snprintf(versionString, sizeof versionString, "%.*s-[%x]", length, versionInfo->version,
                  moduleChecksum ^ GameFlow::getDllChecksum());
    // Cuts the text at 30 characters: a version of 25 leaves room for "-[" and three hex digits.
    versionString[VERSION_STRING_LENGTH] = 0;
}

Game::~Game() {
    // The client was given a pointer to this game, so it goes while the game is still whole.
    gameSPYCleanup();
    log()->on();
    log()->append("Game::~Game\n");
    // The camera and the interface's textures and fonts belong to pools and
    // managers the framework deletes after the game.
    MCameraManager::Instance()->Release();
    MsGUI::MGuiInfoCollector::Instance()->ReleaseResources();
    delete Framework::framework->engineState;
    Framework::framework->engineState = nullptr;
    for (TextBuffer* t : tips)
        delete t;
    tips.clear();
    // The reverse of initPermanentGameTables(): orders name weapons of the attribute tables, so
    // they go first.
    Order::shutdown();
    Attribute::uninitialize();
    EffectDefinitionTable::instance()->clear();
    participantsToKick.clear();
    participantsToKick.shrink_to_fit();
}

bool Game::checkInstallation(const VersionInfo* info) {
    for (int i = 0; i < VersionInfo::MAX_FILES; ++i) {
        const VersionInfo::File& f = info->files[i];
        // The path is the launcher's: bounded by its field even without a zero.
        std::string path(f.path, strnlen(f.path, sizeof f.path));
        if (path.empty())
            break;
        if (f.checksum == 0)
            continue;
        // Backslashes become slashes and the path starts one folder up: "data\a.txt" is read as
        // "../data/a.txt".
        for (char& c : path)
            if (c == '\\')
                c = '/';
        if (getFileChecksum(("../" + path).c_str()) != f.checksum)
            return false;
    }
    return true;
}

// The first failing step returns false and the later ones do not run: a wrong checksum stops the
// start before the online client is made.
bool Game::init() {
    log()->on();
    log()->append("Game::init\n");
    if (!checkInstallation(versionInfo)) {
        log()->append("installation check failed\n");
        return false;
    }
    gameSPYInit();
    if (!GameFlow::init())
        return false;
    keepStartupTextures();
    log()->append("start-up textures kept\n");
    initMenus();
    loadTips();
    log()->append("Game::init done: %d tips\n", (int)tips.size());
    log()->pop();
    initLuaStuff();
    return true;
}

void Game::gameSPYInit() {
    onlineClient = new GameSpyClient(this);
    // Both pointers name one object; onlineClient is the one that is deleted.
    gameSpy = onlineClient;
}

void Game::gameSPYCleanup() {
    // Cleared before the delete, so the base class's pointer never names a dead client. A second
    // call does nothing, as deleting null is allowed.
    gameSpy = nullptr;
    delete onlineClient;
    onlineClient = nullptr;
}

void Game::searchForGames(sfg_type kind) {
    if (onlineClient)
        onlineClient->searchForGames(kind);
}

bool Game::getListOfGameServers(std::list<GameServerInfo>& out) {
    // Without a client the result is false and the list stays as it was.
    return onlineClient && onlineClient->getListOfGameServers(out);
}

void Game::initMenus() {
    gameState = MENU;
}

// May be called again: the old tips are freed first, so pointers handed out earlier become
// invalid. A missing file just leaves the list empty and does not fail the start.
void Game::loadTips() {
    for (TextBuffer* t : tips)
        delete t;
    tips.clear();
    File f;
    if (!f.open("../data/texts/did_you_know.txt", File::READ, File::TEXT))
        return;
    while (const char* line = f.getLine(false)) {
        if (!*line)
            continue;
        TextBuffer* tip = new TextBuffer(TIP_WIDTH);
        tip->fromFormattedString(line, nullptr);
        tips.push_back(tip);
    }
}

// The functions and constants are registered before the script files run, so that code in those
// files can already use them.
void Game::initLuaStuff() {
    delete MsGUI::MGuiInfoCollector::Instance();
    GameFlow::initLuaStuff();
    gamelua::registerGameLua(GlobalScript, this);
    MsGUI::MGuiInfoCollector::Instance()->RegisterLuaFunctions();
    MsGUI::MGameOrderDispatcher::Instance()->RegisterLuaFunctions();
    SelectionRectangle::Instance()->RegisterLuaFunctions();
    MUiOrderProcessor::Instance()->RegisterLuaConstants();
    MsGUI::MGUIInterface::Instance()->InitGUI(0);
    // The texts the rules read (TXT_GAME_...), before the screens use them.
    log()->append("game_texts.lua: %d\n", GlobalScript.DoFile("game_texts.lua"));
    // The result is only logged: a script that fails does not stop the start.
    int rc = GlobalScript.DoFile("MainMenu.gui");
    log()->append("MainMenu.gui: %d\n", rc);
    gEventReactor.postEvent("main_menu");
}

void Game::signalStartInterface() {
    // The entry calls this after init() has succeeded and the splash is hidden, so "intro" is
    // posted after "main_menu".
    gEventReactor.postEvent("intro");
}

void Game::Quit() {
    // The entry's loop tests this flag between frames, so the current loop() finishes and
    // cleanup() still runs.
    quit = true;
    Application::quit();
}

// The tip still belongs to the list; the caller must not delete it.
TextBuffer* Game::GetDidYouKnow() {
    if (tips.empty())
        return nullptr;
    double now = ISystem::instance() ? ISystem::instance()->getTime() : 0.0;
    // The seed is the low 32 bits of the time's double. This restarts the generator that every
    // user of rand() shares, and without a system the time is 0.0, so the same tip comes each
    // time.
    std::srand(static_cast<unsigned>(FloatBits::of(now) & 0xFFFFFFFFu));
    // The remainder keeps the index inside the list: 17 with 5 tips picks tip 2.
    return tips[static_cast<unsigned>(std::rand()) % tips.size()];
}

void Game::GameRender() {
    GameFlow::GameRender();
    // Drawn after the base class's frame, so the windows lie on top of it.
    drawAllWindows(false);
}

IChecksum* Game::createEmptyChecksum() {
    // Each call makes a new object and keeps no pointer to it.
    return new GameChecksum();
}

// The leading :: in this and the next two methods picks the free function; without it the method
// would call itself for ever.
void Game::registerGameClasses() {
    ::registerGameClasses();
}

void Game::unregisterGameClasses() {
    ::unregisterGameClasses();
}

void Game::registerGameFunctions() {
    ::registerGameFunctions();
}

Party* Game::getParty(int slot) {
    GameState* match = GameState::current();
    // Null also when no match is running or its world is not loaded yet.
    return match && match->worldDef ? match->worldDef->getSlotParty(slot) : nullptr;
}

// Only the orders' result is returned; the two steps before it report nothing here.
bool Game::initPermanentGameTables() {
    Attribute::initialize();
    loadSymbolShapes();
    // the order files name weapons of the attribute tables
    return Order::init();
}

void Game::setSoundCategories() {
    static const SoundManager::CategoryInfo CATEGORIES[] = {{1, 0}, {2, 0}, {4, 1}, {8, 0}, {16, 1}, {32, 0}};
    // The 6 must match the number of rows in the table, which is static and so stays valid after
    // the call.
    if (Framework::framework->soundManager)
        Framework::framework->soundManager->setCategories(6, CATEGORIES);
}
