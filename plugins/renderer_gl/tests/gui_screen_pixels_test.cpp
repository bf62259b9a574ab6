// Screen scripts drawn by the GL renderer through the game flow's frame: a
// click through the input route runs a button's chunk, and the next frame
// shows what it changed.
#include "FakeInputDevice.h"
#include "VirtualDisplay.h"
#include "foundation/CacheFile.h"
#include "foundation/FileServer.h"
#include "foundation/Timer.h"
#include "framework/Framework.h"
#include "input/FilteredInput.h"
#include "lua/EventReactor.h"
#include "lua/LuaScript.h"
#include "graphics/IRenderer.h"
#include "graphics/Image.h"
#include "gui/MCursor.h"
#include "gui/MGUIInterface.h"

#include "GLTestWindow.h"
#include "RunTree.h"
#include "TestGameFlow.h"

#include <gtest/gtest.h>

#include <cstdio>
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
int countAlert(lua_State* L) {
    ++alerts;
    const char* text = lua_tostring(L, 1);
    std::fprintf(stderr, "alert: %s\n", text ? text : "(no text)");
    return 0;
}

// The game's "mDoFile", as the engine finds screen and script files.
int doFile(lua_State* L) {
    lua_pushnumber(L, GlobalScript.DoFile(lua_tostring(L, 1)));
    return 1;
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

// The GL renderer over a virtual display, the game flow's input from a fake
// device with the pointer placed by the test, and the GUI.
class GLGuiScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(VirtualDisplay::require());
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
        // The fonts, as the generator writes them.
        std::filesystem::create_directories("../data/resources/fonts");
        for (const char* f : {"new.fnt", "new.dds", "new_low.dds", "title.fnt", "title.dds", "title_low.dds"})
            std::filesystem::copy_file(std::string(VX_SOURCE_DIR "/data/resources/fonts/") + f,
                                       std::string("../data/resources/fonts/") + f);

        new Framework("../data/Demo.cfg");
        flow = new TestGameFlow;
        ASSERT_TRUE(flow->init()) << tree.read("debug.txt");
        renderer = Framework::framework->renderer;
        ASSERT_NE(renderer, nullptr);
        input.init();
        flowInput = flow->input;
        flow->input = &input;
        flowCursor = globalCursor;
        globalCursor = &cursor;
        flow->initLuaStuff();
        GlobalScript.Register("_ALERT", countAlert);
        alerts = 0;
        MGUIInterface::Instance()->InitGUI(0);
        ready = true;
    }
    void TearDown() override {
        if (ready) {
            MGUIInterface::Instance()->KillGUI();
            MGUIInterface::Instance()->CollectGarbage();
            gEventReactor.ClearAll();
            flow->input = flowInput;
            globalCursor = flowCursor;
        }
        delete flow;
        delete Framework::framework;
        Timer::setTestClock(nullptr, 0);
        FileServer::clear();
        CacheFile::clearCache();
    }
    void runFile(const std::string& path, const char* name) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        const std::string script = text.str();
        ASSERT_EQ(GlobalScript.DoBuffer(script.data(), script.size(), name), 0);
    }
    // A left click at a GUI point through the input route.
    void clickAt(int x, int y) {
        auto step = [&](float dt) {
            ++Framework::framework->frameCount;
            flow->processInput(dt);
        };
        cursor.SetPosition(x, y, 0);
        step(1.0f / 64);
        device.button(3, true);
        step(1.0f / 64);
        device.button(3, false);
        step(1.0f / 64);
        gEventReactor.ExecuteAll();
    }
    Image* draw() {
        flow->drawAllWindows(true);
        return renderer->grabScreen();
    }

    RunTree tree;
    TestGameFlow* flow = nullptr;
    IRenderer* renderer = nullptr;
    FakeInputDevice device;
    FilteredInput input{&device, nullptr};
    FilteredInput* flowInput = nullptr;
    MCursor cursor{&input};
    MCursor* flowCursor = nullptr;
    bool ready = false;
};

TEST_F(GLGuiScreen, AClickedMenuButtonChangesOnTheNextFrame) {
    runFile(VX_SOURCE_DIR "/dll_Engine/gui/lua/tests/fixtures/menu.gui", "menu.gui");

    Image* frame = draw();
    ASSERT_NE(frame, nullptr);
    saveArtefact(*frame, "gui_screen_before.png");
    expectColour(*frame, 50, 900, {0, 0, 128});
    expectColour(*frame, 850, 750, {255, 0, 0});
    const Area waiting = labelArea(*frame);
    EXPECT_GT(waiting.bright, 0) << "the caption is drawn";

    clickAt(700, 700);
    frame = draw();
    ASSERT_NE(frame, nullptr);
    saveArtefact(*frame, "gui_screen_after.png");
    expectColour(*frame, 850, 750, {0, 255, 0});
    // The chunk's new caption is drawn in the label.
    const Area clicked = labelArea(*frame);
    EXPECT_GT(clicked.bright, 0);
    EXPECT_NE(clicked.sum, waiting.sum);
    expectColour(*frame, 50, 900, {0, 0, 128});
    EXPECT_EQ(alerts, 0);
}

// The game's own main menu and world list, the game's functions answered by
// Lua stand-ins (the engine's tests have no game module): "Single player"
// clicked on the menu brings up the world list.
TEST_F(GLGuiScreen, TheGamesMainMenuLeadsToTheWorldList) {
    namespace fs = std::filesystem;
    for (const char* folder : {"gui", "script", "textures"})
        fs::copy(fs::path(VX_SOURCE_DIR "/data/resources") / folder, fs::path("../data/resources") / folder,
                 fs::copy_options::recursive);
    GlobalScript.Register("mDoFile", doFile);
    ASSERT_EQ(GlobalScript.DoString(
                  "function mGetVersion() return 'test' end\n"
                  "function mDidYouKnowText() return 'A tip.' end\n"
                  "function mFillSinglePlayerWorldTable()\n"
                  "  return {{WORLDNAME = 'first', TITLE = 'First Light', DESCRIPTION = 'A quiet system.',\n"
                  "           PREVIEW = 'first', FACTIONS = {'wardens'}}}\n"
                  "end\n"),
              0);
    runFile(VX_SOURCE_DIR "/data/resources/gui/mainmenu.gui", "mainmenu.gui");
    gEventReactor.postEvent("main_menu");
    gEventReactor.ExecuteAll();

    const Rgb button = {31, 51, 89};
    Image* frame = draw();
    ASSERT_NE(frame, nullptr);
    saveArtefact(*frame, "game_main_menu.png");
    expectColour(*frame, 520, 370, button);

    clickAt(640, 348);
    frame = draw();
    ASSERT_NE(frame, nullptr);
    saveArtefact(*frame, "game_world_list.png");
    // The list's backdrop, its first row and no second one.
    expectColour(*frame, 40, 600, {5, 8, 20});
    expectColour(*frame, 100, 190, button);
    expectColour(*frame, 100, 260, {5, 8, 20});
    EXPECT_EQ(alerts, 0);
}
