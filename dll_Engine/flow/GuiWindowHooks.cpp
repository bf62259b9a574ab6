/*
 * Connects the window driver's hooks to the GUI, the cursor, the renderer, the sound manager and
 * the game flow. Once installGuiWindowHooks has filled the table, each function finds its target
 * through a global or singleton when it is called, so nothing is captured at installation. Where
 * the target hangs off globalCursor or Framework::framework, a null pointer makes the hook do
 * nothing or answer false.
 */
#include "flow/GuiWindowHooks.h"

#include "drivers/WindowHooks.h"
#include "framework/Framework.h"
#include "flow/GameFlow.h"
#include "sound/SoundManager.h"
#include "gui/MCursor.h"
#include "gui/MGUIInterface.h"
#include "gui/MGlobalMsg.h"

namespace {

void guiCharacter(int code) {
    MsGUI::MGlobalMsg msg;
    msg.type = 14;
    msg.param1 = code;
    MsGUI::MGUIInterface::Instance()->HandleMessage(&msg);
}

void guiLostMessages() {
    MsGUI::MGUIInterface::Instance()->OnLostMessages();
}

bool guiCursorExists() {
    return globalCursor != nullptr;
}

void guiSetCursorPosition(int x, int y) {
    if (globalCursor)
        globalCursor->SetPosition(x, y, 0);
}

bool rendererExists() {
    return Framework::framework && Framework::framework->renderer;
}

void muteAllSounds(bool mute) {
    if (Framework::framework && Framework::framework->soundManager)
        Framework::framework->soundManager->muteAllSounds(mute);
}

// The quit flag ends the entry's loop; the quit message alone would be
// taken by whichever pump meets it first.
void quitGameFlow() {
    if (Framework::framework && Framework::framework->gameFlow)
        Framework::framework->gameFlow->quit = true;
}

} // namespace

// Sets just these seven members; whatever else hooks holds stays as it was.
void installGuiWindowHooks(WindowHooks& hooks) {
    hooks.character = guiCharacter;
    hooks.lostMessages = guiLostMessages;
    hooks.cursorExists = guiCursorExists;
    hooks.setCursorPosition = guiSetCursorPosition;
    hooks.rendererExists = rendererExists;
    hooks.muteAllSounds = muteAllSounds;
    hooks.closing = quitGameFlow;
}
