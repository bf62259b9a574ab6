/*
 * Tests the path from raw key messages to named events, through the global objects
 * gEventDispatcher and gEventReactor. A frame hands its messages to the dispatcher, Execute
 * matches them against the active action sets, and the reactor's ExecuteAll delivers the resulting
 * events to Recorder handlers, which append them as text to one shared list. The tests compare
 * that list, and reading it through the fixtures' helpers empties it for the next frame. The Lua
 * fixture drives the same path with sets built from script tables. Because the globals outlive a
 * test, the fixtures clear them both before and after it.
 */
#include "LuaAlerts.h"
#include "lua/EventReactor.h"
#include "gui/MEventDispatcher.h"
#include "gui/MGUIInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using MsGUI::gEventDispatcher;
using MsGUI::MActionSet;
using MsGUI::MKeyAction;

// A message is one word: the key code in the low bits, the kind of key event and the modifiers in
// the high ones. The literals are unsigned because bit 31 would not fit a signed int.
const unsigned DOWN = 1u << 27;
const unsigned UP = 1u << 25;
const unsigned LSHIFT = 1u << 31;

// Every event the reactor delivers: its name and arguments as text
// ("name:a,b,,").
std::vector<std::string>& posted() {
    static std::vector<std::string> list;
    return list;
}

// A number is cut to an int, so 2.5 would read as 2. Any type other than number or string becomes
// empty text, which is how an unused argument slot shows up between two commas.
std::string describe(const EventData& d) {
    switch (d.getType()) {
    case EventData::NUMBER:
        return std::to_string((int)d);
    case EventData::STRING:
        return (const char*)d;
    default:
        return "";
    }
}

struct Recorder {
    std::string name;
    // The user pointer is the Recorder given at registration, so that object has to live until its
    // handler is unregistered.
    static void handle(const std::vector<EventData>& args, void* user) {
        std::string line = static_cast<Recorder*>(user)->name + ":";
        // A comma goes before every argument but the first, so seven empty slots read as a name, a
        // colon and six commas.
        for (size_t i = 0; i < args.size(); ++i)
            line += (i ? "," : "") + describe(args[i]);
        posted().push_back(line);
    }
};

class DispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        gEventDispatcher.ClearAll();
        gEventReactor.ClearAll();
        posted().clear();
        for (const char* n : {"a", "b", "c", "go", "stop"}) {
            recorders.push_back(new Recorder{n});
            gEventReactor.registerHandler(n, &Recorder::handle, recorders.back());
        }
    }
    // Handlers are unregistered before their Recorder is deleted, since the reactor was given the
    // raw pointer.
    void TearDown() override {
        for (Recorder* r : recorders) {
            gEventReactor.unregisterHandler(r->name.c_str(), &Recorder::handle);
            delete r;
        }
        gEventReactor.ClearAll();
        gEventDispatcher.ClearAll();
    }
    // Builds a set from pairs of message word and event name. If a word is listed twice, the later
    // name overwrites the earlier.
    static MActionSet set(std::vector<std::pair<unsigned, const char*>> actions, int exclusive = 0) {
        MActionSet s;
        s.exclusive = exclusive;
        for (auto& a : actions)
            s.actions[a.first].name.SetValue(a.second);
        return s;
    }
    // The names of the events one frame of messages posts.
    std::vector<std::string> frame(std::vector<unsigned> msgs) {
        // The order matters: messages are queued, then turned into events, then delivered. Without
        // ExecuteAll the recorders would not have run yet and the list would be empty.
        gEventDispatcher.GetRowMessages(msgs);
        gEventDispatcher.Execute();
        gEventReactor.ExecuteAll();
        std::vector<std::string> names;
        for (const std::string& p : posted())
            names.push_back(p.substr(0, p.find(':')));
        posted().clear();
        return names;
    }
    std::vector<Recorder*> recorders;
};

typedef std::vector<std::string> Names;

TEST_F(DispatcherTest, SetsRunFromTheLastActivatedDownToAnExclusiveOne) {
    const unsigned K = 30 | DOWN;
    struct Case {
        const char* name;
        int exclusiveA, exclusiveB;
        Names expect;
    };
    const Case cases[] = {
        {"both fire, the later first", 0, 0, {"b", "a"}},
        {"an exclusive later set hides the earlier", 0, 1, {"b"}},
        {"an exclusive earlier set is walked last", 1, 0, {"b", "a"}},
    };
    // The sets of the last case stay in place after the loop, and the checks below build on them:
    // set 1 is exclusive, set 2 is not.
    for (const Case& c : cases) {
        gEventDispatcher.ClearAll();
        gEventDispatcher.AddActionSet(1, set({{K, "a"}}, c.exclusiveA));
        gEventDispatcher.AddActionSet(2, set({{K, "b"}}, c.exclusiveB));
        gEventDispatcher.ActivateSet(1, 0);
        gEventDispatcher.ActivateSet(2, 0);
        EXPECT_EQ(frame({K}), c.expect) << c.name;
    }

    // An exclusive set without actions still stops every key.
    gEventDispatcher.AddActionSet(3, set({}, 1));
    gEventDispatcher.ActivateSet(3, 0);
    EXPECT_EQ(frame({K}), Names());
    // Activating an active set keeps its place: 3 stays last.
    gEventDispatcher.ActivateSet(1, 0);
    // The list is in order of activation, while the walk goes through it backwards, so the last id
    // is asked first.
    EXPECT_EQ(gEventDispatcher.GetActiveSets(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(frame({K}), Names());
    // With set 3 gone the walk reaches 2 and then 1 again, and does so separately for both
    // messages.
    gEventDispatcher.DeactivateSet(3);
    EXPECT_EQ(frame({K, K}), (Names{"b", "a", "b", "a"})) << "one walk per message, oldest first";

    // A removed set stays active and is skipped until a set comes back under its id.
    gEventDispatcher.RemoveActionSet(2);
    EXPECT_EQ(frame({K}), Names{"a"});
    gEventDispatcher.AddActionSet(2, set({{K, "c"}}));
    EXPECT_EQ(frame({K}), (Names{"c", "a"}));
    // clearOthers leaves only the one.
    gEventDispatcher.ActivateSet(1, 1);
    EXPECT_EQ(frame({K}), Names{"a"});
    EXPECT_EQ(frame({}), Names()) << "nothing queued";
}

TEST_F(DispatcherTest, KeysMatchTheWholeWordWithModifierBits) {
    const unsigned A = 30;
    // Three actions on the same key code, told apart by the high bits alone: press, press with
    // left shift, and release.
    gEventDispatcher.AddActionSet(1, set({{A | DOWN, "a"}, {A | DOWN | LSHIFT, "b"}, {A | UP, "c"}}));
    gEventDispatcher.ActivateSet(1, 0);
    EXPECT_EQ(frame({A | DOWN | LSHIFT}), Names{"b"}) << "left shift is bit 31";
    EXPECT_EQ(frame({A | DOWN | (1u << 29)}), Names()) << "left control matches no action";
    EXPECT_EQ(frame({A | (1u << 26)}), Names()) << "a repeat is no press";
    // Press and release in one frame are two messages, and both are matched, in the order they
    // came.
    EXPECT_EQ(frame({A | DOWN, A | UP}), (Names{"a", "c"}));
}

TEST_F(DispatcherTest, LastKeyAndEmptiedMessages) {
    gEventDispatcher.AddActionSet(1, set({{30 | DOWN, "a"}}));
    gEventDispatcher.ActivateSet(1, 0);
    gEventDispatcher.GetRowMessages({30 | DOWN, 31 | DOWN | LSHIFT});
    // The last press of the batch wins, so key 31 replaces key 30. Bit 27 is removed from the
    // reported word, but the shift bit stays.
    EXPECT_EQ(gEventDispatcher.GetLastKeyDown(), 31u | LSHIFT);
    EXPECT_EQ(gEventDispatcher.GetLastKeyUp(), 0u);
    // What the game flow does while a control has focus.
    gEventDispatcher.EmptyMessages();
    gEventDispatcher.Execute();
    gEventReactor.ExecuteAll();
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(gEventDispatcher.GetLastKeyDown(), 31u | LSHIFT) << "still reported";
    gEventDispatcher.GetRowMessages({17 | UP | (1u << 28)});
    EXPECT_EQ(gEventDispatcher.GetLastKeyUp(), 17u | (1u << 28));
    // A new batch starts both values afresh: this one holds a release and no press, so the last
    // key down drops to 0.
    EXPECT_EQ(gEventDispatcher.GetLastKeyDown(), 0u);
    gEventDispatcher.GetRowMessages({});
    EXPECT_EQ(gEventDispatcher.GetLastKeyUp(), 0u);
}

class DispatcherLuaTest : public DispatcherTest {
protected:
    // The base fixture empties the dispatcher first, then the script is reset, and the Lua
    // functions are registered last so that they land in the fresh script state.
    void SetUp() override {
        DispatcherTest::SetUp();
        GlobalScript.Reset(true);
        gEventDispatcher.RegisterLuaFunctions();
    }
    void TearDown() override {
        GlobalScript.Reset(true);
        DispatcherTest::TearDown();
    }
    // GetGlobal leaves the value on the Lua stack, so it is popped after reading to keep the stack
    // level.
    double global(const char* name) {
        double v = GlobalScript.GetGlobal(name).ToNumber();
        GlobalScript.Pop();
        return v;
    }
    // The events a frame of messages posts, with their arguments.
    std::vector<std::string> fired(unsigned key) {
        gEventDispatcher.GetRowMessages({key});
        gEventDispatcher.Execute();
        gEventReactor.ExecuteAll();
        std::vector<std::string> out;
        out.swap(posted());
        return out;
    }
};

TEST_F(DispatcherLuaTest, ActionTablesBecomeSets) {
    // The ids come from a counter that other code may have moved on already, so the test compares
    // against its value at the start instead of a fixed number.
    const int before = MsGUI::MGUIInterface::m_UniqueID;
    // In the keys, 134217728 is the DOWN bit and 2147483648 the LSHIFT bit. The table mixes valid
    // actions with entries that have to be skipped without failing the whole call.
    ASSERT_EQ(GlobalScript.DoString("s = mAddActionSet({"
                                    "  {KEY_A + 134217728, 'a', 1, 'two', {3, 'four', {}, 5}, 6},"
                                    "  {KEY_B + 134217728 + 2147483648, 'b'},"
                                    "  {KEY_C + 134217728, 'c', 1, 2, 3, 4, 5, 6, 7, 8, 9},"
                                    "  {KEY_D + 134217728, 'c', {1, 2, 3, 4, 5, 6, 7, 8}},"
                                    "  'not an action', 17,"
                                    "  {KEY_E + 134217728, 5},"
                                    "  {KEY_F + 0.5, 'go'},"
                                    "  {-1, 'go'},"
                                    "  {4294967296, 'go'},"
                                    "  {'30', 'go'},"
                                    "  {KEY_G + 134217728, 'a', print, 'after'},"
                                    "  {KEY_G + 134217728, 'b'},"
                                    "})\n"
                                    "mActivateSet(s)\n"
                                    "none = mAddActionSet(5)"),
              0);
    EXPECT_EQ(global("s"), before + 1) << "from the GUI's id counter";
    EXPECT_TRUE(GlobalScript.GetGlobal("none").IsNil());
    GlobalScript.Pop();
    // The call with 5 in place of a table returned nil and used up no id.
    EXPECT_EQ(MsGUI::MGUIInterface::m_UniqueID, before + 1);

    const MActionSet* s = gEventDispatcher.GetActionSet(before + 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->exclusive, 0);
    // A, B, C, D and G; E (no name), F (not whole), -1, 2^32 and '30' were skipped.
    EXPECT_EQ(s->actions.size(), 5u);

    // A table's numbers and texts fill slots in turn (others are skipped) and
    // leave one empty after them.
    EXPECT_EQ(fired(30 | DOWN), (Names{"a:1,two,3,four,5,,6"}));
    EXPECT_EQ(fired(48 | DOWN | LSHIFT), (Names{"b:,,,,,,"})) << "bit 31 read as unsigned";
    EXPECT_EQ(fired(46 | DOWN), (Names{"c:1,2,3,4,5,6,7"})) << "seven kept, the rest dropped";
    // The limit of seven slots also holds inside a nested table: its eighth number is dropped.
    EXPECT_EQ(fired(32 | DOWN), (Names{"c:1,2,3,4,5,6,7"}));
    EXPECT_EQ(fired(34 | DOWN), (Names{"b:,,,,,,"})) << "the later action of a key replaces the earlier";
    EXPECT_EQ(fired(18 | DOWN), Names());

    ASSERT_EQ(GlobalScript.DoString("x = mAddActionSet({{KEY_SPACEBAR + 134217728, 'stop'}}, 1)\n"
                                    "y = mAddActionSet({}, nil)\n"
                                    "mActivateSet(x) mActivateSet(y)"),
              0);
    EXPECT_EQ(gEventDispatcher.GetActionSet((int)global("x"))->exclusive, 1);
    EXPECT_EQ(gEventDispatcher.GetActionSet((int)global("y"))->exclusive, 0);
    // Set y is asked first, being activated last, but it is empty and not exclusive, so the key
    // goes on to x.
    EXPECT_EQ(fired(57 | DOWN), (Names{"stop:,,,,,,"}));
    EXPECT_EQ(fired(30 | DOWN), Names()) << "x is exclusive";
    ASSERT_EQ(GlobalScript.DoString("mDeactivateSet(x) mRemoveActionSet(y)"), 0);
    // With x inactive and y removed, the walk gets down to the first set s, whose KEY_A action
    // fires once.
    EXPECT_EQ(fired(30 | DOWN).size(), 1u);
}

TEST_F(DispatcherLuaTest, LastKeysAreNonNegativeAndCountsAreChecked) {
    gEventDispatcher.GetRowMessages({30 | DOWN | LSHIFT});
    ASSERT_EQ(GlobalScript.DoString("d = mGetLastKeyDown() u = mGetLastKeyUp()"), 0);
    // As a signed 32-bit number this word would be negative, so the script has to receive it as an
    // unsigned value.
    EXPECT_EQ(global("d"), 2147483648.0 + 30);
    EXPECT_EQ(global("u"), 0);

    struct Case {
        const char* chunk;
        const char* error;
    };
    // The texts are searched for inside the whole Lua error, so a position put in front of them
    // does no harm. Both too few and too many arguments must be refused.
    const Case cases[] = {
        {"mRemoveActionSet()", "Remove Action set: incorrect argument count: expected SetID"},
        {"mRemoveActionSet(1, 2)", "Remove Action set: incorrect argument count: expected SetID"},
        {"mActivateSet()", "ActivateSet: incorrect argument count: expected SetID"},
        {"mDeactivateSet(1, 2)", "Deactivate Set set: incorrect argument count: expected SetID"},
    };
    for (const Case& c : cases)
        EXPECT_NE(luaErrorOf(c.chunk).find(c.error), std::string::npos) << c.chunk;
    for (const char* key : {"KEY_ESCAPE", "KEY_NUMENTER", "KEY_DELETE"}) {
        GlobalScript.GetGlobal(key);
        EXPECT_TRUE(GlobalScript.GetObject(-1).IsNumber()) << key;
        GlobalScript.Pop();
    }
    EXPECT_EQ(global("KEY_DELETE"), 211);
    EXPECT_EQ(global("KEY_GRAVE"), 41);
}

} // namespace
