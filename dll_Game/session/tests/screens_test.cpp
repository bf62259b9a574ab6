// Our own screens driven through the game flow's input route, headless on
// the recording sink: from the main menu to the world list, a match on
// "first", its autosave, the end of the match, the saved-game list, the load
// and the match running again from the save's tick; a local-network game
// hosted through the screens on 127.74.64.1 and joined by a tools/matchrun
// guest, up to the start signal on both.
#include "../../../plugins/renderer_gl/tests/GLTestWindow.h"
#include "FakeInputDevice.h"
#include "SdlTestEvents.h"
#include "FlowFixture.h"
#include "LuaChecks.h"
#include "PlayerTree.h"
#include "PrivateNetwork.h"

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "foundation/Timer.h"
#include "platform/NetTransport.h"
#include "platform/Time.h"
#include "session/GameSpyClient.h"

#include "drivers/SdlInputDevice.h"
#include "flow/EngineStartup.h"
#include "graphics/FontManager.h"
#include "graphics/ITexture.h"
#include "graphics/ITextureManager.h"
#include "input/FilteredInput.h"
#include "lua/EventReactor.h"
#include "lua/LuaScript.h"
#include "gui/MBaseControl.h"
#include "gui/MControlDescription.h"
#include "gui/MCursor.h"
#include "gui/MGUIInterface.h"
#include "gui/MGraphicElement.h"
#include "interface/InGameDrawCallbacks.h"
#include "graphics/physics/SimClock.h"
#include "view/PolarCamera.h"
#include "interface/MCameraManager.h"
#include "interface/MGameOrderDispatcher.h"
#include "interface/MGuiInfoCollector.h"
#include "interface/MGuiMiniMapInfo.h"
#include "interface/info/MPlayerInfo.h"
#include "gui/tests/GuiFixtures.h"
#include "script/Event.h"
#include "script/Func.h"
#include "script/builtins/Builtins.h"
#include "scriptlib/GameClasses.h"
#include "core/GameState.h"
#include "core/MapLocation.h"
#include "foundation/Collection.h"
#include "graphics/Effect.h"
#include "session/lua/GameLua.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/EngineClasses.h"
#include "world/EntityType.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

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

    // What the window system hands the input device before a frame.
    virtual void pump() {}
    void frame() {
        ++fw->frameCount;
        pump();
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

// Play shows the battle screen under the match bar, its view painted by the
// battle view's callback and every panel the interface fills registered.
TEST_F(ScreensTest, PlayShowsTheBattleScreenWithItsPanelsRegistered) {
    clickOn("main_menu_single");
    clickOn("world_list_play");
    ASSERT_TRUE(game->playLaunched);
    gEventReactor.ExecuteAll();
    EXPECT_TRUE(visible("match_frame"));
    EXPECT_TRUE(visible("battle_view")) << alerts();
    MsGUI::MGuiInfoCollector* collector = MsGUI::MGuiInfoCollector::Instance();
    MBaseControl* view = collector->GetInfoControl(MsGUI::MAIN_GAME_SCREEN);
    ASSERT_TRUE(view);
    EXPECT_EQ(view, gui->GetControl("battle_view"));
    ASSERT_TRUE(view->GetSkin());
    EXPECT_EQ(view->GetSkin()->GetRenderFunction(), &MsGUI::ingamedraw::RenderBattleView);
    for (int index : {2, 3, 4, 5, 6, 10, 11, 12, 14, 15, 17, 42, 45, 46, 56, 61, 62, 69, 74, 75, 76, 77, 78})
        EXPECT_TRUE(collector->GetInfoControl(index)) << "control " << index;
    EXPECT_TRUE(gui->GetControl("WeaponInfoFrame"));
    // Showing the view leaves its closed pages and templates hidden, so
    // they never catch the mouse over the battle.
    EXPECT_TRUE(visible("battle_minimap"));
    for (const char* closed :
         {"battle_lab", "battle_trade", "WeaponInfoFrame", "battle_ship_tooltip", "battle_order_17"})
        EXPECT_FALSE(visible(closed)) << closed;
    // Tooltip refreshes with nothing under the mouse leave empty texts.
    gEventReactor.postEvent("UpdateASctiveToolTip");
    gEventReactor.postEvent("UpdateGeneToolTip");
    gEventReactor.ExecuteAll();
    EXPECT_EQ(caption("battle_ship_tooltip_text"), "");
    EXPECT_EQ(caption("battle_gene_tooltip_text"), "");
    tick(5);
    EXPECT_EQ(alerts(), "");

    // A script's fade is reported done once it has played its second: the
    // order processor answers the waiting script with event 7 carrying the
    // request id.
    fw->messenger->registerListener(7);
    gEventReactor.postEvent("UIORD_FadeScreen", EventData(23), EventData(1.0), EventData(0.5));
    gEventReactor.ExecuteAll();
    for (int i = 0; i < 70; ++i)
        frame();
    gEventReactor.ExecuteAll();
    tick(1);
    bool reported = false;
    const int n = fw->messenger->pollEvent(7);
    for (int i = 0; i < n; ++i) {
        const Message* m = fw->messenger->getEventCollection()[size_t(i)];
        reported = reported || (m->parameters[0].getInt() == 41 && m->parameters[2].getInt() == 23);
    }
    fw->messenger->unregisterListener(7);
    EXPECT_TRUE(reported) << alerts();
}

// The requests the scripts and the interface post open and close the
// in-game pages and fill their labels; none shows a closed template.
TEST_F(ScreensTest, TheInGamePagesFollowTheirShowAndHideRequests) {
    clickOn("main_menu_single");
    clickOn("world_list_play");
    ASSERT_TRUE(game->playLaunched);
    gEventReactor.ExecuteAll();
    tick(3);
    MsGUI::MGuiInfoCollector* collector = MsGUI::MGuiInfoCollector::Instance();
    auto post = [](const char* event, std::vector<EventData> args) {
        switch (args.size()) {
        case 0:
            gEventReactor.postEvent(event);
            break;
        case 1:
            gEventReactor.postEvent(event, args[0]);
            break;
        default:
            gEventReactor.postEvent(event, args[0], args[1]);
            break;
        }
        gEventReactor.ExecuteAll();
    };
    const struct {
        const char* event;
        std::vector<EventData> args;
        const char* control;
        bool shown;
    } cases[] = {
        {"SHOW_LABORATORY", {EventData(1)}, "battle_lab", true},
        {"SHOW_LABORATORY", {EventData(1)}, "lab_pool", true},
        {"SHOW_LABORATORY", {}, "battle_lab", false},
        {"SHOW_TRADING", {EventData(1)}, "battle_trade", true},
        {"SHOW_TRADING", {}, "battle_trade", false},
        {"SHOW_DIPLOMACY_ROOM", {EventData(1)}, "diplomacy_room", true},
        {"SHOW_DIPLOMACY_ROOM", {EventData(1)}, "diplomacy_answers", false},
        {"SHOW_DIPLOMACY_ANSWER_BUTTONS", {EventData(1)}, "diplomacy_yes", true},
        {"SHOW_DIPLOMACY_ROOM", {}, "diplomacy_answers", false},
        {"SHOW_DIPLOMACY_ROOM", {}, "diplomacy_room", false},
        {"SHOW_HUD", {}, "battle_bar", false},
        {"SHOW_HUD", {}, "battle_minimap", false},
        {"SHOW_HUD", {EventData(1), EventData(1)}, "battle_bar", true},
        {"SHOW_HUD", {EventData(1), EventData(1)}, "battle_minimap", true},
        {"SHOW_BATTLEVIEW", {}, "battle_view", false},
        {"SHOW_BATTLEVIEW", {EventData(1)}, "battle_view", true},
        {"RenderNonPlayerShip", {}, "battle_inspect", true},
        {"StopRenderNonPlayerShip", {}, "battle_inspect", false},
        {"SHOW_LOADING_SCREEN", {EventData(1)}, "battle_loading", true},
        {"SHOW_LOADING_SCREEN", {}, "battle_loading", false},
        // No menu is open in the interface: the frame shows without products.
        {"EACTIVATE_PRODUCE_MENU", {}, "produce_menu", true},
        {"EACTIVATE_PRODUCE_MENU", {}, "produce_button_1", false},
        {"ECLOSE_PRODUCE_MENU", {}, "produce_menu", false},
    };
    for (const auto& c : cases) {
        post(c.event, c.args);
        EXPECT_EQ(visible(c.control), c.shown) << c.event << "(" << c.args.size() << ") " << c.control;
        for (const char* closed :
             {"WeaponInfoFrame", "battle_order_17", "battle_ship_tooltip", "battle_group_1"})
            EXPECT_FALSE(visible(closed)) << closed << " after " << c.event;
        for (int index :
             {MsGUI::EMPTY_GENE_SLOT_TEMPLATE, MsGUI::TRADE_GENE_TEMPLATE, MsGUI::GENE_ICON_TEMPLATE})
            EXPECT_FALSE(gui->GetVisible(collector->GetInfoControl(index)->GetID()))
                << index << " after " << c.event;
    }

    // Texts: the speaker's title, each side's blood and offer in a trade.
    post("SHOW_DIPLOMACY_ROOM_TITLE", {EventData(1), EventData("hail the rim")});
    EXPECT_EQ(caption("diplomacy_title"), "hail the rim");
    post("SHOW_DIPLOMACY_ROOM_TITLE", {EventData(0)});
    EXPECT_EQ(caption("diplomacy_title"), "");
    post("BLOOD_AMOUNT_CHANGED", {EventData(0), EventData(512.75)});
    post("BLOOD_AMOUNT_CHANGED", {EventData(1), EventData(20.0)});
    post("BLOOD_VALUE_CHANGED", {});
    EXPECT_EQ(caption("trade_our_blood"), "blood 512");
    EXPECT_EQ(caption("trade_their_blood"), "blood 20");
    EXPECT_EQ(caption("trade_our_offer"), "offer 0");

    // The diplomat list: one row for each party the interface lists.
    post("UpdateDiplomatList", {EventData(2)});
    const size_t met = std::min<size_t>(collector->GetPlayerNames().size(), 8);
    for (size_t k = 1; k <= 8; ++k)
        EXPECT_EQ(visible(("diplomat_" + std::to_string(k)).c_str()), k <= met) << "row " << k;
    EXPECT_EQ(alerts(), "");
}

// The world "first" on the data's own prototypes (the engine's catalog,
// not the fixture's): its fleet is there after the launch, a ship is picked
// with the left button on its screen point and a right click on empty space
// moves it.
class FirstWorldPlayTest : public ScreensTest {
protected:
    // Before the catalog loads the ships' icons and bodies.
    virtual void prepare() {}
    void SetUp() override {
        ScreensTest::SetUp();
        prepare();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The ships' bodies and the world's sky.
        std::filesystem::copy(std::filesystem::path(VX_SOURCE_DIR) / "data/resources/bodies",
                              tree.path("data/resources/bodies"), std::filesystem::copy_options::recursive);
        // The engine's kinds (the sequences) and its catalog of the data's prototypes, as at start-up.
        registerEngineClasses();
        installPrototypeCatalog();
        // The script functions and events the world's sequences call, and
        // the order tables its ships name.
        if (Func::getFuncId("AutoSaveGame") < 0) {
            ASSERT_TRUE(Func::init()) << Func::initError();
        }
        bindEngineFuncs();
        registerGameFunctions();
        Event::init();
        ASSERT_TRUE(game->initPermanentGameTables());
    }
    void TearDown() override {
        ScreensTest::TearDown();
        unregisterEngineClasses();
        installPrototypeCatalog();
    }
    // Ticks with the interface's steps, each followed by the frame's
    // collection pass, as the game loop runs them.
    struct Steps : TickDriver::Interface {
        Game* game = nullptr;
        void flush() override { game->userInterfaceFlush(); }
        void advance() override { game->userInterfaceAdvance(); }
    };
    void play(int n) {
        Steps steps;
        steps.game = game;
        for (int i = 0; i < n; ++i) {
            TickDriver::tick(&steps);
            game->userInterfaceUpdate();
        }
    }
    void press(int button) {
        device.button(button, true);
        frame();
        device.button(button, false);
        frame();
    }
    // An own ship shown in the open part of the view, clear of the panels;
    // with a prototype name, only a ship of that prototype.
    const MsGUI::MGuiObjectInfo* ownShipOnScreen(const char* proto = nullptr) {
        const MsGUI::MGuiObjectInfo* found = nullptr;
        for (const auto& kv : MsGUI::MGuiInfoCollector::Instance()->GetVisibleObjects()) {
            const MsGUI::MGuiObjectInfo& o = kv.second;
            Handle h = o.handle;
            Entity* e = fw->world->getEntity(h);
            // Any own ship well inside the view, or the named one clear of
            // the bars at the bottom and the lists at the right.
            const bool open =
                proto ? o.screen[0] > 20 && o.screen[0] < 990 && o.screen[1] > 264 && o.screen[1] < 860
                      : o.screen[0] > 300 && o.screen[0] < 1000 && o.screen[1] > 300 && o.screen[1] < 800;
            if (o.relation == MsGUI::MGuiObjectInfo::OWN && o.onScreen && open &&
                (o.objectClass & (MsGUI::MGuiObjectInfo::SHIP | MsGUI::MGuiObjectInfo::MOTHERSHIP)) && e &&
                (!proto || std::string(e->getProtoName()) == proto))
                found = &o;
        }
        return found;
    }
    // The point of the open view (in cursor coordinates) farthest from
    // every object shown: a right click there names a place, not a ship.
    void openSpace(int& x, int& y) {
        long best = -1;
        for (int cy = 300; cy <= 760; cy += 20)
            for (int cx = 300; cx <= 980; cx += 20) {
                long nearest = 1L << 30;
                for (const auto& kv : MsGUI::MGuiInfoCollector::Instance()->GetVisibleObjects()) {
                    const MsGUI::MGuiObjectInfo& o = kv.second;
                    const long dx = cx - long(o.screen[0]), dy = cy - (1024 - long(o.screen[1]));
                    if (o.onScreen)
                        nearest = std::min(nearest, dx * dx + dy * dy);
                }
                if (nearest > best) {
                    best = nearest;
                    x = cx;
                    y = cy;
                }
            }
    }
    // A left click on the object's screen point: the record's y counts
    // upward, the cursor's downward.
    void clickOnObject(const MsGUI::MGuiObjectInfo& o) {
        cursor.SetPosition(int(o.screen[0]), 1024 - int(o.screen[1]), 0);
        frame();
        press(3);
    }
};

TEST_F(FirstWorldPlayTest, AShipIsPickedAndMovedWithTheMouse) {
    clickOn("main_menu_single");
    clickOn("world_list_play");
    ASSERT_TRUE(game->playLaunched);
    play(5);
    // The start sequence names the world's play area; the interface
    // collects units only inside one.
    MsGUI::MGuiInfoCollector* collector = MsGUI::MGuiInfoCollector::Instance();
    ASSERT_NE(collector->GetGamePlayArea().get(), nullptr) << "first defines its play area";
    const float home[3] = {120.0f, 0.0f, -60.0f};
    EXPECT_TRUE(collector->IsObjectInGamePlayArea(home)) << "the home ark inside it";
    frame();
    int own = 0;
    const int it = fw->world->openIterator(nullptr);
    while (Entity* e = fw->world->nextEntity(it))
        own += e->getPlayer() == 0 ? 1 : 0;
    fw->world->closeIterator(it);
    ASSERT_GT(own, 0) << "the launched world holds no fleet\n" << tree.read("debug.txt");

    const MsGUI::MGuiObjectInfo* target = ownShipOnScreen();
    ASSERT_TRUE(target) << collector->GetVisibleObjects().size() << " objects collected";
    const Handle picked = target->handle;
    clickOnObject(*target);
    ASSERT_EQ(collector->GetPlayerSelection(0)->getSize(), 1) << alerts();
    EXPECT_TRUE(collector->GetPlayerSelection(0)->getMember(0) == picked);

    int x = 0, y = 0;
    openSpace(x, y);
    cursor.SetPosition(x, y, 0);
    frame();
    press(4);
    play(3);
    Handle h = picked;
    Entity* ship = fw->world->getEntity(h);
    ASSERT_TRUE(ship);
    EXPECT_NE(shipOf(ship)->publishedOrder.code, -1) << alerts();
    EXPECT_EQ(alerts(), "");
}

// The home hive picked with the mouse shows its order panel from its order
// files; its produce button opens the production menu with the hive's
// products, a product's button makes one, and the selection stored in a
// group gets the group's button until the group empties.
TEST_F(FirstWorldPlayTest, TheHivesProductionMenuMakesAShipAndTheSelectionIsStoredInAGroup) {
    clickOn("main_menu_single");
    clickOn("world_list_play");
    ASSERT_TRUE(game->playLaunched);
    play(5);
    frame();
    MsGUI::MGuiInfoCollector* collector = MsGUI::MGuiInfoCollector::Instance();
    const MsGUI::MGuiObjectInfo* hive = ownShipOnScreen("hive");
    ASSERT_TRUE(hive) << "the home hive is not on the screen";
    const Handle picked = hive->handle;
    clickOnObject(*hive);
    ASSERT_EQ(collector->GetPlayerSelection(0)->getSize(), 1) << alerts();
    EXPECT_TRUE(collector->GetPlayerSelection(0)->getMember(0) == picked);
    play(1);
    frame();
    for (int button : {MsGUI::STOP_ORDER_BUTTON, MsGUI::MOVE_ORDER_BUTTON, MsGUI::PRODUCE_ORDER_BUTTON})
        EXPECT_TRUE(visible(("battle_order_" + std::to_string(button)).c_str())) << "button " << button;

    clickOn("battle_order_21");
    ASSERT_TRUE(visible("produce_menu"));
    // The hive makes darts, lancers, wardens, menders and shapers.
    EXPECT_TRUE(visible("produce_button_1"));
    EXPECT_TRUE(visible("produce_button_5"));
    EXPECT_FALSE(visible("produce_button_6"));
    EXPECT_NE(caption("produce_description"), "");
    auto darts = [&] {
        int n = 0;
        const int it = fw->world->openIterator(nullptr);
        while (Entity* e = fw->world->nextEntity(it))
            n += e->getPlayer() == 0 && std::string(e->getProtoName()) == "dart" ? 1 : 0;
        fw->world->closeIterator(it);
        return n;
    };
    const int before = darts();
    clickOn("produce_button_1");
    for (int i = 0; i < 40 && darts() == before; ++i)
        play(1);
    EXPECT_EQ(darts(), before + 1) << alerts() << caption("match_announce");
    clickOn("produce_close");
    EXPECT_FALSE(visible("produce_menu"));

    // A right click on the first group's slot stores the selection there.
    EXPECT_FALSE(visible("battle_group_1"));
    MBaseControl* slot = gui->GetControl("battle_group_slot_1");
    ASSERT_TRUE(slot);
    MPoint at;
    gui->GetAbsolutePosition(slot->GetID(), &at);
    cursor.SetPosition(at.x + 10, at.y + 10, 0);
    frame();
    press(4);
    EXPECT_TRUE(visible("battle_group_1")) << alerts();
    gEventReactor.postEvent("HideSelectionButton", EventData(1));
    gEventReactor.ExecuteAll();
    EXPECT_FALSE(visible("battle_group_1"));
    EXPECT_EQ(alerts(), "");
}

// The same match played with SDL's own mouse events: pushed into SDL's
// queue, pumped into the SDL input device as the platform's window loop
// does, read by the game flow's input step. A drag over an own ship selects
// it, a right click on open space moves it, the wheel zooms the camera and
// the mouse at the screen's left edge pans it.
class FirstWorldSdlPlayTest : public FirstWorldPlayTest {
protected:
    void SetUp() override {
        FirstWorldPlayTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(sdl.initialize()) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        sdlInput.init();
        game->input = &sdlInput;
        globalCursor = &sdlCursor;
    }
    void TearDown() override {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        FirstWorldPlayTest::TearDown();
    }
    void pump() override {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            sdl.feed(e);
    }
    void push(SDL_Event e) { SDL_PushEvent(&e); }
    // A button pressed and released on two frames.
    void sdlPress(Uint8 button) {
        push(buttonEvent(button, true));
        frame();
        push(buttonEvent(button, false));
        frame();
    }
    void cursorAt(int& x, int& y) {
        int wheel = 0;
        sdlCursor.GetExactPosition(x, y, wheel);
    }
    void cameraAt(float* p) { MCameraManager::Instance()->GetCurrentCamera()->pose.getPosition(p, 1); }
    // The single-player world launched through SDL's clicks on the menus.
    void launch() {
        for (const char* button : {"main_menu_single", "world_list_play"}) {
            MBaseControl* c = gui->GetControl(button);
            ASSERT_TRUE(c) << button;
            MPoint at;
            gui->GetAbsolutePosition(c->GetID(), &at);
            sdlCursor.SetPosition(at.x + c->GetWidth() / 2, at.y + 10, 0);
            frame();
            sdlPress(SDL_BUTTON_LEFT);
            ASSERT_EQ(alerts(), "") << button;
        }
    }

    SdlInputDevice sdl{0, false};
    FilteredInput sdlInput{&sdl, nullptr};
    MCursor sdlCursor{&sdlInput};
};

TEST_F(FirstWorldSdlPlayTest, ADragSelectsARightClickMovesTheWheelZoomsAndTheEdgePans) {
    // The menus' clicks come through SDL too.
    launch();
    ASSERT_TRUE(game->playLaunched);
    play(5);
    frame();
    MsGUI::MGuiInfoCollector* collector = MsGUI::MGuiInfoCollector::Instance();
    const MsGUI::MGuiObjectInfo* target = ownShipOnScreen();
    ASSERT_TRUE(target) << collector->GetVisibleObjects().size() << " objects collected";
    const Handle picked = target->handle;
    const int shipX = int(target->screen[0]), shipY = 1024 - int(target->screen[1]);

    // The drag: pressed up and left of the ship, moved by the mouse past it.
    sdlCursor.SetPosition(shipX - 40, shipY - 40, 0);
    frame();
    push(buttonEvent(SDL_BUTTON_LEFT, true));
    frame();
    for (int i = 0; i < 4; ++i) {
        push(motionEvent(12, 12));
        frame();
    }
    int x = 0, y = 0;
    cursorAt(x, y);
    ASSERT_GT(x, shipX + 5) << "the drag ends past the ship";
    ASSERT_GT(y, shipY + 5);
    push(buttonEvent(SDL_BUTTON_LEFT, false));
    frame();
    play(1);
    ASSERT_GE(collector->GetPlayerSelection(0)->getSize(), 1) << alerts();
    bool selected = false;
    for (int i = 0; i < collector->GetPlayerSelection(0)->getSize(); ++i)
        selected = selected || collector->GetPlayerSelection(0)->getMember(i) == picked;
    EXPECT_TRUE(selected);

    // A right click on open space: the ship gets its order.
    openSpace(x, y);
    sdlCursor.SetPosition(x, y, 0);
    frame();
    sdlPress(SDL_BUTTON_RIGHT);
    play(3);
    Handle h = picked;
    Entity* ship = fw->world->getEntity(h);
    ASSERT_TRUE(ship);
    EXPECT_NE(shipOf(ship)->publishedOrder.code, -1) << alerts();

    // The move button, then a click on the ground: a new order.
    const int32_t firstOrderTick = shipOf(ship)->publishedOrder.tick;
    MBaseControl* move = gui->GetControl("battle_order_18");
    ASSERT_TRUE(move && gui->GetVisible(move->GetID()));
    MPoint at;
    gui->GetAbsolutePosition(move->GetID(), &at);
    sdlCursor.SetPosition(at.x + move->GetWidth() / 2, at.y + move->GetHeight() / 2, 0);
    frame();
    sdlPress(SDL_BUTTON_LEFT);
    EXPECT_EQ(MsGUI::MGameOrderDispatcher::Instance()->GetOrderState(), 1) << "the move button sets the move";
    sdlCursor.SetPosition(560, 480, 0);
    frame();
    sdlPress(SDL_BUTTON_LEFT);
    play(3);
    EXPECT_GT(shipOf(ship)->publishedOrder.tick, firstOrderTick) << alerts();
    EXPECT_EQ(MsGUI::MGameOrderDispatcher::Instance()->GetOrderState(), 0);

    // The mouse at the left edge pans the camera sideways, once its
    // opening travel has ended.
    play(16);
    float before[3], after[3];
    cameraAt(before);
    sdlCursor.SetPosition(300, 500, 0);
    frame();
    for (int i = 0; i < 6; ++i) {
        push(motionEvent(-200, 0));
        frame();
        play(1);
    }
    cursorAt(x, y);
    EXPECT_LT(x, 5);
    cameraAt(after);
    EXPECT_GT(std::fabs(after[0] - before[0]) + std::fabs(after[2] - before[2]), 0.5f)
        << "the edge left the camera where it was";
    // The wheel zooms the camera, now free, along its view.
    cameraAt(before);
    push(wheelEvent(-1));
    frame();
    play(8);
    cameraAt(after);
    EXPECT_GT(std::fabs(after[0] - before[0]) + std::fabs(after[1] - before[1]) +
                  std::fabs(after[2] - before[2]),
              0.5f)
        << "the wheel left the camera where it was";

    EXPECT_EQ(alerts(), "");
}

// The played screen drawn through the GL renderer on a hidden 1280 x 1024
// window: with an own ship selected by SDL's mouse events, the grabbed frame
// shows the battle bar, the minimap with its frame and the order buttons of
// the selection.
class FirstWorldGLPlayTest : public FirstWorldSdlPlayTest {
protected:
    void prepare() override {
        if (!tw.window)
            GTEST_SKIP() << "no GL display: " << SDL_GetError();
        namespace fs = std::filesystem;
        for (const char* folder : {"data/resources/fonts", "data/resources/textures"})
            fs::copy(fs::path(VX_SOURCE_DIR) / folder, tree.path(folder), fs::copy_options::recursive);
        renderer.reset(rendererOn(tw, *fw, 1280, 1024));
        ASSERT_NE(renderer, nullptr);
        // The GL sink and the build's fonts in place of the recording ones.
        sink.reset();
        fonts.reset();
        FontManager::init();
    }
    void TearDown() override {
        gui->KillGUI();
        gui->CollectGarbage();
        if (MsGUI::MGuiInfoCollector* c = MsGUI::MGuiInfoCollector::Existing())
            c->ReleaseResources();
        if (renderer) {
            FontManager::shutdown();
            fw->renderer = nullptr;
            renderer.reset();
        }
        FirstWorldSdlPlayTest::TearDown();
    }
    Image* drawn() {
        renderer->beginFrame(true, true, true);
        gui->DrawGUI();
        renderer->endFrame();
        return renderer->grabScreen();
    }
    // The distinct colours inside a control's rectangle, sampled every 4 units.
    size_t colours(const Image& img, const char* name) { return coloursOf(img, name); }
    size_t coloursOf(const Image& img, const char* name) {
        MBaseControl* c = gui->GetControl(name);
        if (!c)
            return 0;
        MPoint at;
        gui->GetAbsolutePosition(c->GetID(), &at);
        std::set<int> seen;
        for (int y = at.y + 1; y < at.y + c->GetHeight() - 1; y += 4)
            for (int x = at.x + 1; x < at.x + c->GetWidth() - 1; x += 4) {
                const Rgb p = pixelAt(img, x, y);
                seen.insert((p.r << 16) | (p.g << 8) | p.b);
            }
        return seen.size();
    }

    TestWindow tw;
    std::unique_ptr<GLRenderer> renderer;
};

TEST_F(FirstWorldGLPlayTest, TheGrabbedFrameShowsTheBattleScreenOfTheSelection) {
    launch();
    ASSERT_TRUE(game->playLaunched);
    play(5);
    frame();
    const MsGUI::MGuiObjectInfo* target = ownShipOnScreen();
    ASSERT_TRUE(target);
    sdlCursor.SetPosition(int(target->screen[0]), 1024 - int(target->screen[1]), 0);
    frame();
    sdlPress(SDL_BUTTON_LEFT);
    ASSERT_EQ(MsGUI::MGuiInfoCollector::Instance()->GetPlayerSelection(0)->getSize(), 1) << alerts();
    play(1);
    frame();
    ASSERT_TRUE(visible("battle_order_18"));
    Image* img = drawn();
    ASSERT_TRUE(img);
    saveArtefact(*img, "first_battle_screen.png");
    // The move button's face (its amber arrow across the middle of its dark
    // plate), and more than one colour in the minimap (its frame over the
    // map), the blood label (its text) and the fleet panel (the ships' icons
    // with their hit-point bars).
    MBaseControl* move = gui->GetControl("battle_order_18");
    MPoint at;
    gui->GetAbsolutePosition(move->GetID(), &at);
    const Rgb face = pixelAt(*img, at.x + move->GetWidth() / 2, at.y + move->GetHeight() / 2);
    EXPECT_GT(face.r, face.b + 60) << face.r << "," << face.g << "," << face.b;
    const Rgb plate = pixelAt(*img, at.x + 3, at.y + move->GetHeight() - 6);
    EXPECT_GT(plate.b, plate.r) << plate.r << "," << plate.g << "," << plate.b;
    EXPECT_GT(colours(*img, "battle_minimap"), 2u);
    EXPECT_GT(colours(*img, "battle_blood"), 1u);
    EXPECT_GT(colours(*img, "battle_fleet"), 2u);
    // The world through the game camera: the sky's many shades, not a black
    // view with the selection's bracket.
    EXPECT_GT(colours(*img, "battle_view"), 100u);
    EXPECT_EQ(alerts(), "");
}

// The hive's production menu drawn: each button shows its product's own
// picture, the one of that ship's icon.
TEST_F(FirstWorldGLPlayTest, TheProductionMenuShowsEachProductsOwnPicture) {
    launch();
    ASSERT_TRUE(game->playLaunched);
    play(5);
    frame();
    const MsGUI::MGuiObjectInfo* hive = ownShipOnScreen("hive");
    ASSERT_TRUE(hive) << "the home hive is not on the screen";
    sdlCursor.SetPosition(int(hive->screen[0]), 1024 - int(hive->screen[1]), 0);
    frame();
    sdlPress(SDL_BUTTON_LEFT);
    ASSERT_EQ(MsGUI::MGuiInfoCollector::Instance()->GetPlayerSelection(0)->getSize(), 1) << alerts();
    play(1);
    frame();
    MBaseControl* produce = gui->GetControl("battle_order_21");
    ASSERT_TRUE(produce && visible("battle_order_21"));
    MPoint at;
    gui->GetAbsolutePosition(produce->GetID(), &at);
    sdlCursor.SetPosition(at.x + produce->GetWidth() / 2, at.y + produce->GetHeight() / 2, 0);
    frame();
    sdlPress(SDL_BUTTON_LEFT);
    ASSERT_TRUE(visible("produce_menu")) << alerts();
    const std::vector<std::string> products = {"dart", "lancer", "warden", "mender", "shaper"};
    for (size_t k = 0; k < products.size(); ++k) {
        MBaseControl* b = gui->GetControl(("produce_button_" + std::to_string(k + 1)).c_str());
        ASSERT_TRUE(b && b->GetSkin());
        ITexture* icon = ITextureManager::manager->getResource(b->GetSkin()->GetTexture(0));
        ASSERT_TRUE(icon) << products[k];
        EXPECT_NE(std::string(icon->getName()).find("product_icons/" + products[k] + ".dds"),
                  std::string::npos)
            << icon->getName();
    }
    Image* img = drawn();
    ASSERT_TRUE(img);
    saveArtefact(*img, "production_menu.png");
    // two products, two pictures: their buttons' middles differ
    auto middle = [&](const char* name) {
        MBaseControl* c = gui->GetControl(name);
        MPoint p;
        gui->GetAbsolutePosition(c->GetID(), &p);
        const Rgb q = pixelAt(*img, p.x + c->GetWidth() / 2, p.y + c->GetHeight() / 2 + 8);
        return (q.r << 16) | (q.g << 8) | q.b;
    };
    EXPECT_NE(middle("produce_button_1"), middle("produce_button_4"));
    EXPECT_GT(colours(*img, "produce_button_1"), 3u) << "a picture, not a flat face";
    EXPECT_EQ(alerts(), "");
}

// The star map over the played view: the world's map locations that its
// start sequence shows, the current one marked, the closed one greyed; a
// click on an open one asks for the jump there (game event 20) and closes
// the map.
TEST_F(FirstWorldGLPlayTest, TheStarMapListsTheShownLocationsAndJumpsToAnOpenOne) {
    launch();
    ASSERT_TRUE(game->playLaunched);
    play(5);
    frame();
    GameState* state = GameState::current();
    ASSERT_TRUE(state);
    ASSERT_EQ(state->mapLocations.size(), 3u) << "the first world's locations";
    std::vector<std::string> names;
    for (MapLocation* loc : state->mapLocations)
        names.push_back(loc->name);
    EXPECT_EQ(names, (std::vector<std::string>{"drift", "first_light", "rim_gate"}));
    // The world's start sequence shows them: drift closed, first light
    // open and where the player is, the rim gate the objective.
    EXPECT_EQ(state->mapLocations[0]->status, 1);
    EXPECT_EQ(state->mapLocations[1]->status, 2);
    EXPECT_EQ(state->mapLocations[2]->status, 3);
    EXPECT_EQ(state->currentLocation, state->mapLocations[1]->id);
    gEventReactor.postEvent("SHOW_STAR_MAP", EventData(1));
    gEventReactor.ExecuteAll();
    frame();
    ASSERT_TRUE(visible("star_map")) << alerts();
    EXPECT_EQ(caption("star_map_location_1").rfind("drift", 0), 0u) << caption("star_map_location_1");
    EXPECT_EQ(caption("star_map_location_2"), "> first_light");
    // the objective's words come from the interface's texts
    EXPECT_EQ(caption("star_map_location_3").rfind("rim_gate", 0), 0u) << caption("star_map_location_3");
    EXPECT_FALSE(visible("star_map_location_4"));
    Image* img = drawn();
    ASSERT_TRUE(img);
    saveArtefact(*img, "star_map.png");
    EXPECT_GT(colours(*img, "star_map_location_3"), 1u) << "the row and its name";

    // The closed one and the current one go nowhere; the open one jumps.
    fw->messenger->registerListener(20);
    auto click = [&](const char* name) {
        MBaseControl* c = gui->GetControl(name);
        ASSERT_TRUE(c);
        MPoint at;
        gui->GetAbsolutePosition(c->GetID(), &at);
        sdlCursor.SetPosition(at.x + 40, at.y + c->GetHeight() / 2, 0);
        frame();
        sdlPress(SDL_BUTTON_LEFT);
    };
    click("star_map_location_1");
    click("star_map_location_2");
    EXPECT_TRUE(visible("star_map"));
    click("star_map_location_3");
    EXPECT_FALSE(visible("star_map")) << alerts();
    // the event reaches every machine with a tick of play
    int n = 0;
    for (int t = 0; t < 4 && n == 0; ++t) {
        play(1);
        n = fw->messenger->pollEvent(20);
    }
    ASSERT_EQ(n, 1);
    const Message* jump = fw->messenger->getEventCollection()[0];
    EXPECT_EQ(jump->parameters[0].getInt(), state->mapLocations[1]->id);
    EXPECT_EQ(jump->parameters[1].getInt(), state->mapLocations[2]->id);
    fw->messenger->unregisterListener(20);
    EXPECT_EQ(alerts(), "");
}

// The scripts' screen effects drawn over the played view: a fade to black,
// the wide-screen bars and the credits, each reported done when it has played.
TEST_F(FirstWorldGLPlayTest, TheScriptsFadeBarsAndCreditsShowOverTheBattleView) {
    launch();
    ASSERT_TRUE(game->playLaunched);
    play(5);
    frame();
    luachecks::run(
        "Done = '' function Test_Done(code, result, id) Done = Done .. code .. ':' .. result .. ':' .. "
        "id .. ' ' end mRegisterEventCallback('UIORD_DONE', 'Test_Done')");
    auto post = [](const char* event, std::vector<EventData> a) {
        if (a.size() == 1)
            gEventReactor.postEvent(event, a[0]);
        else if (a.size() == 2)
            gEventReactor.postEvent(event, a[0], a[1]);
        else if (a.size() == 3)
            gEventReactor.postEvent(event, a[0], a[1], a[2]);
        else
            gEventReactor.postEvent(event, a[0], a[1], a[2], a[3], a[4]);
        gEventReactor.ExecuteAll();
    };
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i)
            frame();
    };
    auto dark = [](const Rgb& p) { return p.r + p.g + p.b; };
    Image* img = drawn();
    ASSERT_TRUE(img);
    ASSERT_GT(colours(*img, "battle_view"), 100u) << "the open view";

    // Black over half a second: half way dimmed, then black and done.
    post("UIORD_FadeScreen", {EventData(7), EventData(0.5), EventData(0.0)});
    frames(16);
    EXPECT_TRUE(visible("battle_fade"));
    EXPECT_EQ(luachecks::text("Done"), "") << "still fading";
    frames(24);
    EXPECT_EQ(luachecks::text("Done"), "41:0:7 ");
    img = drawn();
    saveArtefact(*img, "battle_faded.png");
    EXPECT_LE(colours(*img, "battle_view"), 2u) << "a black view";
    EXPECT_EQ(dark(pixelAt(*img, 640, 400)), 0);
    // and clear again at once
    post("UIORD_FadeScreen", {EventData(8), EventData(0.0), EventData(1.0)});
    frame();
    EXPECT_FALSE(visible("battle_fade"));
    EXPECT_EQ(luachecks::text("Done"), "41:0:7 41:0:8 ");

    // Bars of a fifth of the height close in over a quarter of a second.
    post("UIORD_ShowWideScreen",
         {EventData(0.25), EventData(0.2), EventData(0.0), EventData(0), EventData(9)});
    frames(20);
    EXPECT_EQ(luachecks::text("Done"), "41:0:7 41:0:8 43:0:9 ");
    img = drawn();
    saveArtefact(*img, "battle_wide_screen.png");
    EXPECT_EQ(dark(pixelAt(*img, 640, 50)), 0) << "the top bar";
    EXPECT_EQ(dark(pixelAt(*img, 640, 1000)), 0) << "the bottom bar, over the battle bar";
    EXPECT_EQ(dark(pixelAt(*img, 900, 960)), 0);
    EXPECT_GT(dark(pixelAt(*img, 640, 200)) + dark(pixelAt(*img, 300, 400)) + dark(pixelAt(*img, 900, 600)),
              0)
        << "the view between them";
    post("UIORD_HideWideScreen", {EventData(0.0), EventData(10)});
    frame();
    EXPECT_FALSE(visible("battle_bar_top"));
    EXPECT_FALSE(visible("battle_bar_bottom"));

    // The credits: our texts over the view until they have run.
    post("ESHOW_CREDITS", {EventData(11)});
    frame();
    EXPECT_TRUE(visible("battle_credits"));
    EXPECT_EQ(caption("battle_credits_line_1"), "Vextral");
    EXPECT_EQ(caption("battle_credits_line_3"), "Design, code, art and sound");
    img = drawn();
    saveArtefact(*img, "battle_credits.png");
    EXPECT_GT(colours(*img, "battle_credits_line_3"), 1u) << "the text is drawn";
    frames(64 * 13);
    EXPECT_FALSE(visible("battle_credits"));
    EXPECT_EQ(luachecks::text("Done"), "41:0:7 41:0:8 43:0:9 44:0:10 42:0:11 ");
    EXPECT_EQ(alerts(), "");
}

// The first world as the game starts it, on the build's whole data with the
// ships' shaders: every own ship in the open view shows its outer hull lit by
// the sky's sun, not the dark inside faces of a body culled the wrong way.
class FirstWorldGameDataGLTest : public FirstWorldGLPlayTest {
protected:
    void prepare() override {
        FirstWorldGLPlayTest::prepare();
        if (!HasFatalFailure() && !IsSkipped())
            std::filesystem::copy(std::filesystem::path(VX_SOURCE_DIR) / "data/shaders",
                                  tree.path("data/shaders"), std::filesystem::copy_options::recursive);
    }
};

TEST_F(FirstWorldGameDataGLTest, TheOwnShipsShowTheirLitHullsWhereTheyStand) {
    launch();
    ASSERT_TRUE(game->playLaunched);
    // After a few seconds of play, so the records' points are
    // where the frame draws the ships.
    play(40);
    frame();
    // The own ships in the open view, clear of the panels (the record's y
    // counts upward).
    std::vector<std::pair<Entity*, std::pair<int, int>>> ships;
    for (const auto& kv : MsGUI::MGuiInfoCollector::Instance()->GetVisibleObjects()) {
        const MsGUI::MGuiObjectInfo& o = kv.second;
        Handle h = o.handle;
        Entity* e = fw->world->getEntity(h);
        if (e && o.relation == MsGUI::MGuiObjectInfo::OWN && o.onScreen &&
            (o.objectClass & (MsGUI::MGuiObjectInfo::SHIP | MsGUI::MGuiObjectInfo::MOTHERSHIP)) &&
            o.screen[0] > 300 && o.screen[0] < 1000 && o.screen[1] > 300 && o.screen[1] < 800)
            ships.push_back({e, {int(o.screen[0]), 1024 - int(o.screen[1])}});
    }
    ASSERT_FALSE(ships.empty()) << "no own ship in the open view";
    // The same frame without them: the pixels a ship changes are its own.
    Image* img = drawn();
    ASSERT_TRUE(img);
    saveArtefact(*img, "first_own_ships.png");
    const Image with(*img);
    for (auto& s : ships)
        s.first->setDrawable(false);
    img = drawn();
    ASSERT_TRUE(img);
    const Image without(*img);
    for (auto& s : ships)
        s.first->setDrawable(true);
    for (const auto& s : ships) {
        int changed = 0, lit = 0;
        for (int dy = -8; dy <= 8; ++dy)
            for (int dx = -8; dx <= 8; ++dx) {
                const int x = s.second.first + dx, y = s.second.second + dy;
                const Rgb a = pixelAt(with, x, y), b = pixelAt(without, x, y);
                if (a.r == b.r && a.g == b.g && a.b == b.b)
                    continue;
                ++changed;
                lit += a.r + a.g + a.b > 150 ? 1 : 0;
            }
        const char* name = s.first->getProtoName();
        EXPECT_GT(changed, 4) << name << " at " << s.second.first << ", " << s.second.second;
        // A lit hull, not the faint inside faces.
        EXPECT_GE(lit * 4, changed) << "lit " << lit << " of " << changed << ": " << name << " at "
                                    << s.second.first << ", " << s.second.second;
    }
    EXPECT_EQ(alerts(), "");
}

// A whole ship's engines in the grabbed frame: at rest they show nothing
// (the frame is the same without them), under the thrust of a move order
// they glow (the frame without them differs around the ship).
TEST_F(FirstWorldGameDataGLTest, AShipsEnginesGlowUnderThrustAndShowNothingAtRest) {
    launch();
    ASSERT_TRUE(game->playLaunched);
    play(40);
    frame();
    auto engines = [](Entity* e) {
        std::vector<Effect*> out;
        const Collection<Effect*>& all = e->getEffects();
        for (int i = 0; i < all.getSize(); ++i)
            if (all[i] && all[i]->engineLevel != Effect::NO_ENGINE)
                out.push_back(all[i]);
        return out;
    };
    // An own ship with engines in the open view.
    Entity* ship = nullptr;
    for (const auto& kv : MsGUI::MGuiInfoCollector::Instance()->GetVisibleObjects()) {
        const MsGUI::MGuiObjectInfo& o = kv.second;
        Handle h = o.handle;
        Entity* e = fw->world->getEntity(h);
        if (!ship && e && o.relation == MsGUI::MGuiObjectInfo::OWN && o.onScreen &&
            (o.objectClass & (MsGUI::MGuiObjectInfo::SHIP | MsGUI::MGuiObjectInfo::MOTHERSHIP)) &&
            o.screen[0] > 200 && o.screen[0] < 1080 && o.screen[1] > 260 && o.screen[1] < 860 &&
            !engines(e).empty())
            ship = e;
    }
    ASSERT_TRUE(ship) << "no own ship with engines in the open view";
    const Handle picked = ship->getHandle();
    // The ship's point on the screen now (y downward), and a frame drawn
    // with or without its engines (the same state, nothing ticked between).
    auto point = [&](int& x, int& y) {
        for (const auto& kv : MsGUI::MGuiInfoCollector::Instance()->GetVisibleObjects())
            if (kv.second.handle == picked) {
                x = int(kv.second.screen[0]);
                y = 1024 - int(kv.second.screen[1]);
                return true;
            }
        return false;
    };
    auto drawnWith = [&](bool withEngines) {
        Collection<Effect*>& effects = ship->getEffects();
        const Collection<Effect*> all = effects;
        Collection<Effect*> others;
        for (int i = 0; i < all.getSize(); ++i)
            if (all[i] && all[i]->engineLevel == Effect::NO_ENGINE)
                others.add(all[i]);
        if (!withEngines)
            effects = others;
        Image* img = drawn();
        effects = all;
        return img ? Image(*img) : Image();
    };
    auto differing = [&](const Image& a, const Image& b, int x, int y, int reach) {
        int n = 0;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const Rgb p = pixelAt(a, x + dx, y + dy), q = pixelAt(b, x + dx, y + dy);
                n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24 ? 1 : 0;
            }
        return n;
    };

    for (Effect* e : engines(ship))
        EXPECT_EQ(e->engineLevel, Effect::ENGINE_IDLE) << "a ship at rest idles";
    int x = 0, y = 0;
    ASSERT_TRUE(point(x, y));
    const Image restWith = drawnWith(true), restWithout = drawnWith(false);
    ASSERT_EQ(restWith.getWidth(), 1280);
    EXPECT_EQ(differing(restWith, restWithout, x, y, 120), 0) << "idle engines show nothing";

    // Picked and sent across the view: its drive pushes.
    sdlCursor.SetPosition(x, y, 0);
    frame();
    sdlPress(SDL_BUTTON_LEFT);
    ASSERT_EQ(MsGUI::MGuiInfoCollector::Instance()->GetPlayerSelection(0)->getSize(), 1) << alerts();
    sdlCursor.SetPosition(x < 640 ? x + 300 : x - 300, y < 512 ? y + 200 : y - 200, 0);
    frame();
    sdlPress(SDL_BUTTON_RIGHT);
    auto thrusting = [&] {
        const std::vector<Effect*> list = engines(ship);
        for (Effect* e : list)
            if (e->engineLevel != Effect::ENGINE_THRUST)
                return false;
        return !list.empty();
    };
    for (int i = 0; i < 60 && !thrusting(); ++i) {
        play(1);
        frame();
    }
    ASSERT_TRUE(thrusting()) << "the move order puts its engines under thrust";
    // The engines emit over some frames of the move: how many depends on
    // the drawing's own random stream, which earlier matches in the same
    // program have drawn from.
    Image thrustWith, thrustWithout;
    int glowing = 0;
    for (int i = 0; i < 60 && glowing <= 6; ++i) {
        play(1);
        frame();
        drawn();
        ASSERT_TRUE(thrusting());
        ASSERT_TRUE(point(x, y));
        thrustWith = drawnWith(true);
        thrustWithout = drawnWith(false);
        glowing = differing(thrustWith, thrustWithout, x, y, 120);
    }
    saveArtefact(thrustWith, "engines_under_thrust.png");
    EXPECT_GT(glowing, 6) << "the engines glow about the ship at " << x << ", " << y;
    EXPECT_EQ(alerts(), "");
}

// A newcomer's first steps on "first", with the mouse as the player moves
// it: the fleet panel's icons, the screen's four edges, the right-drag turn
// and the minimap.
class NewcomerPlayTest : public FirstWorldPlayTest {
protected:
    void launch() {
        clickOn("main_menu_single");
        clickOn("world_list_play");
        ASSERT_TRUE(game->playLaunched);
        // The camera's opening travel ends.
        play(16);
        frame();
    }
    MsGUI::MGuiInfoCollector* collector() { return MsGUI::MGuiInfoCollector::Instance(); }
    // The local player's ships with their panel icons, in map order.
    std::vector<std::pair<Handle, MBaseControl*>> icons() {
        std::vector<std::pair<Handle, MBaseControl*>> out;
        if (MsGUI::MPlayerInfo* p = collector()->GetPlayerInfo(0))
            for (auto& kv : p->ships)
                if (MBaseControl* c = kv.second.GetControl())
                    if (gui->GetParent(c->GetID()) == gui->GetControl("battle_fleet")->GetID())
                        out.push_back({kv.first, c});
        return out;
    }
    MRectangle screenRect(MBaseControl* c) {
        MPoint at;
        gui->GetAbsolutePosition(c->GetID(), &at);
        return MRectangle(at.x, at.y, c->GetWidth(), c->GetHeight());
    }
    void pointAt(MBaseControl* c) {
        const MRectangle r = screenRect(c);
        cursor.SetPosition((r.left + r.right) / 2, (r.top + r.bottom) / 2, 0);
        frame();
    }
    // The ground point the camera looks at, and its level forward and right.
    void lookAt(MMath::MVector3& at) {
        PolarCamera* camera = MCameraManager::Instance()->GetCurrentCamera();
        float p[3], b[3];
        camera->pose.getPosition(p, 1);
        camera->getCoordSystem(nullptr, nullptr, b, 1);
        const float t = b[1] != 0.0f ? p[1] / b[1] : 0.0f;
        at = MMath::MVector3(p[0] - b[0] * t, 0.0f, p[2] - b[2] * t);
    }
    void levelAxes(MMath::MVector3& forward, MMath::MVector3& right) {
        float r[3], b[3];
        MCameraManager::Instance()->GetCurrentCamera()->getCoordSystem(r, nullptr, b, 1);
        right = MMath::MVector3(r[0], 0, r[2]).Normalized();
        forward = MMath::MVector3(-b[0], 0, -b[2]).Normalized();
    }
    // Frames and ticks with the mouse resting at a point.
    void rest(int x, int y, int n) {
        cursor.SetPosition(x, y, 0);
        for (int i = 0; i < n; ++i) {
            frame();
            play(1);
        }
    }
};

TEST_F(NewcomerPlayTest,
       AFleetIconsClickSelectsItsShipADoubleClickBringsTheCameraAndItsTooltipLeavesTheColumnFree) {
    launch();
    const auto list = icons();
    ASSERT_GE(list.size(), 3u) << "the fleet panel shows the fleet";
    // The second icon: a click selects its ship alone.
    const Handle ship = list[1].first;
    pointAt(list[1].second);
    press(3);
    ASSERT_EQ(collector()->GetPlayerSelection(0)->getSize(), 1) << alerts();
    EXPECT_TRUE(collector()->GetPlayerSelection(0)->getMember(0) == ship);

    // Resting on it opens its tooltip, clear of every icon of the column.
    for (int i = 0; i < 30; ++i) {
        frame();
        play(1);
    }
    ASSERT_TRUE(visible("battle_ship_tooltip")) << "the icon's tooltip opens";
    EXPECT_NE(caption("battle_ship_tooltip_text"), "");
    const MRectangle tip = screenRect(gui->GetControl("battle_ship_tooltip"));
    for (const auto& icon : icons()) {
        const MRectangle r = screenRect(icon.second);
        const bool overlap =
            tip.left < r.right && r.left < tip.right && tip.top < r.bottom && r.top < tip.bottom;
        EXPECT_FALSE(overlap) << "the tooltip (" << tip.left << "," << tip.top << ")-(" << tip.right << ","
                              << tip.bottom << ") covers an icon at (" << r.left << "," << r.top << ")";
    }

    // A double click on the first icon: its ship is selected and the
    // camera goes to it.
    const Handle other = list[0].first;
    pointAt(list[0].second);
    press(3);
    press(3);
    play(1);
    ASSERT_EQ(collector()->GetPlayerSelection(0)->getSize(), 1) << alerts();
    EXPECT_TRUE(collector()->GetPlayerSelection(0)->getMember(0) == other);
    PolarCamera* camera = MCameraManager::Instance()->GetCurrentCamera();
    ASSERT_TRUE(camera);
    EXPECT_TRUE(camera->isFocused()) << "the double click focuses the camera";
    EXPECT_TRUE(camera->getTargetEntity() == other);
    EXPECT_EQ(alerts(), "");
}

// The README's steps 2, 3 and 5 beyond the first click: a shift click on a
// second icon adds its ship, a double click on a ship in the view brings the
// camera to the selection, and an order button sets the order that the next
// click on a place gives.
TEST_F(NewcomerPlayTest, AShiftClickAddsADoubleClickInTheViewFocusesAndAButtonsOrderGoesToTheNextClick) {
    enum { SHIFT = 0x2A, MOVE_ORDER_BUTTON = 18 };
    launch();
    const auto list = icons();
    ASSERT_GE(list.size(), 3u);
    pointAt(list[0].second);
    press(3);
    ASSERT_EQ(collector()->GetPlayerSelection(0)->getSize(), 1) << alerts();
    device.key(SHIFT, true);
    frame();
    pointAt(list[1].second);
    press(3);
    device.key(SHIFT, false);
    frame();
    EXPECT_EQ(collector()->GetPlayerSelection(0)->getSize(), 2) << "shift adds the second ship";

    // A double click on a ship of the view.
    const MsGUI::MGuiObjectInfo* o = ownShipOnScreen();
    ASSERT_TRUE(o) << "an own ship in the open view";
    Handle picked = o->handle;
    cursor.SetPosition(int(o->screen[0]), 1024 - int(o->screen[1]), 0);
    frame();
    press(3);
    press(3);
    play(2);
    ASSERT_EQ(collector()->GetPlayerSelection(0)->getSize(), 1) << alerts();
    EXPECT_TRUE(collector()->GetPlayerSelection(0)->getMember(0) == picked);
    PolarCamera* camera = MCameraManager::Instance()->GetCurrentCamera();
    ASSERT_TRUE(camera);
    EXPECT_TRUE(camera->isFocused()) << "the double click brings the camera to the selection";

    // The move button, then a click on open ground: the ship moves there.
    play(20);
    frame();
    char name[32];
    std::snprintf(name, sizeof name, "battle_order_%d", int(MOVE_ORDER_BUTTON));
    ASSERT_TRUE(visible(name)) << "the move button";
    Entity* ship = fw->world->getEntity(picked);
    ASSERT_TRUE(ship);
    const int32_t before = shipOf(ship)->publishedOrder.tick;
    clickOn(name);
    cursor.SetPosition(500, 420, 0);
    frame();
    press(3);
    play(3);
    EXPECT_GT(shipOf(ship)->publishedOrder.tick, before) << "the click gave the button's order " << alerts();
    EXPECT_EQ(shipOf(ship)->publishedOrder.code, 5) << "a move";
    EXPECT_EQ(alerts(), "");
}

TEST_F(NewcomerPlayTest, TheFourEdgesPanTheFourWaysAndTheViewStaysInThePlayArea) {
    launch();
    const struct {
        const char* edge;
        int x, y;
        float forward, right; // the expected sign of the travel along each axis
    } edges[] = {
        {"left", 1, 500, 0, -1},
        {"right", 1278, 500, 0, 1},
        {"top", 640, 1, 1, 0},
        {"bottom", 640, 1022, -1, 0},
    };
    for (const auto& e : edges) {
        // The view starts from the middle of the screen each time.
        rest(640, 500, 8);
        MMath::MVector3 before, after, forward, right;
        levelAxes(forward, right);
        lookAt(before);
        rest(e.x, e.y, 10);
        lookAt(after);
        rest(640, 500, 8);
        const MMath::MVector3 d = after - before;
        const float alongForward = d.Dot(forward), alongRight = d.Dot(right);
        if (e.forward != 0.0f) {
            EXPECT_GT(alongForward * e.forward, 5.0f) << e.edge << ": " << alongForward;
            EXPECT_LT(std::fabs(alongRight), std::fabs(alongForward) * 0.5f) << e.edge;
        } else {
            EXPECT_GT(alongRight * e.right, 5.0f) << e.edge << ": " << alongRight;
            EXPECT_LT(std::fabs(alongForward), std::fabs(alongRight) * 0.5f) << e.edge;
        }
    }
    // Held at an edge for a long while, the view stops at the play area's
    // side, and the minimap still shows the camera's view inside its map.
    const MCore::MSmartPtr<MCore::MCollision::MBox> area = collector()->GetGamePlayArea();
    ASSERT_TRUE(area.get());
    for (const auto& e : edges) {
        rest(e.x, e.y, 300);
        MMath::MVector3 at;
        lookAt(at);
        EXPECT_GE(at.x, area->GetMin().x - 1.0f) << e.edge;
        EXPECT_LE(at.x, area->GetMax().x + 1.0f) << e.edge;
        EXPECT_GE(at.z, area->GetMin().z - 1.0f) << e.edge;
        EXPECT_LE(at.z, area->GetMax().z + 1.0f) << e.edge;
        // The view's wedge starts at the camera's point on the map.
        const MMath::MVector2 m = collector()->GetMiniMapInfo().worldToMap(at);
        EXPECT_TRUE(m.x >= -2 && m.x <= 1282 && m.y >= -2 && m.y <= 1026)
            << e.edge << ": the view on the map at " << m.x << ", " << m.y;
    }
    EXPECT_EQ(alerts(), "");
}

TEST_F(NewcomerPlayTest, ARightDragTurnsTheCameraAndARightClickStillOrders) {
    launch();
    PolarCamera* camera = MCameraManager::Instance()->GetCurrentCamera();
    ASSERT_TRUE(camera);
    float r0[3], r1[3];
    camera->getCoordSystem(r0, nullptr, nullptr, 1);
    // Pressed in the open view and dragged to the right.
    cursor.SetPosition(640, 500, 0);
    frame();
    device.button(4, true);
    frame();
    for (int i = 0; i < 12; ++i) {
        device.motion(8, 0);
        frame();
        play(1);
    }
    device.button(4, false);
    frame();
    play(2);
    camera->getCoordSystem(r1, nullptr, nullptr, 1);
    const float turned = std::acos(std::min(1.0f, r0[0] * r1[0] + r0[1] * r1[1] + r0[2] * r1[2]));
    EXPECT_GT(turned, 0.05f) << "the drag turned the camera by " << turned << " radians";

    // A right click without a drag is still the order: a ship selected from
    // its icon moves.
    rest(640, 500, 8);
    const auto list = icons();
    ASSERT_FALSE(list.empty());
    pointAt(list[0].second);
    press(3);
    ASSERT_EQ(collector()->GetPlayerSelection(0)->getSize(), 1) << alerts();
    Handle h = list[0].first;
    Entity* ship = fw->world->getEntity(h);
    ASSERT_TRUE(ship);
    const int32_t orderTick = shipOf(ship)->publishedOrder.tick;
    cursor.SetPosition(640, 420, 0);
    frame();
    press(4);
    play(3);
    EXPECT_GT(shipOf(ship)->publishedOrder.tick, orderTick) << "the right click gave its order";
    EXPECT_EQ(alerts(), "");
}

TEST_F(NewcomerPlayTest, AMinimapClickBringsTheCameraThereAndARightClickFitsItToTheShips) {
    launch();
    MsGUI::MGuiMiniMapInfo& map = collector()->GetMiniMapInfo();
    // A point of the map near its lower left: the camera goes there.
    const int x = 60, y = 950;
    MMath::MVector3 wanted;
    ASSERT_TRUE(map.fromControl(x - 20, y - 784, 202, 210, wanted));
    MMath::MVector3 before, after;
    lookAt(before);
    cursor.SetPosition(x, y, 0);
    frame();
    press(3);
    play(4);
    lookAt(after);
    EXPECT_LT((after - wanted).Length(), (before - wanted).Length() * 0.5f)
        << "the camera looks at " << after.x << ", " << after.z << " for " << wanted.x << ", " << wanted.z;

    // The wheel zooms the map in; a right click fits it to the ships again.
    cursor.SetPosition(130, 890, 0);
    frame();
    const float fitted = map.zoom;
    for (int i = 0; i < 3; ++i) {
        device.motion(0, 0, 120);
        frame();
        play(1);
    }
    EXPECT_GT(map.zoom, fitted) << "the wheel zooms the map in";
    press(4);
    play(1);
    EXPECT_EQ(map.zoom, fitted) << "a right click fits the map to the ships";
    EXPECT_EQ(alerts(), "");
}

// A tap, the press and the release read in one frame, clicks a button as a
// held click does.
TEST_F(ScreensTest, ATapInOneFrameClicksAButton) {
    MBaseControl* c = gui->GetControl("main_menu_single");
    ASSERT_TRUE(c);
    MPoint at;
    gui->GetAbsolutePosition(c->GetID(), &at);
    cursor.SetPosition(at.x + c->GetWidth() / 2, at.y + 10, 0);
    frame();
    device.button(3, true);
    device.button(3, false);
    frame();
    frame();
    EXPECT_TRUE(visible("world_list_frame")) << "the tap opened the world list";
    EXPECT_EQ(alerts(), "");
}

// The first view of "first" as a newcomer sees it: the camera starts where it
// frames the whole own fleet, every own ship in the open view clear of the
// panels, each covering pixels of its own in its party's look (saved as
// "first_view.png").
TEST_F(FirstWorldGameDataGLTest, TheFirstViewFramesTheOwnFleetWhereEveryShipIsSeen) {
    launch();
    ASSERT_TRUE(game->playLaunched);
    // A few seconds of play.
    play(40);
    frame();
    Image* img = drawn();
    ASSERT_TRUE(img);
    saveArtefact(*img, "first_view.png");
    const Image with(*img);
    std::vector<Entity*> own;
    const int it = fw->world->openIterator(nullptr);
    while (Entity* e = fw->world->nextEntity(it))
        if (e->getPlayer() == 0 && shipOf(e) && !shipOf(e)->isDead)
            own.push_back(e);
    fw->world->closeIterator(it);
    ASSERT_GE(own.size(), 5u) << "the own fleet of the world";
    std::vector<std::pair<Entity*, std::pair<int, int>>> ships;
    for (const auto& kv : MsGUI::MGuiInfoCollector::Instance()->GetVisibleObjects()) {
        const MsGUI::MGuiObjectInfo& o = kv.second;
        Handle h = o.handle;
        Entity* e = fw->world->getEntity(h);
        // Clear of the panels: the minimap and fleet list at the sides, the
        // bars at top and bottom (the record's y counts upward).
        if (e && o.relation == MsGUI::MGuiObjectInfo::OWN && o.onScreen &&
            (o.objectClass & (MsGUI::MGuiObjectInfo::SHIP | MsGUI::MGuiObjectInfo::MOTHERSHIP)) &&
            o.screen[0] > 250 && o.screen[0] < 1150 && o.screen[1] > 100 && o.screen[1] < 870)
            ships.push_back({e, {int(o.screen[0]), 1024 - int(o.screen[1])}});
    }
    EXPECT_EQ(ships.size(), own.size()) << "every own ship in the open view";
    // Each ship changes pixels of its own: drawn without it, the frame
    // differs around its point.
    for (auto& s : ships)
        s.first->setDrawable(false);
    img = drawn();
    ASSERT_TRUE(img);
    const Image without(*img);
    for (auto& s : ships)
        s.first->setDrawable(true);
    for (const auto& s : ships) {
        int changed = 0;
        for (int dy = -30; dy <= 30; ++dy)
            for (int dx = -30; dx <= 30; ++dx) {
                const Rgb a = pixelAt(with, s.second.first + dx, s.second.second + dy);
                const Rgb b = pixelAt(without, s.second.first + dx, s.second.second + dy);
                changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30 ? 1 : 0;
            }
        // Packed around the ark, a ship of the smallest kind covers a few
        // hundred pixels, its hull's shape and stripe seen; at a fleet spread
        // four times as wide every ship but one stays under a hundred.
        EXPECT_GT(changed, 200) << s.first->getProtoName() << " covers only " << changed << " pixels at "
                                << s.second.first << ", " << s.second.second;
    }
    EXPECT_EQ(alerts(), "");
}

// A ship selected from its fleet icon shows its order buttons, each with its
// order's icon, and the move button's tooltip names its order (saved as
// "selected_ship_orders.png").
TEST_F(FirstWorldGameDataGLTest, TheSelectedShipsOrderButtonsShowTheirIconsAndNameTheirOrders) {
    launch();
    ASSERT_TRUE(game->playLaunched);
    play(40);
    frame();
    MsGUI::MPlayerInfo* own = MsGUI::MGuiInfoCollector::Instance()->GetPlayerInfo(0);
    ASSERT_TRUE(own);
    MBaseControl* icon = nullptr;
    for (auto& kv : own->ships) {
        Entity* e = fw->world->getEntity(const_cast<Handle&>(kv.first));
        if (e && std::string(e->getProtoName()) == "lancer")
            icon = kv.second.GetControl();
    }
    ASSERT_TRUE(icon) << "the lancer's icon";
    MPoint at;
    gui->GetAbsolutePosition(icon->GetID(), &at);
    sdlCursor.SetPosition(at.x + icon->GetWidth() / 2, at.y + icon->GetHeight() / 2, 0);
    frame();
    // A double click: the ship is selected and the camera comes to it.
    sdlPress(SDL_BUTTON_LEFT);
    sdlPress(SDL_BUTTON_LEFT);
    ASSERT_EQ(MsGUI::MGuiInfoCollector::Instance()->GetPlayerSelection(0)->getSize(), 1) << alerts();
    for (int i = 0; i < 20; ++i) {
        play(1);
        frame();
    }
    ASSERT_TRUE(visible("battle_order_17") && visible("battle_order_18")) << "attack and move";
    // The mouse rests on the move button: its tooltip opens.
    MBaseControl* move = gui->GetControl("battle_order_18");
    gui->GetAbsolutePosition(move->GetID(), &at);
    sdlCursor.SetPosition(at.x + move->GetWidth() / 2, at.y + move->GetHeight() / 2, 0);
    for (int i = 0; i < 30; ++i)
        frame();
    ASSERT_TRUE(visible("battle_order_tip_18")) << "the move button's tooltip";
    EXPECT_NE(caption("battle_order_tip_18").find("Move"), std::string::npos)
        << caption("battle_order_tip_18");
    EXPECT_NE(caption("battle_order_tip_17").find("Attack"), std::string::npos)
        << caption("battle_order_tip_17");
    Image* img = drawn();
    ASSERT_TRUE(img);
    saveArtefact(*img, "selected_ship_orders.png");
    // Each shown button carries a glyph over its plate (several colours),
    // and the attack and move faces differ.
    EXPECT_GT(colours(*img, "battle_order_17"), 4u);
    EXPECT_GT(colours(*img, "battle_order_18"), 4u);
    auto face = [&](const char* name) {
        MBaseControl* c = gui->GetControl(name);
        MPoint p;
        gui->GetAbsolutePosition(c->GetID(), &p);
        long long sum = 0;
        for (int y = 2; y < c->GetHeight() - 2; y += 2)
            for (int x = 2; x < c->GetWidth() - 2; x += 2) {
                const Rgb q = pixelAt(*img, p.x + x, p.y + y);
                sum += (q.r * 3 + q.g * 5 + q.b * 7) * (x + 31 * y);
            }
        return sum;
    };
    EXPECT_NE(face("battle_order_17"), face("battle_order_18"));
    EXPECT_EQ(alerts(), "");
}

// A match saved by hand from the match bar ("Save game", a name, "Save")
// and loaded through the menus draws the sky, the scenery and the ships as
// the straight match did at that tick, from the same camera (the loaded
// frame saved as "loaded_match.png").
TEST_F(FirstWorldGameDataGLTest, AMatchSavedByHandLoadsWithTheSameSkyAsTheStraightOne) {
    launch();
    ASSERT_TRUE(game->playLaunched);
    play(40);
    frame();
    auto sdlClick = [&](const char* name) {
        MBaseControl* c = gui->GetControl(name);
        ASSERT_TRUE(c && gui->GetVisible(c->GetID())) << name;
        MPoint p;
        gui->GetAbsolutePosition(c->GetID(), &p);
        sdlCursor.SetPosition(p.x + c->GetWidth() / 2, p.y + 10, 0);
        frame();
        sdlPress(SDL_BUTTON_LEFT);
        ASSERT_EQ(alerts(), "") << name;
    };
    sdlClick("match_save");
    ASSERT_TRUE(visible("match_save_frame"));
    EXPECT_EQ(caption("match_save_name"), "my match") << "the name to start from, as the README says";
    if (Image* shown = drawn())
        saveArtefact(*shown, "save_by_hand.png");
    // A name that would part the save's name from its time, or leave the
    // save folder, is refused.
    for (const char* refused : {"new@comer", "new/comer"}) {
        gui->SetValue(gui->GetControl("match_save_name")->GetID(), refused);
        sdlClick("match_save_ok");
        EXPECT_TRUE(visible("match_save_frame")) << refused;
        EXPECT_NE(caption("match_save_message"), "") << refused;
    }
    gui->SetValue(gui->GetControl("match_save_name")->GetID(), "newcomer");
    sdlClick("match_save_ok");
    EXPECT_FALSE(visible("match_save_frame")) << caption("match_save_message");
    // The loop takes the save at the start of the next tick and announces it.
    const int savedTick = fw->getTickCount();
    game->loadOrSaveGame();
    gEventReactor.ExecuteAll();
    frame();
    EXPECT_NE(caption("match_announce").find("Match saved."), std::string::npos) << caption("match_announce");
    Camera view;
    view.set(MCameraManager::Instance()->GetCurrentCamera());
    Image* img = drawn();
    ASSERT_TRUE(img);
    const Image straight(*img);
    saveArtefact(straight, "straight_match.png");
    sdlClick("match_end");
    for (int i = 0; i < 4 && game->gameState != GameFlow::MENU; ++i)
        game->loop();
    gEventReactor.ExecuteAll();
    ASSERT_TRUE(visible("main_menu_frame"));
    sdlClick("main_menu_load");
    ASSERT_TRUE(visible("save_list_frame"));
    int row = 0;
    for (int i = 1; i <= 8 && !row; ++i)
        if (caption(("save_list_row_" + std::to_string(i)).c_str()).find("newcomer") != std::string::npos)
            row = i;
    ASSERT_NE(row, 0) << caption("save_list_row_1");
    sdlClick(("save_list_row_" + std::to_string(row)).c_str());
    ASSERT_EQ(game->gameState, GameFlow::PLAY) << tree.read("debug.txt");
    ASSERT_EQ(fw->getTickCount(), savedTick);
    // The interface's pass for the loaded match, from the same camera.
    play(1);
    frame();
    MCameraManager::Instance()->GetCurrentCamera()->set(&view);
    img = drawn();
    ASSERT_TRUE(img);
    const Image loaded(*img);
    saveArtefact(loaded, "loaded_match.png");
    // The view's many shades of sky, and pixel by pixel close to the
    // straight frame (a few pixels of particles and shots may differ).
    EXPECT_GT(colours(loaded, "battle_view"), 100u);
    int far = 0, total = 0;
    for (int y = 160; y < 950; y += 3)
        for (int x = 260; x < 1190; x += 3) {
            const Rgb a = pixelAt(straight, x, y), b = pixelAt(loaded, x, y);
            far += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60 ? 1 : 0;
            ++total;
        }
    EXPECT_LT(far * 20, total) << far << " of " << total << " pixels differ from the straight match";
    EXPECT_EQ(alerts(), "");
}

// The raiders' first wave in the first three minutes, played through the
// screens: a raider hits a warden ship, and with the camera brought to the
// ship hit the fight goes on frame by frame, the raiders' shots in flight (a
// frame with one arriving at that ship, in the view, saved as "fight.png").
TEST_F(FirstWorldGameDataGLTest, TheRaidersFirstWaveIsSeenFightingWithinThreeMinutes) {
    enum { SHIP_ATTACKED = 23, RAIDERS = 2 };
    launch();
    ASSERT_TRUE(game->playLaunched);
    fw->messenger->registerListener(SHIP_ATTACKED);
    Handle attacker, target;
    const int limit = int(180.0f / SimClock::tickLength());
    auto raiderHit = [&]() {
        const int n = fw->messenger->pollEvent(SHIP_ATTACKED);
        for (int i = 0; i < n; ++i) {
            const Message* m = fw->messenger->getEventCollection()[size_t(i)];
            Handle from(m->parameters[0].getInt(), m->parameters[1].getInt());
            Handle to(m->parameters[2].getInt(), m->parameters[3].getInt());
            Entity* a = fw->world->getEntity(from);
            Entity* b = fw->world->getEntity(to);
            if (a && b && a->getPlayer() == RAIDERS && b->getPlayer() == 0) {
                attacker = from;
                target = to;
                return true;
            }
        }
        return false;
    };
    bool hit = false;
    for (int t = 0; t < limit && !hit; ++t) {
        play(1);
        hit = raiderHit();
    }
    ASSERT_TRUE(hit) << "no raider hit a warden ship in three minutes";
    // The camera goes to the ship hit, and the fight goes on frame by frame.
    MCameraManager::Instance()->QueueFocus(Group(target));
    // Frame by frame: the raiders' shots in flight (carriers of their party).
    int hits = 0, shotsSeen = 0;
    std::unique_ptr<Image> fight;
    bool shellSeen = false;
    for (int t = 0; t < 300; ++t) {
        play(1);
        hits += raiderHit() ? 1 : 0;
        frame();
        Image* img = drawn();
        ASSERT_TRUE(img);
        bool shot = false, arriving = false, shell = false;
        Entity* struck = fw->world->getEntity(target);
        float to[3] = {};
        if (struck)
            struck->getPosition(to, 1);
        const int it = fw->world->openIterator(nullptr);
        while (Entity* e = fw->world->nextEntity(it)) {
            if (!(e->getType() & EntityType::CARRIER) || e->getPlayer() != RAIDERS)
                continue;
            shot = true;
            float at[3];
            e->getPosition(at, 1);
            const float dx = at[0] - to[0], dy = at[1] - to[1], dz = at[2] - to[2];
            // A beam reaches from its shooter to the ship the camera looks
            // at; a shell or a bolt is in the view near it.
            const bool near = struck && dx * dx + dy * dy + dz * dz < 60.0f * 60.0f;
            arriving = arriving || (struck && (e->getType() & EntityType::BEAM)) || near;
            shell = shell || (near && !(e->getType() & EntityType::BEAM));
        }
        fw->world->closeIterator(it);
        shotsSeen += shot ? 1 : 0;
        // Once the camera has come (its travel takes a second).
        // The frame of a shell arriving, else one of a beam.
        if (t >= 15 && (shell || (arriving && !fight)) && !shellSeen) {
            fight.reset(new Image(*img));
            shellSeen = shell;
        }
        if (shellSeen && t >= 90)
            break;
    }
    fw->messenger->unregisterListener(SHIP_ATTACKED);
    ASSERT_TRUE(fight) << "no raider shot in flight while the fight went on (" << hits << " hits)";
    saveArtefact(*fight, "fight.png");
    EXPECT_GT(hits, 0) << "the fight goes on";
    EXPECT_GT(shotsSeen, 5) << "frames with a raider's shot in flight";
    EXPECT_EQ(alerts(), "");
}

// The engine's clock of the lobby tests, moved by their frames.
std::atomic<int64_t> lobbyClock{1000000};
int64_t readLobbyClock() {
    return lobbyClock.load();
}

// The screens with the game's online client bound to an address.
class LobbyScreensTest : public ScreensTest {
protected:
    void SetUp() override {
        VX_NEED_PRIVATE_NETWORK();
        ScreensTest::SetUp();
    }
    void startClient(const char* address) {
        Timer::setTestClock(readLobbyClock, 1000000);
        fw->config->add(CfgVar("netBindAddress", address), false);
        game->gameSPYInit();
    }
    void TearDown() override {
        if (!testsupport::inPrivateNetwork())
            return;
        game->closeSession();
        game->gameSPYCleanup();
        Timer::setTestClock(nullptr, 0);
        ScreensTest::TearDown();
    }
    // Frames of the menus and the network steps until done holds, at most count.
    bool frames(const std::function<bool()>& done, int count = 6000) {
        for (int i = 0; i < count && !done(); ++i) {
            game->netStep();
            frame();
            lobbyClock += 10000;
            platform::sleepMillis(1);
        }
        return done();
    }
    bool shows(const char* name, const char* text) { return caption(name).find(text) != std::string::npos; }
};

TEST_F(LobbyScreensTest, AGameHostedThroughTheScreensIsJoinedAndBothStart) {
    // The peer is forked before this process opens its sockets and threads;
    // it waits for the game to be listed.
    PlayerTree guestTree;
    const std::string script =
        "started = nil\n"
        "function OnStart() started = 1 end\n"
        "mRegisterEventCallback('LAUNCH_PLAY_FINAL', 'OnStart')\n"
        "if not mRunnerWait('mGetMyInfo().SLOT == 2', 6000) then mRunnerFail('no slot') end\n"
        "mSendChatMsg('hello from Ada')\n"
        "mReadyForStart(1)\n"
        "if not mRunnerWait('started', 9000) then mRunnerFail('no start') end\n"
        "mRunnerPrint('guest started')\n"
        "mRunnerTouch('" +
        guestTree.path("started") + "')\n";
    const std::unique_ptr<RunningChild> guest = guestTree.start(
        {"--bind", "127.74.64.2", "--name", "Ada", "--join", "127.74.64.1-127.74.64.1:7000"}, script);
    ASSERT_TRUE(guest->started());
    startClient("127.74.64.1");

    clickOn("main_menu_multi");
    ASSERT_TRUE(visible("mp_list_frame"));
    clickOn("mp_list_host");
    ASSERT_TRUE(visible("mp_host_frame"));
    int crossing = 0;
    for (int i = 1; i <= 8 && !crossing; ++i)
        if (visible(("mp_host_world_" + std::to_string(i)).c_str()) &&
            luachecks::text("MpHost.worlds[" + std::to_string(i) + "].WORLDNAME") == "crossing")
            crossing = i;
    ASSERT_NE(crossing, 0) << "the world of three slots is offered";
    clickOn(("mp_host_world_" + std::to_string(crossing)).c_str());
    EXPECT_TRUE(shows("mp_host_cheats", "not allowed"));
    clickOn("mp_host_cheats");
    EXPECT_FALSE(shows("mp_host_cheats", "not allowed"));
    gui->SetValue(gui->GetControl("mp_host_name")->GetID(), "Dusk at the crossing");
    clickOn("mp_host_start");
    ASSERT_TRUE(visible("lobby_frame")) << alerts();
    EXPECT_STREQ(game->GetSessionName(), "Dusk at the crossing") << "the typed name, not the player's";
    EXPECT_EQ(luachecks::number("mGetHostOptions().ALLOWCHEATS"), 1);
    EXPECT_TRUE(visible("lobby_start")) << "the host starts";
    EXPECT_TRUE(shows("lobby_slot_1", "Ilse")) << caption("lobby_slot_1");
    EXPECT_TRUE(shows("lobby_slot_2", "Open")) << caption("lobby_slot_2");

    EXPECT_TRUE(frames([&] { return shows("lobby_slot_2", "Ada") && shows("lobby_slot_2", "(ready)"); }))
        << caption("lobby_slot_2");
    EXPECT_TRUE(visible("lobby_kick_2")) << "the host may kick the guest";
    EXPECT_TRUE(frames([&] { return shows("lobby_chat_log", "Ada: hello from Ada"); }))
        << caption("lobby_chat_log");

    clickOn("lobby_start");
    EXPECT_TRUE(frames([&] { return visible("match_frame"); })) << alerts();
    EXPECT_TRUE(game->playLaunched);
    // The host stays until the guest has started.
    const std::string guestStarted = guestTree.path("started");
    EXPECT_TRUE(frames([&] { return std::filesystem::exists(guestStarted); }, 100000));
    const ChildResult joined = guest->finish();
    EXPECT_EQ(joined.exitCode, 0) << joined.output;
    EXPECT_NE(joined.output.find("guest started"), std::string::npos) << joined.output;
}

TEST_F(LobbyScreensTest, AGameFoundInTheListIsJoinedWithItsPasswordThroughTheScreens) {
    PlayerTree hostTree;
    const std::string script = "chats = ''\n"
                               "function OnChat(from, text) chats = chats .. text end\n"
                               "mRegisterEventCallback('chat_message', 'OnChat')\n"
                               "started = nil\n"
                               "function OnStart() started = 1 end\n"
                               "mRegisterEventCallback('LAUNCH_PLAY_FINAL', 'OnStart')\n"
                               "if not mRunnerWait(\"strfind(chats, 'hi host', 1, 1)\", 9000) then "
                               "mRunnerFail('no chat') end\n"
                               "mSignalLaunchPlay()\n"
                               "if not mRunnerWait('started', 6000) then mRunnerFail('no start') end\n"
                               "mRunnerPrint('host started')\n" +
                               hostTree.stayUntilTold();
    const std::unique_ptr<RunningChild> host = hostTree.start(
        {"--bind", "127.74.65.1", "--name", "Ada", "--host", "crossing", "--password", "secret"}, script);
    ASSERT_TRUE(host->started());
    startClient("127.74.65.2");

    clickOn("main_menu_multi");
    ASSERT_TRUE(visible("mp_list_frame"));
    // Other machines of the loopback network may be listed too.
    int row = 0;
    auto listed = [&] {
        for (int i = 1; i <= 8 && !row; ++i)
            if (luachecks::text("MpList.games[" + std::to_string(i) + "] and MpList.games[" +
                                std::to_string(i) + "].KEY") == "127.74.65.1-127.74.65.1:7000")
                row = i;
        return row != 0;
    };
    ASSERT_TRUE(frames(listed)) << "the hosted game is listed";
    const std::string rowName = "mp_list_row_" + std::to_string(row);
    EXPECT_TRUE(shows(rowName.c_str(), "(password)")) << caption(rowName.c_str());
    EXPECT_TRUE(shows(rowName.c_str(), "1/3")) << caption(rowName.c_str());
    clickOn(rowName.c_str());
    EXPECT_EQ(caption("mp_list_message"), "") << "no warning for this installation";
    ASSERT_TRUE(visible("mp_list_password"));
    clickOn("mp_list_join");
    EXPECT_EQ(caption("mp_list_message"), luachecks::text("TXT_MP_PASSWORD_NEEDED"));
    luachecks::run("mSetValue(MpList.password, 'secret')");
    clickOn("mp_list_join");
    ASSERT_TRUE(frames([&] { return visible("lobby_frame"); })) << caption("mp_list_message");
    EXPECT_TRUE(frames([&] { return shows("lobby_slot_2", "Ilse") && shows("lobby_slot_1", "Ada"); }))
        << caption("lobby_slot_1") << " / " << caption("lobby_slot_2");
    EXPECT_FALSE(visible("lobby_start")) << "only the host starts";
    EXPECT_FALSE(visible("lobby_kick_1"));
    clickOn("lobby_ready");
    EXPECT_TRUE(frames([&] { return shows("lobby_slot_2", "(ready)"); })) << caption("lobby_slot_2");
    luachecks::run("mSetValue(Lobby.chatEntry, 'hi host')");
    clickOn("lobby_chat_send");
    EXPECT_TRUE(frames([&] { return visible("match_frame"); })) << alerts();
    hostTree.tell();
    const ChildResult hosted = host->finish();
    EXPECT_EQ(hosted.exitCode, 0) << hosted.output;
    EXPECT_NE(hosted.output.find("host started"), std::string::npos) << hosted.output;
}

// Another program holds the game's port on every address (a game already
// running): the game starts and plays single player; the list says the port
// is in use, with the system's reason, and neither searches nor hosts.
TEST_F(LobbyScreensTest, WithItsPortTakenTheListSaysSoAndSinglePlayerStillPlays) {
    std::unique_ptr<platform::NetHost> holder(platform::NetHost::open(0, 7000, 1, 1));
    ASSERT_NE(holder, nullptr);
    startClient("");
    ASSERT_NE(game->getOnlineClient(), nullptr);
    EXPECT_EQ(game->getOnlineClient()->getSocket(), -1);
    const std::string inUse = "The network port is in use by another program";
    const std::string why = "Cannot open the network port *:7000: " + std::string(std::strerror(EADDRINUSE));

    clickOn("main_menu_multi");
    ASSERT_TRUE(visible("mp_list_frame"));
    EXPECT_NE(caption("mp_list_message").find(inUse), std::string::npos) << caption("mp_list_message");
    EXPECT_EQ(caption("mp_list_info"), why);
    clickOn("mp_list_refresh");
    EXPECT_NE(caption("mp_list_message").find(inUse), std::string::npos) << "no search";
    clickOn("mp_list_host");
    EXPECT_FALSE(visible("mp_host_frame")) << "no hosting";
    EXPECT_NE(caption("mp_list_message").find(inUse), std::string::npos);
    // The host's screen refuses too, should it be open.
    GlobalScript.DoString("MpHost_Show()");
    ASSERT_TRUE(visible("mp_host_frame"));
    clickOn("mp_host_start");
    EXPECT_NE(caption("mp_host_message").find(inUse), std::string::npos) << caption("mp_host_message");
    EXPECT_FALSE(visible("lobby_frame"));
    EXPECT_FALSE(game->IsMultiplayer());
    clickOn("mp_host_back");
    clickOn("mp_list_back");

    ASSERT_TRUE(visible("main_menu_frame"));
    clickOn("main_menu_single");
    clickOn("world_list_play");
    ASSERT_TRUE(game->playLaunched);
    EXPECT_EQ(game->gameState, GameFlow::PLAY);
    const int from = fw->getTickCount();
    tick(5);
    EXPECT_EQ(fw->getTickCount(), from + 5);
    EXPECT_EQ(alerts(), "");
}

TEST_F(ScreensTest, TheOnlineMenuSaysSoWhenThereIsNoService) {
    EXPECT_FALSE(visible("main_menu_patch_get")) << "no newer version without a service";
    clickOn("main_menu_online");
    ASSERT_TRUE(visible("online_frame"));
    EXPECT_NE(caption("online_status").find("cannot be reached"), std::string::npos)
        << caption("online_status");
    EXPECT_FALSE(visible("online_profile_1"));
    clickOn("online_login");
    EXPECT_NE(caption("online_status").find("cannot be reached"), std::string::npos)
        << "every call answers so";
    clickOn("online_back");
    EXPECT_TRUE(visible("main_menu_frame"));
}

// An edit box lays its text out on one endless line: a field of the screens
// that took the centred default put its text far outside the box, seen only
// while the caret scrolled it in. Each field also belongs to its own screen.
TEST_F(ScreensTest, EveryTextFieldShowsItsTextInsideItsBoxOnItsScreen) {
    GlobalScript.DoString("Online_Build() Chat_Build() MpList_Build() MpHost_Build() Lobby_Build()");
    ASSERT_EQ(alerts(), "");
    const struct {
        const char* field;
        const char* frame;
    } fields[] = {
        {"online_email", "online_frame"},      {"online_password", "online_frame"},
        {"online_nick", "online_frame"},       {"online_home", "online_frame"},
        {"chat_input", "chat_frame"},          {"chat_key", "chat_frame"},
        {"mp_list_password", "mp_list_frame"}, {"mp_host_name", "mp_host_frame"},
        {"mp_host_password", "mp_host_frame"}, {"lobby_chat_entry", "lobby_frame"},
    };
    for (const auto& f : fields) {
        MBaseControl* c = gui->GetControl(f.field);
        ASSERT_NE(c, nullptr) << f.field;
        EXPECT_EQ(gui->GetParent(c->GetID()), gui->GetControl(f.frame)->GetID()) << f.field;
        gui->SetValue(c->GetID(), "pilot");
        const MRectangle box = c->GetControlDescription()->m_Rect;
        const MRectangle text = c->GetTextRect();
        EXPECT_GE(text.left, box.left) << f.field;
        EXPECT_LE(text.right, box.right) << f.field;
        EXPECT_GE(text.top, box.top) << f.field;
        EXPECT_LE(text.bottom, box.bottom) << f.field;
    }
    // Logs and lists break their lines with the layout's own line break.
    GlobalScript.DoString("Chat_Add('Ada: one') Chat_Add('Bo: two')");
    EXPECT_EQ(gui->GetControl("chat_log")->GetTextSettings().m_Lines.getNumLines(), 2);
}

TEST_F(ScreensTest, TheGameListSaysWhichNetworkItLists) {
    GlobalScript.DoString("MpList_Show(nil, SFG_INET)");
    EXPECT_EQ(caption("mp_list_title"), "Internet games");
    clickOn("mp_list_back");
    clickOn("main_menu_multi");
    EXPECT_EQ(caption("mp_list_title"), "Games on the local network");
    EXPECT_EQ(alerts(), "");
}

// Without a running match there is nothing to save: the save by hand says so.
TEST_F(ScreensTest, ASaveByHandNeedsARunningMatch) {
    EXPECT_EQ(luachecks::number("mSaveGame('newcomer') and 1 or 0"), 0);
    EXPECT_FALSE(std::filesystem::exists(tree.path("save"))) << "no save folder for it";
    EXPECT_EQ(alerts(), "");
}

TEST_F(ScreensTest, QuitEndsTheGame) {
    clickOn("main_menu_quit");
    EXPECT_TRUE(game->quit);
}

} // namespace
