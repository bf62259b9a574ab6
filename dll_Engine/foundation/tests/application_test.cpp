#include "foundation/Application.h"
#include "platform/MessageQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<int64_t> gDispatched;
void record(const platform::ThreadMessage& m) {
    gDispatched.push_back(m.wParam);
}
int gPumped = 0;
void pump() {
    ++gPumped;
    platform::postThreadMessage(platform::TM_USER, 1, 100, 0);
}
bool custom() {
    return false;
}

} // namespace

// One test: the process-events function is process-wide state, and the order
// of the steps matters (nothing installed, then the default, then others).
TEST(Application, ProcessEventsInstallAndPump) {
    platform::clearThreadMessages();
    // Nothing installed yet: true, and nothing is pumped.
    platform::postThreadMessage(platform::TM_USER, 1, 1, 0);
    EXPECT_TRUE(Application::processEvents());
    EXPECT_EQ(platform::pendingThreadMessages(), 1u);
    platform::clearThreadMessages();

    EXPECT_EQ(Application::setProcessEventsFunction(nullptr), nullptr);
    EXPECT_EQ(Application::setProcessEventsFunction(custom), &Application::defaultProcessEvents);
    EXPECT_FALSE(Application::processEvents());
    EXPECT_EQ(Application::setProcessEventsFunction(nullptr), nullptr);

    // Messages before the quit message are handled, the quit message is
    // consumed, the ones after it stay.
    platform::MessageDispatcher oldDispatcher = platform::setMessageDispatcher(record);
    gDispatched.clear();
    platform::postThreadMessage(platform::TM_USER, 1, 1, 0);
    platform::postThreadMessage(platform::TM_USER, 1, 2, 0);
    Application::quit();
    platform::postThreadMessage(platform::TM_USER, 1, 3, 0);
    EXPECT_FALSE(Application::processEvents());
    EXPECT_EQ(gDispatched, (std::vector<int64_t>{1, 2}));
    platform::ThreadMessage left;
    ASSERT_TRUE(platform::peekThreadMessage(&left, false));
    EXPECT_EQ(left.wParam, 3);
    EXPECT_EQ(platform::pendingThreadMessages(), 1u);
    EXPECT_TRUE(Application::processEvents());
    EXPECT_EQ(gDispatched, (std::vector<int64_t>{1, 2, 3}));

    // The native pump runs first and feeds the queue.
    platform::NativeEventPump oldPump = platform::setNativeEventPump(pump);
    gDispatched.clear();
    EXPECT_TRUE(Application::defaultProcessEvents());
    EXPECT_EQ(gPumped, 1);
    EXPECT_EQ(gDispatched, (std::vector<int64_t>{100}));
    platform::setNativeEventPump(oldPump);
    platform::setMessageDispatcher(oldDispatcher);
}

TEST(Application, QueuesBelongToTheirThread) {
    platform::clearThreadMessages();
    platform::postQuitMessage(5);
    size_t other = 99;
    std::thread t([&] { other = platform::pendingThreadMessages(); });
    t.join();
    EXPECT_EQ(other, 0u);
    platform::ThreadMessage m;
    ASSERT_TRUE(platform::peekThreadMessage(&m, true));
    EXPECT_EQ(m.message, platform::TM_QUIT);
    EXPECT_EQ(m.wParam, 5);
}

TEST(ApplicationDeathTest, ExitEndsAtOnceWithTheCode) {
    struct Loud {
        ~Loud() { fprintf(stderr, "destructor ran\n"); }
    };
    EXPECT_EXIT(
        {
            static Loud loud;
            (void)loud;
            Application::exit(-1);
        },
        testing::ExitedWithCode(255), "^$");
}
