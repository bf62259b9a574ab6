/*
 * Tests EventData's conversions and tables, then the path of an event from postEvent through
 * ExecuteAll to native and Lua handlers. Posting only queues, so a test registers its handlers,
 * posts, calls ExecuteAll and then compares what the handlers recorded. Native handlers record
 * through their user pointer or into a variable of this file; Lua handlers write globals, which
 * the fixture reads back as text. The reactor and the Lua state are shared by the whole process,
 * so the fixture empties the one and replaces the other before each of its tests.
 */
#include "lua/EventReactor.h"
#include "lua/LuaScript.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Passed as the user pointer, so it must outlive the ExecuteAll calls that run its handlers.
struct Calls {
    std::vector<std::string> log;
};

// Writes the argument count and each argument's type code: "a", none, 5 gives
// "first:7,1,0,2,0,0,0,0", where 1 is a text, 0 none and 2 a number.
void recordFirst(const std::vector<EventData>& args, void* user) {
    Calls* calls = static_cast<Calls*>(user);
    std::string line = "first:" + std::to_string(args.size());
    for (const EventData& a : args)
        line += "," + std::to_string((int)a.getType());
    calls->log.push_back(line);
}

// args[0] can be read even for an event posted without arguments, because native handlers get all
// seven places.
void recordSecond(const std::vector<EventData>& args, void* user) {
    static_cast<Calls*>(user)->log.push_back(std::string("second:") + (const char*)args[0]);
}

class EventReactorTest : public ::testing::Test {
protected:
    // Reset(true) also drops globals, replaced functions such as _ALERT, and limits that an
    // earlier test set on the old state.
    void SetUp() override {
        gEventReactor.unregisterAll();
        gEventReactor.ClearAll();
        GlobalScript.Reset(true);
    }
    // Handlers hold pointers to locals of the test body, which are gone by now; none may stay
    // registered.
    void TearDown() override {
        gEventReactor.unregisterAll();
        gEventReactor.ClearAll();
    }
    // A Lua global as text, "nil" when it is nil.
    std::string global(const char* name) {
        lua_State* L = GlobalScript;
        lua_getglobal(L, name);
        // The global must be nil, a text or a number, since lua_tostring gives null for other
        // kinds. The text is copied before the pop releases the slot.
        std::string text = lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
};

} // namespace

TEST(EventData, ConversionsAndKinds) {
    struct Case {
        EventData value;
        EventData::type_t type;
        int asInt;
        double asDouble;
        const char* asText;
        uint64_t as64;
    };
    // Fractions are cut toward zero, so -3.9 reads as -3, and as 64 bits it wraps to 2^64 - 3. A
    // text yields its leading number. size_t and uint64_t values are kept as INT64, whose int and
    // double readings are 0 rather than a shortened value.
    const Case cases[] = {
        {EventData(), EventData::NONE, 0, 0, "", 0},
        {EventData((const char*)nullptr), EventData::NONE, 0, 0, "", 0},
        {EventData("12abc"), EventData::STRING, 12, 12, "12abc", 12},
        {EventData(3.9), EventData::NUMBER, 3, 3.9, "", 3},
        {EventData(-3.9), EventData::NUMBER, -3, -3.9, "", (uint64_t)-3},
        {EventData(7u), EventData::NUMBER, 7, 7, "", 7},
        {EventData(-8L), EventData::NUMBER, -8, -8, "", (uint64_t)-8},
        {EventData((size_t)9), EventData::INT64, 0, 0, "", 9},
        {EventData((uint64_t)1 << 40), EventData::INT64, 0, 0, "", (uint64_t)1 << 40},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.getType(), c.type);
        EXPECT_EQ((int)c.value, c.asInt);
        EXPECT_DOUBLE_EQ((double)c.value, c.asDouble);
        EXPECT_STREQ((const char*)c.value, c.asText);
        EXPECT_EQ((uint64_t)c.value, c.as64);
    }
}

TEST(EventData, TablesAreDeepAndKeyedByText) {
    EventData d("text");
    // Indexing alone is enough to turn the text into a table and to create the key, with a value
    // of kind none.
    d["k"];
    ASSERT_EQ(d.getType(), EventData::TABLE);
    ASSERT_EQ(d.getTable()->size(), 1u);
    EXPECT_EQ(d["k"].getType(), EventData::NONE);

    // The number 1 and the text "1.000000" are one key.
    d[1] = "one";
    EXPECT_STREQ((const char*)d["1.000000"], "one");
    // The keys are "k" and "1.000000"; had the number and the text differed, the lookup above
    // would have added a third.
    EXPECT_EQ(d.getTable()->size(), 2u);

    d["nested"]["x"] = 2;
    // The change made after the copy must show in the original only, nested tables included.
    EventData copy(d);
    d["nested"]["x"] = 3;
    EXPECT_EQ((int)copy["nested"]["x"], 2);
    EXPECT_EQ((int)d["nested"]["x"], 3);

    // A text indexed by its own text becomes a table with that key.
    EventData self("own");
    // The key points into the text that the indexing is about to replace, so it has to be taken
    // over before the old value is released.
    self[(const char*)self] = 1;
    EXPECT_EQ((int)self["own"], 1);

    // Assigning a part of itself keeps the part.
    d = d["nested"];
    EXPECT_EQ((int)d["x"], 3);
    // A table can be replaced by a plain text again.
    d = "again";
    EXPECT_STREQ((const char*)d, "again");
}

TEST_F(EventReactorTest, NativeHandlersRunInOrderWithAllArguments) {
    Calls calls;
    gEventReactor.registerHandler("ev", recordFirst, &calls);
    gEventReactor.registerHandler("ev", recordFirst, nullptr); // same function: ignored
    gEventReactor.registerHandler("ev", recordSecond, &calls);
    // The gap in the middle matters: the 5 must still arrive in the third place.
    gEventReactor.postEvent("ev", "a", EventData(), 5);
    gEventReactor.postEvent("nobody", "x");
    gEventReactor.postEvent("ev", "b");
    // An event nobody handles takes its place in the queue too, and leaves it only when run.
    EXPECT_EQ(gEventReactor.QueueSize(), 3);
    gEventReactor.ExecuteAll();
    EXPECT_EQ(gEventReactor.QueueSize(), 0);
    // Both handlers finish the first event before the second one starts, so the lines alternate. A
    // second recordFirst line per event would mean the duplicate had been accepted.
    std::vector<std::string> expected = {"first:7,1,0,2,0,0,0,0", "second:a", "first:7,1,0,0,0,0,0,0",
                                         "second:b"};
    EXPECT_EQ(calls.log, expected);

    calls.log.clear();
    // With the first handler gone, the lines below come from recordSecond alone.
    gEventReactor.unregisterHandler("ev", recordFirst);
    gEventReactor.pause();
    gEventReactor.postEvent("ev", "c");
    gEventReactor.postEvent("ev", "d");
    gEventReactor.ExecuteAll();
    EXPECT_TRUE(calls.log.empty());
    // The paused call must neither run nor lose the two events.
    EXPECT_EQ(gEventReactor.QueueSize(), 2);
    gEventReactor.resume();
    gEventReactor.ExecuteAll();
    expected = {"second:c", "second:d"};
    EXPECT_EQ(calls.log, expected);

    calls.log.clear();
    // dprintf queues an event like any other, so ClearAll drops it together with "e".
    gEventReactor.dprintf("%d-%s", 4, "x");
    gEventReactor.postEvent("ev", "e");
    gEventReactor.ClearAll();
    gEventReactor.ExecuteAll();
    EXPECT_TRUE(calls.log.empty());
}

namespace {
// Besides counting its calls, this keeps the lowest and highest stack address seen. The starting
// values are the extremes, so the first call sets both.
struct Repost {
    int remaining = 0;
    int calls = 0;
    uintptr_t lowest = UINTPTR_MAX;
    uintptr_t highest = 0;
};

void repostHandler(const std::vector<EventData>&, void* user) {
    Repost* r = static_cast<Repost*>(user);
    // The address of a local tells how deep the stack is; volatile keeps the variable from being
    // optimized away.
    volatile char marker = 0;
    uintptr_t here = (uintptr_t)&marker;
    r->lowest = std::min(r->lowest, here);
    r->highest = std::max(r->highest, here);
    ++r->calls;
    // The count drops before the test: starting at 1000, the first call leaves 999 and posts, and
    // the 1000th leaves 0 and does not. That makes 1000 calls.
    if (--r->remaining > 0)
        gEventReactor.postEvent("again");
}
} // namespace

TEST_F(EventReactorTest, HandlerRepostingItsEventDoesNotGrowTheStack) {
    Repost r;
    r.remaining = 1000;
    gEventReactor.registerHandler("again", repostHandler, &r);
    gEventReactor.postEvent("again");
    gEventReactor.ExecuteAll();
    EXPECT_EQ(r.calls, 1000);
    EXPECT_EQ(gEventReactor.QueueSize(), 0);
    // Every call ran at the same depth.
    EXPECT_LT(r.highest - r.lowest, 256u);
}

TEST_F(EventReactorTest, OneCallRunsABoundedNumberOfEventsAndKeepsTheRestQueued) {
    // A handler that posts its own event for ever, native or Lua.
    Repost r;
    // Far more than two bounded calls can use up, so the handler never stops posting during the
    // test.
    r.remaining = 1 << 30;
    gEventReactor.registerHandler("again", repostHandler, &r);
    gEventReactor.postEvent("again");
    gEventReactor.ExecuteAll();
    EXPECT_EQ(r.calls, (int)EventReactor::MAX_EVENTS_PER_CALL);
    // The last event run has posted its successor, and that one waits.
    EXPECT_EQ(gEventReactor.QueueSize(), 1);
    gEventReactor.ExecuteAll();
    EXPECT_EQ(r.calls, 2 * (int)EventReactor::MAX_EVENTS_PER_CALL);
    gEventReactor.ClearAll();

    // The function may name mPostEvent before it is registered, because Lua looks a global up when
    // the call runs.
    GlobalScript.DoString("n = 0 function loop() n = n + 1 mPostEvent('lua') end");
    lua_register(GlobalScript, "mPostEvent", [](lua_State* L) {
        gEventReactor.postEvent(lua_tostring(L, 1));
        return 0;
    });
    gEventReactor.registerHandler("lua", "loop");
    gEventReactor.postEvent("lua");
    gEventReactor.ExecuteAll();
    EXPECT_EQ(global("n"), std::to_string((int)EventReactor::MAX_EVENTS_PER_CALL));
    EXPECT_EQ(gEventReactor.QueueSize(), 1);

    // Events queued beyond the bound keep their order.
    gEventReactor.ClearAll();
    Calls calls;
    gEventReactor.registerHandler("order", recordSecond, &calls);
    // With a bound of 10,000 this posts 0 to 10,001: the first call ends with 9,999, and the
    // second runs the remaining two.
    for (int i = 0; i < (int)EventReactor::MAX_EVENTS_PER_CALL + 2; ++i)
        gEventReactor.postEvent("order", std::to_string(i).c_str());
    gEventReactor.ExecuteAll();
    ASSERT_EQ(calls.log.size(), (size_t)EventReactor::MAX_EVENTS_PER_CALL);
    EXPECT_EQ(calls.log.back(), "second:" + std::to_string((int)EventReactor::MAX_EVENTS_PER_CALL - 1));
    gEventReactor.ExecuteAll();
    ASSERT_EQ(calls.log.size(), (size_t)EventReactor::MAX_EVENTS_PER_CALL + 2);
    EXPECT_EQ(calls.log.back(), "second:" + std::to_string((int)EventReactor::MAX_EVENTS_PER_CALL + 1));
}

namespace {
struct CrossThread {
    std::thread poster;
    std::vector<std::string> log;
};

// The join is the point of the test: if ExecuteAll held the queue lock during handlers, the other
// thread would block in postEvent and this would never return.
void startPoster(const std::vector<EventData>&, void* user) {
    CrossThread* c = static_cast<CrossThread*>(user);
    c->log.push_back("start");
    // The other thread posts while this handler runs; the handler waits for it.
    c->poster = std::thread([] { gEventReactor.postEvent("fromThread", "hello"); });
    c->poster.join();
}

void fromThread(const std::vector<EventData>& args, void* user) {
    static_cast<CrossThread*>(user)->log.push_back(std::string("thread:") + (const char*)args[0]);
}
} // namespace

TEST_F(EventReactorTest, EventPostedFromAnotherThreadDuringTheRunIsRun) {
    CrossThread c;
    gEventReactor.registerHandler("start", startPoster, &c);
    gEventReactor.registerHandler("fromThread", fromThread, &c);
    gEventReactor.postEvent("start");
    gEventReactor.ExecuteAll();
    std::vector<std::string> expected = {"start", "thread:hello"};
    // One ExecuteAll call delivers both: the second event was queued only after the first had
    // begun.
    EXPECT_EQ(c.log, expected);

    // Many threads posting at once: nothing lost.
    c.log.clear();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 250; ++i)
                gEventReactor.postEvent("fromThread", "x");
        });
    for (std::thread& t : threads)
        t.join();
    gEventReactor.ExecuteAll();
    EXPECT_EQ(c.log.size(), 1000u);
}

TEST_F(EventReactorTest, LuaHandlersGetArgumentsUpToTheFirstNone) {
    // onA reports how many arguments came and the first of them; onB reports the kind of its first
    // one.
    ASSERT_EQ(GlobalScript.DoString("calls = ''\n"
                                    "function onA(...) calls = calls .. 'A' .. getn(arg) .. ':' .. "
                                    "tostring(arg[1]) .. ';' end\n"
                                    "function onB(x) calls = calls .. 'B' .. type(x) .. ';' end\n"),
              0);
    Calls native;
    gEventReactor.registerHandler("ev", "onA");
    gEventReactor.registerHandler("ev", "onA"); // duplicate: ignored
    gEventReactor.registerHandler("ev", recordFirst, &native);
    gEventReactor.registerHandler("ev", "onB");
    // Lua gets just "s", because the none in second place ends its list and the 5 is dropped; the
    // native handler still sees all seven.
    gEventReactor.postEvent("ev", "s", EventData(), 5);
    gEventReactor.postEvent("ev", (uint64_t)9);
    gEventReactor.postEvent("ev");
    gEventReactor.ExecuteAll();
    // The second event shows A1:nil, for a 64-bit value counts as an argument but arrives as nil.
    // The third shows A0, as nothing was passed.
    EXPECT_EQ(global("calls"), "A1:s;Bstring;A1:nil;Bnil;A0:nil;Bnil;");
    ASSERT_EQ(native.log.size(), 3u);
    EXPECT_EQ(native.log[0], "first:7,1,0,2,0,0,0,0");
    EXPECT_EQ(global("_TmpEvtArg1_"), "nil"); // the last event had no arguments; 64-bit came as nil

    // A missing function is a Lua error that stops nothing else.
    gEventReactor.registerHandler("ev2", "noSuchFunction");
    gEventReactor.registerHandler("ev2", "onB");
    // Replacing _ALERT catches the error text in a global instead of printing it.
    GlobalScript.DoString("calls = ''; _ALERT = function(m) alerted = m end");
    int top = GlobalScript.GetTop();
    gEventReactor.postEvent("ev2", 1);
    gEventReactor.ExecuteAll();
    EXPECT_EQ(global("calls"), "Bnumber;");
    EXPECT_NE(global("alerted"), "nil");
    // A failed call must leave nothing on the Lua stack, or every such event would use up some of
    // it.
    EXPECT_EQ(GlobalScript.GetTop(), top);
}

TEST_F(EventReactorTest, LuaHandlerGetsTablesAndLongNames) {
    // The call text contains the function's name, so a name this long shows that it is not cut to
    // a small fixed size.
    std::string longName(3000, 'f');
    std::string script = "function " + longName + "(t) got = t end";
    ASSERT_EQ(GlobalScript.DoString(script.c_str()), 0);
    gEventReactor.registerHandler("tab", longName.c_str());

    EventData t;
    t["name"] = "ship";
    // The key given as a number must be found in Lua as got[2].
    t[2] = 7;
    t["sub"]["deep"] = 1.5;
    t["big"] = (uint64_t)5;
    gEventReactor.postEvent("tab", t);
    gEventReactor.ExecuteAll();
    // The 64-bit member reads as nil inside a table just as it does as a direct argument.
    ASSERT_EQ(GlobalScript.DoString("r = got.name .. ',' .. got[2] .. ',' .. got.sub.deep .. ',' .. "
                                    "tostring(got.big)"),
              0);
    EXPECT_EQ(global("r"), "ship,7,1.5,nil");
}

TEST_F(EventReactorTest, LuaHandlerGetsManyAndDeepNestedTables) {
    ASSERT_EQ(GlobalScript.DoString("function onList(t) got = t end"), 0);
    gEventReactor.registerHandler("list", "onList");

    // A list of many rows, each a table, and a deep chain of tables.
    EventData list;
    // Each row is created by indexing: list[i] becomes a table and its "id" is set.
    for (int i = 1; i <= 500; ++i)
        list[i]["id"] = i;
    // The pointer moves down one table per step, each step creating the next, and the innermost
    // place then receives the text "end".
    EventData* level = &list["chain"];
    for (int depth = 0; depth < 200; ++depth)
        level = &(*level)["next"];
    *level = "end";
    int top = GlobalScript.GetTop();
    gEventReactor.postEvent("list", list);
    gEventReactor.ExecuteAll();
    // Building nested tables takes stack slots for every level; all of them must be given back.
    EXPECT_EQ(GlobalScript.GetTop(), top);
    // The loop counts the steps until it meets something that is no table: 200, ending at "end".
    ASSERT_EQ(GlobalScript.DoString("local n, c = 0, got.chain\n"
                                    "while type(c) == 'table' do c = c.next n = n + 1 end\n"
                                    "r = got[1].id .. ',' .. got[500].id .. ',' .. n .. ',' .. c"),
              0);
    EXPECT_EQ(global("r"), "1,500,200,end");
}

// Handlers that change the handler lists while an event runs, and Lua
// handlers whose calls are compiled once.
namespace {

// These handlers are registered with a null user pointer, so they record here; each test clears it
// first.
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
// The order to act is taken and cleared before the switch, so the change happens in one call and
// the later calls of the handler only record.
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
    // Registering again puts the handler at the end of the list, so c runs before a from the next
    // event on.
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

// The handlers' calls, one line.
std::string joined() {
    std::string all;
    for (const std::string& t : trace)
        all += t + " ";
    return all;
}

} // namespace

// An event runs the handlers registered when it started, whatever its
// handlers do to the lists; the next event sees the changes.
TEST_F(EventReactorTest, ChangesDuringAnEventTakeEffectForTheNext) {
    struct Case {
        Change change;
        const char* expected;
    };
    // In the first event both a and c run in every row, even where c or the whole list was removed
    // meanwhile. The second event shows the change: b added, c missing, a moved behind c, or
    // nothing at all.
    const Case cases[] = {
        {NOTHING, "a1 c1 a2 c2 "},   {ADD_LATER, "a1 c1 a2 c2 b2 "},
        {REMOVE_LATER, "a1 c1 a2 "}, {REMOVE_SELF_AND_ADD_AGAIN, "a1 c1 c2 a2 "},
        {REMOVE_ALL, "a1 c1 "},
    };
    for (const Case& c : cases) {
        // The cases share one test, so the fixture's clearing is called by hand for each;
        // otherwise the handlers of the row before would still be registered.
        SetUp();
        trace.clear();
        change = c.change;
        gEventReactor.registerHandler("ev", handlerA, nullptr);
        gEventReactor.registerHandler("ev", handlerC, nullptr);
        gEventReactor.postEvent("ev", "1");
        gEventReactor.postEvent("ev", "2");
        gEventReactor.ExecuteAll();
        EXPECT_EQ(c.expected, joined()) << (int)c.change;
    }
}

// The native handler stays registered throughout and proves that event 2 ran while onA was absent.
TEST_F(EventReactorTest, LuaHandlerRemovedAndAddedAgainDuringItsEvent) {
    trace.clear();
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
    // The handler works again after its return, and event 2, posted while it was out, is not
    // delivered late.
    EXPECT_EQ(global("calls"), "A1;A3;");
    EXPECT_EQ("a1 a2 a3 ", joined());
}

// The compiled call still looks the function up by name at each event and
// passes each event its own arguments.
TEST_F(EventReactorTest, LuaHandlersSeeRedefinitionsArgumentCountsAndNewStates) {
    ASSERT_EQ(GlobalScript.DoString("calls = ''\n"
                                    "function onA(...) calls = calls .. 'A' .. getn(arg) .. "
                                    "tostring(arg[1]) .. ';' end\n"),
              0);
    gEventReactor.registerHandler("ev", "onA");
    // Three events with two, no and one argument follow each other through the same handler, so a
    // call prepared for one count must not be used for another.
    gEventReactor.postEvent("ev", "x", 2);
    gEventReactor.postEvent("ev");
    gEventReactor.postEvent("ev", 7);
    gEventReactor.ExecuteAll();
    // Each entry is the letter, the count and the first argument: A17 means one argument, 7.
    EXPECT_EQ(global("calls"), "A2x;A0nil;A17;");
    EXPECT_EQ(global("_TmpEvtArg1_"), "7");

    // The registration is not repeated: the new function must be found under the old name.
    ASSERT_EQ(GlobalScript.DoString("calls = ''; function onA(x) calls = calls .. 'new' .. x end"), 0);
    gEventReactor.postEvent("ev", "y");
    gEventReactor.ExecuteAll();
    EXPECT_EQ(global("calls"), "newy");

    // A fresh Lua state compiles the calls again.
    GlobalScript.Reset(true);
    // The new state knows neither the variable nor the function, but the registration lives in the
    // reactor and survives the reset.
    ASSERT_EQ(GlobalScript.DoString("calls = ''; function onA(x) calls = calls .. 'fresh' .. x end"), 0);
    gEventReactor.postEvent("ev", "z");
    gEventReactor.ExecuteAll();
    EXPECT_EQ(global("calls"), "freshz");
}

// A name that is no Lua expression cannot be compiled: each event reports
// the syntax error as the text call did, and the other handlers still run.
TEST_F(EventReactorTest, LuaHandlerThatDoesNotCompileIsReportedEveryEvent) {
    // One handler fails when compiled, the next fails when run, and the last is sound; _ALERT
    // counts and joins the messages.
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
    // Two failing handlers times two events; a syntax error reported only once would give 3.
    EXPECT_EQ(global("alerts"), "4");
    // The messages of the text call, word for word.
    EXPECT_EQ(global("alertLog"),
              "error: [string \"not a name(_TmpEvtArg1_)\"]:1: unexpected symbol near 'not'\n"
              "error: [string \"calls = ''; alerts = 0...\"]:4: bad 1\n"
              "error: [string \"not a name(_TmpEvtArg1_)\"]:1: unexpected symbol near 'not'\n"
              "error: [string \"calls = ''; alerts = 0...\"]:4: bad 2\n");
    EXPECT_EQ(GlobalScript.GetTop(), top);
}

// A handler called directly and one run as text both keep the text call's
// messages, its protected run and its instruction budget.
TEST_F(EventReactorTest, LuaHandlersKeepTheMessagesAndTheBudgetOfTheTextCall) {
    // The table t makes the same endless function reachable through "t.spin", which is an
    // expression and not the name of a global.
    ASSERT_EQ(GlobalScript.DoString("calls = ''; alertLog = ''\n"
                                    "_ALERT = function(m) alertLog = alertLog .. m end\n"
                                    "function spin() while 1 do end end\n"
                                    "function onB() calls = calls .. 'B' end\n"
                                    "t = {spin = spin}\n"),
              0);
    // Without these limits the endless loop would hang the test; with them it ends in an error.
    lua40_setlimits(GlobalScript, 0, 100000);
    struct Case {
        const char* handler;
        const char* alert;
    };
    // strrep is called without arguments and raises its own error; the other two never end by
    // themselves, one reached by its name and one through a table field.
    const Case cases[] = {
        // A native function raises its error naming the call's text.
        {"strrep",
         "error: [string \"strrep()\"]:1: bad argument #1 to 'strrep' (string expected, got no value)\n"},
        {"spin", "script ran too long"},
        {"t.spin", "script ran too long"},
    };
    for (const Case& c : cases) {
        gEventReactor.unregisterAll();
        // The texts are emptied for each case, so a message of the case before cannot satisfy the
        // search.
        GlobalScript.DoString("calls = ''; alertLog = ''");
        gEventReactor.registerHandler("ev", c.handler);
        gEventReactor.registerHandler("ev", "onB");
        const int top = GlobalScript.GetTop();
        gEventReactor.postEvent("ev");
        gEventReactor.postEvent("ev");
        gEventReactor.ExecuteAll();
        EXPECT_EQ(GlobalScript.GetTop(), top) << c.handler;
        // Each run has its own budget: the other handler and the next event still run.
        EXPECT_EQ(global("calls"), "BB") << c.handler;
        const std::string log = global("alertLog");
        EXPECT_NE(log.find(c.alert), std::string::npos) << c.handler << ": " << log;
        // Searching again from one place past the first match requires the message twice, once for
        // each event.
        EXPECT_NE(log.find(c.alert, log.find(c.alert) + 1), std::string::npos) << c.handler << ": " << log;
    }
}

// A handler sees the table of globals of the moment, whether it is called
// by name or through its text.
TEST_F(EventReactorTest, LuaHandlersSeeTheTableOfGlobalsOfNow) {
    // g is called by its name, while t.f is reached through an expression, so both ways of calling
    // are covered.
    ASSERT_EQ(GlobalScript.DoString("log = {}\n"
                                    "function g(x) tinsert(log, 'g' .. x) end\n"
                                    "t = {f = function(x) tinsert(log, 'f' .. x) end}\n"),
              0);
    gEventReactor.registerHandler("ev", "g");
    gEventReactor.registerHandler("ev", "t.f");
    gEventReactor.postEvent("ev", 1);
    gEventReactor.ExecuteAll();
    // The new table of globals holds only what the handlers need. Its functions look up tinsert
    // and log there when they run, and log is the old list, so entries from before and after the
    // switch end up together.
    ASSERT_EQ(GlobalScript.DoString("local old = globals()\n"
                                    "local new = {tinsert = tinsert, log = old.log}\n"
                                    "new.g = function(x) tinsert(log, 'G' .. x) end\n"
                                    "new.t = {f = function(x) tinsert(log, 'F' .. x) end}\n"
                                    "globals(new)\n"),
              0);
    gEventReactor.postEvent("ev", 2);
    gEventReactor.ExecuteAll();
    // The argument went into the new table too.
    ASSERT_EQ(GlobalScript.DoString("r = log[1] .. log[2] .. log[3] .. log[4] .. _TmpEvtArg1_"), 0);
    // g1f1 comes from the first event, G2F2 from the new functions, and the last 2 is the argument
    // read back from the new table.
    EXPECT_EQ(global("r"), "g1f1G2F22");
}

// Records of events that ran are used again: nothing of an old event
// reaches a later one.
TEST_F(EventReactorTest, LaterEventsGetOnlyTheirOwnArguments) {
    ASSERT_EQ(GlobalScript.DoString("calls = ''\n"
                                    "function onA(...) calls = calls .. getn(arg) .. ';' end\n"),
              0);
    Calls native;
    gEventReactor.registerHandler("ev", recordFirst, &native);
    gEventReactor.registerHandler("ev", "onA");
    EventData table;
    table["k"] = "v";
    // Several rounds are needed, as a record can be used again only after an event has run. Each
    // round starts with all seven places filled and goes on with one argument and then none.
    for (int round = 0; round < 3; ++round) {
        gEventReactor.postEvent("ev", "a", 2, table, "d", 5, 6, "g");
        // An event without a handler also takes a record, here with a text that must not turn up
        // later.
        gEventReactor.postEvent("other", "x");
        gEventReactor.ExecuteAll();
        gEventReactor.postEvent("ev", 1);
        gEventReactor.postEvent("ev");
        gEventReactor.ExecuteAll();
    }
    ASSERT_EQ(native.log.size(), 9u);
    for (size_t i = 0; i < native.log.size(); i += 3) {
        // The codes follow the posted arguments: text, number, table, text, number, number, text.
        EXPECT_EQ(native.log[i], "first:7,1,2,4,1,2,2,1");
        EXPECT_EQ(native.log[i + 1], "first:7,2,0,0,0,0,0,0");
        EXPECT_EQ(native.log[i + 2], "first:7,0,0,0,0,0,0,0");
    }
    // The Lua side sees the counts 7, 1 and 0 in each round; a leftover argument would raise the 1
    // or the 0.
    EXPECT_EQ(global("calls"), "7;1;0;7;1;0;7;1;0;");
}

namespace {

// The user pointer leads to the counter of this one name.
void countCall(const std::vector<EventData>&, void* user) {
    ++*static_cast<int*>(user);
}

} // namespace

// Names alike in their first bytes, or one the start of another, each reach
// only their own handler, whatever the order they come in.
TEST_F(EventReactorTest, NamesAlikeInTheirFirstBytesAreTold) {
    // Pairs such as "shipdie" and "shipdied" differ only in length, and the two long names only in
    // their last letters, so comparing just the beginning would mix them up.
    const char* const names[] = {
        "a", "ab", "shipdie", "shipdied", "shipdied2", "longevent_one", "longevent_two"};
    const int n = int(sizeof names / sizeof names[0]);
    // Sized once and never grown, because the handlers keep the addresses of its elements.
    std::vector<int> counts(n);
    for (int i = 0; i < n; ++i)
        gEventReactor.registerHandler(names[i], countCall, &counts[i]);
    // Indexes into names, with repeats, neighbours in both directions and a return to the first,
    // so that each name is looked up after different ones.
    const int order[] = {0, 1, 1, 2, 3, 4, 3, 5, 6, 6, 5, 4, 2, 0, 6};
    std::vector<int> expected(n);
    for (int i : order) {
        gEventReactor.postEvent(names[i]);
        ++expected[i];
    }
    // These two match no registered name: one extends "shipdie" and the other stops a letter short
    // of "longevent_one". They are left out of expected, so a handler reached by either would make
    // the counts differ.
    gEventReactor.postEvent("shipdie2");
    gEventReactor.postEvent("longevent_on");
    gEventReactor.ExecuteAll();
    EXPECT_EQ(expected, counts);
}
