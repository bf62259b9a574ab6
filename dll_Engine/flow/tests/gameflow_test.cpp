// A do-nothing game flow run headless: start-up order, the renderer and sound
// failures, the fixed tick, pausing, nested loop passes, a save and load
// round trip and the ordered tear-down.
#include "foundation/Random.h"
#include "flow/EngineState.h"
#include "lua/EventReactor.h"
#include "foundation/CacheFile.h"
#include "foundation/FileServer.h"
#include "framework/Framework.h"
#include "flow/GameFlow.h"
#include "flow/IChecksum.h"
#include "drivers/ISystem.h"
#include "drivers/IVideoDevice.h"
#include "drivers/IWindow.h"
#include "framework/ObjectFactory.h"
#include "flow/PlayerProfile.h"
#include "sound/SilentSoundManager.h"
#include "sound/SoundManager.h"
#include "foundation/Timer.h"
#include "graphics/GeomDataManager.h"
#include "graphics/IRenderer.h"
#include "graphics/ITextureManager.h"
#include "flow/GameServerInfo.h"
#include "world/World.h"

#include "graphics/memory/MemoryGeomDataManager.h"
#include "graphics/memory/MemoryShaderManager.h"
#include "graphics/memory/MemoryTextureManager.h"
#include "graphics/memory/MemoryRenderer.h"
#include "RunTree.h"
#include "ScriptTypeStandIns.h"
#include "TestGameFlow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace {

// Shared by the test doubles and the tests: each double appends a line as it is called, so one
// list shows the order across the renderer, the sound, the window and the flow. It outlives the
// fixture, so SetUp and stopEngine empty it; a test that compares the whole list has to clear it
// just before the step it looks at.
std::vector<std::string> trace;

// The controllable clock: microseconds.
int64_t fakeNow = 0;
// Handed to Timer::setTestClock as a plain function, which is why the time lives in a file
// variable and not in the fixture.
int64_t clockNow() {
    return fakeNow;
}
// Rounds to the nearest microsecond instead of cutting. A tick of 1/15 s is 66666.67 microseconds
// and becomes 66667, so a frame of one tick length reaches the tick; cut to 66666 it would fall
// just short of it.
void advanceClock(double seconds) {
    fakeNow += static_cast<int64_t>(std::llround(seconds * 1e6));
}

// Counts the purges instead of doing them, so a test can tell how many times the loop asked for
// one. The geometry double below does the same, and both counts are expected to move together.
struct TestTextures : MemoryTextureManager {
    int purges = 0;
    void deleteUnusedResources() override { ++purges; }
};

struct TestGeometry : MemoryGeomDataManager {
    int purges = 0;
    void deleteUnusedResources() override { ++purges; }
};

class TestRenderer : public MemoryRenderer {
public:
    // Makes the two managers and passes them on to the private constructor. The detour gives the
    // pointers names, so that the base class and the typed references of this class refer to the
    // same objects.
    TestRenderer() : TestRenderer(new TestTextures, new TestGeometry) {}
    ~TestRenderer() override { trace.push_back("renderer deleted"); }
    float getFrameTime() override { return 1.0f / 30; }
    void setViewport(int x, int y, int w, int h) override {
        trace.push_back("viewport " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) +
                        " " + std::to_string(h));
    }
    // One count per drawn pass, so a loop nested inside another shows up as two frames for a
    // single outer call.
    void beginFrame(bool, bool, bool) override { ++frames; }
    void onLuaInit() override { trace.push_back("renderer lua"); }

    int frames = 0;
    TestTextures& textures;
    TestGeometry& geometry;

private:
    // The base class is handed the managers as pointers; the references keep their derived types,
    // so a test reads the purge counts without a cast.
    TestRenderer(TestTextures* t, TestGeometry* g) : MemoryRenderer(t, g), textures(*t), geometry(*g) {
        trace.push_back("renderer created");
    }
};

// The sound back-end; firstTryFails makes init(true) fail.
bool firstTryFails = false;
class TestSound : public SilentSoundManager {
public:
    ~TestSound() override { trace.push_back("sound deleted"); }
    // Returns false for one combination only: a first try while firstTryFails is set. The second
    // try, init(false), succeeds in either case, so a start with the flag set leaves both lines in
    // the trace and still ends with this back-end in use.
    bool init(bool firstTry) override {
        trace.push_back(firstTry ? "sound init true" : "sound init false");
        return !(firstTry && firstTryFails);
    }
};

// A window and a display device that record what the start-up does to them.
std::string modeText(const DisplayMode& m) {
    // Gives for example "640x480x32@60 windowed". The expected lists of the display test spell
    // this text out, so a change of format here has to be made there too.
    return std::to_string(m.width) + "x" + std::to_string(m.height) + "x" + std::to_string(m.bpp) + "@" +
           std::to_string(m.frequency) + (m.fullscreen ? " full" : " windowed");
}
// Only showing, sizing and leaving the frame are traced. The title, the position, the icon and
// hiding pass without a line, so the expected lists say nothing about whether or when the start-up
// calls them.
class RecordingWindow : public IWindow {
public:
    void setTitle(const char*) override {}
    const char* getTitle() override { return "Window"; }
    void show() override { trace.push_back("window show"); }
    void hide() override {}
    void setSize(int w, int h) override {
        trace.push_back("window size " + std::to_string(w) + " " + std::to_string(h));
    }
    void setPosition(int, int) override {}
    int getWidth() override { return 0; }
    int getHeight() override { return 0; }
    bool isWindowed() override { return true; }
    void setWindowed(bool w) override { trace.push_back(std::string("window windowed ") + (w ? "1" : "0")); }
    void setIcon(void*, int) override {}
    unsigned getHandle() override { return 7; }
};
// A display with exactly one mode and one device. The getters that fill an out parameter return
// that same reference, as callers may use either. A mode set by the engine is recorded but not
// stored, so the reported mode stays the default one.
class RecordingVideo : public IVideoDevice {
public:
    const DisplayMode& getDesktopMode() override { return mode; }
    const DisplayMode* getModes() override { return &mode; }
    int getModeCount() override { return 1; }
    DisplayMode& getCurrentMode(DisplayMode& out) override { return out = mode; }
    void reserved(int) override {}
    void setDisplayMode(const DisplayMode& m) override { trace.push_back("display mode " + modeText(m)); }
    void swapBuffers() override {}
    int getDeviceCount() override { return 1; }
    DisplayAdapter& getCurrentDevice(DisplayAdapter& out) override { return out; }
    DisplayAdapter& getDevice(DisplayAdapter& out, int) override { return out; }
    void* getDC() override { return nullptr; }
    DisplayMode mode;
};
// The base class is built before the members, so it receives the address of a window that is not
// constructed yet. Its constructor may keep that address but must not call through it.
class DeviceSystem : public TestSystem {
public:
    DeviceSystem() : TestSystem(&window) {}
    IVideoDevice* getVideoDevice() override { return &video; }
    void showCursor(bool show) override { trace.push_back(std::string("cursor ") + (show ? "1" : "0")); }
    RecordingWindow window;
    RecordingVideo video;
};

// The factory works with untyped pointers: the object leaves here as void* and is cast back by
// whoever asked for it. The class name and the interface name given at registration in SetUp are
// what ties it to its type.
void* makeRenderer(void*) {
    return new TestRenderer;
}
void* makeSound(void*) {
    return new TestSound;
}

class TestEngineState : public EngineState {
public:
    // Records the call in place of the base version, which does not run. Its line in the trace
    // also marks the point after which the display test starts comparing.
    void initAppStart() override { trace.push_back("engine state initAppStart"); }
    // A save that fails part-way: the launch parameters, the scratch files
    // and the subsystems are written by then.
    bool save(const char* folder) override { return !failSave && EngineState::save(folder); }
    // While this is true, save returns before EngineState::save is reached, so no engine state is
    // written to the folder. With false the real save decides the result.
    bool failSave = false;
};

// Implements what the game module must; records the calls the engine makes.
class TestFlow : public TestGameFlow {
public:
    TestFlow() = default;
    // A derived destructor runs before that of its base, so this line comes ahead of those of the
    // renderer and the sound, which go while the base classes are torn down.
    ~TestFlow() override { trace.push_back("flow deleted"); }

    void beginGameStats() override { trace.push_back("beginGameStats"); }
    void endGameStats() override { trace.push_back("endGameStats"); }
    // The base registers the full set first and the one named in missingClass is taken out
    // afterwards; the other way round the registration would put it back. The trace line comes
    // last, so it also stands for a registration that returned.
    void registerGameClasses() override {
        TestGameFlow::registerGameClasses();
        if (!missingClass.empty())
            unregisterScriptTypeStandIn(missingClass.c_str());
        trace.push_back("registerGameClasses");
    }
    void registerGameFunctions() override { trace.push_back("registerGameFunctions"); }
    void registerGameProfileSamples() override { trace.push_back("registerGameProfileSamples"); }
    bool initPermanentGameTables() override {
        trace.push_back("initPermanentGameTables");
        return true;
    }
    void setSoundCategories() override { trace.push_back("setSoundCategories"); }
    // The engine ends a load with an empty phase name, which appears in the trace as "phase " with
    // nothing behind it.
    void markLoadPhase(const char* phase) override { trace.push_back(std::string("phase ") + phase); }
    void spawnInitialEntities() override { trace.push_back("spawnInitialEntities"); }
    void userInterfaceShutdownPlay() override { trace.push_back("userInterfaceShutdownPlay"); }
    void goToMainMenu() override { trace.push_back("goToMainMenu"); }
    // Called once per tick in these tests. The count belongs to the flow and not to a play, so it
    // runs on over several launches.
    void userInterfaceAdvance() override { ++ticksSeen; }
    void GameRender() override {
        drawAllWindows(true);
        // "mDelay": a nested pass while the outer one draws.
        if (nestOnce) {
            // Cleared before the nested call, because loop draws through this same method again.
            // Cleared afterwards, each nested pass would start another and the recursion would not
            // end.
            nestOnce = false;
            loop();
        }
    }

    int ticksSeen = 0;
    bool nestOnce = false;
    // A game script type class the module fails to register.
    std::string missingClass;
};

// The tests change settings by replacing text in a copy of this. The text searched for has to
// match to the letter: if it is not found, the position is npos and std::string::replace throws
// std::out_of_range, so a changed spelling fails the test loudly.
const std::string CONFIG = testConfig("TestRenderer");

// SetUp only prepares the files, the clock and the factory; it does not start the engine. That
// leaves a test room to change the configuration, the classes or the worlds first, then call
// startEngine, then init, and only then launch something.
class GameFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("VX_MSGBOX_HEADLESS", "1", 1);
        trace.clear();
        firstTryFails = false;
        fakeNow = 1000000;
        // The second argument is the number of clock units in a second and has to agree with the
        // factor 1e6 in advanceClock; changed on one side alone, every frame length in the tests
        // would be off.
        Timer::setTestClock(clockNow, 1000000);
        ObjectFactory::instance()->registerClass("TestRenderer", "IRenderer", makeRenderer);
        // The start-up asks the factory for the sound back-end under this name. It is registered
        // again for each test, so the test that removes it does not affect those after it.
        ObjectFactory::instance()->registerClass("FModSoundManager", "SoundManager", makeSound);
        tree.write("data/Demo.cfg", CONFIG);
        tree.write("worlds/test/global.var", "variables\n");
    }
    void TearDown() override {
        // The engine stops while the controllable clock is still in place; the clock is static
        // state that would otherwise outlast the fixture, so it is given back last.
        stopEngine();
        Timer::setTestClock(nullptr, 0);
    }
    // Ends the engine of startEngine, for a test that starts it again.
    void stopEngine() {
        // The flow goes first, because its tear-down deletes the renderer and the sound manager
        // and clears their pointers in the framework, which must still exist for that. A test that
        // has deleted the flow itself sets the pointer to null, and deleting null does nothing.
        delete flow;
        flow = nullptr;
        if (Framework::framework) {
            // Reached through the framework, so it has to be deleted before the framework is.
            delete Framework::framework->engineState;
            delete Framework::framework;
        }
        // The next start finds none of this one's cached texts and watchers.
        FileServer::clear();
        CacheFile::clearCache();
        // Comes after the deletions, since they write their own lines, which would otherwise stand
        // at the head of the next start's trace.
        trace.clear();
    }
    // makeSystem builds the platform object once the framework exists.
    void startEngine(const char* config = nullptr, ISystem* (*makeSystem)() = nullptr) {
        if (config)
            tree.write("data/Demo.cfg", config);
        // The result is not kept here: the constructor sets Framework::framework, which the next
        // lines use. The engine names its paths from a working folder one level below the root of
        // the tree, so "../data/Demo.cfg" is the tree's data/Demo.cfg.
        new Framework("../data/Demo.cfg");
        // The framework already has a platform object by now; it is deleted before the pointer is
        // overwritten, or it would be lost.
        delete Framework::framework->system;
        Framework::framework->system = makeSystem ? makeSystem() : new TestSystem;
        Framework::framework->engineState = new TestEngineState;
        flow = new TestFlow;
    }
    // One frame of dt seconds.
    void frame(double dt) {
        // The clock moves before the pass, so the pass already sees dt as elapsed. With 0 no time
        // passes and no tick comes due, which serves a pending signal without playing on.
        advanceClock(dt);
        flow->loop();
    }
    int ticks() const { return Framework::framework->tickCount; }
    // A world played three ticks and saved as name, with scratch in its temp
    // folder: the profile's save folder, or empty when a step failed.
    std::string savedWorld(const char* scratch, const char* name) {
        startEngine();
        if (!flow->init() || !flow->launchWorld("test"))
            return "";
        for (int i = 0; i < 3; ++i)
            frame(Framework::framework->tickLength);
        // Written after the launch because launching a world empties the temp folder, and before
        // the save so that the save takes it along.
        tree.write("temp/scratch.txt", scratch);
        if (!flow->saveState(name))
            return "";
        return "save/" + std::to_string(flow->getLocalProfile()->getId());
    }

    RunTree tree;
    TestFlow* flow = nullptr;
};

} // namespace

TEST_F(GameFlowTest, StartsInOrderAndTearsDownInOrder) {
    namespace fs = std::filesystem;
    // Made relative to the working folder and not through the tree. The libraries have to be in
    // place before init, which loads the plug-ins before it creates the renderer.
    fs::create_directories("plugins");
    fs::copy_file(VX_TEST_PLUGIN_DIR "/vx_testplugin_init.so", "plugins/probe.so");
    fs::copy_file(VX_TEST_PLUGIN_DIR "/vx_testplugin_noinit.so", "plugins/noinit.so");
    firstTryFails = true;
    startEngine();
    ASSERT_TRUE(flow->init());
    // Nothing in this test registers this class, so being able to create it shows that the plug-in
    // was loaded and had its say in the factory.
    EXPECT_NE(ObjectFactory::instance()->create("TestPluginProbe", nullptr), nullptr);

    std::vector<std::string> expected = {"renderer created",          "sound init true",
                                         "sound init false",          "registerGameClasses",
                                         "registerGameFunctions",     "registerGameProfileSamples",
                                         "initPermanentGameTables",   "setSoundCategories",
                                         "engine state initAppStart", "viewport 0 0 640 480"};
    EXPECT_EQ(trace, expected);
    // The same order in the log.
    std::string log = tree.read("debug.txt");
    // Each search begins where the last line was found, so a line that is present but too early
    // counts as missing. After a miss the position stays put, and the remaining lines are still
    // checked.
    size_t at = 0;
    for (const char* line : {"GameFlow::init", "plug-ins loaded", "renderer \"TestRenderer\" created",
                             "sound back-end ready", "class and script tables ready",
                             "No video device: display mode not set", "display set", "local profile 1"}) {
        size_t found = log.find(std::string(line) + "\n", at);
        EXPECT_NE(found, std::string::npos) << line << " in\n" << log;
        if (found != std::string::npos)
            at = found;
    }
    EXPECT_NE(dynamic_cast<TestSound*>(Framework::framework->soundManager), nullptr);
    ASSERT_NE(flow->getLocalProfile(), nullptr);
    EXPECT_TRUE(flow->getLocalProfile()->isValid());
    EXPECT_TRUE(tree.exists("users/1.profile"));

    // A new play.
    tree.write("temp/old.txt", "from before");
    // Captures nothing, so that it converts to a plain handler function; the event's name travels
    // as the user data instead. The names are string literals, so the pointers stay valid however
    // long the reactor keeps them.
    auto traceEvent = [](const std::vector<EventData>&, void* name) {
        trace.push_back(std::string("event ") + static_cast<const char*>(name));
    };
    for (const char* name : {"LAUNCH_PLAY_FINAL", "END_PLAY_SIGNALED"})
        gEventReactor.registerHandler(name, traceEvent, const_cast<char*>(name));
    trace.clear();
    ASSERT_TRUE(flow->launchWorld("test"));
    EXPECT_EQ(flow->gameState, GameFlow::PLAY);
    EXPECT_EQ(ticks(), 0);
    EXPECT_FALSE(tree.exists("temp/old.txt"));
    // The generator starts from the seed that goes into the launch parameters; a replay relies on
    // this to begin from the same state.
    EXPECT_EQ(Framework::framework->random->getSeed(), flow->initialRandomSeed);
    EXPECT_TRUE(tree.exists("launch_params.txt"));
    expected = {"phase Game State",     "phase File Cache",     "phase Object Tables",  "phase Prototypes",
                "phase Level entities", "spawnInitialEntities", "phase User Interface", "phase ",
                "beginGameStats"};
    EXPECT_EQ(trace, expected);

    // The end of a play is served by the loop.
    trace.clear();
    // The signal only leaves a request; the world is still there until a pass of the loop serves
    // it. The pass of length 0 keeps a last tick out of the trace.
    flow->signalEndPlay();
    frame(0.0);
    EXPECT_EQ(Framework::framework->world, nullptr);
    EXPECT_TRUE(tree.exists("replay/only/launch_params.txt"));
    EXPECT_TRUE(tree.exists("replay/only/filtered_input.txt"));
    expected = {"endGameStats", "event LAUNCH_PLAY_FINAL", "event END_PLAY_SIGNALED",
                "userInterfaceShutdownPlay", "goToMainMenu"};
    EXPECT_EQ(trace, expected);

    trace.clear();
    // Deleted here and not in TearDown, because stopEngine clears the trace and the order could no
    // longer be seen.
    delete flow;
    flow = nullptr;
    expected = {"flow deleted", "renderer deleted", "sound deleted"};
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(Framework::framework->renderer, nullptr);
    EXPECT_EQ(Framework::framework->soundManager, nullptr);
}

TEST_F(GameFlowTest, AMissingRendererStopsTheStartUp) {
    std::string cfg = CONFIG;
    cfg.replace(cfg.find("TestRenderer"), 12, "NoSuchRender");
    startEngine(cfg.c_str());
    EXPECT_FALSE(flow->init());
    EXPECT_EQ(Framework::framework->renderer, nullptr);
    EXPECT_NE(tree.read("debug.txt").find("Cannot create renderer"), std::string::npos);
}

// Without a sound back-end the game runs on a silent one, and says so.
TEST_F(GameFlowTest, WithoutASoundBackEndTheGameRunsSilent) {
    ObjectFactory::instance()->unregisterClass("FModSoundManager");
    startEngine();
    ASSERT_TRUE(flow->init());
    EXPECT_NE(dynamic_cast<SilentSoundManager*>(Framework::framework->soundManager), nullptr);
    // TestSound is itself a SilentSoundManager, so the check above would also hold for it. This
    // one rules out that the removed back-end was used after all.
    EXPECT_EQ(dynamic_cast<TestSound*>(Framework::framework->soundManager), nullptr);
    EXPECT_NE(tree.read("debug.txt").find("silent sound manager"), std::string::npos);
}

// With "kindWarnings" the notes box shows every line of the requirements.
TEST_F(GameFlowTest, KindWarningsShowEveryLineOfTheRequirements) {
    std::string cfg = CONFIG;
    // 20 is the length of the text replaced; the blank after "true" keeps the length the same, so
    // nothing behind it in the file moves.
    cfg.replace(cfg.find("kindWarnings = false"), 20, "kindWarnings = true ");
    tree.write("data/systemRequirements.txt", "first line\r\n\nsecond line\n");
    startEngine(cfg.c_str());
    // Init has not been called: the box belongs to the construction of the framework. The carriage
    // return and the blank line of the file are gone from its text, and what is left is joined by
    // single line feeds.
    EXPECT_NE(tree.read("debug.txt").find("[VEXTRAL DEMO NOTES] first line\nsecond line -> OK"),
              std::string::npos)
        << tree.read("debug.txt");
}

TEST_F(GameFlowTest, AMissingRequiredKeyStopsTheStartUp) {
    std::string cfg = CONFIG;
    // Renames the key instead of deleting the line, so the file keeps its shape and only the
    // look-up of "bpp" fails.
    cfg.replace(cfg.find("bpp"), 3, "bxx");
    startEngine(cfg.c_str());
    EXPECT_FALSE(flow->init());
    EXPECT_NE(tree.read("debug.txt").find("Missing configuration key \"bpp\""), std::string::npos);
}

TEST_F(GameFlowTest, AMissingScriptTypeClassStopsTheStartUp) {
    startEngine();
    // Has to be set between startEngine, which creates the flow, and init, which registers the
    // classes.
    flow->missingClass = "TGene";
    EXPECT_FALSE(flow->init());
    EXPECT_NE(tree.read("debug.txt").find("class \"TGene\" is not registered"), std::string::npos)
        << tree.read("debug.txt");
    EXPECT_EQ(trace.back(), "registerGameClasses"); // nothing after the script types ran
}

TEST_F(GameFlowTest, DisplayStepAndSoundReplayStart) {
    // The display is set in a fixed order; full screen sets the mode again
    // once the window has left its frame.
    struct Case {
        bool fullscreen;
        std::vector<std::string> display;
    } cases[] = {
        {false,
         {"display mode 640x480x32@60 windowed", "window size 640 480", "cursor 0", "viewport 0 0 640 480",
          "window show"}},
        {true,
         {"display mode 640x480x32@60 full", "window size 640 480", "window windowed 0",
          "display mode 640x480x32@60 full", "cursor 0", "viewport 0 0 640 480", "window show"}},
    };
    for (const Case& c : cases) {
        std::string cfg = CONFIG;
        if (c.fullscreen)
            cfg.replace(cfg.find("fullscreen = false"), 18, "fullscreen = true ");
        startEngine(cfg.c_str(), []() -> ISystem* { return new DeviceSystem; });
        ASSERT_TRUE(flow->init());
        auto at = std::find(trace.begin(), trace.end(), "engine state initAppStart");
        ASSERT_NE(at, trace.end());
        // Compares only what follows the engine state's start, as the steps before it are covered
        // by the start-up test. The assertion above keeps at + 1 from running past the end when
        // the marker is absent.
        EXPECT_EQ(std::vector<std::string>(at + 1, trace.end()), c.display) << c.fullscreen;
        EXPECT_EQ(flow->gameState, GameFlow::MENU);
        // Each case is a full start, so the engine is taken down inside the loop; the trace and
        // the cached configuration of the windowed case would otherwise carry over into the
        // full-screen one.
        stopEngine();
    }

    // With "soundReplay" the flow starts in the sound replay; its loop ticks
    // with the play timer and quits when the recording of two frames ends.
    std::string cfg = CONFIG;
    cfg.replace(cfg.find("soundReplay = false"), 19, "soundReplay = true ");
    tree.write("soundrec.txt", "listener 0 0 0 0 0 0 0 0 1 0 1 0\nlistener 0 0 0 0 0 0 0 0 1 0 1 0\n");
    startEngine(cfg.c_str());
    ASSERT_TRUE(flow->init());
    EXPECT_EQ(flow->gameState, GameFlow::SOUNDREPLAY);
    EXPECT_EQ(ticks(), 0);
    EXPECT_EQ(Framework::framework->soundManager->getMode(), SoundManager::REPLAY);
    const double L = Framework::framework->tickLength;
    flow->playTimer->reset();
    // Half a tick is put in front so that the later passes fall at 1.5, 2.5 and 3.5 tick lengths.
    // Each is far from a tick's edge, and rounding to microseconds cannot move a tick to the
    // neighbouring pass.
    advanceClock(L / 2);
    flow->soundReplayLoop();
    EXPECT_EQ(ticks(), 0);
    EXPECT_NEAR(Framework::framework->timeInTick, 0.5f, 1e-4);
    for (int tick = 1; tick <= 3; ++tick) {
        advanceClock(L);
        flow->soundReplayLoop();
        EXPECT_EQ(ticks(), tick);
        // The first two ticks use up the two recorded frames; the third finds none left and sets
        // quit.
        EXPECT_EQ(flow->quit, tick == 3) << tick;
    }
}

TEST_F(GameFlowTest, FixedTickAccumulator) {
    startEngine();
    ASSERT_TRUE(flow->init());
    const double L = Framework::framework->tickLength;
    // The second case adds a microsecond per frame: half a tick alone rounds to 33333, and two of
    // those make 66666, short of 66666.67. With the extra one, two frames make 66668 and the tick
    // comes. In the third, 12 frames last 3 s, which is 45 tick lengths, yet only 12 ticks run.
    struct Case {
        const char* what;
        double frameTime;
        int frames;
        int expectedTicks;
    } cases[] = {
        {"frames of one tick length", L, 20, 20},
        {"two frames per tick", L / 2 + 1e-6, 20, 10},
        {"slow frames: at most one tick each", 0.25, 12, 12},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(flow->launchWorld("test")) << c.what;
        int start = ticks();
        double maxAcc = 0;
        for (int i = 0; i < c.frames; ++i) {
            int before = ticks();
            frame(c.frameTime);
            EXPECT_LE(ticks() - before, 1) << c.what;
            EXPECT_LE(Framework::framework->timeInTick, 1.0f) << c.what;
            EXPECT_GE(Framework::framework->timeInTick, 0.0f) << c.what;
            maxAcc = std::max(maxAcc, flow->tickAccumulator);
        }
        EXPECT_EQ(ticks() - start, c.expectedTicks) << c.what;
        // After a tick the accumulator never keeps more than four tick lengths.
        EXPECT_LE(maxAcc, 4 * L + 1e-9) << c.what;
        flow->shutdownPlay();
    }

    // Slow frames of 0.25 s: the second tick leaves 0.3667 s, cut to
    // (0.3667 mod 1/15) + 1/15 = 0.1 s.
    ASSERT_TRUE(flow->launchWorld("test"));
    frame(0.25);
    // One tick is taken off the 0.25 s and 0.1833 s stay, or 2.75 tick lengths. That is under the
    // limit of four, so nothing is cut yet, while the time in tick is already held at 1.
    EXPECT_NEAR(flow->tickAccumulator, 0.25 - L, 1e-6);
    EXPECT_FLOAT_EQ(Framework::framework->timeInTick, 1.0f);
    frame(0.25);
    // 0.3667 s is 5.5 tick lengths, over the limit. The cut keeps the fraction of half a tick plus
    // one whole length, so the position within a tick survives and only whole ticks are dropped.
    EXPECT_NEAR(flow->tickAccumulator, std::fmod(0.5 - 2 * L, L) + L, 1e-6);
    // The 0.1 s left are 1.5 tick lengths, so another tick is still owed.
    EXPECT_TRUE(flow->tickDue);

    // Frames of exactly one tick: the time in tick stays near 0.
    flow->shutdownPlay();
    ASSERT_TRUE(flow->launchWorld("test"));
    for (int i = 0; i < 5; ++i)
        frame(L);
    // Each frame is rounded up by a third of a microsecond. Five of them give 1.7 microseconds,
    // about 0.000025 of a tick, which is within the tolerance.
    EXPECT_NEAR(Framework::framework->timeInTick, 0.0f, 1e-4);
    // The flow is the same for all the launches above, so the ticks add up: three cases, the two
    // slow frames and these five. The checksums below cover the last play alone.
    EXPECT_EQ(flow->ticksSeen, 20 + 10 + 12 + 2 + 5);
    // One checksum per tick played, entry n taken during tick n.
    EXPECT_EQ(flow->tickChecksums.size(), 5u);
}

TEST_F(GameFlowTest, PausesSingleStepsAndQueuedPause) {
    startEngine();
    ASSERT_TRUE(flow->init());
    ASSERT_TRUE(flow->launchWorld("test"));
    const double L = Framework::framework->tickLength;
    for (int i = 0; i < 3; ++i)
        frame(L);
    ASSERT_EQ(ticks(), 3);

    // A queued pause lets exactly one more tick run.
    Framework::framework->tickCount = 100;
    flow->queuePause();
    frame(L);
    EXPECT_EQ(ticks(), 101);
    // The last tick has run but the mode has not changed yet: the pause takes hold in a later
    // pass, which is why the frames after it are needed before TICK_PAUSED is seen.
    EXPECT_EQ(flow->tickMode, GameFlow::TICK_RUNNING);
    for (int i = 0; i < 4; ++i)
        frame(L);
    EXPECT_EQ(ticks(), 101);
    EXPECT_EQ(flow->tickMode, GameFlow::TICK_PAUSED);
    EXPECT_TRUE(flow->playTimer->isPaused());

    // Single step: one tick, then paused again.
    flow->resume();
    // Resuming comes first, because the play timer stands still during a pause and no time would
    // reach the tick. The mode is then set directly to let just one tick through.
    flow->tickMode = GameFlow::TICK_SINGLE_STEP;
    frame(L);
    frame(L);
    frame(L);
    EXPECT_EQ(ticks(), 102);
    EXPECT_EQ(flow->tickMode, GameFlow::TICK_PAUSED);

    flow->togglePause();
    EXPECT_EQ(flow->tickMode, GameFlow::TICK_RUNNING);
    // The timer has to follow the mode in both directions; if it ran on during a pause, the time
    // spent paused would count towards the next tick.
    EXPECT_FALSE(flow->playTimer->isPaused());
    flow->togglePause();
    EXPECT_EQ(flow->tickMode, GameFlow::TICK_PAUSED);
}

TEST_F(GameFlowTest, NestedPassesReloadAndPurgeOnlyOutermost) {
    startEngine();
    ASSERT_TRUE(flow->init());
    auto* r = static_cast<TestRenderer*>(Framework::framework->renderer);
    trace.clear();

    // A reload asked for in a nested pass waits for the outermost one.
    flow->signalGuiReload();
    flow->nestOnce = true;
    advanceClock(3.0);
    flow->loop();
    EXPECT_EQ(flow->loopDepth, 0);
    // Both passes drew, so the single reload and the single purge below are not merely the result
    // of the nested pass having been skipped.
    EXPECT_EQ(r->frames, 2);
    EXPECT_FALSE(flow->waitingGuiReload());
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "renderer lua"), 1);
    // The purge ran once, in the outer pass, after more than 2.5 s.
    EXPECT_EQ(r->textures.purges, 1);
    EXPECT_EQ(r->geometry.purges, 1);

    // The counts are totals that start from the one purge above. Since that purge 1.0 and 2.4 s
    // pass without another, and 2.6 s brings the second. Exactly 2.5 s is not enough; 0.01 s more
    // brings the third.
    struct Case {
        double wait;
        int purges;
    } cases[] = {{1.0, 1}, {1.4, 1}, {0.2, 2}, {2.5, 2}, {0.01, 3}};
    for (const Case& c : cases) {
        frame(c.wait);
        EXPECT_EQ(r->textures.purges, c.purges) << c.wait;
    }
}

TEST_F(GameFlowTest, SaveAndLoadRoundTrip) {
    startEngine();
    ASSERT_TRUE(flow->init());
    ASSERT_TRUE(flow->launchWorld("test"));
    const double L = Framework::framework->tickLength;
    for (int i = 0; i < 7; ++i)
        frame(L);
    // A seed above the range of a signed 64-bit number, so that a save which loses the top bit or
    // stops at the signed limit would give back something else.
    Framework::framework->random->setSeed(0xFFFFFFFFFFFFFFF0ull);
    Framework::framework->world->setFreeId(42);
    Framework::framework->engineState->mutex = 5;
    tree.write("temp/scratch.txt", "kept in the save");

    ASSERT_TRUE(flow->saveState("first"));
    unsigned id = flow->getLocalProfile()->getId();
    std::string root = "save/" + std::to_string(id);
    std::string saveFolder;
    // The profile has one save at this point, so whichever name the loop ends with is the right
    // one. The folder is called by the given name, "@" and the time, which is why it has to be
    // looked up.
    for (const auto& e : std::filesystem::directory_iterator(tree.path(root)))
        saveFolder = e.path().filename().string();
    ASSERT_EQ(saveFolder.rfind("first@", 0), 0u);
    for (const char* f : {"launch_params.txt", "subsystems_state.txt", "engine_state.txt", "global.var",
                          "entities.set", "temp/scratch.txt"})
        EXPECT_TRUE(tree.exists(root + "/" + saveFolder + "/" + f)) << f;
    // The same name at the same time: the folder exists already. (Retried
    // when the clock's second turns between the two readings.)
    for (int attempt = 0; attempt < 3; ++attempt) {
        char before[64], after[64];
        ISystem::getTimeString(before);
        std::filesystem::create_directories(tree.path(root + "/again@" + before));
        bool saved = flow->saveState("again");
        ISystem::getTimeString(after);
        // Equal readings before and after mean that the save used the very time in the prepared
        // folder's name, so it must have been refused. If they differ, the save may rightly have
        // succeeded, and the attempt proves nothing.
        if (std::string(before) == after) {
            EXPECT_FALSE(saved);
            break;
        }
    }

    // Names that would leave the save folder are refused.
    for (const char* bad : {"", "a/b", "a\\b", "..", "x..y", "c:d", "tab\tname", "../../etc"}) {
        EXPECT_FALSE(flow->saveState(bad)) << bad;
        EXPECT_FALSE(flow->loadState(bad)) << bad;
        EXPECT_FALSE(flow->saveReplay(bad)) << bad;
        EXPECT_FALSE(flow->launchReplay(bad)) << bad;
    }

    // Play on, then load: tick, seed, free id, mutex and the temp folder
    // come back; scratch files of the later play are gone.
    frame(L);
    // Together with the tick played above, these changes make the running values differ from the
    // saved ones; a load that skipped one of them would be noticed.
    Framework::framework->random->setSeed(1);
    Framework::framework->engineState->mutex = 0;
    tree.write("temp/later.txt", "written after the save");
    flow->shutdownPlay();
    ASSERT_TRUE(flow->launchState(saveFolder.c_str()));
    EXPECT_EQ(flow->gameState, GameFlow::PLAY);
    EXPECT_EQ(ticks(), 7);
    EXPECT_EQ(Framework::framework->random->getSeed(), 0xFFFFFFFFFFFFFFF0ull);
    EXPECT_EQ(Framework::framework->world->getFreeId(), 42);
    EXPECT_EQ(Framework::framework->engineState->mutex, 5);
    EXPECT_EQ(tree.read("temp/scratch.txt"), "kept in the save");
    EXPECT_FALSE(tree.exists("temp/later.txt"));

    // A broken save is refused before anything changes.
    tree.write(root + "/broken/subsystems_state.txt", "tickCounter 3\nfreeId 9\n");
    std::filesystem::create_directories(tree.path(root + "/broken/temp"));
    tree.write(root + "/broken/engine_state.txt", "mutex 1\n");
    tree.write("temp/now.txt", "current");
    EXPECT_FALSE(flow->loadState("broken"));
    EXPECT_EQ(ticks(), 7);
    EXPECT_TRUE(tree.exists("temp/now.txt"));
    EXPECT_FALSE(flow->loadState("missing"));
}

TEST_F(GameFlowTest, ReplayChecksAgainstTheRecordedPlay) {
    startEngine();
    ASSERT_TRUE(flow->init());
    ASSERT_TRUE(flow->launchWorld("test"));
    const double L = Framework::framework->tickLength;
    // The value the checksum double reports for the ticks to come. It is static, so it holds until
    // it is set again; the three recorded ticks all get 7.
    TestChecksum::nextValue = 7;
    for (int i = 0; i < 3; ++i)
        frame(L);
    // Taken before the replay starts, because launching one sets the seed from the recorded launch
    // parameters.
    uint64_t seed = flow->initialRandomSeed;
    flow->signalEndPlay();
    frame(0);
    // The checksums stay in the flow after the play has ended; the replay compares against this
    // list, entry by entry.
    ASSERT_EQ(flow->tickChecksums.size(), 3u);

    // The engine's loop runs no ticks in a replay; its tick is driven here.
    ASSERT_TRUE(flow->launchReplay("only"));
    EXPECT_EQ(flow->gameState, GameFlow::REPLAY);
    EXPECT_EQ(Framework::framework->random->getSeed(), seed);
    trace.clear();
    flow->singlePlayerOrReplayLoop(); // tick 0 matches
    EXPECT_FALSE(flow->endReplayRequested);
    TestChecksum::nextValue = 8;
    flow->singlePlayerOrReplayLoop(); // tick 1 differs
    EXPECT_TRUE(flow->endReplayRequested);
    EXPECT_EQ(TestChecksum::lastMismatch, "mismatch 7 8 at 1");

    // Past the recorded ticks the replay ends instead of reading beyond them.
    flow->endReplayRequested = false;
    TestChecksum::nextValue = 7;
    // Three ticks were recorded, entries 0 to 2, so tick 3 has none. The checksum is back at the
    // recorded 7, so it cannot be a mismatch that ends the replay here.
    Framework::framework->tickCount = 3;
    flow->singlePlayerOrReplayLoop();
    EXPECT_TRUE(flow->endReplayRequested);
    flow->shutdownReplay();

    // A replay of another recording has no checksums: its first tick ends it.
    tree.write("replay/other/launch_params.txt", tree.read("replay/only/launch_params.txt"));
    ASSERT_TRUE(flow->launchReplay("other"));
    EXPECT_TRUE(flow->tickChecksums.empty());
    flow->singlePlayerOrReplayLoop();
    EXPECT_TRUE(flow->endReplayRequested);
}

TEST_F(GameFlowTest, LaunchParameters) {
    startEngine();
    ASSERT_TRUE(flow->init());
    // The accepted cases show that the case of a key and the padding do not matter and that a
    // player of -1 is allowed. Refused are a wrong key, a missing last line, a world name that
    // leads out of its folder and a name without quotes.
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"gWorldName                \"test\"\nisMultiplayer             no \nplayerId                  3    "
         "\n"
         "initialRandomSeed         -1   \n",
         true},
        {"GWORLDNAME \"test\"\nISMULTIPLAYER yes\nplayerid -1\ninitialrandomseed 5\n", true},
        {"gWorldName \"test\"\nisNetwork no\nplayerId 3\ninitialRandomSeed 1\n", false},
        {"gWorldName \"test\"\nisMultiplayer no\nplayerId 3\n", false},
        {"gWorldName \"../../etc\"\nisMultiplayer no\nplayerId 3\ninitialRandomSeed 1\n", false},
        {"gWorldName test\nisMultiplayer no\nplayerId 3\ninitialRandomSeed 1\n", false},
    };
    for (const Case& c : cases) {
        tree.write("replay/params/launch_params.txt", c.text);
        EXPECT_EQ(flow->loadLaunchParams("../replay/params"), c.ok) << c.text;
    }
    // The first case again: a seed written signed reads back as its pattern,
    // and saving writes the same lines back.
    tree.write("replay/params/launch_params.txt", cases[0].text);
    ASSERT_TRUE(flow->loadLaunchParams("../replay/params"));
    // The seed is unsigned with 64 bits, so the written -1 stands for all bits set.
    EXPECT_EQ(flow->initialRandomSeed, ~0ull);
    EXPECT_EQ(flow->playerId, 3);
    EXPECT_FALSE(flow->isMultiplayer);
    EXPECT_STREQ(Framework::framework->worldFolder, "../worlds/test");
    ASSERT_TRUE(flow->saveLaunchParams("../replay/params"));
    // Compared to the byte: the padding behind keys and values is part of the format, and the seed
    // goes out as -1 again and not as the large unsigned number.
    EXPECT_EQ(tree.read("replay/params/launch_params.txt"), cases[0].text);
}

TEST_F(GameFlowTest, WorldGlobalsAreFoundAsEveryWorldFileIs) {
    // The world's global variables spelt in another case, as a file found
    // without regard to case: a new play and a load both read them.
    tree.write("worlds/Cased/Global.Var", "variables\n");
    startEngine();
    ASSERT_TRUE(flow->init());
    // The folder is "Cased" and the file "Global.Var", so both the folder and the file name have
    // to be matched without regard to case.
    ASSERT_TRUE(flow->launchWorld("cased"));
    ASSERT_TRUE(flow->saveState("s"));
    std::string folder;
    for (const auto& e : std::filesystem::directory_iterator(
             tree.path("save/" + std::to_string(flow->getLocalProfile()->getId()))))
        folder = e.path().filename().string();
    EXPECT_TRUE(flow->loadState(folder.c_str()));
    EXPECT_EQ(tree.read("debug.txt").find("Could not load global variables"), std::string::npos);
}

// A save that fails part-way reports the failure and leaves no folder of
// its own; the earlier save stays as it was, file for file, and a later
// save that succeeds takes the place the failed one left.
TEST_F(GameFlowTest, ASaveThatFailsPartWayLeavesTheEarlierSaveAsItWas) {
    namespace fs = std::filesystem;
    const std::string root = savedWorld("of the earlier save", "earlier");
    ASSERT_FALSE(root.empty());
    const double L = Framework::framework->tickLength;
    // Maps each file's path below the save root to its text, so two snapshots compare names and
    // contents at once. Folders are left out, which means an empty one left behind would not show
    // here; the work folder is therefore checked separately.
    auto contents = [&]() {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(tree.path(root)))
            if (e.is_regular_file()) {
                const std::string rel = fs::relative(e.path(), tree.path(root)).string();
                files[rel] = tree.read(root + "/" + rel);
            }
        return files;
    };
    const std::map<std::string, std::string> before = contents();
    ASSERT_FALSE(before.empty());

    // Plays on to tick 4 and changes the scratch file, so the later save differs from the earlier
    // one and any mixing of the two would be seen.
    frame(L);
    tree.write("temp/scratch.txt", "of the later play");
    auto* state = static_cast<TestEngineState*>(Framework::framework->engineState);
    state->failSave = true;
    EXPECT_FALSE(flow->saveState("later")) << "a failed save is no success";
    EXPECT_EQ(contents(), before) << "the earlier save is untouched and the failed one left nothing";
    EXPECT_FALSE(tree.exists(root + "/.saving"));

    state->failSave = false;
    ASSERT_TRUE(flow->saveState("later"));
    int folders = 0;
    for (const auto& e : fs::directory_iterator(tree.path(root)))
        folders += e.is_directory();
    EXPECT_EQ(folders, 2);
    flow->shutdownPlay();
    std::string earlier;
    for (const auto& e : fs::directory_iterator(tree.path(root)))
        if (e.path().filename().string().rfind("earlier@", 0) == 0)
            earlier = e.path().filename().string();
    ASSERT_TRUE(flow->launchState(earlier.c_str()));
    // The earlier save was made at tick 3 and the later one at tick 4, so this shows that the
    // right folder was loaded and still held its own state.
    EXPECT_EQ(ticks(), 3);
    EXPECT_EQ(tree.read("temp/scratch.txt"), "of the earlier save");
}

// A save folder is the player's to change, or a download's: it is checked
// whole before any of it is used, and a refused one leaves the game as it
// was (its tick, its scratch files) with the load error.
TEST_F(GameFlowTest, ASaveIsCheckedWholeBeforeAnyOfItIsUsed) {
    namespace fs = std::filesystem;
    const std::string root = savedWorld("kept in the save", "good");
    ASSERT_FALSE(root.empty());
    std::string good;
    for (const auto& e : fs::directory_iterator(tree.path(root)))
        good = e.path().filename().string();
    tree.write("outside/secret.txt", "not the game's");

    using Spoil = std::function<void(const std::string&)>;
    // Builds a step that overwrites one file of a save. The name and the text are captured by
    // copy, as they are parameters that are gone by the time the returned function is called; the
    // tree is reached by reference and lives as long as the test.
    auto write = [&](const char* name, const std::string& text) {
        return [&, name, text](const std::string& dir) { tree.write(dir + "/" + name, text); };
    };
    // Each case spoils one thing in an otherwise good save and names the message it must cause.
    // The numbers include both ends of a 32-bit int, and 4294967297, which is 2 to the 32nd plus
    // 1: cut to 32 bits it would pass for a free id of 1.
    struct Case {
        const char* what;
        Spoil spoil;
        const char* message;
        // The player is checked as the launch parameters are read, still
        // before anything changes.
        bool byFolderCheck = true;
    } cases[] = {
        {"temp a link to a folder outside",
         [&](const std::string& dir) {
             // The real folder has to go first, since a link cannot be created under a name that
             // exists.
             fs::remove_all(tree.path(dir + "/temp"));
             fs::create_directory_symlink(tree.path("outside"), tree.path(dir + "/temp"));
         },
         "is no file of the save"},
        {"temp a link to the root",
         [&](const std::string& dir) {
             fs::remove_all(tree.path(dir + "/temp"));
             fs::create_directory_symlink("/", tree.path(dir + "/temp"));
         },
         "is no file of the save"},
        {"a file link in temp",
         [&](const std::string& dir) {
             fs::create_symlink(tree.path("outside/secret.txt"), tree.path(dir + "/temp/stolen.txt"));
         },
         "is no file of the save"},
        {"a negative tick", write("subsystems_state.txt", "tickCounter -5\nfreeId 9\nrandomSeed 1\n"),
         "tickCounter -5 is outside 0..16777216"},
        {"the smallest tick",
         write("subsystems_state.txt", "tickCounter -2147483648\nfreeId 9\nrandomSeed 1\n"),
         "is outside 0..16777216"},
        {"the largest tick",
         write("subsystems_state.txt", "tickCounter 2147483647\nfreeId 9\nrandomSeed 1\n"),
         "tickCounter 2147483647 is outside"},
        {"a negative free id", write("subsystems_state.txt", "tickCounter 3\nfreeId -1\nrandomSeed 1\n"),
         "freeId -1 is outside"},
        {"a free id past the int",
         write("subsystems_state.txt", "tickCounter 3\nfreeId 4294967297\nrandomSeed 1\n"),
         "freeId 4294967297 is outside"},
        {"no global variables", [&](const std::string& dir) { fs::remove(tree.path(dir + "/global.var")); },
         "global.var is missing"},
        {"empty global variables", write("global.var", ""), "global.var is empty"},
        {"no engine state", [&](const std::string& dir) { fs::remove(tree.path(dir + "/engine_state.txt")); },
         "engine_state.txt is missing"},
        {"no temp folder", [&](const std::string& dir) { fs::remove_all(tree.path(dir + "/temp")); },
         "temp is missing"},
        {"2,000 files in temp",
         [&](const std::string& dir) {
             // Twice the limit of 1000, so the refusal does not depend on whether the scratch file
             // already there is counted.
             for (int i = 0; i < 2000; ++i)
                 tree.write(dir + "/temp/f" + std::to_string(i), "x");
         },
         "more than 1000 files (the setting saveFileLimit)"},
        {"a player of no party",
         [&](const std::string& dir) {
             std::string text = tree.read(dir + "/launch_params.txt");
             const size_t at = text.find("playerId");
             const size_t end = text.find('\n', at);
             // Replaces the text from the key up to the line's end and leaves the other lines
             // alone, so the player is the only thing wrong with the file.
             text.replace(at, end - at, "playerId                  -7");
             tree.write(dir + "/launch_params.txt", text);
         },
         "playerId -7 is outside -1..255", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "spoilt" + std::to_string(n++);
        const std::string dir = root + "/" + name;
        // A fresh copy for each case, so the faults do not add up and the good save stays
        // untouched for the check at the end.
        fs::copy(tree.path(root + "/" + good), tree.path(dir), fs::copy_options::recursive);
        c.spoil(dir);
        tree.write("temp/now.txt", "current");
        // The log grows over all the cases. Remembering its length lets the messages be looked for
        // in the new part only; otherwise the error of an earlier case could satisfy a later one.
        const size_t mark = tree.exists("debug.txt") ? tree.read("debug.txt").size() : 0;
        const int before = ticks();
        // The two must differ: where byFolderCheck is true the check has to return false. For the
        // player case it has to return true, and the refusal then comes from the launch below.
        EXPECT_NE(flow->checkSaveFolder(name.c_str()), c.byFolderCheck) << c.what;
        EXPECT_FALSE(flow->launchState(name.c_str())) << c.what;
        EXPECT_EQ(ticks(), before) << c.what;
        EXPECT_EQ(tree.read("temp/now.txt"), "current") << c.what;
        // These two names are what the linked folder and the linked file would bring into the temp
        // folder if the load followed them.
        EXPECT_FALSE(tree.exists("temp/secret.txt")) << c.what;
        EXPECT_FALSE(tree.exists("temp/stolen.txt")) << c.what;
        const std::string log = tree.read("debug.txt").substr(mark);
        EXPECT_NE(log.find("Error loading save"), std::string::npos) << c.what;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ": " << log;
    }
    // The good one still loads.
    flow->shutdownPlay();
    EXPECT_TRUE(flow->checkSaveFolder(good.c_str()));
    ASSERT_TRUE(flow->launchState(good.c_str()));
    EXPECT_EQ(ticks(), 3);
    EXPECT_EQ(tree.read("temp/scratch.txt"), "kept in the save");
}
