// Where a screen's errors go: "_ALERT" shows them and ends the process with
// a failure code; argument errors and errors inside event chunks reach a
// recording "_ALERT" with the GUI left whole; "mShellExecute" opens only
// web addresses.
#include "gui/MFunction.h"
#include "gui/lua/tests/GuiLuaFixture.h"
#include "platform/WebAddress.h"

#include "ChildProcess.h"

namespace guiluatest {
namespace {

// The first two tests run their Lua in a child process, because the real "_ALERT" ends the process
// it runs in; the exit code and captured output tell what happened. The other tests use the
// fixture, whose recording "_ALERT" lets them go on and examine the GUI after an error. Event
// chunks are started with CallEvent and followed by ExecuteAll before anything is checked. Opened
// addresses are caught by a recorder in place of the process starter.
TEST(GuiAlert, ShowsTheMessageHeadlessAndEndsTheProcessWithAFailure) {
    ChildResult r = runInChild(
        [] {
            GlobalScript.Reset(true);
            MGUIInterface::Instance()->RegisterLuaFunctions();
            GlobalScript.DoString("mSetVisible(1)");
            // Reached only if the alert did not end the process; the 0 would then fail the check
            // for 1.
            return 0;
        },
        {"VX_MSGBOX_HEADLESS=1"});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("[LUA Script Error]"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("SetVisible: incorrect argument count: expected object control, bool visibility"),
              std::string::npos)
        << r.output;
}

TEST(GuiAlert, ANonTextAlertIsIgnored) {
    ChildResult r = runInChild(
        [] {
            GlobalScript.Reset(true);
            MGUIInterface::Instance()->RegisterLuaFunctions();
            GlobalScript.DoString("_ALERT({}) _ALERT(nil)");
            // A value of its own, so reaching the end cannot be confused with the alert's exit
            // code 1 or an ordinary 0.
            return 7;
        },
        {"VX_MSGBOX_HEADLESS=1"});
    EXPECT_EQ(r.exitCode, 7) << r.output;
}

TEST_F(GuiLuaTest, ArgumentErrorsReachTheAlertAndLeaveTheGuiWhole) {
    const int id = add("{TYPE = 3, NAME = 'kept'}");
    const size_t roots = gui->GetRootControls().size();
    EXPECT_NE(GlobalScript.DoString(("mSetSize(" + std::to_string(id) + ", 1)").c_str()), 0);
    EXPECT_NE(
        alerts().find("SetSize: incorrect argument count: expected object control, number width, number "
                      "height"),
        std::string::npos)
        << alerts();
    alerts().clear();
    // One chunk makes a control and then fails. Nothing is rolled back, so exactly one more root
    // remains.
    EXPECT_NE(GlobalScript.DoString("mAddControl({TYPE = 2, EVENT_MAP = {{1, 'x'}}}) mGetOpacity(12345678)"),
              0);
    EXPECT_NE(alerts().find("mGetOpacity: non exsisting control"), std::string::npos) << alerts();
    EXPECT_EQ(gui->GetRootControls().size(), roots + 1) << "the control made before the error stays";
    EXPECT_EQ(gui->GetControl("kept"), gui->GetControl(id));
    // A failed chunk must leave the Lua stack empty, or every error would leave values behind.
    EXPECT_EQ(GlobalScript.GetTop(), 0);
    EXPECT_GT(add("{TYPE = 2}"), 0) << "the functions still work";
}

TEST_F(GuiLuaTest, AnErrorInAnEventChunkReachesTheAlertWithTheEventControlRestored) {
    const int id =
        add("{TYPE = 3, EVENT_MAP = {{3, 'error(\"boom in chunk\")'}, {4, 'HIT = mGetEventControl()'}}}");
    MBaseControl* c = gui->GetControl(id);
    ASSERT_NE(c, nullptr);
    c->CallEvent((CONTROL_EVENTS)3, -1);
    gEventReactor.ExecuteAll();
    EXPECT_NE(alerts().find("boom in chunk"), std::string::npos) << alerts();
    // The event control is cleared even though the chunk left through an error and not by its
    // normal end.
    EXPECT_EQ(gui->GetEventControl(), nullptr);
    EXPECT_EQ(gui->GetControl(id), c);
    c->CallEvent((CONTROL_EVENTS)4, -1);
    gEventReactor.ExecuteAll();
    EXPECT_EQ(number("HIT"), id) << "the next chunk sees its own control";
}

std::vector<std::vector<std::string>> opened;

// Walks the argument list to its closing null and copies the strings, so the record does not
// depend on the caller's memory.
bool recordOpener(const char* const* argv) {
    std::vector<std::string> args;
    for (; *argv; ++argv)
        args.push_back(*argv);
    opened.push_back(args);
    return true;
}

TEST_F(GuiLuaTest, ShellExecuteOpensOnlyWebAddresses) {
    platform::ProcessStarter before = platform::setWebAddressStarter(recordOpener);
    opened.clear();
    // The backslashes are unescaped twice: four in the C++ source become two in the Lua text and
    // one in the string Lua passes on.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"http://example.com", true},
        {"https://example.com/patch?v=2", true},
        {"/bin/sh", false},
        {"../../save/x.sav", false},
        {"C:\\\\windows\\\\notepad.exe", false},
        {"file:///etc/passwd", false},
        {"mailto:someone@example.com", false},
        {"--help", false},
        {"http://example.com/a b", false},
        {"", false},
    };
    // An accepted address must cause exactly one start, with the address as a single argument of
    // its own; a refused one must cause none.
    for (const auto& c : cases) {
        opened.clear();
        run("mShellExecute('" + c.first + "')");
        if (c.second)
            EXPECT_EQ(opened, std::vector<std::vector<std::string>>({{"xdg-open", c.first}})) << c.first;
        else
            EXPECT_TRUE(opened.empty()) << c.first;
    }
    opened.clear();
    run("mShellExecute({}) mShellExecute(5)");
    EXPECT_TRUE(opened.empty());
    // Puts the fixture's silent opener back; TearDown then restores the one from before the
    // fixture.
    platform::setWebAddressStarter(before);
}

} // namespace
} // namespace guiluatest
