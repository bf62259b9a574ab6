// The module entry run whole, headless, in a child process on a temporary
// run tree: its refusal of wrong arguments, and the order of start-up, the
// main loop and tear-down. A renderer of the test quits the game from its
// second frame, as the player would from the menu.
#include "ChildProcess.h"
#include "RunTree.h"
#include "TestGameFlow.h"

#include "drivers/ISystem.h"
#include "foundation/Log.h"
#include "foundation/TextBuffer.h"
#include "framework/Framework.h"
#include "framework/ObjectFactory.h"
#include "lua/LuaScript.h"
#include "graphics/memory/MemoryRenderer.h"
#include "session/Game.h"
#include "session/GameFramework.h"
#include "core/VersionInfo.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// The record handed to the entry. It is zeroed first, so the bytes behind the two short texts have
// a known value.
VersionInfo versionRecord() {
    VersionInfo info;
    std::memset(&info, 0, sizeof info);
    std::strcpy(info.tag, "$VERSION$");
    std::strcpy(info.version, VX_VERSION_TEXT);
    return info;
}

// With SDL's dummy drivers the child needs neither a display nor a sound device.
const std::vector<std::string> HEADLESS = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                           "VX_MSGBOX_HEADLESS=1"};

// What the renderer saw while the game ran.
struct Seen {
    int frames = 0;
    bool texturesKeptWhilePlaying = false;
    bool texturesKeptAtRendererEnd = true;
    std::string intro, mainMenu;
    size_t tips = 0;
    bool tip = false;
};
Seen seen;

// Reads a Lua global as text. One that was never set, or is not a string, gives an empty text, so
// a missed screen event shows as a gap in the printed line.
std::string global(const char* name) {
    LuaScript::Object o = GlobalScript.GetGlobal(name);
    return o.IsString() ? o.ToString() : "";
}

class QuitRenderer : public MemoryRenderer {
public:
    // Runs during tear-down, while the framework's log still has to exist. The line it writes lets
    // the test place the renderer's end between the game's and the framework's.
    ~QuitRenderer() override {
        seen.texturesKeptAtRendererEnd = startupTexturesKept();
        Framework::framework->log->append("renderer deleted\n");
    }
    void beginFrame(bool, bool, bool) override {
        // Counts each frame but acts only on the second, so one whole frame has passed by then.
        // The test expects a final count of 2, which means no further frame may begin after
        // Quit().
        if (++seen.frames != 2)
            return;
        Game* game = static_cast<Game*>(Framework::framework->gameFlow);
        // Everything is read before Quit(), while the game is still running.
        seen.texturesKeptWhilePlaying = startupTexturesKept();
        seen.intro = global("introSeen");
        seen.mainMenu = global("mainMenuSeen");
        seen.tips = game->getTips().size();
        seen.tip = game->GetDidYouKnow() != nullptr;
        game->Quit();
    }
};

// Factory function in the form ObjectFactory registers; the new renderer belongs to whoever asked
// for it.
void* createQuitRenderer(void*) {
    return new QuitRenderer();
}

class Entry : public ::testing::Test {
protected:
    void SetUp() override {
        // The configuration names the renderer by its class name, which the start-up test
        // registers before it calls the entry.
        tree.write("bin/Game.cfg", testConfig("QuitRenderer"));
        // Five lines, of which one is empty and one holds only blanks: three tips must remain.
        tree.write("data/texts/did_you_know.txt", "First tip.\n\n   \nSecond tip.\nThird tip.\n");
        // The screen file notes the events it answers.
        tree.write("data/resources/gui/mainmenu.gui", "function OnIntro() introSeen = 'yes' end\n"
                                                      "function OnMainMenu() mainMenuSeen = 'yes' end\n"
                                                      "mRegisterEventCallback('intro', 'OnIntro')\n"
                                                      "mRegisterEventCallback('main_menu', 'OnMainMenu')\n");
        for (const char* t : {"loading.dds", "interface/announce_bgr.dds", "interface/menu_frame.dds"}) {
            std::string rel = std::string("data/resources/textures/") + t;
            // copy_file does not create folders, so the parent has to be there first.
            fs::create_directories(fs::path(tree.path(rel)).parent_path());
            fs::copy_file(fs::path(VX_SOURCE_DIR) / rel, tree.path(rel));
        }
        // Writing a file makes the config folder that env() points XDG_CONFIG_HOME to, which keeps
        // the run's settings inside the temporary tree.
        tree.write("config/.keep", "");
    }
    std::vector<std::string> env() const {
        std::vector<std::string> e = HEADLESS;
        e.push_back("XDG_CONFIG_HOME=" + tree.path("config"));
        return e;
    }
    RunTree tree;
};

// The entry accepts 0.0 together with 999. The first two cases break one of the pair each, the
// third breaks both.
TEST_F(Entry, WrongArgumentsDoNothing) {
    struct Case {
        float first;
        int magic;
    };
    for (const Case& c : {Case{1.0f, 999}, Case{0.0f, 998}, Case{-2.5f, 0}}) {
        SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(c.magic));
        ChildResult r = runInChild(
            [&] {
                // A start-up that goes ahead changes the numeric locale to "C". Finding C.UTF-8
                // afterwards shows that the refusal came before that step.
                std::setlocale(LC_NUMERIC, "C.UTF-8");
                VersionInfo info = versionRecord();
                int result = DemoMainProcedure(c.first, &info, c.magic);
                std::printf("result %d numeric %s framework %s system %s\n", result,
                            std::setlocale(LC_NUMERIC, nullptr), Framework::framework ? "yes" : "none",
                            ISystem::instance() ? "yes" : "none");
                return 0;
            },
            env());
        EXPECT_EQ(r.exitCode, 0) << r.output;
        // The whole output is compared, so a refused call may not print anything of its own
        // either.
        EXPECT_EQ(r.output, "result 0 numeric C.UTF-8 framework none system none\n");
        EXPECT_FALSE(tree.exists("debug.txt")) << "no log";
    }
}

TEST_F(Entry, StartsShowsTheMenuRunsUntilQuitAndTearsDownInOrder) {
    ChildResult r = runInChild(
        [&] {
            // Both categories start as C.UTF-8, so that a change of all locales can be told from
            // the expected change of LC_NUMERIC alone.
            std::setlocale(LC_NUMERIC, "C.UTF-8");
            std::setlocale(LC_TIME, "C.UTF-8");
            // Must come before the entry is called, since start-up creates the renderer by this
            // name. Done in the child, it leaves the test process's own factory alone.
            ObjectFactory::instance()->registerClass("QuitRenderer", "IRenderer", createQuitRenderer);
            VersionInfo info = versionRecord();
            int result = DemoMainProcedure(0.0f, &info, 999);
            std::printf("result %d numeric %s time %s framework %s\n", result,
                        std::setlocale(LC_NUMERIC, nullptr), std::setlocale(LC_TIME, nullptr),
                        Framework::framework || gameFramework ? "yes" : "none");
            std::printf("frames %d intro %s menu %s tips %zu tip %d kept %d/%d\n", seen.frames,
                        seen.intro.c_str(), seen.mainMenu.c_str(), seen.tips, seen.tip,
                        seen.texturesKeptWhilePlaying, seen.texturesKeptAtRendererEnd);
            return 0;
        },
        env());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Only the numeric texts of this process changed.
    EXPECT_NE(r.output.find("result 0 numeric C time C.UTF-8 framework none\n"), std::string::npos)
        << r.output;
    // Both events reached the screen; the tips were read; the kept textures
    // were held while playing and let go before their renderer went.
    EXPECT_NE(r.output.find("frames 2 intro yes menu yes tips 3 tip 1 kept 1/0\n"), std::string::npos)
        << r.output;

    std::string log = tree.read("debug.txt");
    // The line ends matter: "Game::init\n" cannot match the later "Game::init done: 3 tips". The
    // line "renderer deleted" comes from QuitRenderer's destructor.
    const char* const order[] = {"Game::init\n",
                                 "GameFlow::init",
                                 "class and script tables ready",
                                 "start-up textures kept\n",
                                 "Game::init done: 3 tips\n",
                                 "MainMenu.gui: 0\n",
                                 "Game::~Game\n",
                                 "renderer deleted\n",
                                 "framework deleted\n"};
    size_t last = 0;
    for (const char* step : order) {
        // Each search starts at the previous hit, so a step logged too early counts as missing.
        // After a miss the position stays, and the later steps are still checked from the last one
        // found.
        size_t at = log.find(step, last);
        EXPECT_NE(at, std::string::npos) << "\"" << step << "\" missing or out of order in:\n" << log;
        if (at != std::string::npos)
            last = at;
    }
}

// A failing start-up names itself, runs no loop and still frees the framework.
TEST_F(Entry, AFailedStartUpIsNamedAndEndsCleanly) {
    // Replaces the configuration from SetUp with a class name that is registered nowhere, so
    // creating the renderer fails.
    tree.write("bin/Game.cfg", testConfig("NoSuchRenderer"));
    ChildResult r = runInChild(
        [&] {
            VersionInfo info = versionRecord();
            int result = DemoMainProcedure(0.0f, &info, 999);
            std::printf("result %d framework %s\n", result, Framework::framework ? "yes" : "none");
            return 0;
        },
        env());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    size_t renderer = r.output.find("[Error] Cannot create renderer");
    size_t game = r.output.find("[Error] Cannot initialize Game");
    EXPECT_NE(renderer, std::string::npos) << r.output;
    EXPECT_NE(game, std::string::npos) << r.output;
    // The cause is reported first, then the start-up that failed because of it.
    EXPECT_LT(renderer, game);
    // The result is 0 here too, as after a normal run or a refusal, so a failure shows only in the
    // printed errors.
    EXPECT_NE(r.output.find("result 0 framework none\n"), std::string::npos) << r.output;
    // The menu's screen file was never loaded, so start-up stopped before the menu.
    EXPECT_EQ(tree.read("debug.txt").find("MainMenu.gui"), std::string::npos);
}

} // namespace
