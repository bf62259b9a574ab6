// Typing and pasting into an edit box the way a player does: SDL events on
// a hidden game window, through the SDL driver, the window hooks and the
// game flow's input step.
#include "SdlTestEvents.h"
#include "VirtualDisplay.h"
#include "drivers/ISystem.h"
#include "drivers/IWindow.h"
#include "gui/MEditBox.h"
#include "gui/tests/RoutingFixture.h"
#include "platform/Clipboard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a game around a hidden window, clicks an edit box to focus it, then types and pastes into
// it. Each step pushes SDL events and runs frame(), which pumps them through the system and then
// runs the flow's input step, so a result can be checked only after a frame. The global cursor is
// swapped for one fed by this test's input and put back at the end.
TEST(EditBoxThroughSdl, TextInputLandsByteForByteAndCtrlVPastesTheClipboard) {
    ASSERT_TRUE(VirtualDisplay::require());
    RunTree tree;
    tree.write("data/Demo.cfg", "rtProfiling = false\nwidth = 320\nheight = 240\nhWindow = 0\n"
                                "showWindow = false\ncreateInput = true\ncreateVideoDevice = false\n");
    Framework* fw = new Framework("../data/Demo.cfg");
    ISystem* sys = fw->system;
    ASSERT_TRUE(sys->init());
    ASSERT_NE(sys->getWindow(), nullptr);
    const unsigned window = sys->getWindow()->getHandle();
    sys->processMessages();

    TestGameFlow* flow = new TestGameFlow;
    flow->input = new FilteredInput(sys->getInput(), nullptr);
    flow->input->init();
    MsGUI::MCursor* saved = globalCursor;
    globalCursor = new MsGUI::MCursor(flow->input);
    // Inside the box's rectangle, which spans x 100 to 500 and y 90 to 140, so the click below
    // hits it.
    globalCursor->SetPosition(150, 110, 0);
    MsGUI::MGUIInterface* gui = MsGUI::MGUIInterface::Instance();
    gui->KillGUI();
    gui->CollectGarbage();
    gui->InitGUI(0);

    auto* d = new MsGUI::MControlDescription();
    d->m_Type = 4;
    d->m_Rect = MsGUI::MRectangle(100, 90, 400, 50);
    d->m_MaxChar = 40;
    auto* box = static_cast<MsGUI::MEditBox*>(gui->CreateControl(d));
    box->SetVisible(1);
    auto frame = [&]() {
        ++fw->frameCount;
        sys->processMessages();
        flow->processInput(1.0f / 64);
    };
    auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
    auto caption = [&]() {
        // A std::string must not be built from a null pointer, so a null caption reads as empty.
        return std::string(box->GetText().GetString() ? box->GetText().GetString() : "");
    };

    frame();
    push(buttonEvent(SDL_BUTTON_LEFT, true));
    frame();
    push(buttonEvent(SDL_BUTTON_LEFT, false));
    frame();
    ASSERT_EQ(gui->GetFocusControl(), box);

    // One- to four-byte characters arrive whole and land byte for byte.
    const std::string typed = "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
    push(textEvent(window, typed.c_str()));
    frame();
    EXPECT_EQ(caption(), typed);
    // The caret counts characters, not bytes: the ten bytes typed are four code points.
    EXPECT_EQ(box->GetCaret(), 4);

    // Ctrl+V with SDL's clipboard: its line break and tab stay out.
    platform::clearMemoryClipboard();
    ASSERT_TRUE(platform::setClipboardText("x\xc3\xbc\r\n\ty"));
    // The clipboard returns the control characters unchanged, so it is the paste that drops them.
    EXPECT_EQ(platform::getClipboardText(), "x\xc3\xbc\r\n\ty");
    push(keyEvent(SDL_SCANCODE_LCTRL, true));
    frame();
    SDL_Event v = {};
    v.type = SDL_KEYDOWN;
    v.key.windowID = window;
    v.key.keysym.sym = SDLK_v;
    v.key.keysym.scancode = SDL_SCANCODE_V;
    v.key.keysym.mod = KMOD_LCTRL;
    push(v);
    frame();
    push(keyEvent(SDL_SCANCODE_LCTRL, false));
    frame();
    EXPECT_EQ(caption(), typed + "x\xc3\xbcy");
    // Three of the pasted characters are kept, x, ü and y, so the caret moves from 4 to 7.
    EXPECT_EQ(box->GetCaret(), 7);

    gui->KillGUI();
    gui->CollectGarbage();
    // The cursor was built on flow->input, so it goes first.
    delete globalCursor;
    globalCursor = saved;
    delete flow->input;
    flow->input = nullptr;
    delete flow;
    delete fw;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

} // namespace
