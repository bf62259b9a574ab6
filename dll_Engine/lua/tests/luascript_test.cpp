/*
 * Checks the engine's Lua 4 wrapper by running small scripts and comparing what they leave behind
 * with what the C++ side expects. Tests built on the fixture share GlobalScript and start from a
 * reset state, so they usually run a chunk and then read a global back as text. Cases that need
 * files build a temporary folder tree first, because the wrapper looks scripts up by path. The
 * escaping test needs no Lua state, and the runaway test uses a script object of its own, so its
 * limit does not touch GlobalScript.
 */
#include "lua/LuaScript.h"
#include "foundation/FloatBits.h"

#include "foundation/math/Transcendental.h"
#include "framework/Framework.h"

#include "RunTree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

class LuaScriptTest : public ::testing::Test {
protected:
    // Globals set by one test would otherwise still be there in the next, since GlobalScript
    // outlives the fixture.
    void SetUp() override { GlobalScript.Reset(true); }

    std::string global(const char* name) {
        lua_State* L = GlobalScript;
        lua_getglobal(L, name);
        const char* s = lua_tostring(L, -1);
        // lua_tostring gives null for a value that is neither string nor number, such as a table,
        // which shows as "?". The text is copied before the pop because Lua owns the characters
        // and may free them once the value is off the stack.
        std::string text = lua_isnil(L, -1) ? "nil" : (s ? s : "?");
        lua_pop(L, 1);
        return text;
    }
};

} // namespace

TEST(EscapeString, Bounds) {
    struct Case {
        const char* in;
        unsigned size;
        const char* out;
        int result;
    };
    const Case cases[] = {
        {"a\"b", 100, "a\\\"b", 4}, {"", 100, "", 0},       {"abc", 2, "", -1},
        {"abc", 4, "ab", -1}, // a plain character also stops at two places left
        {"abc", 5, "abc", 3},       {"abc", 3, "a", -1},    {"x\ny'z\\", 100, "x\\ny\\'z\\\\", 9},
        {"a\"", 3, "a", -1},        {"a\"", 4, "a\\\"", 3}, // the escape may take the last two places
        {nullptr, 10, "", 0},
    };
    for (const Case& c : cases) {
        char out[128];
        // The filler shows a missing terminator: without one, the comparison would run on into '#'
        // characters.
        std::memset(out, '#', sizeof(out));
        EXPECT_EQ(LuaScript::EscapeString(out, c.in, c.size), c.result) << (c.in ? c.in : "(null)");
        EXPECT_STREQ(out, c.out) << (c.in ? c.in : "(null)");
        EXPECT_LE(std::strlen(out) + 1, c.size);
    }

    // Each newline becomes two characters, so 6000 would need 12000. In 10240 bytes, 5119 pairs
    // fit before only two places are left, which gives 10238 characters. The one-argument form
    // returns that shortened text, while the form with a buffer reports the cut as -1.
    std::string lines(6000, '\n');
    const char* escaped = LuaScript::EscapeString(lines.c_str());
    EXPECT_EQ(std::strlen(escaped), 10238u);
    EXPECT_EQ(std::string(escaped, 4), "\\n\\n");
    static char big[10240];
    EXPECT_EQ(LuaScript::EscapeString(big, lines.c_str(), sizeof(big)), -1);
}

TEST_F(LuaScriptTest, DoFileSearchesScriptThenGuiFolder) {
    RunTree tree;
    tree.write("data/resources/script/both.lua", "found = 'script'");
    tree.write("data/resources/gui/both.lua", "found = 'gui'");
    tree.write("data/resources/gui/menu.gui", "found = 'menu'");
    tree.write("data/other.lua", "found = 'path'");
    tree.write("data/resources/script/broken.lua", "found = = 1");
    tree.write("data/resources/script/empty.lua", "");
    struct Case {
        const char* name;
        int result;
        const char* found;
    };
    const Case cases[] = {
        {"both.lua", 0, "script"},
        {"menu.gui", 0, "menu"},
        {"../data/other.lua", 0, "path"},
        {"missing.lua", 2, "none"},
        {"broken.lua", LUA_ERRSYNTAX, "none"},
        {"empty.lua", 0, "none"},
    };
    lua_State* L = GlobalScript;
    // Lua 4 hands its error messages to _ALERT, so this keeps the latest one. The check after the
    // loop relies on broken.lua being the last case that fails.
    lua_dostring(L, "function _ALERT(m) alert = m end");
    for (const Case& c : cases) {
        // Set again for each case, so a file that fails or does nothing shows as "none" and not as
        // the value of the case before.
        GlobalScript.DoString("found = 'none'");
        EXPECT_EQ(GlobalScript.DoFile(c.name), c.result) << c.name;
        EXPECT_EQ(global("found"), c.found) << c.name;
    }
    // Errors name the path that was run.
    EXPECT_NE(global("alert").find("../data/resources/script/broken.lua"), std::string::npos)
        << global("alert");
}

TEST_F(LuaScriptTest, ConfigurationTables) {
    LuaScript& s = GlobalScript;
    int top = s.GetTop();
    EXPECT_EQ(s.ConfigGetInteger("options", "level", 5), 5);
    EXPECT_EQ(global("options"), "nil"); // not created by a getter
    s.ConfigSetInteger("options", "level", 7);
    EXPECT_EQ(s.ConfigGetInteger("options", "level", 5), 7);
    s.ConfigSetReal("options", "gamma", -1.75);
    EXPECT_EQ(s.ConfigGetReal("options", "gamma", 0), -1.75);
    // The fraction is cut towards zero: -1.75 gives -1, where rounding down would give -2.
    EXPECT_EQ(s.ConfigGetInteger("options", "gamma", 0), -1);
    s.ConfigSetString("options", "name", "Ann");
    EXPECT_STREQ(s.ConfigGetString("options", "name", "x"), "Ann");
    EXPECT_STREQ(s.ConfigGetString("options", "level", "x"), "7");
    EXPECT_STREQ(s.ConfigGetString("options", "absent", "x"), "x");
    // "Ann" cannot be converted to a number, so the default comes back, whereas the string '12'
    // below converts and is used.
    EXPECT_EQ(s.ConfigGetReal("options", "name", 2.5), 2.5);
    s.DoString("options.digits = '12'");
    EXPECT_EQ(s.ConfigGetInteger("options", "digits", 0), 12);

    // A global that is no table is left alone.
    s.DoString("scalar = 3");
    EXPECT_EQ(s.ConfigGetInteger("scalar", "k", 9), 9);
    s.ConfigSetInteger("scalar", "k", 1);
    EXPECT_EQ(global("scalar"), "3");
    // The getters and setters must leave the stack as they found it, also when the table is absent
    // or the global is no table.
    EXPECT_EQ(s.GetTop(), top);
}

TEST_F(LuaScriptTest, ObjectsReadAndWriteValues) {
    LuaScript& s = GlobalScript;
    s.SetTop(0);
    LuaScript::Object t = s.NewTable();
    LuaScript::Object sub = t.CreateSubTable("child");
    s.PushNumber(3);
    // RawSetI takes the value from the top of the stack and stores it in the table at the given
    // index, so the push has to come first.
    s.RawSetI(sub.index, 1);
    LuaScript::Object numbered = t.CreateSubTable(2.0);
    s.PushString("two");
    s.RawSetI(numbered.index, 1);
    s.PushObject(t);
    s.SetGlobal("tree");
    EXPECT_EQ(s.DoString("r = tree.child[1] .. tree[2][1]"), 0);
    EXPECT_EQ(global("r"), "3two");

    s.SetTop(0);
    LuaScript::Object list = s.GetGlobal("tree");
    LuaScript::Object child = list.CreateSubTable("other");
    s.PushInt(42);
    s.RawSetI(child.index, 1);
    LuaScript::Object element = child.RawGetI(1);
    EXPECT_TRUE(element.IsNumber());
    EXPECT_EQ(element.ToNumber(), 42);
    EXPECT_TRUE(child.RawGetI(2).IsNil());
    EXPECT_TRUE(s.GetObject(list.index).IsTable());
    // An object of the top slot still names it after more pushes.
    s.PushObject(list);
    // -1 has to be resolved to a fixed slot here, since creating the sub table pushes more values
    // and -1 would then mean another one.
    LuaScript::Object top = s.GetObject(-1);
    top.CreateSubTable("fromTop");
    EXPECT_EQ(s.DoString("r = type(tree.fromTop)"), 0);
    EXPECT_EQ(global("r"), "table");

    // Booleans are numbers or nil.
    s.PushBool(false);
    s.SetGlobal("f");
    s.PushBool(5);
    s.SetGlobal("t");
    // Lua 4 has no boolean type: false was pushed as nil, which picks 'no', and 5 was pushed as 1,
    // so the joined text is "no1".
    EXPECT_EQ(s.DoString("r = (f and 'yes' or 'no') .. (t and t or 'no')"), 0);
    EXPECT_EQ(global("r"), "no1");

    // Registered functions, user data and tags through the wrappers.
    s.Register("twice", [](lua_State* L) -> int {
        lua_pushnumber(L, 2 * lua_tonumber(L, 1));
        return 1;
    });
    int value = 0;
    int tag = s.NewTag();
    int clone = s.CloneTag(tag);
    EXPECT_NE(clone, tag);
    s.PushUserData(&value);
    s.PushReturnValue(&value);
    // Both calls push the same address as user data, and Lua treats two such values with equal
    // address and tag as equal.
    EXPECT_TRUE(s.Equal(-1, -2));
    EXPECT_TRUE(s.IsUserData(-1));
    s.Pop(2);
    EXPECT_EQ(s.DoString("r = twice(21)"), 0);
    EXPECT_EQ(global("r"), "42");

    // Reset gives an empty state.
    s.Reset(true);
    EXPECT_EQ(global("tree"), "nil");
    // strlen comes from Lua's string library, so Reset(true) has to load the libraries again as
    // well as drop the globals.
    EXPECT_EQ(s.DoString("r = strlen('abc')"), 0);
    EXPECT_EQ(global("r"), "3");
}

// Scripts compute with the engine's own mathematics, as the simulation does:
// the same bits on every machine, acos clamped.
TEST_F(LuaScriptTest, MathIsTheEnginesOwn) {
    // The functions under math take radians, while the global cos and atan2 work in degrees, hence
    // the factor of pi / 180. It is kept in parentheses because another order of operations could
    // round differently and change the last bit.
    const struct {
        const char* expression;
        double expected;
    } cases[] = {
        {"math.sin(0.5)", MMath::sin(0.5)},
        {"math.atan2(1, 3)", MMath::atan2(1.0, 3.0)},
        {"math.log10(33)", MMath::log10(33.0)},
        {"log(7)", MMath::log(7.0)},
        {"log10(7)", MMath::log10(7.0)},
        {"cos(60)", MMath::cos(60 * (3.14159265358979323846 / 180))},
        {"acos(1.0000001)", 0.0},
        {"atan2(1, 1)", MMath::atan2(1.0, 1.0) / (3.14159265358979323846 / 180)},
    };
    lua_State* L = GlobalScript;
    for (const auto& c : cases) {
        ASSERT_EQ(GlobalScript.DoString((std::string("r = ") + c.expression).c_str()), 0) << c.expression;
        lua_getglobal(L, "r");
        const double r = lua_tonumber(L, -1);
        lua_pop(L, 1);
        // Bits are compared, not values, so even a difference in the last place or in the sign of
        // zero fails.
        EXPECT_EQ(FloatBits::of(c.expected), FloatBits::of(r)) << c.expression << " = " << r;
    }
    // e^x too: at an argument where the system's library gives other last
    // bits, scripts get the engine's.
    double x = 0.0;
    // The loop compares the current x before moving on, so it ends holding the first argument
    // where the libraries differ. If it runs out, x is 99.999, which only the assertion below has
    // compared.
    for (int i = 1; i < 100000 && MMath::exp(x) == std::exp(x); ++i)
        x = 0.001 * i;
    ASSERT_NE(MMath::exp(x), std::exp(x)) << "an argument where the two differ";
    char text[96];
    // Seventeen significant digits are enough for a double to be read back unchanged, so the
    // script computes with the same x.
    std::snprintf(text, sizeof text, "r = math.exp(%.17g) s = exp(%.17g)", x, x);
    ASSERT_EQ(GlobalScript.DoString(text), 0);
    for (const char* name : {"r", "s"}) {
        lua_getglobal(L, name);
        const double got = lua_tonumber(L, -1);
        lua_pop(L, 1);
        EXPECT_EQ(FloatBits::of(MMath::exp(x)), FloatBits::of(got)) << name;
    }
    // What is no number stops the script, as before.
    EXPECT_NE(GlobalScript.DoString("r = math.sin('x')"), 0);
    EXPECT_NE(GlobalScript.DoString("r = atan2(1, {})"), 0);
    // A string that reads as a number is still accepted, as is usual in Lua.
    EXPECT_EQ(GlobalScript.DoString("r = math.cos('0')"), 0);
}

TEST(LuaScriptLimits, RunawayScriptIsNamedInTheLogAndTheStateGoesOn) {
    RunTree tree;
    // Paths given to the tree start at its root, while the engine reaches the same files through
    // "../data". The configuration must exist before the Framework is constructed from it.
    tree.write("data/Demo.cfg", "rtProfiling = false\n");
    Framework framework("../data/Demo.cfg");
    LuaScript script;
    lua40_setlimits(script, 0, 1000000);
    // The endless loop stands on the second line, which is the ":2:" expected in the log. The path
    // passed to DoBuffer only names the chunk; no such file is created.
    const std::string chunk = "x = 1\nwhile true do end";
    EXPECT_EQ(script.DoBuffer(chunk.data(), chunk.size(), "../data/resources/gui/menu.lua"), LUA_ERRRUN);
    EXPECT_NE(tree.read("debug.txt").find("Lua: ../data/resources/gui/menu.lua:2: script ran too long"),
              std::string::npos)
        << tree.read("debug.txt");
    // Hitting the limit ends only that chunk: the same state must still run another and keep its
    // result.
    EXPECT_EQ(script.DoString("y = 2"), 0);
    EXPECT_EQ(script.ConfigGetInteger("_G", "y", 0), 2);
}
