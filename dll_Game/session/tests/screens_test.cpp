// Our own screens driven through the game flow's input route, headless on
// the recording sink: from the main menu to the world list, a match on
// "first", its autosave, the end of the match, the saved-game list, the load
// and the match running again from the save's tick.
#include "FakeInputDevice.h"
#include "FlowFixture.h"
#include "LuaChecks.h"

#include "framework/input/FilteredInput.h"
#include "framework/lua/EventReactor.h"
#include "framework/lua/LuaScript.h"
#include "gui/MBaseControl.h"
#include "gui/MCursor.h"
#include "gui/MGUIInterface.h"
#include "gui/tests/GuiFixtures.h"
#include "session/lua/GameLua.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace MsGUI;

using luachecks::alerts;

class ScreensTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        namespace fs = std::filesystem;
        const fs::path source(VX_SOURCE_DIR);
        fs::create_directories(tree.path("data/resources"));
        for (const char* folder : {"data/resources/gui", "data/resources/script"})
            fs::copy(source / folder, tree.path(folder), fs::copy_options::recursive);
        gamelua::clearWorldCache();
        fonts.reset(new guitest::FixedFontManager());
        input.init();
        game->input = &input;
        savedCursor = globalCursor;
        globalCursor = &cursor;
        sink.reset(new guitest::RecordingSink());
        gui = MGUIInterface::Instance();
        game->loadTips();
        game->initLuaStuff();
        GlobalScript.Register("_ALERT", luachecks::recordAlert);
        alerts().clear();
        gEventReactor.ExecuteAll();
    }
    void TearDown() override {
        gui->KillGUI();
        gui->CollectGarbage();
        gEventReactor.ClearAll();
        game->input = nullptr;
        globalCursor = savedCursor;
        sink.reset();
        fonts.reset();
        gamelua::clearWorldCache();
        FlowTest::TearDown();
    }

    void frame() {
        ++fw->frameCount;
        game->processInput(1.0f / 64);
        gEventReactor.ExecuteAll();
    }
    // A left click in the middle of the named control, as the player makes it.
    void clickOn(const char* name) {
        MBaseControl* c = gui->GetControl(name);
        ASSERT_NE(c, nullptr) << name;
        ASSERT_TRUE(gui->GetVisible(c->GetID())) << name << " is hidden";
        MPoint at;
        gui->GetAbsolutePosition(c->GetID(), &at);
        cursor.SetPosition(at.x + c->GetWidth() / 2, at.y + 10, 0);
        frame();
        device.button(3, true);
        frame();
        device.button(3, false);
        frame();
        ASSERT_EQ(alerts(), "") << name;
    }
    bool visible(const char* name) {
        MBaseControl* c = gui->GetControl(name);
        return c && gui->GetVisible(c->GetID());
    }
    std::string caption(const char* name) {
        MBaseControl* c = gui->GetControl(name);
        const char* s = c ? gui->GetValue(c->GetID()).GetString() : nullptr;
        return s ? s : "(none)";
    }

    std::unique_ptr<guitest::FixedFontManager> fonts;
    std::unique_ptr<guitest::RecordingSink> sink;
    FakeInputDevice device;
    FilteredInput input{&device, nullptr};
    MCursor cursor{&input};
    MCursor* savedCursor = nullptr;
    MGUIInterface* gui = nullptr;
};

TEST_F(ScreensTest, FromTheMainMenuToAMatchASaveAndBackAgain) {
    ASSERT_TRUE(visible("main_menu_frame")) << alerts();
    EXPECT_NE(caption("main_menu_version").find(game->getVersion()), std::string::npos);
    EXPECT_FALSE(caption("main_menu_tip").empty());

    clickOn("main_menu_single");
    ASSERT_TRUE(visible("world_list_frame"));
    EXPECT_FALSE(visible("main_menu_frame"));
    EXPECT_EQ(caption("world_list_row_1"), "First Light");
    EXPECT_FALSE(visible("world_list_row_2")) << "one single-player world";
    EXPECT_NE(caption("world_list_factions").find("wardens"), std::string::npos);

    clickOn("world_list_back");
    ASSERT_TRUE(visible("main_menu_frame"));
    clickOn("main_menu_single");
    clickOn("world_list_play");
    ASSERT_TRUE(game->playLaunched);
    EXPECT_TRUE(visible("match_frame"));
    EXPECT_EQ(game->gameState, GameFlow::PLAY);
    tick(40);
    const int savedTick = fw->getTickCount();
    ASSERT_TRUE(game->saveState("autosave_Alpha"));
    GlobalScript.DoString("mAnnounce('Hold the line')");
    gEventReactor.ExecuteAll();
    EXPECT_EQ(caption("match_announce"), "Hold the line");
    tick(10);

    clickOn("match_end");
    for (int i = 0; i < 4 && game->gameState != GameFlow::MENU; ++i)
        game->loop();
    gEventReactor.ExecuteAll();
    EXPECT_EQ(game->gameState, GameFlow::MENU);
    ASSERT_TRUE(visible("main_menu_frame"));

    clickOn("main_menu_load");
    ASSERT_TRUE(visible("save_list_frame"));
    EXPECT_NE(caption("save_list_row_1").find("Alpha"), std::string::npos) << caption("save_list_row_1");
    EXPECT_NE(caption("save_list_row_1").find("autosave"), std::string::npos);
    clickOn("save_list_row_1");
    EXPECT_EQ(game->gameState, GameFlow::PLAY) << tree.read("debug.txt");
    EXPECT_EQ(fw->getTickCount(), savedTick);
    EXPECT_TRUE(visible("match_frame"));
    tick(5);
    EXPECT_EQ(fw->getTickCount(), savedTick + 5);
}

TEST_F(ScreensTest, QuitEndsTheGame) {
    clickOn("main_menu_quit");
    EXPECT_TRUE(game->quit);
}

} // namespace
