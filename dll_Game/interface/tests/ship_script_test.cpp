// The least ship behaviour the interface reads: made by class name, its
// saved block read past and written, an empty order queue.
#include "InterfaceFixture.h"

#include "foundation/File.h"
#include "framework/ObjectFactory.h"
#include "shipai/ShipScript.h"
#include "world/Entity.h"
#include "world/SpecificParams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using ShipScriptTest = InterfaceTest;

TEST_F(ShipScriptTest, MadeByNameItReadsItsBlockToTheClosingLine) {
    Entity* e = unit(0, {});
    write("data/state.txt", "\taiScript ShipScript {\n\t\tleftover 3\n\t}\n\tnext line\n");
    File in("../data/state.txt", File::READ, File::TEXT);
    ASSERT_NE(in.getLine(false), nullptr);
    AIScriptParams params;
    params.stateFile = &in;
    params.entity = e;
    std::unique_ptr<AIScript> script(
        static_cast<AIScript*>(ObjectFactory::instance()->create("ShipScript", &params)));
    ASSERT_NE(script, nullptr);
    const char* next = in.getLine(false);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(std::string(next), "\tnext line");

    ShipScript* ship = static_cast<ShipScript*>(script.get());
    EXPECT_EQ(ship->getQueuedOrder(0), nullptr);
    EXPECT_EQ(ship->getQueuedOrder(-1), nullptr);
    EXPECT_TRUE(ship->invasionPartner.isDummy());
    std::unique_ptr<AIScript> copy(ship->clone(e));
    EXPECT_EQ(copy->getEntity(), e);

    {
        File out("../data/saved.txt", File::WRITE, File::TEXT);
        EXPECT_TRUE(ship->save(&out));
    }
    File back("../data/saved.txt", File::READ, File::TEXT);
    const char* first = back.getLine(false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first), "\taiScript ShipScript {");
    const char* last = back.getLine(false);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(std::string(last), "\t}");

    params.stateFile = nullptr;
    params.entity = nullptr;
    EXPECT_EQ(ObjectFactory::instance()->create("ShipScript", &params), nullptr) << "no entity, no script";
}

} // namespace
