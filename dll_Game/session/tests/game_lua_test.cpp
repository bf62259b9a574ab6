/*
 * Exercises the game's Lua functions from both sides. The fixture builds a run tree with extra
 * worlds, registers the functions on GlobalScript and loads a script of check functions. A test
 * then prepares C++ state or globals, calls a check through run(), number() or text(), and often
 * reads the result back from the game, the match state or the GUI singletons. The world cache, the
 * selection timing, the alerts and those singletons outlive a single test, so fixture and tests
 * reset what they depend on. Values the script compares against must be set as globals before it
 * runs.
 */
#include "FlowFixture.h"
#include "LuaChecks.h"

#include "foundation/TextScrambler.h"
#include "framework/Framework.h"
#include "lua/EventReactor.h"
#include "lua/LuaScript.h"
#include "gui/MCameraOrders.h"
#include "interface/MCameraManager.h"
#include "interface/MGameOrderDispatcher.h"
#include "interface/MGuiInfoCollector.h"
#include "flow/luafunctions/LuaFunctions.h"
#include "core/MapLocation.h"
#include "core/Player.h"
#include "core/WorldDef.h"
#include "session/lua/GameLua.h"
#include "core/DNA.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using luachecks::alerts;
using luachecks::number;
using luachecks::run;
using luachecks::text;

// The game's Lua functions on GlobalScript over a run tree of worlds and
// saves, driven by game_lua_test.lua.
class GameLuaTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        namespace fs = std::filesystem;
        // Worlds cached from an earlier test would hide the folders created below, so the cache is
        // emptied before the tree is filled.
        gamelua::clearWorldCache();
        gamelua::resetSelectionTiming();
        // Hidden worlds, one the profile unlocks (its case differs), a test
        // world and a broken one.
        for (const char* name : {"secret", "vault", "_test"}) {
            fs::copy(tree.path("worlds/first"), tree.path(std::string("worlds/") + name),
                     fs::copy_options::recursive);
        }
        for (const char* name : {"secret", "vault"}) {
            std::string def = tree.path(std::string("worlds/") + name + "/def.txt");
            std::ifstream in(def);
            std::stringstream text;
            text << in.rdbuf();
            std::string s = text.str();
            // 28 is the length of the searched text: the key padded to 26 columns plus "no". If
            // the copied definition lacks that exact line, find() gives npos and replace() throws,
            // so a changed column width in the first world's file stops the setup here.
            s.replace(s.find("hidden                    no"), 28, "hidden                    yes");
            // The whole file is already in s, so truncating it loses nothing. The temporary stream
            // is flushed and closed at the end of the statement, before any lookup reads the
            // definition.
            std::ofstream(def) << s;
        }
        // The folder stays without a def.txt, which is what makes loading this world fail.
        fs::create_directories(tree.path("worlds/broken"));
        tree.write("data/ok.lua", "DOFILE_RAN = 1\n");

        // The qualified name binds the call to GameFlow's own version, whatever override the
        // object's class may have. The game functions are registered on GlobalScript after it.
        static_cast<GameFlow*>(game)->GameFlow::initLuaStuff();
        gamelua::registerGameLua(GlobalScript, game);
        // Installed before the script is loaded, so that errors raised while loading are recorded
        // and can be printed by the assertion below.
        GlobalScript.Register("_ALERT", luachecks::recordAlert);
        alerts().clear();
        ASSERT_TRUE(luachecks::loadScript(VX_SOURCE_DIR "/dll_Game/session/tests/game_lua_test.lua"))
            << alerts();
        set("VERSION_TEXT", game->getVersion());
        setNumber("PROFILE_ID", profile->getId());
    }
    void TearDown() override {
        gamelua::clearWorldCache();
        FlowTest::TearDown();
    }

    // The push and lua_setglobal, which pops the value, leave the Lua stack balanced.
    void set(const char* name, const char* value) {
        lua_pushstring(GlobalScript, value);
        lua_setglobal(GlobalScript, name);
    }
    void setNumber(const char* name, double value) {
        lua_pushnumber(GlobalScript, value);
        lua_setglobal(GlobalScript, name);
    }
    // Creates a save folder of the current profile. Empty params leave the folder without its
    // game_launch_params.txt, which differs from a file with no content.
    void saveFolder(const std::string& name, const std::string& params) {
        const std::string folder = "save/" + std::to_string(profile->getId()) + "/" + name;
        std::filesystem::create_directories(tree.path(folder));
        if (!params.empty())
            tree.write(folder + "/game_launch_params.txt", params);
    }
};

TEST_F(GameLuaTest, CountsAndKindsRaiseTheirMessages) {
    run("count_errors()");
}

TEST_F(GameLuaTest, ProgramFunctionsAndThePathRuleOfScripts) {
    run("program()");
    EXPECT_EQ(std::string(game->GetSessionName()), "Night raid");
}

TEST_F(GameLuaTest, TheMainLoopIsNotRunWhileAReloadIsPending) {
    // The reload has to be signalled before the script runs, since the check is about the pending
    // state.
    game->signalGuiReload();
    run("reload_pending()");
}

TEST_F(GameLuaTest, DoStringKeepsTheCollectionThreshold) {
    lua_setgcthreshold(GlobalScript, 4096);
    // The threshold is read back instead of assuming 4096, so the comparison holds for whatever
    // value the library stored. The 20000 tables give the collector work in between.
    const int before = lua_getgcthreshold(GlobalScript);
    EXPECT_EQ(number("mDoString(\"local t = {} for i = 1, 20000 do t[i] = {i} end\")"), 0);
    EXPECT_EQ(lua_getgcthreshold(GlobalScript), before);
}

TEST_F(GameLuaTest, WorldListsSkipTestHiddenAndBrokenWorlds) {
    // Must run before show_worlds is set, while both hidden worlds are still locked.
    run("worlds_locked()");
    std::string unlocked;
    // The profile holds the list in scrambled form. SECRET differs from the folder's name in case,
    // Other matches no world of the tree, and vault is left out of the list.
    ezCrypt("Other;SECRET", unlocked);
    profile->setString("show_worlds", unlocked.c_str());
    run("worlds_unlocked()");
}

TEST_F(GameLuaTest, TheWorldCacheLoadsEachNameOnceAndNeverRetriesAFailure) {
    gamelua::WorldRef a, b;
    // A world that fails to load still counts as found: the lookup returns true and the caller has
    // to test def->loaded.
    ASSERT_TRUE(gamelua::lookupWorld("broken", a));
    EXPECT_FALSE(a.def->loaded);
    // The folder gets its definition later: the failure stands for the process.
    tree.write("worlds/broken/def.txt", lines("worlds/first/def.txt").empty() ? "" : "version 1\n");
    ASSERT_TRUE(gamelua::lookupWorld("broken", b));
    EXPECT_EQ(a.def, b.def);
    EXPECT_FALSE(b.def->loaded);
    // The serial rises with a repeated lookup too, even though the cached definition is the same
    // object.
    EXPECT_EQ(b.serial, a.serial + 1);
    // A name outside the worlds folder is never looked up.
    for (const char* name : {"../first", "..", "a/b", "", "/etc"})
        EXPECT_FALSE(gamelua::lookupWorld(name, a)) << name;
    // The refused names leave the serial where b's lookup put it.
    EXPECT_EQ(gamelua::worldSerial(), b.serial);
}

TEST_F(GameLuaTest, TheSaveListReadsItsFoldersAndSkipsWhatDoesNotMatch) {
    // The first two folders differ in form: quoted against bare values, mixed against upper case
    // keys, and a line without a value. The later entries each break one thing: no @ in the name,
    // version 7 instead of 1, no world name, no params file, a path as world name, an unknown
    // world, and a plain file in place of a folder.
    saveFolder("autosave_Alpha@1234", "gWorldName                \"first\"\nworldVersion              1\n");
    tree.write("save/" + std::to_string(profile->getId()) + "/autosave_Alpha@1234/preview.jpg", "jpg");
    saveFolder("Gamma@55", "GWORLDNAME first\nnoblank\nWORLDVERSION 1\n");
    saveFolder("NoAt", "gWorldName first\nworldVersion 1\n");
    saveFolder("Old@1", "gWorldName first\nworldVersion 7\n");
    saveFolder("Lost@2", "worldVersion 1\n");
    saveFolder("Empty@3", "");
    saveFolder("Crafted@4", "gWorldName ../../worlds/first\nworldVersion 1\n");
    saveFolder("Gone@5", "gWorldName nowhere\nworldVersion 1\n");
    tree.write("save/" + std::to_string(profile->getId()) + "/File@6", "not a folder");
    run("saves()");
}

TEST_F(GameLuaTest, TheSaveParamsReader) {
    // A version of -1 stands for none read. Keys match in any case, leading quotes are skipped and
    // the name ends at the next quote, so ""first"x" gives first. A number ends at its first
    // non-digit: 12abc gives 12.
    struct Case {
        const char* text;
        const char* world;
        long version;
    } cases[] = {
        {"gWorldName \"first\"\nworldVersion 3\n", "first", 3},
        {"gworldname    \"\"first\"x\"\r\n", "first", -1},
        {"gWorldName\nworldVersion\n", "", -1},
        {"other a\nworldVersion 12abc\n", "", 12},
        {"", "", -1},
    };
    for (const Case& c : cases) {
        gamelua::SaveWorld s = gamelua::readSaveWorld(c.text);
        EXPECT_EQ(s.world, c.world) << c.text;
        EXPECT_EQ(s.version, c.version) << c.text;
    }
}

TEST_F(GameLuaTest, TheTokenSplitter) {
    EXPECT_EQ(gamelua::splitTokens(";;a;;b;", ";"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(gamelua::splitTokens("", ";").empty());
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += "x;";
    // Of 300 tokens 256 are kept, and a token of 400 characters is cut to 255.
    EXPECT_EQ(gamelua::splitTokens(many.c_str(), ";").size(), 256u);
    EXPECT_EQ(gamelua::splitTokens(std::string(400, 'y').c_str(), ";")[0].size(), 255u);
}

TEST_F(GameLuaTest, WorldInfoOfTheCurrentWorld) {
    ASSERT_TRUE(game->HostSinglePlayerGame("first"));
    setNumber("NUMCOLORS", state->numColors);
    run("world_info()");
}

TEST_F(GameLuaTest, SinglePlayerLobbyWithoutASession) {
    ASSERT_TRUE(game->HostSinglePlayerGame("first"));
    std::snprintf(game->getMyParticipantInfo()->name, 32, "Ilse");
    setNumber("MY_SLOT", game->getMyParticipantInfo()->slot);
    run("lobby()");
    EXPECT_EQ(text("mHostSinglePlayerGame(\"../first\")"), "(none)") << "nil for a name outside the worlds";
}

TEST_F(GameLuaTest, The55Constants) {
    run("constants()");
}

TEST_F(GameLuaTest, GeneRulesUpToTheFirstBadOne) {
    run("gene_rules()");
    EXPECT_EQ(state->geneDropRules.getNumRules(), 2);
    run("mGameClearGeneRules()");
    EXPECT_EQ(state->geneDropRules.getNumRules(), 0);
}

TEST_F(GameLuaTest, GenesGoToTheLocalOrTheNamedParty) {
    ASSERT_TRUE(hostAndLaunch("first"));
    const int me = state->GetActivePlayerID();
    ASSERT_GE(me, 0);
    party(2, 3);
    // Sizes are taken before the script runs because launching may already have filled the pools;
    // the checks below compare the growth.
    const int mine = state->players[me].genePool->getSize();
    const int theirs = state->players[2].genePool->getSize();
    run("genes()");
    EXPECT_EQ(state->players[me].genePool->getSize(), mine + 2);
    EXPECT_EQ(state->players[2].genePool->getSize(), theirs + 1);
}

TEST_F(GameLuaTest, AnnouncementsDoublePercentsAndTurnBackslashes) {
    ASSERT_TRUE(hostAndLaunch("first"));
    posted();
    // Four backslashes here are two in the Lua source and one in the Lua string, which is posted
    // as a slash: a\b becomes a/b.
    run("mAnnounce(\"a\\\\b 50%\")");
    bool seen = false;
    for (const Announcement& a : state->announcements)
        if (std::string(a.text).find("a/b 50%") != std::string::npos)
            seen = true;
    EXPECT_TRUE(seen);
    // A long text is cut: nothing is written past the buffer.
    run("mAnnounce(strrep(\"%\", 5000))");
}

TEST_F(GameLuaTest, CameraControlOnlyNilDisables) {
    MCameraManager* camera = MCameraManager::Instance();
    // The nil cases sit between the others so that 0 and "no" each have to switch the control back
    // on; a leftover state would not pass.
    struct Case {
        const char* arg;
        bool enabled;
    } cases[] = {{"nil", false}, {"0", true}, {"nil", false}, {"\"no\"", true}, {"{}", true}};
    for (const Case& c : cases) {
        run(std::string("mEnableCameraControl(") + c.arg + ")");
        EXPECT_EQ(camera->IsCameraControlEnabled(), c.enabled) << c.arg;
    }
}

TEST_F(GameLuaTest, CameraMovesAreTruncatedAndSaturated) {
    MsGUI::MCameraOrders* orders = MsGUI::MCameraOrders::Instance();
    // Fractions are cut toward zero, so -2.9 gives -2. Values beyond int are clamped, as
    // converting them directly is undefined in C++. The string '3' counts as a number, while 'x'
    // gives 0.
    struct Case {
        const char* args;
        int x, y;
    } cases[] = {{"1.9, -2.9", 1, -2}, {"1e300, -1e300", INT_MAX, INT_MIN}, {"'3', 'x'", 3, 0}};
    for (const Case& c : cases) {
        run(std::string("mCameraMove(") + c.args + ")");
        int x = 0, y = 0;
        orders->GetMoveDirection(x, y);
        EXPECT_EQ(x, c.x) << c.args;
        EXPECT_EQ(y, c.y) << c.args;
    }
}

TEST_F(GameLuaTest, SelectionGroupsKeepEachUnitInOneGroupAndRefocusWithinFiveTicks) {
    MsGUI::MGuiInfoCollector* gui = MsGUI::MGuiInfoCollector::Instance();
    MCameraManager* camera = MCameraManager::Instance();
    // Group 0 is the current selection, from which the numbered groups are filled.
    Group* current = gui->GetSelectionGroup(0);
    const Handle a(1, 11), b(2, 12);
    current->clear();
    EXPECT_EQ(number("mCreateSelction_1()"), 0) << "nothing selected";
    EXPECT_EQ(number("mAddToSelction_1()"), 0);
    current->add(a);
    current->add(b);
    EXPECT_EQ(number("mCreateSelction_1()"), 1);
    EXPECT_EQ(gui->GetSelectionGroup(1)->getSize(), 2);
    current->clear();
    current->add(b);
    EXPECT_EQ(number("mCreateSelction_2()"), 1);
    EXPECT_FALSE(gui->GetSelectionGroup(1)->contains(b)) << "moved to group 2";
    EXPECT_TRUE(gui->GetSelectionGroup(1)->contains(a));
    current->clear();
    current->add(a);
    EXPECT_EQ(number("mAddToSelction_3()"), 1) << "group 3 was empty";
    current->add(b);
    // The result is 1 when the group was empty before and 0 here, although b is added. a is
    // already a member and is not stored twice, so the size becomes 2.
    EXPECT_EQ(number("mAddToSelction_3()"), 0);
    EXPECT_EQ(gui->GetSelectionGroup(3)->getSize(), 2);
    EXPECT_TRUE(gui->GetSelectionGroup(1)->isEmpty());
    EXPECT_TRUE(gui->GetSelectionGroup(2)->isEmpty());

    // Activations: (group, ticks since the start) and whether the camera turns.
    struct Case {
        int group;
        int tick;
        // The same group again after 5 ticks turns the camera, after 6 (105 to 111) it does not.
        // At 113 just 2 ticks have passed since group 3's last activation, but group 2 came in
        // between, so it counts as a first one.
        bool focus;
    } cases[] = {{3, 100, false}, {3, 105, true}, {3, 111, false}, {2, 112, false}, {3, 113, false}};
    for (const Case& c : cases) {
        fw->tickCount = c.tick;
        // Empties the queued focus, so that one left by the previous case is not taken for a new
        // one.
        camera->QueueFocus(Group());
        run("mActivateSelection_" + std::to_string(c.group) + "()");
        EXPECT_EQ(!camera->GetQueuedFocus().isEmpty(), c.focus) << c.group << " at " << c.tick;
        EXPECT_EQ(current->getSize(), gui->GetSelectionGroup(c.group)->getSize());
    }
    run("mSignalEndGame()");
    for (int n = 0; n < 6; ++n)
        EXPECT_TRUE(gui->GetSelectionGroup(n)->isEmpty()) << n;
}

TEST_F(GameLuaTest, AssistanceSetsTheOrderStateAndHandlesTheDiplomacyEntry) {
    MsGUI::MGameOrderDispatcher* orders = MsGUI::MGameOrderDispatcher::Instance();
    run("mSerachForAssistance(4.9)");
    EXPECT_EQ(orders->GetOrderState(), 7);
    EXPECT_EQ(orders->GetAssistantID(), 4);
    auto& list = MsGUI::MGuiInfoCollector::Instance()->GetDiplomacyList();
    list.clear();
    list.push_back({4, 100, false, 0});
    fw->tickCount = 50;
    // Static because a lambda without captures can still reach it, and only such a lambda converts
    // to a plain function pointer. It is reset below for repeated runs in one process.
    static int updates;
    updates = 0;
    auto count = [](const std::vector<EventData>& args, void*) {
        if (!args.empty() && (int)args[0] == 3)
            ++updates;
    };
    gEventReactor.registerHandler("UpdateDiplomatList", count, nullptr);
    run("mDismissAssistance(4)");
    // Delivers the pending events, so it has to come before the handler is unregistered.
    gEventReactor.ExecuteAll();
    gEventReactor.unregisterHandler("UpdateDiplomatList", count);
    EXPECT_EQ(orders->GetOrderState(), 0);
    EXPECT_TRUE(list[0].handled);
    EXPECT_EQ(list[0].time, (int)(50 * fw->getTickLength()));
    EXPECT_EQ(updates, 1);
    // The list belongs to a singleton, and the entry would otherwise reach later tests.
    list.clear();
}

TEST_F(GameLuaTest, StarMapJumpAndTheLocalPartysStatus) {
    ASSERT_TRUE(hostAndLaunch("first"));
    luafunctions::setGlobalText("TXT_GAME_PLANET_CURRENT_OBJECTIVE", " (objective)");
    luafunctions::setGlobalText("TXT_GAME_PLANET_NOT_AVAIABLE", " (closed)");
    // The test's two locations alone, whatever the world names.
    for (MapLocation* m : state->mapLocations)
        delete m;
    // The vector holds raw pointers, so the loop above deletes the objects before the entries are
    // dropped.
    state->mapLocations.clear();
    state->mapLocations.push_back(new MapLocation("alpha", 1));
    state->mapLocations.push_back(new MapLocation("beta", 2));
    state->mapLocations[0]->status = 3;
    state->mapLocations[1]->status = 1;
    state->currentLocation = 1;
    run("star_map()");

    const int me = state->GetActivePlayerID();
    // The ID is used as an index into players, so a negative one must stop the test here.
    ASSERT_GE(me, 0);
    state->players[me].victoryStatus = Player::VICTORIOUS;
    setNumber("ACTIVE", me);
    run("match_state()");

    MsGUI::MGuiInfoCollector* gui = MsGUI::MGuiInfoCollector::Instance();
    // Both selections are filled first, so that finding them empty afterwards shows the jump
    // cleared them.
    gui->GetSelectionGroup(0)->add(Handle(1, 11));
    gui->GetActiveSelection()->add(Handle(1, 11));
    run("mJumpToPlanet(2)");
    EXPECT_TRUE(gui->GetSelectionGroup(0)->isEmpty());
    EXPECT_TRUE(gui->GetActiveSelection()->isEmpty());
    // The cut-scene's end goes out only to listeners.
    run("mSignalCutsceneEnd()");
}
