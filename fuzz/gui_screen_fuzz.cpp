// ".gui" screen scripts come with downloaded worlds: the bytes run as a
// screen on a headless game flow, then a few frames of synthetic input
// through the flow's input step, the GUI drawn on a recording sink, a
// rebuild of the Lua state and the GUI's end. The in-game screens' functions,
// draw callbacks and constants are there, as in play.
#include "FakeInputDevice.h"
#include "FuzzSupport.h"
#include "platform/WebAddress.h"
#include "framework/Framework.h"
#include "flow/GameFlow.h"
#include "input/FilteredInput.h"
#include "lua/EventReactor.h"
#include "lua/LuaScript.h"
#include "gui/MCursor.h"
#include "gui/MEventDispatcher.h"
#include "gui/MGUIInterface.h"
#include "gui/tests/GuiFixtures.h"
#include "interface/MGameOrderDispatcher.h"
#include "interface/MGuiInfoCollector.h"
#include "interface/SelectionRectangle.h"

#include <string>

namespace {

int ignore(lua_State*) {
    return 0;
}

// "mShellExecute" starts no browser while fuzzing.
bool noOpener(const char* const*) {
    return true;
}

struct Screen {
    FakeInputDevice device;
    FilteredInput input{&device, nullptr};
    MsGUI::MCursor cursor{&input};
    // Images and materials load into memory; fonts of known widths.
    guitest::TextureFixture textures;
    guitest::FixedFontManager fonts;
    guitest::RecordingSink sink;
    GameFlow* flow;

    Screen() : flow(fuzz::headlessFlow("")) {
        input.init();
        flow->input = &input;
        globalCursor = &cursor;
    }
};

// The in-game API as play has it, and no browser, sleep or alert.
void quiet() {
    MsGUI::MGuiInfoCollector::Instance()->RegisterLuaFunctions(GlobalScript);
    MsGUI::MGameOrderDispatcher::Instance()->RegisterLuaFunctions(GlobalScript);
    SelectionRectangle::Instance()->RegisterLuaFunctions(GlobalScript);
    platform::setWebAddressStarter(noOpener);
    lua40_setlimits(GlobalScript, 64u << 20, 2000000);
    GlobalScript.Register("_ALERT", ignore);
    GlobalScript.Register("mSleep", ignore);
    GlobalScript.Register("mDelay", ignore);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Screen* screen = new Screen();
    GameFlow* flow = screen->flow;
    MsGUI::MGUIInterface* gui = MsGUI::MGUIInterface::Instance();
    flow->initLuaStuff();
    quiet();
    gui->InitGUI(0);
    GlobalScript.DoBuffer(reinterpret_cast<const char*>(data), size, "screen.gui");
    GlobalScript.SetTop(0);
    gEventReactor.ExecuteAll();

    // Pointer moves, a click and a key; the pointer's places come from the
    // input's first bytes.
    for (int frame = 0; frame < 6; ++frame) {
        const uint8_t a = size ? data[frame % size] : 0;
        const uint8_t b = size ? data[(frame * 7 + 3) % size] : 0;
        screen->cursor.SetPosition(a * 5, b * 4, 0);
        if (frame == 2 || frame == 3)
            screen->device.button(3, frame == 2);
        if (frame == 4)
            screen->device.key(28, true);
        ++Framework::framework->frameCount;
        flow->processInput(1.0f / 64);
        gEventReactor.ExecuteAll();
        gui->DrawGUI();
        screen->sink.ops.clear();
    }
    screen->device.key(28, false);

    // The reload a screen asks for, then the end of the GUI.
    flow->initLuaStuff();
    quiet();
    gui->KillGUI();
    gui->CollectGarbage();
    gEventReactor.ClearAll();
    MsGUI::gEventDispatcher.ClearAll();
    GlobalScript.SetTop(0);
    return 0;
}
