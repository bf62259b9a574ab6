/*
 * Builds real Framework objects from config files and checks what the constructor sets up, what
 * the destructor takes down and what reaches the log. A Framework publishes itself through
 * process-wide state: its static pointer, the ISystem instance and the engine hooks. The tests
 * therefore keep one alive at a time, and several put it in an inner block to look at that state,
 * or at the finished log, afterwards. The RunTree is declared first, so it outlives the Framework
 * that uses its files.
 */
#include "framework/Framework.h"
#include "foundation/FloatBits.h"

#include "foundation/Config.h"
#include "foundation/EngineHooks.h"
#include "foundation/Log.h"
#include "foundation/Random.h"
#include "drivers/ISystem.h"
#include "framework/ObjectFactory.h"
#include "graphics/FontManager.h"

#include "RunTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

TEST(Framework, BuiltFromConfigInARunTree) {
    RunTree tree;
    // Tree paths start at the tree's root, while the Framework's start one folder below it:
    // "data/Demo.cfg" here is "../data/Demo.cfg" there, and the log "../debug.txt" is read back as
    // "debug.txt".
    tree.write("data/Demo.cfg", "rtProfiling = false\nwidth = 1280\n");
    EXPECT_EQ(Framework::framework, nullptr);
    {
        Framework fw("../data/Demo.cfg");
        EXPECT_EQ(Framework::framework, &fw);
        ASSERT_NE(fw.config, nullptr);
        EXPECT_EQ(fw.config->get("width")->value.i, 1280);
        ASSERT_NE(fw.log, nullptr);
        EXPECT_NE(fw.messenger, nullptr);
        EXPECT_EQ(fw.system, ISystem::instance());
        EXPECT_NE(fw.system, nullptr);
        EXPECT_EQ(fw.objectFactory, ObjectFactory::instance());
        ASSERT_NE(fw.random, nullptr);
        // The config above names no seed, so this is the one a Framework starts with by itself.
        EXPECT_EQ(fw.random->getSeed(), 7813u);
        EXPECT_EQ(fw.profiler, nullptr);
        // Construction alone leaves these three null, so code that runs right after it cannot
        // count on them.
        EXPECT_EQ(fw.renderer, nullptr);
        EXPECT_EQ(fw.session, nullptr);
        EXPECT_EQ(fw.gameFlow, nullptr);
        EXPECT_EQ(fw.getTickCount(), 0);
        EXPECT_EQ(fw.getTimeInTick(), 0.0f);
        EXPECT_FALSE(fw.getEditMode());
        EXPECT_FALSE(fw.saveOrderReplay());
        float tick = fw.getTickLength();
        // Comparing bits pins the exact float: the exponent field 123 gives 1/16 and the fraction
        // 1.0666667, together 0.0666667.
        EXPECT_EQ(FloatBits::of(tick), 0x3D888889u);
        EXPECT_EQ(tick, 1.0f / 15.0f);

        // Nothing in this test shuts the font manager down, so the null check after the block
        // shows that the Framework's destructor does.
        FontManager::init();
        ASSERT_NE(FontManager::manager, nullptr);
    }
    EXPECT_EQ(Framework::framework, nullptr);
    EXPECT_EQ(FontManager::manager, nullptr);
    EXPECT_EQ(ISystem::instance(), nullptr);
    // Without "logFileName" the log is "../debug.txt"; its first line is the constructor's.
    EXPECT_EQ(tree.read("debug.txt"), "Framework::Framework()\n");
}

// The lower floors read the live Framework through the hooks, and nothing of
// it once it is gone (a stale world folder or log would be a dangling read).
TEST(Framework, FillsTheFoundationHooksWhileItLives) {
    RunTree tree;
    tree.write("data/Demo.cfg", "rtProfiling = false\n");
    {
        Framework fw("../data/Demo.cfg");
        const EngineHooks& hooks = engineHooks();
        // An assertion that stops the test, since the lines below call through these pointers.
        ASSERT_TRUE(hooks.log && hooks.config && hooks.worldFolder && hooks.tickCount && hooks.timeInTick &&
                    hooks.saveOrderReplay);
        EXPECT_EQ(hooks.log(), fw.log);
        EXPECT_EQ(hooks.config(), fw.config);
        // The fields change after the hooks were filled, so each hook has to read the live
        // Framework when called; values captured at construction would fail here.
        std::strcpy(fw.worldFolder, "../worlds/w");
        fw.tickCount = 42;
        fw.timeInTick = 0.5f;
        EXPECT_STREQ(hooks.worldFolder(), "../worlds/w");
        EXPECT_EQ(hooks.tickCount(), 42);
        EXPECT_EQ(hooks.timeInTick(), 0.5f);
        EXPECT_FALSE(hooks.saveOrderReplay());
    }
    // The hook pointers themselves become null, so a caller must test the pointer before each
    // call.
    const EngineHooks& hooks = engineHooks();
    EXPECT_EQ(hooks.log, nullptr);
    EXPECT_EQ(hooks.config, nullptr);
    EXPECT_EQ(hooks.worldFolder, nullptr);
    EXPECT_EQ(hooks.tickCount, nullptr);
    EXPECT_EQ(hooks.timeInTick, nullptr);
    EXPECT_EQ(hooks.saveOrderReplay, nullptr);
    // The rooms that set their hooks at load keep them.
    EXPECT_NE(hooks.consoleOutput, nullptr);
    // ConsoleSink.cpp, for one, fills its hooks from a static constructor that runs once, so a
    // destructor that cleared the whole table would lose them for the rest of the process.
    EXPECT_NE(hooks.textWidth, nullptr);
}

TEST(Framework, LogNamedByConfigAndHeadlessBoxesLogged) {
    RunTree tree;
    tree.write("data/Demo.cfg", "logFileName = \"../other.txt\"\nrtProfiling = false\n");
    {
        Framework fw("../data/Demo.cfg");
        ISystem::showMsgBox("Cannot set LOCALE_SDECIMAL", "Error", 0);
    }
    // The default log must not even be created, so the configured name has to be known before the
    // constructor writes its first line.
    EXPECT_FALSE(tree.exists("debug.txt"));
    std::string log = tree.read("other.txt");
    EXPECT_EQ(log.rfind("Framework::Framework()\n", 0), 0u);
    EXPECT_NE(log.find("Cannot set LOCALE_SDECIMAL"), std::string::npos);
}

// The log is written where the settings say only inside the game's
// folders; another name leaves the log in "../debug.txt", which says so.
TEST(Framework, ALogNameOutsideTheGamesFoldersIsNotTaken) {
    // An absolute path, a climb of two levels, and a name that begins inside the folders but
    // resolves to "../../x.txt", which a look at its start alone would let through.
    for (const char* name : {"/tmp/vx_hostile_log.txt", "../../vx_hostile_log.txt", "../bin/../../x.txt"}) {
        SCOPED_TRACE(name);
        RunTree tree;
        tree.write("data/Demo.cfg", std::string("logFileName = \"") + name + "\"\nrtProfiling = false\n");
        { Framework fw("../data/Demo.cfg"); }
        std::string log = tree.read("debug.txt");
        EXPECT_EQ(log.rfind("Framework::Framework()\n", 0), 0u);
        EXPECT_NE(log.find(std::string("logFileName \"") + name + "\" leaves the game's folders"),
                  std::string::npos)
            << log;
    }
    EXPECT_FALSE(std::ifstream("/tmp/vx_hostile_log.txt").good());
}

TEST(Framework, ShippedConfigurationHoldsEveryRequiredKey) {
    RunTree tree;
    std::string cfg = std::string(VX_SOURCE_DIR) + "/data/Demo.cfg";
    Framework fw(cfg.c_str());
    // "logFileName" is not in this list; its value is checked separately below.
    const char* required[] = {"rtProfiling",
                              "kindWarnings",
                              "width",
                              "height",
                              "bpp",
                              "frequency",
                              "fullscreen",
                              "defaultRenderer",
                              "soundReplay",
                              "hWindow",
                              "showWindow",
                              "createInput",
                              "createVideoDevice",
                              "log",
                              "sndMusicVol",
                              "sndSpeechVol",
                              "sndSfxVol",
                              "sndMasterVol",
                              "netlog",
                              "dbgDrawBackground",
                              "dbgDrawBoundBoxes",
                              "dbgDrawEffects",
                              "dbgDrawObjects",
                              "dbgDrawSpheres",
                              "dbgUpdateEffectMesh",
                              "announceSpeed",
                              "characterAnimDump",
                              "dbgCountParticles",
                              "dbgFastParticleUpdate",
                              "drawDebugInfo",
                              "playSpeech",
                              "playTheme",
                              "titleSpeed",
                              "tooltipFont"};
    // A missing key does not stop the loop, so one run names them all.
    for (const char* key : required)
        EXPECT_NE(fw.config->get(key), nullptr) << key;
    Config& c = *fw.config;
    EXPECT_EQ(c.get("width")->value.i, 1280);
    EXPECT_EQ(c.get("height")->value.i, 1024);
    EXPECT_STREQ(c.get("defaultRenderer")->value.s, "GLRenderer");
    EXPECT_STREQ(c.get("logFileName")->value.s, "../debug.txt");
    // From here only the types are pinned, so the shipped values can change without breaking the
    // test.
    EXPECT_EQ(c.get("rtProfiling")->type, CfgVar::BOOL);
    EXPECT_EQ(c.get("announceSpeed")->type, CfgVar::FLOAT);
    EXPECT_EQ(c.get("titleSpeed")->type, CfgVar::FLOAT);
    EXPECT_EQ(c.get("sndMusicVol")->type, CfgVar::INT);
    EXPECT_EQ(c.get("tooltipFont")->type, CfgVar::STRING);
    // The Framework is still alive here, so the line must reach the file without waiting for the
    // destructor. The exact match also shows that the shipped log name drew no complaint.
    EXPECT_EQ(tree.read("debug.txt"), "Framework::Framework()\n");
}

TEST(Framework, ProfilerOnlyWhenAskedFor) {
    const struct {
        const char* line;
        bool profiler;
    } cases[] = {{"rtProfiling = true\n", true}, {"rtProfiling = false\n", false}, {"width = 1\n", false}};
    // The last case leaves the key out, which must count as false. Each round destroys its
    // Framework before the next is built.
    for (const auto& c : cases) {
        RunTree tree;
        tree.write("data/Demo.cfg", c.line);
        Framework fw("../data/Demo.cfg");
        EXPECT_EQ(fw.profiler != nullptr, c.profiler) << c.line;
    }
}
