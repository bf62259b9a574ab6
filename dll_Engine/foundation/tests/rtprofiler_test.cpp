#include "foundation/RTProfiler.h"
#include "framework/Framework.h"
#include "foundation/Timer.h"

#include "RunTree.h"
#include "TextLines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Time in milliseconds, driven by the test.
int64_t clockMs = 0;
int64_t testNow() {
    return clockMs;
}

struct ProfilerRun {
    RunTree tree;
    std::unique_ptr<Framework> framework;
    ProfilerRun(bool profiling) {
        tree.write("data/Demo.cfg", std::string("rtProfiling = ") + (profiling ? "true" : "false") + "\n");
        Timer::setTestClock(testNow, 1000);
        clockMs = 0;
        framework.reset(new Framework("../data/Demo.cfg"));
    }
    ~ProfilerRun() {
        framework.reset();
        Timer::setTestClock(nullptr, 0);
    }
};

Lines reportOf(RTProfiler& p) {
    return linesOf(*p.getTextBuffer());
}

} // namespace

TEST(RTProfiler, FrameworkBuildsItWhenAsked) {
    {
        ProfilerRun run(false);
        EXPECT_EQ(run.framework->profiler, nullptr);
    }
    ProfilerRun run(true);
    ASSERT_NE(run.framework->profiler, nullptr);
    EXPECT_EQ(run.framework->profiler->registerSample("main loop"), run.framework->profiler->getRootSample());
}

TEST(RTProfiler, ReportsNestedSamplesOverFrames) {
    ProfilerRun run(true);
    RTProfiler p;
    const int root = p.getRootSample();
    EXPECT_EQ(p.registerSample("main loop"), root);
    EXPECT_EQ(p.getSampleCount(), 2);
    const int world = p.registerSample("world");
    const int physics = p.registerSample("physics");
    const int idle = p.registerSample("idle");

    // before the first tick nothing is timed
    p.beginFrame();
    p.profileBegin(world);
    EXPECT_EQ(p.getSample(world)->instances, 0);
    p.endFrame();

    // one frame of 100 ms: world 60 ms holding physics twice (10 + 20 ms); idle in the root
    auto frame = [&](int physicsFirst) {
        p.beginFrame();
        {
            ProfileInstance w(&p, world);
            clockMs += 5;
            p.profileBegin(physics);
            clockMs += physicsFirst;
            p.profileEnd(physics);
            p.profileBegin(physics);
            clockMs += 20;
            p.profileEnd(physics);
            clockMs += 35 - physicsFirst;
        }
        p.profileBegin(idle);
        clockMs += 10;
        p.profileEnd(idle);
        clockMs += 30;
        p.endFrame();
    };
    run.framework->tickCount = 1;
    frame(10);
    EXPECT_EQ(p.getSample(physics)->parent, world);
    EXPECT_EQ(p.getSample(world)->parent, root);
    EXPECT_EQ(p.getSample(idle)->parent, root);
    EXPECT_EQ(p.getSample(physics)->depth, 2);
    EXPECT_EQ(reportOf(p).size(), 4u); // the tree waits for the second tick

    run.framework->tickCount = 2;
    p.setDisplayStats(RTProfiler::COUNT);
    frame(10);
    // averages run over the three frames since the history began, two of them unreported
    EXPECT_EQ(
        reportOf(p),
        (Lines{"", "         Count:", " Curr   Avg   Min   Max", "",
               "    1    0.3      1      1    main loop", "    1    0.3      1      1       world",
               "    2    0.7      2      2          physics", "    1    0.3      1      1       idle"}));

    p.setDisplayStats(RTProfiler::PERCENT_WITHOUT_CHILDREN);
    p.resetHistory();
    frame(10); // reported with the old history, then reset
    EXPECT_EQ(reportOf(p)[1], " Percent time without children:");
    EXPECT_EQ(reportOf(p)[4], " 30.0   15.0   30.0   30.0    main loop"); // 100 ms, 70 of them in children
    frame(4); // the history starts again: averages are this frame's own values
    EXPECT_EQ(
        reportOf(p),
        (Lines{"", " Percent time without children:", " Curr   Avg   Min   Max", "",
               " 30.0   30.0   30.0   30.0    main loop", " 36.0   36.0   36.0   36.0       world",
               " 24.0   24.0   24.0   24.0          physics", " 10.0   10.0   10.0   10.0       idle"}));
    p.setDisplayStats(RTProfiler::MS_WITH_CHILDREN);
    frame(10);
    EXPECT_EQ(reportOf(p)[1], " Miliseconds, with children:");
    EXPECT_EQ(reportOf(p)[5], " 60.0   60.0   60.0   60.0       world");

    // a sample not begun this frame still shows, with zero values
    p.setDisplayStats(RTProfiler::COUNT);
    p.beginFrame();
    clockMs += 10;
    p.endFrame();
    EXPECT_EQ(reportOf(p)[7], "    0    0.7      0      1       idle");
}

TEST(RTProfiler, KeepsAtMost149Samples) {
    RTProfiler p;
    int last = 0;
    for (int i = 0; i < 200; ++i)
        last = p.registerSample(("s" + std::to_string(i)).c_str());
    EXPECT_EQ(last, -1);
    EXPECT_EQ(p.getSampleCount(), RTProfiler::MAX_SAMPLES);
    p.profileBegin(-1); // ignored
    p.profileEnd(-1);
}
