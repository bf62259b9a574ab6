/*
 * Checks the exact text Log writes: indentation, the on/off stack, length limits and the brace
 * scopes that LogHelper adds to the framework's log. The tests that read debug.txt first let the
 * log go out of scope, then compare the contents. The RunTree is created before any log because
 * the relative paths lead into it.
 */
#include "foundation/Log.h"
#include "foundation/LogHelper.h"
#include "foundation/Application.h"
#include "framework/Framework.h"

#include "RunTree.h"

#include <gtest/gtest.h>

#include <string>

TEST(Log, IndentationAndOnOffStack) {
    RunTree tree;
    {
        Log log("../debug.txt");
        EXPECT_TRUE(log.isOn());
        log.append("a %d\n", 1);
        log.indent();
        log.append("b\n");
        log.off();
        log.append("hidden\n");
        // The level still drops from 1 to 0 while the log is off, which is why c comes out without
        // indentation.
        log.undent(); // even at level 0 nothing is written while off
        log.append("hidden too\n");
        log.on();
        EXPECT_TRUE(log.isOn());
        log.append("c\n");
        // on and off each push a state, so the stack is on, off, on here; the first pop uncovers
        // off and the second the initial on.
        log.pop();
        EXPECT_FALSE(log.isOn());
        log.pop();
        EXPECT_TRUE(log.isOn());
        log.pop(); // at the bottom: stays
        EXPECT_TRUE(log.isOn());
        log.undent();
        EXPECT_EQ(log.getIndentLevel(), 0);
        log.indent();
        log.indent();
        // Two levels of two spaces give four before d, and four more before the text " e", hence
        // five spaces between the letters.
        log.setTabSize(2);
        log.append("d");
        log.append(" e\n"); // no line end is added, every call indents
    }
    EXPECT_EQ(tree.read("debug.txt"), "a 1\n    b\nc\n    d     e\n");
}

TEST(Log, DeepStacksStayBalancedAndLongTextsAreCut) {
    RunTree tree;
    {
        Log log("../debug.txt");
        log.off();
        // Every push must count, however deep: if some were dropped, the 30 pops would go past the
        // off state below them.
        for (int i = 0; i < 30; ++i)
            log.on();
        EXPECT_TRUE(log.isOn());
        for (int i = 0; i < 30; ++i)
            log.pop();
        EXPECT_FALSE(log.isOn());
        log.pop();
        EXPECT_TRUE(log.isOn());

        std::string big(70000, 'x');
        log.append("%s", big.c_str());
        // 200 levels at four spaces would be 800, but the indentation is cut to 511; the long text
        // above is cut to 65535 separately.
        for (int i = 0; i < 200; ++i)
            log.indent();
        log.append("|\n");
    }
    std::string text = tree.read("debug.txt");
    ASSERT_EQ(text.size(), 65535u + 511u + 2u);
    EXPECT_EQ(text.substr(65535, 511), std::string(511, ' '));
}

namespace {
Log* gPumpLog = nullptr;
int gPumps = 0;
// A window message handler or a timer that logs while messages are pumped.
bool loggingPump() {
    ++gPumps;
    if (gPumpLog)
        gPumpLog->append("from the pump\n");
    return true;
}
bool noPump() {
    return true;
}
} // namespace

TEST(Log, WritingALineDoesNotPumpMessages) {
    RunTree tree;
    Application::ProcessEventsFunction before = Application::setProcessEventsFunction(loggingPump);
    {
        Log log("../debug.txt");
        gPumpLog = &log;
        gPumps = 0;
        log.indent();
        log.append("line %d\n", 1);
        // Reset while the log still exists, so that a later pump cannot write through a dangling
        // pointer.
        gPumpLog = nullptr;
    }
    // The handler is process-wide, so it is put back for later tests; noPump stands in when none
    // was set.
    Application::setProcessEventsFunction(before ? before : noPump);
    EXPECT_EQ(gPumps, 0);
    EXPECT_EQ(tree.read("debug.txt"), "    line 1\n");
}

TEST(LogHelper, NestedScopesInTheFrameworkLog) {
    RunTree tree;
    tree.write("data/Demo.cfg", "rtProfiling = false\n");
    {
        Framework fw("../data/Demo.cfg");
        {
            LogHelper outer("GameFlow::init");
            fw.log->append("step\n");
            {
                LogHelper inner("initPlugins");
                fw.log->append("deep\n");
            }
        }
        // A helper ending at level 0 still closes its brace.
        fw.log->undent();
        {
            // The helper indents to level 1 and the undent inside brings it back to 0 before the
            // helper ends.
            LogHelper flat("x");
            fw.log->undent();
        }
    }
    EXPECT_EQ(tree.read("debug.txt"), "Framework::Framework()\n"
                                      "GameFlow::init() {\n"
                                      "    step\n"
                                      "    initPlugins() {\n"
                                      "        deep\n"
                                      "    }\n"
                                      "}\n"
                                      "x() {\n"
                                      "}\n");
}

TEST(LogDeathTest, UncreatableFileEndsTheProcess) {
    RunTree tree;
    // The statement runs in a child process, so the exit does not end the test program.
    EXPECT_EXIT(Log("../no/such/folder/log.txt"), testing::ExitedWithCode(255), "Cannot create log file");
}
