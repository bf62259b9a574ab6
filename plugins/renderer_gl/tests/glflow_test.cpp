// The do-nothing game flow with the GL renderer plug-in drawing into a real
// (virtual-display) window.
#include "foundation/CacheFile.h"
#include "foundation/FileServer.h"
#include "framework/Framework.h"
#include "framework/IWindow.h"
#include "framework/ObjectFactory.h"
#include "framework/Timer.h"
#include "graphics/IRenderer.h"
#include "graphics/ITextureManager.h"
#include "graphics/Image.h"

#include "RunTree.h"
#include "TestGameFlow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// The time both tests run on, in microseconds. It moves only when a test adds to it, so the number
// of ticks that pass does not depend on how fast the machine is.
int64_t fakeNow = 0;
int64_t clockNow() {
    return fakeNow;
}

// The game window over an SDL window.
class SdlTestWindow : public IWindow {
public:
    // The SDL window is borrowed: whoever created it destroys it, after the last use of this
    // wrapper.
    explicit SdlTestWindow(SDL_Window* w) : window(w) {}
    void setTitle(const char* text) override { SDL_SetWindowTitle(window, text); }
    const char* getTitle() override { return SDL_GetWindowTitle(window); }
    // Only a flag is set and the SDL window stays hidden; the test reads the flag to see that the
    // flow asked for its window.
    void show() override { shown = true; }
    void hide() override { shown = false; }
    void setSize(int w, int h) override { SDL_SetWindowSize(window, w, h); }
    void setPosition(int x, int y) override { SDL_SetWindowPosition(window, x, y); }
    int getWidth() override {
        int w, h;
        SDL_GetWindowSize(window, &w, &h);
        return w;
    }
    int getHeight() override {
        int w, h;
        SDL_GetWindowSize(window, &w, &h);
        return h;
    }
    bool isWindowed() override { return true; }
    void setWindowed(bool) override {}
    void setIcon(void*, int) override {}
    // The handle is SDL's window ID, a number that SDL can turn back into the window, not a
    // pointer.
    unsigned getHandle() override { return SDL_GetWindowID(window); }

    SDL_Window* window;
    bool shown = false;
};

class DrawingFlow : public TestGameFlow {
public:
    // Sends the loop's rendering through drawAllWindows, which leaves a frame for grabScreen to
    // return after the loop.
    void GameRender() override { drawAllWindows(true); }
};

} // namespace

TEST(GLGameFlow, RunsFramesWithTheGLRenderer) {
    RunTree tree;
    setenv("VX_MSGBOX_HEADLESS", "1", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "no display: " << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* sdlWindow = SDL_CreateWindow("flow", 0, 0, 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!sdlWindow) {
        // GTEST_SKIP returns from the test, so the subsystem opened above has to be given back
        // here.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GTEST_SKIP() << "no GL window: " << SDL_GetError();
    }
    fakeNow = 1000000;
    // The clock is replaced before the Framework exists, so nothing built below starts on real
    // time. The second argument is the clock's units per second, matching the microseconds of
    // fakeNow.
    Timer::setTestClock(clockNow, 1000000);
    tree.write("data/Demo.cfg", testConfig("GLRenderer"));
    tree.write("worlds/test/global.var", "variables\n");
    std::filesystem::create_directories("plugins");
    // copy_file throws if the target already exists, so this relies on the run tree's folder being
    // new.
    std::filesystem::copy_file(VX_BIN_DIR "/plugins/renderer_gl.so", "plugins/renderer_gl.so");

    SdlTestWindow window(sdlWindow);
    new Framework("../data/Demo.cfg");
    // The framework's own system is swapped for one that hands out the test window. This has to
    // come before init(), which shows the window and makes the renderer.
    delete Framework::framework->system;
    Framework::framework->system = new TestSystem(&window);
    DrawingFlow* flow = new DrawingFlow;
    ASSERT_TRUE(flow->init());
    IRenderer* r = Framework::framework->renderer;
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(window.shown);
    EXPECT_NE(ITextureManager::manager, nullptr);

    ASSERT_TRUE(flow->launchWorld("test"));
    const double L = Framework::framework->tickLength;
    for (int i = 0; i < 6; ++i) {
        // The cast cuts off the fraction and the 1 makes up for it, so each step is just over one
        // tick: a length of 1/15 s would give 66666 + 1. The surplus of six steps is at most 6
        // microseconds, far too little for a seventh tick.
        fakeNow += static_cast<int64_t>(L * 1e6) + 1;
        flow->loop();
    }
    EXPECT_EQ(Framework::framework->tickCount, 6);
    EXPECT_EQ(Framework::framework->frameCount, 6);
    Image* frame = r->grabScreen();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getWidth(), 640);
    EXPECT_EQ(frame->getHeight(), 480);
    // The frame was cleared to black.
    const uint8_t* px = frame->getData() + (240 * 640 + 320) * 4;
    // The pixel is the middle one, at byte (240 * 640 + 320) * 4 = 615680. The bytes are added as
    // ints, so the sum cannot wrap to 0; alpha is left out.
    EXPECT_EQ(px[0] + px[1] + px[2], 0);

    flow->shutdownPlay();
    // Deleting the flow takes down the renderer and its texture manager. The framework goes
    // afterwards, as its renderer pointer is still read in between, and the SDL window goes last,
    // once nothing draws into it.
    delete flow;
    EXPECT_EQ(Framework::framework->renderer, nullptr);
    EXPECT_EQ(ITextureManager::manager, nullptr);
    delete Framework::framework;
    // The clock, the file server and the cache are global to the process and would otherwise carry
    // over into the next test.
    Timer::setTestClock(nullptr, 0);
    FileServer::clear();
    CacheFile::clearCache();
    SDL_DestroyWindow(sdlWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The same with the platform's own window and video device.
TEST(GLGameFlow, RunsOnThePlatformWindow) {
    RunTree tree;
    setenv("VX_MSGBOX_HEADLESS", "1", 1);
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display";
    fakeNow = 1000000;
    Timer::setTestClock(clockNow, 1000000);
    std::string cfg = testConfig("GLRenderer");
    // Both strings are 25 characters long; the trailing blank makes up for "true" being shorter.
    // If the setting is missing, find() gives npos and replace() throws, so a changed testConfig
    // shows up at once.
    cfg.replace(cfg.find("createVideoDevice = false"), 25, "createVideoDevice = true ");
    tree.write("data/Demo.cfg", cfg);
    tree.write("worlds/test/global.var", "variables\n");
    std::filesystem::create_directories("plugins");
    std::filesystem::copy_file(VX_BIN_DIR "/plugins/renderer_gl.so", "plugins/renderer_gl.so");

    new Framework("../data/Demo.cfg");
    DrawingFlow* flow = new DrawingFlow;
    ASSERT_TRUE(flow->init()) << tree.read("debug.txt");
    IRenderer* r = Framework::framework->renderer;
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(flow->launchWorld("test"));
    for (int i = 0; i < 3; ++i) {
        // A fixed 0.07 s a step, not derived from tickLength as in the test above, so a different
        // tick length in the configuration can change the expected count.
        fakeNow += 70000;
        flow->loop();
    }
    EXPECT_EQ(Framework::framework->tickCount, 3);
    Image* frame = r->grabScreen();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getWidth(), 640);
    EXPECT_EQ(frame->getHeight(), 480);
    flow->shutdownPlay();
    delete flow;
    delete Framework::framework;
    Timer::setTestClock(nullptr, 0);
    FileServer::clear();
    CacheFile::clearCache();
}
