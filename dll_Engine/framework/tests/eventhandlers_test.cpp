// Handlers that change the handler lists while an event runs, and Lua
// handlers whose calls are compiled once.
#include "framework/EventReactor.h"
#include "framework/LuaScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> trace;
// What handler "a" does to the lists during its first call.
enum Change { NOTHING, ADD_LATER, REMOVE_LATER, REMOVE_SELF_AND_ADD_AGAIN, REMOVE_ALL };
Change change = NOTHING;

void handlerB(const std::vector<EventData>& args, void*) {
    trace.push_back(std::string("b") + (const char*)args[0]);
}
void handlerC(const std::vector<EventData>& args, void*) {
    trace.push_back(std::string("c") + (const char*)args[0]);
}
void handlerA(const std::vector<EventData>& args, void*) {
    trace.push_back(std::string("a") + (const char*)args[0]);
    const Change now = change;
    change = NOTHING;
    switch (now) {
    case ADD_LATER:
        gEventReactor.registerHandler("ev", handlerB, nullptr);
        break;
    case REMOVE_LATER:
        gEventReactor.unregisterHandler("ev", handlerC);
        break;
    case REMOVE_SELF_AND_ADD_AGAIN:
        gEventReactor.unregisterHandler("ev", handlerA);
        gEventReactor.registerHandler("ev", handlerA, nullptr);
        break;
    case REMOVE_ALL:
        gEventReactor.unregisterAll();
        break;
    case NOTHING:
        break;
    }
}

class EventHandlersTest : public ::testing::Test {
protected:
    void SetUp() override {
        gEventReactor.unregisterAll();
        gEventReactor.ClearAll();
        GlobalScript.Reset(true);
        trace.clear();
        change = NOTHING;
    }
    void TearDown() override {
        gEventReactor.unregisterAll();
        gEventReactor.ClearAll();
    }
    std::string global(const char* name) {
        lua_State* L = GlobalScript;
        lua_getglobal(L, name);
        std::string text = lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    std::string joined() {
        std::string all;
        for (const std::string& t : trace)
            all += t + " ";
        return all;
    }
};

} // namespace

// An event runs the handlers registered when it started, whatever its
// handlers do to the lists; the next event sees the changes.
TEST_F(EventHandlersTest, ChangesDuringAnEventTakeEffectForTheNext) {
    struct Case {
        Change change;
        const char* expected;
    };
    const Case cases[] = {
        {NOTHING, "a1 c1 a2 c2 "},   {ADD_LATER, "a1 c1 a2 c2 b2 "},
        {REMOVE_LATER, "a1 c1 a2 "}, {REMOVE_SELF_AND_ADD_AGAIN, "a1 c1 c2 a2 "},
        {REMOVE_ALL, "a1 c1 "},
    };
    for (const Case& c : cases) {
        SetUp();
        change = c.change;
        gEventReactor.registerHandler("ev", handlerA, nullptr);
        gEventReactor.registerHandler("ev", handlerC, nullptr);
        gEventReactor.postEvent("ev", "1");
        gEventReactor.postEvent("ev", "2");
        gEventReactor.ExecuteAll();
        EXPECT_EQ(c.expected, joined()) << (int)c.change;
    }
}

TEST_F(EventHandlersTest, LuaHandlerRemovedAndAddedAgainDuringItsEvent) {
    ASSERT_EQ(GlobalScript.DoString("calls = ''\n"
                                    "function onA(x) calls = calls .. 'A' .. x .. ';' end\n"),
              0);
    gEventReactor.registerHandler("ev", "onA");
    gEventReactor.registerHandler("ev", handlerA, nullptr);
    gEventReactor.postEvent("ev", "1");
    gEventReactor.ExecuteAll();
    gEventReactor.unregisterHandler("ev", "onA");
    gEventReactor.postEvent("ev", "2");
    gEventReactor.ExecuteAll();
    gEventReactor.registerHandler("ev", "onA");
    gEventReactor.postEvent("ev", "3");
    gEventReactor.ExecuteAll();
    EXPECT_EQ(global("calls"), "A1;A3;");
    EXPECT_EQ("a1 a2 a3 ", joined());
}

// The compiled call still looks the function up by name at each event and
// passes each event its own arguments.
TEST_F(EventHandlersTest, LuaHandlersSeeRedefinitionsArgumentCountsAndNewStates) {
    ASSERT_EQ(GlobalScript.DoString("calls = ''\n"
                                    "function onA(...) calls = calls .. 'A' .. getn(arg) .. "
                                    "tostring(arg[1]) .. ';' end\n"),
              0);
    gEventReactor.registerHandler("ev", "onA");
    gEventReactor.postEvent("ev", "x", 2);
    gEventReactor.postEvent("ev");
    gEventReactor.postEvent("ev", 7);
    gEventReactor.ExecuteAll();
    EXPECT_EQ(global("calls"), "A2x;A0nil;A17;");
    EXPECT_EQ(global("_TmpEvtArg1_"), "7");

    ASSERT_EQ(GlobalScript.DoString("calls = ''; function onA(x) calls = calls .. 'new' .. x end"), 0);
    gEventReactor.postEvent("ev", "y");
    gEventReactor.ExecuteAll();
    EXPECT_EQ(global("calls"), "newy");

    // A fresh Lua state compiles the calls again.
    GlobalScript.Reset(true);
    ASSERT_EQ(GlobalScript.DoString("calls = ''; function onA(x) calls = calls .. 'fresh' .. x end"), 0);
    gEventReactor.postEvent("ev", "z");
    gEventReactor.ExecuteAll();
    EXPECT_EQ(global("calls"), "freshz");
}

// A name that is no Lua expression cannot be compiled: each event reports
// the syntax error as the text call did, and the other handlers still run.
TEST_F(EventHandlersTest, LuaHandlerThatDoesNotCompileIsReportedEveryEvent) {
    ASSERT_EQ(GlobalScript.DoString(
                  "calls = ''; alerts = 0\n"
                  "_ALERT = function(m) alerts = alerts + 1; alertLog = (alertLog or '') .. m end\n"
                  "function onB(x) calls = calls .. 'B' .. x .. ';' end\n"
                  "function fails(x) error('bad ' .. x) end\n"),
              0);
    gEventReactor.registerHandler("ev", "not a name");
    gEventReactor.registerHandler("ev", "fails");
    gEventReactor.registerHandler("ev", "onB");
    const int top = GlobalScript.GetTop();
    gEventReactor.postEvent("ev", 1);
    gEventReactor.postEvent("ev", 2);
    gEventReactor.ExecuteAll();
    EXPECT_EQ(global("calls"), "B1;B2;");
    EXPECT_EQ(global("alerts"), "4");
    // The messages of the text call, word for word.
    EXPECT_EQ(global("alertLog"),
              "error: [string \"not a name(_TmpEvtArg1_)\"]:1: unexpected symbol near 'not'\n"
              "error: [string \"calls = ''; alerts = 0...\"]:4: bad 1\n"
              "error: [string \"not a name(_TmpEvtArg1_)\"]:1: unexpected symbol near 'not'\n"
              "error: [string \"calls = ''; alerts = 0...\"]:4: bad 2\n");
    EXPECT_EQ(GlobalScript.GetTop(), top);
}
