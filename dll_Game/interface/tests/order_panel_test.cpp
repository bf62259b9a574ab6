// The order panel: the buttons of the selected ships merged into the shown,
// enabled and checked masks, and the 26 order buttons set from them.
#include "PanelsFixture.h"

#include "core/Order.h"
#include "core/Ship.h"
#include "world/Entity.h"

#include <string>
#include <vector>

using namespace MsGUI;

namespace {

// A panel button: "name" plain, "name-" disabled, "name*" checked, "name~"
// hidden, "name%" with progress 0.25.
struct ShipButtons {
    std::vector<std::string> buttons;
};

// Asks the collector for an order's mask bit by name, so the expectations below don't depend on
// which bit an order holds.
int bit(const char* name) {
    return MGuiInfoCollector::Instance()->GetShipOrderBit(name);
}

} // namespace

class OrderPanelTest : public PanelsTest {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        // These five orders are registered here by hand; store, heal and move, which the tests
        // also name, are not made in this loop.
        for (const char* name : {"attack", "harvest", "hold_fire", "dismiss", "guard"})
            Order::createDefiniteOrder(name, ResourceHandle<ITexture>(), 0, nullptr, 0, DefiniteOrder::COMMON,
                                       Order::getOrderId("MoveToLocation"), nullptr);
    }

    // Own ships with those panel buttons, collected as the selection.
    void select(const std::vector<ShipButtons>& ships) {
        for (const ShipButtons& wanted : ships) {
            Entity* e = plainShip(0);
            Ship* s = shipOf(e);
            s->numOrderPanels = 1;
            OrderPanel& panel = s->orderPanels[0];
            // The name is taken by value because the mark is cut off it below; the case table must
            // stay as written.
            for (std::string name : wanted.buttons) {
                OrderButton& b = panel.buttons[panel.buttonCount++];
                // An unmarked name ends in a letter that matches none of the marks: "attack" gives
                // 'k', so the button is enabled, shown, unchecked and has progress 0. "store-"
                // gives '-', and only enabled turns false.
                const char mark = name.back();
                if (std::string("-*~%").find(mark) != std::string::npos)
                    name.pop_back();
                b.definiteOrder = Order::getDefiniteOrderIndex(name.c_str());
                b.enabled = mark != '-';
                b.checked = mark == '*';
                b.shown = mark != '~';
                b.progress = mark == '%' ? 0.25f : 0.0f;
            }
            items.emplace_back(new MShipInfo());
            items.back()->ship = e->getHandle();
        }
        // The masks are cleared once, before the first ship, because each collection merges into
        // what the earlier ships left. Items from an earlier call are collected again too, so a
        // test empties the list before it selects anew.
        gui->ClearOrderPanelMasks();
        for (auto& item : items)
            gui->CollectShipOrderPanels(*item);
    }

    // Turns the single mask bit back into a button position: a bit of 8 is 1 << 3 and gives the
    // control ATTACK_ORDER_BUTTON + 3. A bit outside the lowest 26 gives null.
    MBaseControl* orderButton(const char* name) {
        const int b = bit(name);
        for (int k = 0; k < 26; ++k)
            if (b == 1 << k)
                return info(ATTACK_ORDER_BUTTON + k);
        return nullptr;
    }

    std::vector<std::unique_ptr<MShipInfo>> items;
};

TEST_F(OrderPanelTest, SelectionsMergeIntoTheMasks) {
    struct Case {
        const char* what;
        std::vector<ShipButtons> ships;
        int shown, enabled, checked;
    };
    const int attack = bit("attack"), harvest = bit("harvest"), store = bit("store"), heal = bit("heal");
    const int hold = bit("hold_fire"), guard = bit("guard");
    // Ordinary orders are intersected over the ships and always-shown ones united. In the third
    // case harvest and store drop out, since each is on one ship only, while heal stays though the
    // first ship lacks it. A checked mark needs every ship: guard, checked on the second ship
    // alone, appears in no mask.
    const Case cases[] = {
        {"one ship", {{{"attack", "store-", "hold_fire*"}}}, attack | store | hold, attack | hold, hold},
        {"common orders only", {{{"attack", "harvest"}}, {{"attack", "store"}}}, attack, attack, 0},
        {"an always-shown order of one ship",
         {{{"attack", "harvest"}}, {{"attack", "store", "heal"}}},
         attack | heal,
         attack | heal,
         0},
        {"enabled on one only: common orders need both, always-shown ones either",
         {{{"guard", "heal"}}, {{"guard-", "heal-"}}},
         guard | heal,
         heal,
         0},
        {"checked on both", {{{"hold_fire*"}}, {{"hold_fire*", "guard*"}}}, hold, hold, hold},
        {"checked on one", {{{"hold_fire*"}}, {{"hold_fire"}}}, hold, hold, 0},
        {"a hidden button does not count", {{{"attack", "harvest~"}}}, attack, attack, 0},
    };
    for (const Case& c : cases) {
        // Ships of the earlier cases are still in the world, but only those in the item list are
        // collected, so emptying it is enough to start a new selection.
        items.clear();
        select(c.ships);
        EXPECT_EQ(gui->GetOrderPanelShown(), c.shown) << c.what;
        EXPECT_EQ(gui->GetOrderPanelEnabled(), c.enabled) << c.what;
        EXPECT_EQ(gui->GetOrderPanelChecked(), c.checked) << c.what;
    }
    (void)harvest;
}

TEST_F(OrderPanelTest, TheButtonsShowTheMasksAndKeepAStateBeingSwitched) {
    select({{{"attack", "store-", "hold_fire*", "guard"}}});
    gui->UpdateOrderPanel(0);
    EXPECT_EQ(orderButton("attack")->GetVisible(), 1);
    EXPECT_EQ(orderButton("attack")->GetEnable(), 1);
    EXPECT_EQ(orderButton("store")->GetVisible(), 1);
    EXPECT_EQ(orderButton("store")->GetEnable(), 0);
    EXPECT_EQ(orderButton("hold_fire")->GetCheckedState(), 1);
    EXPECT_EQ(orderButton("guard")->GetCheckedState(), 0);
    // An order that the selection lacks is hidden but left enabled; only a button that is shown
    // can be greyed out.
    EXPECT_EQ(orderButton("move")->GetVisible(), 0);
    EXPECT_EQ(orderButton("move")->GetEnable(), 1);

    // A button in a switching state (flag 2) keeps it unless forced.
    orderButton("guard")->SetCheckedState(MBaseControl::CB_FOURTH, 0);
    gui->UpdateOrderPanel(0);
    EXPECT_EQ(orderButton("guard")->GetCheckedState(), MBaseControl::CB_FOURTH);
    gui->UpdateOrderPanel(1);
    EXPECT_EQ(orderButton("guard")->GetCheckedState(), 0);

    // The next selection hides what it lacks.
    items.clear();
    select({{{"move"}}});
    gui->UpdateOrderPanel(0);
    EXPECT_EQ(orderButton("attack")->GetVisible(), 0);
    // Store was greyed out for the first selection. Now that no ship offers it, it is hidden and
    // its enabled state is back.
    EXPECT_EQ(orderButton("store")->GetEnable(), 1);
    EXPECT_EQ(orderButton("move")->GetVisible(), 1);
}

TEST_F(OrderPanelTest, ProgressValuesMarkTheirButtons) {
    select({{{"attack", "guard%"}}});
    // The progress and the keys are already set by the collection itself, as no panel update has
    // run in this test.
    EXPECT_FLOAT_EQ(orderButton("guard")->GetDrawData(3), 0.25f);
    EXPECT_EQ(orderButton("guard")->GetKeys(), (MGuiKey{1057755, 565486, 522364}));
    EXPECT_FLOAT_EQ(orderButton("attack")->GetDrawData(3), 0.0f);
    EXPECT_EQ(orderButton("attack")->GetKeys(), (MGuiKey{0, 0, 0}));
    // The next ship's collection clears the keys first.
    items.clear();
    select({{{"attack"}}});
    EXPECT_EQ(orderButton("guard")->GetKeys(), (MGuiKey{0, 0, 0}));
}

TEST_F(OrderPanelTest, WhileTheProductionMenuIsOpenTheButtonsStayHidden) {
    select({{{"attack", "move"}}});
    gui->UpdateOrderPanel(0);
    ASSERT_EQ(orderButton("attack")->GetVisible(), 1);
    gui->SetProduceMenu(1, Handle());
    // The second selection carries a progress mark, to prove that an open menu holds back the
    // progress values as well as the masks.
    items.clear();
    select({{{"attack", "guard%"}}});
    // Nothing collected: the masks stay as they were zeroed.
    EXPECT_EQ(gui->GetOrderPanelShown(), 0);
    EXPECT_FLOAT_EQ(orderButton("guard")->GetDrawData(3), 0.0f);
    // Even a forced update must leave all 26 buttons hidden, including attack, which was visible
    // before the menu opened.
    gui->UpdateOrderPanel(1);
    for (int k = 0; k < 26; ++k)
        EXPECT_EQ(info(ATTACK_ORDER_BUTTON + k)->GetVisible(), 0) << k;
}
