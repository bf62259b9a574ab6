// Our order files: every button of the order panel finds its order, and
// the order it issues.
#include "InterfaceFixture.h"

#include "core/DefiniteOrder.h"
#include "core/Order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

using namespace MsGUI;

namespace {

// Copies the project's order files into the test's own data tree and loads them through
// Order::init(), so the tests read the real data. Each lookup goes from a name to an index and
// from there to a DefiniteOrder. One test compares the order's template and tooltip and walks the
// gui's button names, the other reads the fixed values stored with the upgrade orders.
class OrderFilesTest : public InterfaceTest {
protected:
    void SetUp() override {
        InterfaceTest::SetUp();
        namespace fs = std::filesystem;
        // The parent directory has to exist first, since fs::copy does not create missing parents
        // and throws on failure.
        fs::create_directories(tree.path("data/objects"));
        // The recursive option brings subdirectories along, and overwrite_existing replaces a file
        // already in the tree where the copy would otherwise throw.
        fs::copy(fs::path(VX_SOURCE_DIR) / "data/objects/orders", tree.path("data/objects/orders"),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // Loading comes after the copy because it needs the files in place. A fatal failure in
        // SetUp() makes gtest skip the test body, so no lookup runs on orders that failed to load.
        ASSERT_TRUE(Order::init());
    }
};

TEST_F(OrderFilesTest, EveryButtonsOrderLoadsWithItsTemplate) {
    // Each pair is an order's name and the template it must be built on. Templates are shared, as
    // with "heal" and "techno_heal_self", both on "Heal", so a template alone does not identify a
    // button.
    const std::pair<const char*, const char*> cases[] = {{"attack", "Attack"},
                                                         {"move", "MoveToLocation"},
                                                         {"consume", "Harvest"},
                                                         {"store", "Store"},
                                                         {"produce_ship", "SwitchPanel"},
                                                         {"heal", "Heal"},
                                                         {"techno_heal_self", "Heal"},
                                                         {"harvest", "Harvest"},
                                                         {"dismiss", "Stop"},
                                                         {"hold_fire", "HoldFire"},
                                                         {"hold_position", "HoldPosition"},
                                                         {"abort_creation", "AbortProduction"},
                                                         {"guard", "GuardEntity"},
                                                         {"upg_mother_produce", "Upgrade"},
                                                         {"abort_upg_mother_produce", "Upgrade"},
                                                         {"upg_lab_produce", "Upgrade"},
                                                         {"abort_upg_lab_produce", "Upgrade"},
                                                         {"upg_lab_harvest", "Upgrade"},
                                                         {"abort_upg_lab_harvest", "Upgrade"},
                                                         {"reconstruct", "UseBuiltInAbility"},
                                                         {"blood_rain", "UseBuiltInAbilityNoTarget"},
                                                         {"sacrifice", "UseBuiltInAbilityNoTarget"},
                                                         {"one_for_all", "UseBuiltInAbilityNoTarget"},
                                                         {"ironwill", "UseBuiltInAbilityNoTarget"},
                                                         {"gene_therapy", "UseBuiltInAbility"},
                                                         {"reconstruct_baby", "UseBuiltInAbility"},
                                                         {"back", "SwitchPanel"}};
    for (const auto& c : cases) {
        const DefiniteOrder* order = Order::getDefiniteOrder(Order::getDefiniteOrderIndex(c.first));
        // The assertion stops the test here, because the checks that follow read through the
        // pointer.
        ASSERT_NE(order, nullptr) << c.first;
        EXPECT_TRUE(order->valid) << c.first;
        // The order stores its template as an id, so the expected name is turned into one before
        // comparing.
        EXPECT_EQ(order->templateOrder, Order::getOrderId(c.second)) << c.first;
        EXPECT_NE(order->tooltip.getNumLines(), 0) << c.first;
    }
    // Every name of the button table has its order.
    for (int k = 0; k < 26; ++k) {
        // Each button is a single bit: k = 0 asks for 1 and k = 25 for 33554432. The name must be
        // non-null before it goes to the lookup and the failure message.
        const char* name = gui->GetShipOrderName(1 << k);
        ASSERT_NE(name, nullptr) << k;
        EXPECT_GE(Order::getDefiniteOrderIndex(name), 0) << name;
    }
}

TEST_F(OrderFilesTest, TheUpgradeButtonsCarryTheirKindAndAbort) {
    // The abort order of a pair carries the same type as its upgrade, for instance 4 and 4, and
    // differs only in the second value, 0 against 1. Swapped values in the data would still load,
    // so both are compared.
    const struct {
        const char* name;
        int32_t type;
        int32_t abort;
    } cases[] = {{"upg_mother_produce", 4, 0}, {"abort_upg_mother_produce", 4, 1},
                 {"upg_lab_produce", 2, 0},    {"abort_upg_lab_produce", 2, 1},
                 {"upg_lab_harvest", 1, 0},    {"abort_upg_lab_harvest", 1, 1}};
    for (const auto& c : cases) {
        const DefiniteOrder* order = Order::getDefiniteOrder(Order::getDefiniteOrderIndex(c.name));
        ASSERT_NE(order, nullptr) << c.name;
        // Fixed values are untyped pointers, so both are checked for null before the casts below
        // dereference them.
        ASSERT_NE(order->fixedValues[0], nullptr) << c.name;
        ASSERT_NE(order->fixedValues[1], nullptr) << c.name;
        EXPECT_EQ(*static_cast<const int32_t*>(order->fixedValues[0]), c.type) << c.name;
        // Only the low byte of the second value counts, whatever the upper bytes hold: 0x101 &
        // 0xff is 1.
        EXPECT_EQ(*static_cast<const int32_t*>(order->fixedValues[1]) & 0xff, c.abort) << c.name;
    }
}

} // namespace
