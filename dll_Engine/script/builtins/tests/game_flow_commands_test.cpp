/*
 * Checks that the GameOver, WaitSync and ForceSync script functions reach the game flow. The
 * fixture puts a CountingFlow into the framework, with a play timer on a frozen clock, and takes
 * both out again afterwards. Each script runs its function as action 0 and logs from action 1, so
 * the logged tick shows when the function finished.
 */
#include "BuiltinFixture.h"
#include "TestGameFlow.h"

#include "foundation/Timer.h"

#include <gtest/gtest.h>

namespace {

// The same reading on every call, so no time passes between ForceSync and the check of the timer.
int64_t frozenNow() {
    return 1000;
}

class CountingFlow : public TestGameFlow {
public:
    void signalEndPlay() override { ++endSignals; }
    int endSignals = 0;
};

class GameFlowCommands : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        Timer::setTestClock(frozenNow, 1000);
        timer = new Timer();
        flow = new CountingFlow();
        // The flow's own play timer gives way to one on the frozen clock.
        delete flow->playTimer;
        flow->playTimer = timer;
        Framework::framework->gameFlow = flow;
        Framework::framework->tickCount = 0;
    }
    void TearDown() override {
        // Cleared first, so the flow is deleted without the timer, which the fixture deletes
        // itself.
        flow->playTimer = nullptr;
        delete flow;
        Framework::framework->gameFlow = nullptr;
        delete timer;
        Timer::setTestClock(nullptr, 0);
        BuiltinFixture::TearDown();
    }
    // Leaves tickCount as it stands, so a script started at tick 30 logs then@30.
    std::vector<std::string> runOne(const std::string& body, int ticks) {
        logged.clear();
        Sequence s(nullptr);
        EXPECT_TRUE(
            loadSequence(s, "flowcmd.seq", header() + act(Act(0).then(1), body) + act(Act(1), log("then"))));
        for (int i = 0; i < ticks; ++i)
            tick(s);
        return logged;
    }

    // Made once the framework exists.
    CountingFlow* flow = nullptr;
    Timer* timer = nullptr;
};

TEST_F(GameFlowCommands, SignalWaitAndSyncTheGameFlow) {
    EXPECT_EQ(runOne(f("GameOver", ""), 1), (std::vector<std::string>{"then@0"}));
    EXPECT_EQ(flow->endSignals, 1);

    // WaitSync waits while a tick is due.
    flow->tickDue = true;
    Framework::framework->tickCount = 0;
    logged.clear();
    Sequence s(nullptr);
    ASSERT_TRUE(loadSequence(s, "sync.seq",
                             header() + act(Act(0).then(1), f("WaitSync", "")) + act(Act(1), log("then"))));
    tick(s);
    tick(s);
    EXPECT_TRUE(logged.empty());
    flow->tickDue = false;
    tick(s);
    EXPECT_EQ(logged, (std::vector<std::string>{"then@2"}));

    // ForceSync sets the play timer to the simulated time.
    Framework::framework->tickCount = 30;
    EXPECT_EQ(runOne(f("ForceSync", ""), 1), (std::vector<std::string>{"then@30"}));
    // 30 ticks at 15 a second make 2.0 s.
    EXPECT_NEAR(timer->getTime(), 2.0, 1e-5);
}

} // namespace
