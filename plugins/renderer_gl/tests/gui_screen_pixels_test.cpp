// A screen script drawn by the GL renderer through the game flow's frame: a
// click through the input route runs the button's chunk, and the next frame
// shows the button it changed.
#include "FakeInputDevice.h"
#include "VirtualDisplay.h"
#include "foundation/CacheFile.h"
#include "foundation/FileServer.h"
#include "foundation/Timer.h"
#include "framework/Framework.h"
#include "framework/input/FilteredInput.h"
#include "framework/lua/EventReactor.h"
#include "framework/lua/LuaScript.h"
#include "graphics/IRenderer.h"
#include "graphics/Image.h"
#include "gui/MCursor.h"
#include "gui/MGUIInterface.h"

#include "GLTestWindow.h"
#include "RunTree.h"
#include "TestGameFlow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace MsGUI;

int64_t fakeNow = 0;
int64_t clockNow() {
    return fakeNow;
}

int alerts = 0;
int countAlert(lua_State*) {
    ++alerts;
    return 0;
}

struct Rgb {
    int r, g, b;
};

// The colour at a GUI point of a grabbed frame (top row first).
Rgb pixelAt(const Image& frame, int guiX, int guiY) {
    const int x = guiX * frame.getWidth() / 1280;
    const int y = guiY * frame.getHeight() / 1024;
    const uint8_t* p = frame.getData() + ((size_t)y * frame.getWidth() + x) * frame.getBpp();
    return {p[0], p[1], p[2]};
}

void expectColour(const Image& frame, int x, int y, Rgb want) {
    Rgb got = pixelAt(frame, x, y);
    EXPECT_NEAR(got.r, want.r, 2) << x << "," << y;
    EXPECT_NEAR(got.g, want.g, 2) << x << "," << y;
    EXPECT_NEAR(got.b, want.b, 2) << x << "," << y;
}

// The label's area: how many pixels are bright, and a sum that tells two
// captions apart.
struct Area {
    int bright = 0;
    long long sum = 0;
};
Area labelArea(const Image& frame) {
    Area a;
    for (int y = 100; y < 160; y += 2)
        for (int x = 100; x < 500; x += 2) {
            const Rgb p = pixelAt(frame, x, y);
            a.bright += p.r > 128 && p.g > 128;
            a.sum += (long long)(p.r + p.g) * (x + 7 * y);
        }
    return a;
}

} // namespace

TEST(GLGuiScreen, AClickedMenuButtonChangesOnTheNextFrame) {
    ASSERT_TRUE(VirtualDisplay::require());
    RunTree tree;
    setenv("VX_MSGBOX_HEADLESS", "1", 1);
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display";
    fakeNow = 1000000;
    Timer::setTestClock(clockNow, 1000000);
    std::string cfg = testConfig("GLRenderer");
    cfg.replace(cfg.find("createVideoDevice = false"), 25, "createVideoDevice = true ");
    tree.write("data/Demo.cfg", cfg);
    std::filesystem::create_directories("plugins");
    std::filesystem::copy_file(VX_BIN_DIR "/plugins/renderer_gl.so", "plugins/renderer_gl.so");
    // The label's font, as the generator writes it.
    std::filesystem::create_directories("../data/resources/fonts");
    for (const char* f : {"new.fnt", "new.dds", "new_low.dds"})
        std::filesystem::copy_file(std::string(VX_SOURCE_DIR "/data/resources/fonts/") + f,
                                   std::string("../data/resources/fonts/") + f);

    new Framework("../data/Demo.cfg");
    TestGameFlow* flow = new TestGameFlow;
    ASSERT_TRUE(flow->init()) << tree.read("debug.txt");
    IRenderer* r = Framework::framework->renderer;
    ASSERT_NE(r, nullptr);

    // Input from a fake device, the pointer placed by the test.
    FakeInputDevice device;
    FilteredInput input(&device, nullptr);
    input.init();
    FilteredInput* flowInput = flow->input;
    flow->input = &input;
    MCursor cursor(&input);
    MCursor* flowCursor = globalCursor;
    globalCursor = &cursor;

    flow->initLuaStuff();
    GlobalScript.Register("_ALERT", countAlert);
    MGUIInterface::Instance()->InitGUI(0);
    std::ifstream in(VX_SOURCE_DIR "/dll_Engine/gui/lua/tests/fixtures/menu.gui");
    std::stringstream text;
    text << in.rdbuf();
    const std::string script = text.str();
    ASSERT_EQ(GlobalScript.DoBuffer(script.data(), script.size(), "menu.gui"), 0);

    flow->drawAllWindows(true);
    Image* frame = r->grabScreen();
    ASSERT_NE(frame, nullptr);
    saveArtefact(*frame, "gui_screen_before.png");
    expectColour(*frame, 50, 900, {0, 0, 128});
    expectColour(*frame, 850, 750, {255, 0, 0});
    const Area waiting = labelArea(*frame);
    EXPECT_GT(waiting.bright, 0) << "the caption is drawn";

    auto step = [&](float dt) {
        ++Framework::framework->frameCount;
        flow->processInput(dt);
    };
    cursor.SetPosition(700, 700, 0);
    step(1.0f / 64);
    device.button(3, true);
    step(1.0f / 64);
    device.button(3, false);
    step(1.0f / 64);
    gEventReactor.ExecuteAll();

    flow->drawAllWindows(true);
    frame = r->grabScreen();
    ASSERT_NE(frame, nullptr);
    saveArtefact(*frame, "gui_screen_after.png");
    expectColour(*frame, 850, 750, {0, 255, 0});
    // The chunk's new caption is drawn in the label.
    const Area clicked = labelArea(*frame);
    EXPECT_GT(clicked.bright, 0);
    EXPECT_NE(clicked.sum, waiting.sum);
    expectColour(*frame, 50, 900, {0, 0, 128});
    EXPECT_EQ(alerts, 0);

    MGUIInterface::Instance()->KillGUI();
    MGUIInterface::Instance()->CollectGarbage();
    gEventReactor.ClearAll();
    flow->input = flowInput;
    globalCursor = flowCursor;
    delete flow;
    delete Framework::framework;
    Timer::setTestClock(nullptr, 0);
    FileServer::clear();
    CacheFile::clearCache();
}
