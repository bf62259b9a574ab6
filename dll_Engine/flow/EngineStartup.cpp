/*
 * Installs the functions through which the lower layers (framework root, world, scripts, tick
 * driver, GUI) call up into the game flow and the engine state. A static object does this while
 * the library loads, before any Framework need exist. The adapters therefore look up
 * Framework::framework at each call instead of keeping a pointer, and those that go through flow()
 * answer null or false, or do nothing, while there is no flow. The prototype catalog works the
 * same way: it reads the script type's element table at the moment it is asked.
 */
#include "flow/EngineStartup.h"

#include "drivers/WindowHooks.h"
#include "foundation/EngineHooks.h"
#include "framework/Framework.h"
#include "framework/FrameworkHooks.h"
#include "flow/EngineLuaFunctions.h"
#include "flow/EngineState.h"
#include "flow/GameFlow.h"
#include "flow/GuiWindowHooks.h"
#include "lua/ConsoleSink.h"
#include "graphics/FontManager.h"
#include "graphics/FontMeasure.h"
#include "gui/GuiHooks.h"
#include "net/Session.h"
#include "script/ScriptHooks.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "world/EngineClasses.h"
#include "world/Messenger.h"
#include "world/TickDriver.h"
#include "world/World.h"
#include "world/WorldHooks.h"

namespace {

GameFlow* flow() {
    return Framework::framework ? Framework::framework->gameFlow : nullptr;
}

// ---- the root object ----

Messenger* createMessenger() {
    return new Messenger();
}

void deleteMessenger(Messenger* messenger) {
    delete messenger;
}

// The pointer is cleared after the delete, so a second call deletes null and does nothing.
void deleteFontManager() {
    delete FontManager::manager;
    FontManager::manager = nullptr;
}

// ---- the world: the messenger's orders and events ----

bool playing() {
    GameFlow* f = flow();
    return f && f->gameState == GameFlow::PLAY;
}

// True means only that a flow was there to take the order; the result of sendOrderMsg is dropped.
// The caller picks the tick itself, unlike in sendEvent.
bool sendOrder(const Handle& sender, const Handle& receiver, int type, int tickNo, void* params, int count) {
    GameFlow* f = flow();
    if (!f)
        return false;
    f->sendOrderMsg(sender, receiver, type, tickNo, params, count);
    return true;
}

// Events are stamped ahead by the session's delay. In single play initSubsystems sets TickDelay to
// 1, so an event raised at tick 100 is sent for tick 101.
bool sendEvent(int eventId, const void* data, unsigned size, int now) {
    GameFlow* f = flow();
    if (!f)
        return false;
    f->sendEventMsg(eventId, data, size, now + Session::TickDelay);
    return true;
}

// ---- the scripts: globals, the play timer and the end of the play ----

VariableList* globals() {
    EngineState* state = Framework::framework ? Framework::framework->engineState : nullptr;
    return state ? state->globals : nullptr;
}

Timer* playTimer() {
    GameFlow* f = flow();
    return f ? f->playTimer : nullptr;
}

bool tickDue() {
    GameFlow* f = flow();
    return f && f->tickDue;
}

// Has no null checks: the framework and its engine state must exist before the tick driver runs.
void advanceEngineState() {
    Framework::framework->engineState->advance();
}

void endPlay() {
    if (GameFlow* f = flow())
        f->signalEndPlay();
}

// ---- the GUI: its reload and the global game texts ----

void reloadGui() {
    if (GameFlow* f = flow())
        f->signalGuiReload();
}

struct InstallAtLoad {
    InstallAtLoad() { installEngineHooks(); }
} installAtLoad;

} // namespace

namespace {

// ---- the world's prototypes: the script language's Prototype enumeration ----

const EnumTable* prototypeElements() {
    const Type* t = Type::getType(Type::PROTOTYPE);
    return t ? &t->elements : nullptr;
}

int prototypeCount() {
    const EnumTable* e = prototypeElements();
    return e ? e->getSize() : 0;
}

const char* prototypeName(int index) {
    const EnumTable* e = prototypeElements();
    return e && index >= 0 && index < e->getSize() ? (*e)[index].name : nullptr;
}

// The result points to a static buffer that the next successful call overwrites, so a caller that
// needs two paths must copy the first. A bad index gives null and leaves the buffer alone.
const char* prototypeFile(int index) {
    static char path[EnumElement::NAME_SIZE + 512];
    const Type* t = Type::getType(Type::PROTOTYPE);
    if (!t || index < 0 || index >= t->elements.getSize())
        return nullptr;
    // A world's own definition stands before the data's.
    const EnumElement::Layer layer =
        t->elements[index].layer == EnumElement::DATA ? EnumElement::DATA : EnumElement::WORLD;
    t->getEnumElementFileName(index, path, int(sizeof path), layer, nullptr);
    return path;
}

} // namespace

// Stores functions, not values, so the catalog follows the enumeration when initWorldDependentData
// reads it again for another world.
void installPrototypeCatalog() {
    World::catalog.count = prototypeCount;
    World::catalog.name = prototypeName;
    World::catalog.definitionFile = prototypeFile;
    // Cleared explicitly, so a create function left by another catalog does not survive the
    // reinstall.
    World::catalog.create = nullptr;
}

void installEngineHooks() {
    FrameworkHooks& root = frameworkHooks();
    root.createMessenger = createMessenger;
    root.deleteMessenger = deleteMessenger;
    root.deleteFontManager = deleteFontManager;

    installConsoleSink(engineHooks());
    installFontMeasure(engineHooks());
    installGuiWindowHooks(windowHooks());

    WorldHooks& world = worldHooks();
    world.playing = playing;
    world.sendOrder = sendOrder;
    world.sendEvent = sendEvent;

    ScriptHooks& script = scriptHooks();
    script.globals = globals;
    script.playTimer = playTimer;
    script.tickDue = tickDue;
    script.endPlay = endPlay;

    // The tick driver sits below the flow and reaches the engine state here.
    TickDriver::advanceEngineState = advanceEngineState;

    GuiHooks& gui = guiHooks();
    gui.reloadGui = reloadGui;
    gui.globalText = GetGlobalText;

    // The script language makes the world's "Sequence" kind.
    createSequenceEntity = &Sequence::create;

    installPrototypeCatalog();
}
