// The least ship behaviour the interface reads: made by class name, its
// an empty order queue.
#include "InterfaceFixture.h"

#include "framework/ObjectFactory.h"
#include "shipai/ShipScript.h"
#include "world/Entity.h"
#include "world/SpecificParams.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using ShipScriptTest = InterfaceTest;

// Makes a ship script through the object factory by class name and checks its first state: no
// orders queued, an idle entry readable all the same, no invasion partner, and a clone that
// reports the entity handed to it.
TEST_F(ShipScriptTest, MadeByNameItStartsIdleWithNoPartner) {
    Entity* e = unit(0, {});
    AIScriptParams params;
    params.entity = e;
    std::unique_ptr<AIScript> script(
        static_cast<AIScript*>(ObjectFactory::instance()->create("ShipScript", &params)));
    ASSERT_NE(script, nullptr);

    ShipScript* ship = static_cast<ShipScript*>(script.get());
    EXPECT_EQ(ship->getNumQueuedOrders(), 0);
    // The count leaves the idle entry out, so index 0 is readable at a count of 0.
    ASSERT_NE(ship->getQueuedOrder(0), nullptr) << "the idle entry";
    EXPECT_EQ(ship->getQueuedOrder(0)->code, -1);
    EXPECT_EQ(ship->getQueuedOrder(1), nullptr);
    EXPECT_EQ(ship->getQueuedOrder(-1), nullptr);
    EXPECT_TRUE(ship->invasionPartner().isDummy());
    std::unique_ptr<AIScript> copy(ship->clone(e));
    EXPECT_EQ(copy->getEntity(), e);

    params.entity = nullptr;
    EXPECT_EQ(ObjectFactory::instance()->create("ShipScript", &params), nullptr) << "no entity, no script";
}

} // namespace
