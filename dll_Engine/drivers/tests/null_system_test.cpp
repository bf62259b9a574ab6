#include "drivers/NullSystem.h"
#include "foundation/Timer.h"
#include "framework/Framework.h"

#include "RunTree.h"

#include <gtest/gtest.h>

namespace {
int64_t gClock = 0;
int64_t testClock() {
    return gClock;
}
} // namespace

// Built before the Framework, the null driver is the platform object the
// Framework takes instead of opening SDL, and it lets go when it is deleted.
TEST(NullSystem, ChosenOnceBeforeTheFramework) {
    RunTree tree;
    tree.write("data/Demo.cfg", "rtProfiling = false\n");
    NullSystem* null = new NullSystem();
    {
        Framework fw("../data/Demo.cfg");
        EXPECT_EQ(fw.system, null);
        EXPECT_EQ(ISystem::create(), null);
        EXPECT_TRUE(fw.system->init());
        EXPECT_EQ(fw.system->getWindow(), nullptr);
        EXPECT_EQ(fw.system->getVideoDevice(), nullptr);
        EXPECT_EQ(fw.system->getInput(), nullptr);
        fw.system->showCursor(false);
        fw.system->processMessages();
        // The Framework deletes its platform object, which clears the instance.
    }
    EXPECT_EQ(ISystem::instance(), nullptr);
}

TEST(NullSystem, TimeFromTheTimersClockAndEmptyDumps) {
    Timer::setTestClock(testClock, 1000);
    NullSystem null;
    gClock = 2500;
    EXPECT_DOUBLE_EQ(null.getTime(), 2.5);
    gClock = 4000;
    EXPECT_DOUBLE_EQ(null.getTime(), 4.0);
    Timer::setTestClock(nullptr, 0);

    char text[16] = "old";
    null.writeStackDump(text, 0, 1, true);
    EXPECT_STREQ(text, "");
    null.writeStackDump(nullptr, 0, 1, true); // no buffer: nothing written
    EXPECT_EQ(null.logStackDump(1, true), 0);
}
