/*
 * Checks the arithmetic of Timer and the dispatch of its callbacks against a clock that moves only
 * when a test moves it. TestClock installs testNow() as the time source and its destructor takes
 * it out again, so a test makes the clock before its timers. Callbacks run when
 * runTimerCallbacks() or the event pump is called, and each test removes the ones it added,
 * because they point to counters on its own stack.
 */
#include "foundation/Application.h"
#include "foundation/Timer.h"
#include "foundation/TimerCallback.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// A global, because the clock is installed as a plain function pointer that carries no state.
int64_t gNow = 0;
int64_t testNow() {
    return gNow;
}

// Drives the timers with a clock of milliseconds.
struct TestClock {
    TestClock() {
        gNow = 1000000;
        // The second argument is the ticks per second: at 1000 a tick is one millisecond, so 1500
        // ticks read as 1.5 s.
        Timer::setTestClock(testNow, 1000);
    }
    ~TestClock() { Timer::setTestClock(nullptr, 0); }
    void add(int64_t ms) { gNow += ms; }
};

struct Counter : TimerCallback {
    int calls = 0;
    void onTimer() override { ++calls; }
};

} // namespace

TEST(Timer, PauseResumeAdvanceAndReset) {
    TestClock clock;
    Timer t;
    clock.add(1500);
    EXPECT_DOUBLE_EQ(t.getTime(), 1.5);
    EXPECT_EQ(t.getMiliseconds(), 1500);
    t.pause();
    clock.add(3000);
    EXPECT_DOUBLE_EQ(t.getTime(), 1.5); // paused time stands still
    t.advance(2.5f);                    // nothing while paused
    EXPECT_DOUBLE_EQ(t.getTime(), 1.5);
    // The 3000 ms spent paused are not added afterwards: 1.5 s plus the next 500 ms give 2.0.
    t.resume();
    clock.add(500);
    EXPECT_DOUBLE_EQ(t.getTime(), 2.0);
    t.advance(2.5f);
    EXPECT_DOUBLE_EQ(t.getTime(), 4.5);

    EXPECT_DOUBLE_EQ(t.getTimeAndReset(), 4.5);
    EXPECT_DOUBLE_EQ(t.getTimeAndReset(), 0.0);

    t.pause();
    clock.add(700);
    t.reset(); // a paused reset reads 0 until resumed
    clock.add(700);
    EXPECT_DOUBLE_EQ(t.getTime(), 0.0);
    EXPECT_DOUBLE_EQ(t.getTimeAndReset(), 0.0);
    t.resume();
    clock.add(250);
    EXPECT_DOUBLE_EQ(t.getTime(), 0.25);
}

// The one check of the real clocks: once the test clocks are gone, timers
// read the monotonic clock again and the calendar is the system's.
TEST(Timer, RealClocksReturnAfterTheTestClocks) {
    {
        TestClock clock;
        platform::setCalendarClock([]() -> int64_t { return 5; });
        EXPECT_EQ(platform::calendarSeconds(), 5);
    }
    platform::setCalendarClock(nullptr);
    Timer t;
    EXPECT_EQ(t.frequency, 1000000000);
    // The tolerance of one second covers the time that passes between the two readings.
    EXPECT_NEAR(double(Timer::now()) / double(Timer::clockFrequency()), platform::monotonicSeconds(), 1.0);
    EXPECT_NEAR(double(platform::calendarSeconds()), double(std::time(nullptr)), 1.0);
    const double a = t.getTime();
    EXPECT_GE(t.getTime(), a);
}

TEST(Timer, CallbacksRunAtTheirInterval) {
    TestClock clock;
    Counter fast, slow;
    int idFast = Timer::addTimerCallback(50, &fast);
    int idSlow = Timer::addTimerCallback(120, &slow);
    EXPECT_NE(idFast, idSlow);
    struct Step {
        int64_t advance;
        int fast;
        // Running times are 0, 49, 50, 100, 120, 520 and 570 ms. At 520 both callbacks have missed
        // several periods but run once each, and at 570 only the fast one is due again.
        int slow;
    } steps[] = {
        {0, 0, 0},  {49, 0, 0}, {1, 1, 0},
        {50, 2, 0}, {20, 2, 1}, {400, 3, 2}, // missed periods come as one expiry
        {50, 4, 2},
    };
    for (const Step& s : steps) {
        clock.add(s.advance);
        Timer::runTimerCallbacks();
        EXPECT_EQ(fast.calls, s.fast) << "after +" << s.advance;
        EXPECT_EQ(slow.calls, s.slow) << "after +" << s.advance;
    }
    Timer::removeTimerCallback(idFast);
    clock.add(1000);
    Timer::runTimerCallbacks();
    // Still 4 after another 1000 ms, since a removed callback no longer runs, while the slow one
    // gains a single call.
    EXPECT_EQ(fast.calls, 4);
    EXPECT_EQ(slow.calls, 3);
    Timer::removeTimerCallback(idSlow);
}

TEST(Timer, ThePumpRunsCallbacks) {
    TestClock clock;
    Counter c;
    int id = Timer::addTimerCallback(100, &c);
    for (int i = 0; i < 10; ++i) {
        clock.add(25);
        Application::defaultProcessEvents();
    }
    EXPECT_EQ(c.calls, 2); // 250 ms at 100 ms a period
    Timer::removeTimerCallback(id);
}
