// The dispatcher's Lua functions over the battle screen's controls: the
// special-weapon buttons with their overheat test and the cursor shape of
// the game-frame input.
#include "PanelsFixture.h"

#include "LuaChecks.h"
#include "lua/LuaScript.h"
#include "gui/MControlDescription.h"
#include "gui/MCursor.h"
#include "core/Ship.h"
#include "world/Entity.h"

#include <gtest/gtest.h>

using namespace MsGUI;

namespace {

// These tests call the dispatcher's Lua functions on controls made through Lua and read the effect
// back from the order state, the replay records or a control's description. The fixture puts its
// own mouse in place of the global cursor, registers the functions and arms one ship. A weapon
// button carries its ship as tag and its weapon in the control key, so both must be set before the
// call.
class FrameControlsTest : public PanelsTest {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        saved = globalCursor;
        globalCursor = &mouse;
        orders->InitGameOrderDispatcher();
        orders->RegisterLuaFunctions(GlobalScript);
        a = plainShip(0);
        arm(a, 0, 1);
        tick();
    }
    void TearDown() override {
        // The global must not keep pointing at a member of this fixture once the test is gone.
        globalCursor = saved;
        PanelsTest::TearDown();
    }
    // A control made by the screen, returned with its id.
    MBaseControl* control(int& id) {
        id = int(luachecks::number("mAddControl({TYPE = 3, DIMENSION = {0, 0, 1280, 1024}, VISIBLE = 1})"));
        return mgui->GetControl(id);
    }
    MCursor mouse{nullptr};
    MCursor* saved = nullptr;
    Entity* a = nullptr;
};

TEST_F(FrameControlsTest, AnOverheatedShipRefusesItsSpecialWeaponButNotTheInvasion) {
    int id = 0;
    MBaseControl* button = control(id);
    ASSERT_NE(button, nullptr);
    button->SetTag(a->getHandle());
    button->SetControlKey(0, 0, 1);
    // 80 and 30 make 110, which is too hot for the shot.
    shipOf(a)->heat = 80.0f; // + 30 of the laser
    Group g = groupOf({a});
    gui->SetPlayerSelection(g, 0);
    const std::string call = "mActivateFireSpecialOrder(" + std::to_string(id) + ")";
    luachecks::run(call);
    EXPECT_EQ(orders->GetOrderState(), 0) << "overheated: nothing";

    // The heat is still 80, so the weapon number 1000 alone makes the difference. The last value
    // stays 1, which asks for a target: the order becomes pending instead of being fired.
    button->SetControlKey(1000, 0, 1);
    luachecks::run(call);
    EXPECT_EQ(orders->GetOrderState(), MOS_FIRE_SPECIAL) << "the invasion is not heated";
    Handle owner;
    int weapon = 0;
    orders->GetOrderOwner(owner, weapon);
    EXPECT_EQ(weapon, 1000);
    EXPECT_TRUE(owner == a->getHandle());
    orders->SetOrderState(0, 0);

    shipOf(a)->heat = 0.0f;
    button->SetControlKey(0, 0, 0);
    luachecks::run(call);
    EXPECT_EQ(records().size(), 1u) << "no target needed: fired at once";
    luachecks::run("mActivateFireSpecialOrder(-5)");
}

TEST_F(FrameControlsTest, TheCursorShowsThePendingStateOrTheSmartOrder) {
    int id = 0;
    MBaseControl* screen = control(id);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->GetControlDescription(), nullptr);
    // The frame update finds the control whose cursor shape it sets through this id.
    gui->SetInfoControlID(MAIN_GAME_SCREEN, id);
    // The shape the main screen control shows while the mouse is over it.
    auto shape = [screen] { return screen->GetControlDescription()->m_Cursor; };
    mouse.SetPosition(640, 512, 0);
    luachecks::run("mUpdateGameFrame(10, 0)");
    EXPECT_EQ(shape(), MCNORMAL_STATE) << "nothing selected";
    Group g = groupOf({a});
    gui->SetPlayerSelection(g, 0);
    luachecks::run("mUpdateGameFrame(10, 0)");
    EXPECT_EQ(shape(), MCMOVE_STATE) << "an empty spot: move";
    orders->SetOrderState(MOS_ATTACK, 0);
    // No panel ship has the id 99999, so the pending attack decides the shape.
    luachecks::run("mUpdateGameFrame(10, 0, 99999)");
    EXPECT_EQ(shape(), MCATTACK_STATE) << "the pending order's shape, over no panel ship";
    luachecks::run("mUpdateGameFrame(3, 0)");
    EXPECT_EQ(shape(), MCATTACK_STATE) << "a zoom leaves the shape";
}

} // namespace
