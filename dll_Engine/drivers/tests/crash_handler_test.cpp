/*
 * Tests the crash handler, mainly by letting a child copy of this program really crash and then
 * examining what it left behind. FatalSignals writes a configuration, starts CrashHandlerChild.Run
 * with a mode in the environment, and checks the wait status, the boxes recorded, the stack dump
 * and the mini dump. Parent and child share nothing but that environment, the run tree's files and
 * the exit status. The other two tests stay in this process and cover a normal end and dumps asked
 * for by call.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "PlatformFixture.h"

namespace {

// The child's answer to the crash box, and a line per box in "../boxes.txt".
int childAnswer = IDABORT;
int childBox(const char*, const char* caption, int) {
    // The path leads from the run folder up to the tree's root, where the parent reads boxes.txt.
    // Appending keeps one line for each box, so a second box would show up in the count. Plain
    // open and write avoid stdio in a process that has already crashed.
    int fd = ::open("../boxes.txt", O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (fd >= 0) {
        ssize_t n = ::write(fd, caption, std::strlen(caption));
        n += ::write(fd, "\n", 1);
        (void)n;
        ::close(fd);
    }
    return childAnswer;
}

// Runs this test program's CrashHandlerChild.Run in the current folder with
// the mode, without a screen; returns the wait status.
int runChild(const char* mode) {
    return runTestChild("CrashHandlerChild.Run", std::string("VX_CRASH_CHILD=") + mode);
}

// Names come in no fixed order, so callers check the count before using the first. rfind() with
// position 0 tests the prefix only.
std::vector<std::string> miniDumps(const RunTree& tree) {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(tree.path("bin")))
        if (e.path().filename().string().rfind("minidump_", 0) == 0)
            out.push_back(e.path().filename().string());
    return out;
}

// Counts newlines, so a last line without one would not count; childBox() ends each caption with
// one.
int countLines(const std::string& text) {
    int n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

} // namespace

// Does nothing without its environment variable, so an ordinary run of the whole program does not
// crash here.
TEST(CrashHandlerChild, Run) {
    const char* mode = std::getenv("VX_CRASH_CHILD");
    if (!mode)
        GTEST_SKIP() << "runs in the children of CrashHandler.FatalSignals";
    // Two of the modes die by SIGSEGV; a limit of 0 keeps them from leaving core files.
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    // Both "abort" and "off" end up with IDABORT, but "off" expects no box and so never uses it.
    childAnswer = std::strcmp(mode, "ignore") == 0  ? IDIGNORE
                  : std::strcmp(mode, "retry") == 0 ? IDRETRY
                                                    : IDABORT;
    platform::setMessageBoxHandler(childBox);
    Framework fw("../data/Demo.cfg");
    ASSERT_TRUE(fw.system->init());
    // The volatile target keeps the compiler from dropping the store as unused, so address 0 is
    // really written.
    volatile int* nowhere = nullptr;
    *nowhere = 42;
}

TEST(CrashHandler, FatalSignals) {
    struct Case {
        const char* mode;
        bool filter;
        int signal; // the child was killed by this signal; 0: it ended itself
        int boxes;
        int dumps;
    } cases[] = {
        {"abort", true, 0, 1, 1},
        {"ignore", true, 0, 1, 1},      // cannot continue at the fault: no second box, one dump
        {"retry", true, SIGSEGV, 1, 0}, // handed back to the system
        {"off", false, SIGSEGV, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each case gets a fresh tree, so boxes and dumps of an earlier case cannot be counted
        // again.
        RunTree tree;
        tree.write("data/Demo.cfg", std::string("rtProfiling = false\nuseExceptionFilter = ") +
                                        (c.filter ? "true" : "false") +
                                        "\nhWindow = 0\ncreateInput = false\ncreateVideoDevice = false\n");
        int status = runChild(c.mode);
        // A child that could not be started yields -1, which counts neither as killed nor as
        // exited, so both branches fail on it. A child that ended itself reports the signal in
        // shell fashion: 128 + 11 = 139 on Linux.
        if (c.signal) {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), c.signal);
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 128 + SIGSEGV);
        }
        // The "off" case creates no boxes.txt, so its count of 0 depends on read() giving no lines
        // for a missing file.
        EXPECT_EQ(countLines(tree.read("boxes.txt")), c.boxes);
        std::vector<std::string> dumps = miniDumps(tree);
        ASSERT_EQ((int)dumps.size(), c.dumps);

        // Without the filter nothing writes a dump: no file.
        if (!c.filter) {
            EXPECT_FALSE(std::filesystem::exists(tree.path("stackDump.txt")));
            continue;
        }
        // Checked for "retry" too: it leaves no mini dump, but the stack dump file is still
        // expected.
        std::string stack = tree.read("stackDump.txt");
        // Installation lists every loaded module first.
        EXPECT_TRUE(
            std::regex_search(stack, std::regex("^engine_drivers_tests +[0-9a-f]{8,} [0-9a-f]{8,}\n")))
            << stack.substr(0, 200);
        EXPECT_NE(stack.find("libEngine.so"), std::string::npos);
        bool caught = stack.find("\n\nUnhandled exception\n") != std::string::npos;
        EXPECT_EQ(caught, c.filter);
        if (c.filter) {
            EXPECT_NE(stack.find("\nStack Dump : "), std::string::npos);
            EXPECT_NE(
                stack.find("There has been an error executing application.\nIf you press abort, mini dump "
                           "file will be created in " +
                           tree.path("bin")),
                std::string::npos);
            EXPECT_NE(stack.find("(Press retry to debug using debugger)\n"), std::string::npos);
        }
        if (c.dumps) {
            // Month to second are written without leading zeros: a month of 7 matches, 07 does
            // not. The ranges also rule out an hour of 24 or a minute of 60.
            EXPECT_TRUE(std::regex_match(
                dumps[0],
                std::regex("minidump_20[0-9]{2}_([1-9]|1[0-2])_([1-9]|[12][0-9]|3[01])_([0-9]|1[0-9]|2[0-3])_"
                           "([0-9]|[1-5][0-9])_([0-9]|[1-5][0-9])\\.dmp")))
                << dumps[0];
            std::string dump = tree.read("bin/" + dumps[0]);
            EXPECT_NE(dump.find("signal 11"), std::string::npos);
            EXPECT_NE(dump.find("\nRegisters\n"), std::string::npos);
            EXPECT_NE(dump.find("\nStack memory\n"), std::string::npos);
            EXPECT_NE(dump.find("\nModules\n"), std::string::npos);
            EXPECT_NE(dump.find("libEngine.so"), std::string::npos);
        }
    }
}

// A run that ends normally, with the filter installed, leaves no crash file.
TEST(CrashHandler, ANormalRunWritesNoStackDumpFile) {
    PlatformTree t(
        "useExceptionFilter = true\nhWindow = 0\ncreateInput = false\ncreateVideoDevice = false\n");
    ASSERT_TRUE(t.system()->init());
    // Shutting down before the check covers files written during destruction as well. The pointer
    // is cleared because the fixture's destructor deletes it again.
    delete t.fw;
    t.fw = nullptr;
    EXPECT_FALSE(std::filesystem::exists(t.tree.path("stackDump.txt")));
    EXPECT_EQ(PlatformTree::boxes, 0);
}

// With the filter off, the text checked comes from the explicit calls alone. The two ids tell the
// entries apart in the file: 0x2a is looked for as 0000002a.
TEST(CrashHandler, StackDumpsOnDemand) {
    PlatformTree t(
        "useExceptionFilter = false\nhWindow = 0\ncreateInput = false\ncreateVideoDevice = false\n");
    ASSERT_TRUE(t.system()->init());
    EXPECT_EQ(t.system()->logStackDump(0x2a, false), 0);
    EXPECT_EQ(t.system()->logStackDump(0x2b, true), 0);
    std::string file = t.tree.read("stackDump.txt");
    size_t full = file.find("< 0000002a\n");
    ASSERT_NE(full, std::string::npos);
    size_t end = file.find(">\n", full);
    ASSERT_NE(end, std::string::npos);
    // Cut at the closing mark, so the frame checks cannot match text of the compact entry that
    // follows.
    std::string frames = file.substr(full, end - full);
    EXPECT_EQ(frames.find("CrashHandler"), std::string::npos) << frames; // starts at the caller
    EXPECT_NE(frames.find("\tengine_drivers_tests\t"), std::string::npos) << frames;
    EXPECT_NE(frames.find("\tlibc.so.6\t"), std::string::npos) << frames;
    size_t compact = file.find("< 0000002b\n");
    ASSERT_NE(compact, std::string::npos);
    // Without file and line information the compact form lists empty frames.
    EXPECT_EQ(file.find("libc.so.6\t", compact), std::string::npos);

    // writeStackDump() is given no buffer length, so the room has to be ample beforehand.
    std::vector<char> text(80000);
    t.system()->writeStackDump(text.data(), 0, 0x2a, false);
    std::string dump = text.data();
    EXPECT_EQ(dump.rfind("\nStack Dump : 0000002a\n", 0), 0u);
    EXPECT_NE(dump.find("libc.so.6"), std::string::npos);
    t.system()->writeStackDump(text.data(), 0, 0x2a, true);
    // Reading up to the terminator leaves out whatever the longer first dump left further back in
    // the buffer.
    dump = text.data();
    EXPECT_EQ(dump.find("libc.so.6"), std::string::npos);
    EXPECT_NE(dump.find("unknown module           "), std::string::npos);
}
