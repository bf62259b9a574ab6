// The whole way of the player's input: SDL events on a hidden game window,
// through the SDL driver, the window hooks and the game flow's input step,
// to the GUI's controls.
#include "SdlTestEvents.h"
#include "VirtualDisplay.h"
#include "drivers/ISystem.h"
#include "drivers/IWindow.h"
#include "gui/tests/RoutingFixture.h"

#include <gtest/gtest.h>

namespace {

using routing::Probe;

TEST(GuiInputThroughSdl, PressClickRepeatedKeysAndWholeCodePoints) {
    ASSERT_TRUE(VirtualDisplay::require());
    RunTree tree;
    tree.write("data/Demo.cfg", "rtProfiling = false\nwidth = 320\nheight = 240\nhWindow = 0\n"
                                "showWindow = false\ncreateInput = true\ncreateVideoDevice = false\n");
    Framework* fw = new Framework("../data/Demo.cfg");
    ISystem* sys = fw->system;
    ASSERT_TRUE(sys->init());
    ASSERT_NE(sys->getInput(), nullptr);
    ASSERT_NE(sys->getWindow(), nullptr);
    const unsigned window = sys->getWindow()->getHandle();
    sys->processMessages();

    TestGameFlow* flow = new TestGameFlow;
    flow->input = new FilteredInput(sys->getInput(), nullptr);
    flow->input->init();
    MsGUI::MCursor* saved = globalCursor;
    globalCursor = new MsGUI::MCursor(flow->input);
    globalCursor->SetPosition(100, 100, 0);
    MsGUI::MGUIInterface* gui = MsGUI::MGUIInterface::Instance();
    gui->KillGUI();
    gui->CollectGarbage();
    gui->InitGUI(0);

    std::vector<std::string> log;
    auto make = [&](const char* name, int x, int focusable) {
        auto* d = new MsGUI::MControlDescription();
        d->m_Type = 1;
        d->m_ControlID = MsGUI::MGUIInterface::GetNewID();
        d->m_Rect = MsGUI::MRectangle(x, 90, 100, 50);
        auto* p = new Probe(d, name, &log, focusable);
        gui->AddControl(p);
        p->SetVisible(1);
        return p;
    };
    make("button", 130, 0);
    make("edit", 300, 1);
    // One pass of the main loop: the window's messages, then the input step.
    auto frame = [&]() {
        ++fw->frameCount;
        sys->processMessages();
        flow->processInput(1.0f / 64);
    };
    auto push = [](SDL_Event e) { SDL_PushEvent(&e); };

    // 20 counts right: past the curve's knee, twice as far in GUI units.
    push(motionEvent(20, 0));
    frame();
    int x, y, wheel;
    globalCursor->GetExactPosition(x, y, wheel);
    EXPECT_EQ(x, 140);
    EXPECT_EQ(y, 100);
    for (Uint8 b : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT}) {
        push(buttonEvent(b, true));
        frame();
        push(buttonEvent(b, false));
        frame();
        // Past the double-click time, which both buttons share.
        for (int i = 0; i < 26; ++i)
            frame();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"button:12", "button:1", "button:3", "button:6", "button:8"}));
    log.clear();

    // To the edit box: a click gives it the focus.
    push(motionEvent(85, 0));
    frame();
    push(buttonEvent(SDL_BUTTON_LEFT, true));
    frame();
    push(buttonEvent(SDL_BUTTON_LEFT, false));
    frame();
    EXPECT_TRUE(gui->IsControlInFocus());
    EXPECT_EQ(log, (std::vector<std::string>{"button:13", "edit:12", "edit:22", "edit:3"}));
    log.clear();

    // A held arrow key: at once, after 0.15 s, 0.075 s later, then every 0.07 s.
    push(keyEvent(SDL_SCANCODE_LEFT, true));
    std::vector<int> at;
    for (int f = 0; f < 26; ++f) {
        frame();
        at.resize(log.size(), f);
    }
    push(keyEvent(SDL_SCANCODE_LEFT, false));
    frame();
    EXPECT_EQ(at, (std::vector<int>{0, 10, 15, 20, 25}));
    for (const std::string& k : log)
        EXPECT_EQ(k, "edit:key:37v");
    log.clear();

    // Typed text: one message per code point, one to four bytes each; an
    // input method's composition types nothing.
    push(textEvent(window, "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"));
    push(textEvent(window, "\xe3\x81\x8b", true));
    frame();
    EXPECT_EQ(log,
              (std::vector<std::string>{"edit:key:65", "edit:key:233", "edit:key:8364", "edit:key:128512"}));

    gui->KillGUI();
    gui->CollectGarbage();
    delete globalCursor;
    globalCursor = saved;
    delete flow->input;
    flow->input = nullptr;
    delete flow;
    delete fw;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

} // namespace
