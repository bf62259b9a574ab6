// The info controls with a live GUI: found by id at each use, gone when the
// GUI loses them, and the order buttons' check boxes.
#include "InterfaceFixture.h"

#include "gui/MBaseControl.h"
#include "gui/MControlDescription.h"
#include "gui/MGUIInterface.h"
#include "core/Ship.h"
#include "world/Entity.h"

#include <gtest/gtest.h>

using namespace MsGUI;

namespace {

class GuiControlsTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        screens = MGUIInterface::Instance();
        screens->KillGUI();
        screens->CollectGarbage();
        screens->InitGUI(0);
    }
    void TearDown() override {
        screens->KillGUI();
        screens->CollectGarbage();
        InterfaceTest::TearDown();
    }
    // A control of that type; its id.
    int make(int type, int parent = 0) {
        auto* d = new MControlDescription();
        d->m_Type = type;
        d->m_ParentID = parent;
        d->m_Rect = MRectangle(0, 0, 20, 20);
        return screens->GetControlID(screens->CreateControl(d));
    }
    MGUIInterface* screens = nullptr;
};

TEST_F(GuiControlsTest, ControlsAreFoundByIdAndForgottenWhenTheGuiLosesThem) {
    const int frame = make(1);
    // The frame's buttons are copies the interface took over, as the
    // collector's are: emptying the frame hands them back to it.
    for (int i = 0; i < 2; ++i)
        screens->AdoptControl(screens->GetControl(make(1, frame)));
    const int back = make(1);
    EXPECT_EQ(gui->SetInfoControlID(ACTIVE_PLAYER_SHIP_FRAME, frame), 1);
    EXPECT_EQ(gui->SetInfoControlID(ACTIVE_PLAYER_MINI_MAP_BACK, back), 1);
    EXPECT_EQ(gui->SetInfoControlID(MAIN_GAME_SCREEN, 987654), 0) << "no such control";
    EXPECT_EQ(gui->GetInfoControl(MAIN_GAME_SCREEN), nullptr);
    ASSERT_NE(gui->GetInfoControl(ACTIVE_PLAYER_SHIP_FRAME), nullptr);
    EXPECT_EQ(gui->GetInfoControl(ACTIVE_PLAYER_SHIP_FRAME)->GetChilds().size(), 2u);

    MBaseControl* map = gui->GetInfoControl(ACTIVE_PLAYER_MINI_MAP_BACK);
    map->SetVisible(0);
    gui->ShowBattleView();
    EXPECT_EQ(map->GetVisible(), 1);
    gui->HideBattleView();
    EXPECT_EQ(map->GetVisible(), 0);

    gui->ClearAll();
    EXPECT_TRUE(gui->GetInfoControl(ACTIVE_PLAYER_SHIP_FRAME)->GetChilds().empty())
        << "the ship frame is emptied";

    // A reloaded GUI: the ids name nothing, and nothing is touched.
    screens->KillGUI();
    screens->CollectGarbage();
    screens->InitGUI(0);
    EXPECT_EQ(gui->GetInfoControl(ACTIVE_PLAYER_SHIP_FRAME), nullptr);
    gui->ShowBattleView();
    gui->ClearAll();
}

TEST_F(GuiControlsTest, AButtonsCheckBoxSwitchesItsOrder) {
    Entity* ship = unit(0, {"heal"});
    tick();
    Group own = groupOf({ship});
    gui->SetPlayerSelection(own, 0);
    const int box = make(8);
    ASSERT_EQ(gui->SetInfoControlID(HEAL_ORDER_BUTTON, box), 1);
    MBaseControl* control = gui->GetInfoControl(HEAL_ORDER_BUTTON);
    struct Case {
        int before;
        int on;    // the heal order's word
        int after; // the box's state afterwards
    };
    const Case cases[] = {{MBaseControl::CB_FOURTH, 1, MBaseControl::CB_CHECKED},
                          {MBaseControl::CB_CHECKED, 0, MBaseControl::CB_CHECKED},
                          {MBaseControl::CB_UNCHECKED, 0, MBaseControl::CB_UNCHECKED}};
    for (const Case& c : cases) {
        fw->orderReplay->clear();
        control->SetCheckedState(c.before, 0);
        orders->SetOrderState(-1, HEAL_ORDER_BUTTON);
        const auto recs = records();
        ASSERT_EQ(recs.size(), 1u) << c.before;
        EXPECT_EQ(recs[0]->parameters[2].getInt(), c.on) << c.before;
        EXPECT_EQ(control->GetCheckedState(), c.after) << c.before;
    }
    // Switched on and kept as a pending state, the box stays just switched
    // on; any other control reads as unchecked.
    control->SetCheckedState(MBaseControl::CB_FOURTH, 0);
    orders->SetOrderState(MOS_ATTACK, HEAL_ORDER_BUTTON);
    EXPECT_EQ(orders->GetOrderState(), MOS_ATTACK);
    EXPECT_EQ(control->GetCheckedState(), MBaseControl::CB_FOURTH);
    ASSERT_EQ(gui->SetInfoControlID(STOP_ORDER_BUTTON, make(1)), 1);
    fw->orderReplay->clear();
    orders->SetOrderState(-1, STOP_ORDER_BUTTON);
    EXPECT_EQ(records().size(), 1u);
}

} // namespace
