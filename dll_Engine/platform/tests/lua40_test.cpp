/*
 * Checks that code written for Lua 4.0 finds its calls, result codes, tags, references and library
 * names behaving as lua40.h promises on top of Lua 5.1. The tests act both from C, through the
 * stack, and from scripts, whose answers come back through the global r. Each test has a new
 * state; errors reach the script's own "_ALERT", which appends them to the global "alerts". The
 * limit tests build on the same fixture with a small budget and a report hook, and the last test
 * compares a state of lua40_open with one made directly by the library.
 */
#include "platform/lua40.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

namespace {

// A state with the three libraries and an "_ALERT" that records what it gets.
class Lua40 : public ::testing::Test {
protected:
    // "_ALERT" is replaced by a script function that gathers messages in a global, so a test can
    // read them with global(). The stack is emptied because the tests address slots from 1.
    void SetUp() override {
        L = lua_open(0);
        lua_baselibopen(L);
        lua_strlibopen(L);
        lua_mathlibopen(L);
        lua_dostring(L, "alerts = ''; function _ALERT(m) alerts = alerts .. m end");
        lua_settop(L, 0);
    }
    void TearDown() override { lua_close(L); }

    // The text is copied before the pop, because Lua's pointer holds only while the value is on
    // the stack. Nil and false both read as "nil", and a value with no text reads as "?".
    std::string global(const char* name) {
        lua_getglobal(L, name);
        const char* s = lua_tostring(L, -1);
        std::string text = lua_isnil(L, -1) ? "nil" : (s ? s : "?");
        lua_pop(L, 1);
        return text;
    }
    // Runs a chunk that must succeed and returns the global r.
    std::string eval(const std::string& chunk) {
        // A failed chunk shows its alerts in the message. The test goes on after it, so r may then
        // be what an earlier chunk left.
        EXPECT_EQ(lua_dostring(L, chunk.c_str()), 0) << chunk << "\n" << global("alerts");
        lua_settop(L, 0);
        return global("r");
    }
    void clearAlerts() { lua_dostring(L, "alerts = ''"); }

    lua_State* L = nullptr;
};

// At file level because countGc is called by Lua with nothing but the state; a test sets it to
// zero before counting.
int gcCount = 0;
int countGc(lua_State*) {
    ++gcCount;
    return 0;
}

} // namespace

// Each row gives a chunk, its 4.0 result code and a part of the alert it must cause. A missing
// library shows as a run error naming the global that is nil, as for "io" or "require".
TEST_F(Lua40, ResultCodesAndAlerts) {
    struct Case {
        const char* chunk;
        int code;
        const char* alertHas; // null: no alert
    };
    // A chunk that starts with escape and "Lua" is precompiled and refused as a syntax error. The
    // same through loadstring only returns nil and a message; assert then raises it, so the code
    // is LUA_ERRRUN.
    const Case cases[] = {
        {"x = 1", 0, nullptr},
        {"x = = 1", LUA_ERRSYNTAX, "error: "},
        {"error('boom')", LUA_ERRRUN, "boom"},
        {"local t; t.x = 1", LUA_ERRRUN, "error: "},
        {"noSuchFunction()", LUA_ERRRUN, "noSuchFunction"},
        {"\033Lua\x51\0", LUA_ERRSYNTAX, "precompiled"},
        {"io.write('x')", LUA_ERRRUN, "io"},
        {"os.exit(3)", LUA_ERRRUN, "os"},
        {"dofile('/etc/passwd')", LUA_ERRRUN, "dofile"},
        {"loadfile('/etc/passwd')", LUA_ERRRUN, "loadfile"},
        {"require('x')", LUA_ERRRUN, "require"},
        {"debug.traceback()", LUA_ERRRUN, "debug"},
        {"assert(loadstring(strchar(27) .. 'Lua'))", LUA_ERRRUN, "precompiled"},
        {"string.dump(print)", LUA_ERRRUN, "dump"},
        {"load(function() end)", LUA_ERRRUN, "load"},
        {"assert(loadstring('return 1'))()", 0, nullptr},
    };
    for (const Case& c : cases) {
        clearAlerts();
        EXPECT_EQ(lua_dostring(L, c.chunk), c.code) << c.chunk;
        std::string alerts = global("alerts");
        if (c.alertHas)
            EXPECT_NE(alerts.find(c.alertHas), std::string::npos) << c.chunk << " -> " << alerts;
        else
            EXPECT_EQ(alerts, "") << c.chunk;
        lua_settop(L, 0);
    }

    // The file name of a buffer shows in its messages.
    clearAlerts();
    const char buffer[] = "\n\nerror('at three')";
    EXPECT_EQ(lua_dobuffer(L, buffer, sizeof(buffer) - 1, "screens/menu.lua"), LUA_ERRRUN);
    EXPECT_NE(global("alerts").find("screens/menu.lua:3:"), std::string::npos) << global("alerts");

    // An error inside the error handling.
    EXPECT_EQ(lua_dostring(L, "_ERRORMESSAGE = function(m) error('again') end; error('x')"), LUA_ERRERR);
    lua_settop(L, 0);

    // Results of a chunk stay on the stack.
    EXPECT_EQ(lua_dostring(L, "return 1, 'two'"), 0);
    ASSERT_EQ(lua_gettop(L), 2);
    EXPECT_STREQ(lua_tostring(L, 2), "two");
}

// lua_call returns a code and cleans up after itself; lua_rawcall and lua_error give control to
// the nearest protected run around them.
TEST_F(Lua40, CallIsProtectedRawCallIsNot) {
    lua_dostring(L, "function add(a, b) return a + b end function bad() error('inside') end");
    lua_settop(L, 0);
    lua_getglobal(L, "add");
    lua_pushnumber(L, 2);
    lua_pushnumber(L, 3);
    // The function and its two arguments are gone and the one result is in their place, so the
    // height is 1.
    EXPECT_EQ(lua_call(L, 2, 1), 0);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(lua_tonumber(L, 1), 5);

    // The 9 joins the 5 already there: these two slots must survive the failing call.
    lua_pushnumber(L, 9);
    lua_getglobal(L, "bad");
    EXPECT_EQ(lua_call(L, 0, 0), LUA_ERRRUN);
    EXPECT_EQ(lua_gettop(L), 2); // function and arguments gone, the rest kept
    EXPECT_NE(global("alerts").find("inside"), std::string::npos);

    // lua_rawcall and lua_error from C go to the enclosing protected run.
    lua_register(L, "raiser", [](lua_State* S) -> int {
        // lua_error does not come back; the return below it only satisfies the lambda's result
        // type.
        lua_error(S, "raised from C");
        return 0;
    });
    lua_register(L, "viaRaw", [](lua_State* S) -> int {
        // Function first, then the arguments in order: the same stack layout as for lua_call, but
        // without a result code to check.
        lua_getglobal(S, "add");
        lua_pushnumber(S, 1);
        lua_pushnumber(S, 1);
        lua_rawcall(S, 2, 1);
        return 1;
    });
    clearAlerts();
    EXPECT_EQ(lua_dostring(L, "raiser()"), LUA_ERRRUN);
    EXPECT_NE(global("alerts").find("raised from C"), std::string::npos);
    EXPECT_EQ(eval("r = viaRaw()"), "2");
}

TEST_F(Lua40, LibraryNamesOfLua40) {
    struct Case {
        const char* chunk;
        const char* r;
    };
    // getn trusts a numeric "n" first, so {n = 5} gives 5; {1, 2, nil, 4} gives 4, its largest
    // integer key, and {} gives 0. With the count already at 2147483647, tinsert has no room left,
    // so the protected dostring gives nil.
    const Case cases[] = {
        {"t = {} tinsert(t, 'a') tinsert(t, 1, 'b') r = getn(t) .. t[1] .. t[2] .. t.n", "2ba2"},
        {"t = {'a', 'b', 'c'} x = tremove(t) y = tremove(t, 1) r = x .. y .. getn(t) .. t[1]", "ca1b"},
        {"r = getn({n = 5}) .. getn({1, 2, nil, 4}) .. getn({})", "540"},
        // Counts beyond the int range are cut to it.
        {"t = {} t[1e300] = 1 r = getn(t) .. ',' .. getn({n = -1e300}) .. ',' .. "
         "tostring(dostring('tinsert(t, 2)'))",
         "2147483647,-2147483648,nil"},
        {"r = strfind('hello', 'll') .. strsub('hello', 2, 3) .. strlen('abc')", "3el3"},
        {"r = format('%d-%s', 7, 'x') .. strupper('a') .. strlower('B') .. strrep('z', 2)", "7-xAbzz"},
        {"r = gsub('a.b', '%.', '/') .. strchar(65) .. strbyte('A')", "a/bA65"},
        {"r = sin(90) .. cos(0) .. floor(atan2(1, 1) + 0.5) .. floor(asin(1) + 0.5)", "114590"},
        {"r = mod(7, 3) .. abs(-2) .. max(1, 4) .. min(1, 4) .. floor(PI * 100) .. sqrt(9)", "1241314"
                                                                                             "3"},
        {"s = '' foreach({x = 1}, function(k, v) s = s .. k .. v end) r = s", "x1"},
        {"r = call(function(a, b) return a .. b end, {'p', 'q'})", "pq"},
        {"t = {3, 1, 2} sort(t) r = t[1] .. t[2] .. t[3]", "123"},
        {"setglobal('g', 4) r = getglobal('g') .. rawgettable({k = 5}, 'k')", "45"},
        {"r = type(globals()) .. type(tag)", "tablefunction"},
        {"collectgarbage() r = 'ok'", "ok"},
        // dostring is protected: results, a non-nil for none, nil for an error.
        {"r = dostring('return 7') .. dostring('x = 1') .. tostring(dostring('error(1)')) .. "
         "tostring(dostring('x = = 1'))",
         "71nilnil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(c.chunk), c.r) << c.chunk;
}

TEST_F(Lua40, TagsAndTagMethods) {
    int a = 0, b = 0;
    // Tag 0: plain userdata; two pushes of one pointer are equal.
    lua_pushusertag(L, &a, 0);
    // The same push as with tag 0, through the 4.0 macro. Slots 1 and 2 now hold &a, and slot 3
    // will hold &b.
    lua_pushuserdata(L, &a);
    lua_pushusertag(L, &b, 0);
    EXPECT_TRUE(lua_equal(L, 1, 2));
    EXPECT_FALSE(lua_equal(L, 1, 3));
    EXPECT_EQ(lua_touserdata(L, 1), &a);
    EXPECT_EQ(lua_tag(L, 1), 0);
    EXPECT_EQ(lua_type(L, 1), LUA_TUSERDATA);
    lua_settop(L, 0);

    // A new tag: one userdata per pointer, the pointer read back.
    int tag = lua_newtag(L);
    // Tags 0 to 5 belong to the basic types, so a new one is at least 6.
    EXPECT_GE(tag, 6);
    // Two separate pushes have to find the same userdata; plain Lua 5.1 would make two unequal
    // ones.
    lua_pushusertag(L, &a, tag);
    lua_RV_pushusertag(L, &a, tag);
    EXPECT_TRUE(lua_equal(L, 1, 2));
    EXPECT_EQ(lua_touserdata(L, 2), &a);
    EXPECT_EQ(lua_tag(L, 2), tag);
    // Pops one of the two pushes into the global; from here on the scripts reach the userdata as
    // ua.
    lua_setglobal(L, "ua");
    lua_settop(L, 0);

    // Tag methods in C and in Lua.
    lua_dostring(L, "function getter(u, k) return 'got ' .. k end\n"
                    "function setter(u, k, v) last = k .. '=' .. v end\n"
                    "function adder(x, y) return 42 end");
    lua_settop(L, 0);
    lua_getglobal(L, "getter");
    // Each call pops the function fetched just before it, so the stack is level again after every
    // pair.
    lua_settagmethod(L, tag, "gettable");
    lua_getglobal(L, "setter");
    lua_settagmethod(L, tag, "settable");
    lua_getglobal(L, "adder");
    lua_settagmethod(L, tag, "add");
    // The refused value is popped all the same, and the tag's "sub" stays nil.
    lua_pushnumber(L, 1); // not a function: refused
    lua_settagmethod(L, tag, "sub");
    EXPECT_EQ(lua_gettop(L), 0);
    lua_gettagmethod(L, tag, "gettable");
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_gettagmethod(L, tag, "sub");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);
    // The assignment runs setter, which sets last to "speed=3"; ua.name runs getter and gives "got
    // name"; ua + 1 runs adder and gives 42; tag(ua) is the number lua_newtag returned.
    EXPECT_EQ(eval("ua.speed = 3 r = ua.name .. ';' .. last .. ';' .. (ua + 1) .. ';' .. tag(ua)"),
              "got name;speed=3;42;" + std::to_string(tag));

    // Copied tag methods; a tagged table uses "index" for absent keys.
    int clone = lua_newtag(L);
    // Returns the tag copied to. The userdata of &b has only the clone tag, so "got x" can come
    // only from the copied "gettable".
    EXPECT_EQ(lua_copytagmethods(L, clone, tag), clone);
    lua_pushusertag(L, &b, clone);
    lua_setglobal(L, "ub");
    EXPECT_EQ(eval("r = ub.x"), "got x");
    // The present key is read straight from the table and gives 1; only the absent one reaches the
    // "index" method, which adds the "!".
    EXPECT_EQ(
        eval("t2 = newtag() settagmethod(t2, 'index', function(t, k) return k .. '!' end)\n"
             "t = settag({present = 1}, t2) r = t.present .. t.absent .. (tag(t) == t2 and 'y' or 'n')"),
        "1absent!y");
    lua_newtable(L);
    lua_settag(L, clone);
    EXPECT_EQ(lua_gettop(L), 0);
    // Re-tagging a userdata leaves the old tag's pushes to a fresh one.
    lua_pushusertag(L, &a, tag);
    // lua_settag pops its value, so a copy stays in slot 1 to look at. Both slots are one
    // userdata, the one ua holds, so the new tag shows through every reference to it.
    lua_pushvalue(L, -1);
    lua_settag(L, clone);
    EXPECT_EQ(lua_tag(L, 1), clone);
    // The old userdata now carries the clone tag. Handing it out again for this pointer and tag
    // would give a value with the wrong tag, so a new one must be made.
    lua_pushusertag(L, &a, tag);
    EXPECT_EQ(lua_tag(L, 2), tag);
    EXPECT_EQ(lua_touserdata(L, 2), &a);
    lua_settop(L, 0);

    // A "gc" tag method runs when the userdata is collected.
    int gcTag = lua_newtag(L);
    lua_pushcfunction(L, countGc);
    lua_settagmethod(L, gcTag, "gc");
    gcCount = 0;
    // Popped at once, so nothing in the test holds the userdata, and whatever finds it again by
    // pointer and tag must not keep it alive either. A threshold of 0 then collects right away.
    lua_pushusertag(L, &b, gcTag);
    lua_pop(L, 1);
    lua_setgcthreshold(L, 0);
    EXPECT_EQ(gcCount, 1);

    // Lua's own forms refuse bad input with an error.
    EXPECT_EQ(lua_dostring(L, "settagmethod(9999, 'index', print)"), LUA_ERRRUN);
    EXPECT_EQ(lua_dostring(L, "settagmethod(newtag(), 'nonsense', print)"), LUA_ERRRUN);
}

// lua_ref pops the value it is given. The number it returns gets the value back through
// lua_getref, which answers 1 and pushes it, or answers 0 and pushes nothing.
TEST_F(Lua40, ReferencesLockedAndWeak) {
    lua_newtable(L);
    int locked = lua_ref(L, 1);
    lua_newtable(L);
    int weak = lua_ref(L, 0);
    lua_newtable(L);
    // The copy goes into a global, so this weakly referenced table has another holder and must
    // outlive the collection below.
    lua_pushvalue(L, -1);
    lua_setglobal(L, "kept");
    int weakKept = lua_ref(L, 0);
    lua_pushnil(L);
    // Nil needs no slot: it has the fixed reference LUA_REFNIL, which lua_getref turns back into a
    // pushed nil.
    EXPECT_EQ(lua_ref(L, 1), LUA_REFNIL);
    EXPECT_EQ(lua_gettop(L), 0);

    // Forces a full collection, so the table that only the weak reference knows is gone before the
    // lookups.
    lua_setgcthreshold(L, 0);
    EXPECT_EQ(lua_getref(L, locked), 1);
    EXPECT_TRUE(lua_istable(L, -1));
    EXPECT_EQ(lua_getref(L, weak), 0); // collected: nothing pushed
    // Only the locked table is there; a caller that pops without looking at the 0 would take a
    // value of its own off the stack.
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(lua_getref(L, weakKept), 1);
    lua_getglobal(L, "kept");
    EXPECT_TRUE(lua_equal(L, -1, -2));
    EXPECT_EQ(lua_getref(L, LUA_REFNIL), 1);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);

    lua_unref(L, locked);
    // A second release must not put the slot on the free list twice, or two later references could
    // share it.
    lua_unref(L, locked); // twice: harmless
    EXPECT_EQ(lua_getref(L, locked), 0);
    // A number that was never given out answers like a released one.
    EXPECT_EQ(lua_getref(L, 12345), 0);
    lua_pushstring(L, "again");
    int reused = lua_ref(L, 1);
    EXPECT_EQ(lua_getref(L, reused), 1);
    EXPECT_STREQ(lua_tostring(L, -1), "again");
    EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(Lua40, NoBooleansStackAndGarbage) {
    // Type numbers of 4.0, booleans read as nil or 1.
    EXPECT_EQ(lua_dostring(L, "return nil, 1, 's', {}, print, false, true"), 0);
    // The address of L serves merely as some pointer. One push is plain and one has a new tag;
    // both must give type 0.
    lua_pushusertag(L, &L, 0);
    lua_pushusertag(L, &L, lua_newtag(L));
    // The sixth and seventh values are false and true: they answer as nil (1) and number (2).
    const int types[] = {1, 2, 3, 4, 5, 1, 2, 0, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(lua_type(L, i + 1), types[i]) << i + 1;
    // Slot 10 lies above the top, and none keeps its number -1, distinct from nil.
    EXPECT_EQ(lua_type(L, 10), -1);
    EXPECT_STREQ(lua_typename(L, lua_type(L, 8)), "userdata");
    EXPECT_TRUE(lua_isnoneornil(L, 6));
    EXPECT_FALSE(lua_isnoneornil(L, 8));
    lua_settop(L, 0);

    // Comparisons yield real 5.1 booleans, the place where the 4.0 reading matters to callers.
    lua_dostring(L, "return 1 == 2, 1 == 1");
    ASSERT_EQ(lua_gettop(L), 2);
    EXPECT_TRUE(lua_isnil(L, 1));
    EXPECT_FALSE(lua_isnil(L, 2));
    EXPECT_TRUE(lua_isnumber(L, 2));
    EXPECT_EQ(lua_tonumber(L, 2), 1);
    EXPECT_EQ(lua_type(L, 1), LUA_TNIL);
    EXPECT_TRUE(lua_isnull(L, 3));
    // As a text, true is "1" and false has none.
    EXPECT_FALSE(lua_isstring(L, 1));
    EXPECT_EQ(lua_tostring(L, 1), nullptr);
    EXPECT_TRUE(lua_isstring(L, 2));
    // -1 is slot 2 here. The value is converted in place, so after this the slot holds the text
    // "1" and no longer the boolean.
    EXPECT_STREQ(lua_tostring(L, -1), "1");
    lua_settop(L, 0);

    EXPECT_GE(lua_stackspace(L), LUA_MINSTACK);
    EXPECT_GT(lua_getgcthreshold(L), 0);
    // A fresh table of globals sees none of the old globals.
    lua_getglobals(L);
    // Slot 1 keeps the old globals and slot 2 the new table; the copy pushed next is what
    // lua_setglobals pops.
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setglobals(L);
    EXPECT_EQ(lua_dostring(L, "x = 1 y = tinsert"), 0);
    // Read straight from the table in slot 2: x landed there, and y is nil because tinsert is not
    // known in the new globals.
    lua_getfield(L, 2, "x");
    lua_getfield(L, 2, "y");
    EXPECT_EQ(lua_tonumber(L, -2), 1);
    EXPECT_TRUE(lua_isnil(L, -1));
    // Leaves the old globals on top, which lua_setglobals pops and puts back. Without this, the
    // chunk below would find neither type nor tinsert.
    lua_settop(L, 1);
    lua_setglobals(L);
    EXPECT_EQ(eval("r = type(tinsert)"), "function");
}

namespace {

// The hook gets only a text and no user data, so it collects at file level; SetUp clears what the
// test before left.
std::vector<std::string> reports;
void recordReport(const char* text) {
    reports.push_back(text);
}

// Small limits, and a report hook that collects what would go to the log.
class Lua40Limits : public Lua40 {
protected:
    // The base SetUp has to come first, since it creates L. The limits are 32 MiB and five million
    // instructions, low enough for a runaway script to end soon.
    void SetUp() override {
        Lua40::SetUp();
        lua40_setlimits(L, 32u << 20, 5000000);
        lua40_setlimitreport(L, recordReport);
        reports.clear();
    }
    // Unlike eval, this returns the code and expects nothing, so a test can run chunks that must
    // fail. The name appears in error texts as "screen.lua:1:".
    int run(const std::string& chunk, const char* name = "screen.lua") {
        int code = lua_dobuffer(L, chunk.data(), chunk.size(), name);
        lua_settop(L, 0);
        return code;
    }
};

} // namespace

TEST_F(Lua40Limits, RunawayLoopsEndWithAnErrorNamingTheScript) {
    // The tail call "return f()" uses no more stack however long it runs, so nothing but the
    // budget ends it. In the last chunk the loop runs on a coroutine's own Lua thread, which must
    // be counted as well.
    const char* loops[] = {
        "while true do end",
        // Catching the error does not help: the next check raises it again.
        "while true do pcall(function() while true do end end) end",
        "local function f() return f() end f()",
        ("local co = coroutine.create(function() while true do end end) "
         "local ok, e = coroutine.resume(co) error(e)"),
    };
    for (const char* chunk : loops) {
        clearAlerts();
        reports.clear();
        EXPECT_EQ(run(chunk), LUA_ERRRUN) << chunk;
        EXPECT_NE(global("alerts").find("screen.lua:1: script ran too long"), std::string::npos)
            << chunk << ": " << global("alerts");
        // However often the error is raised in one run, the log gets a single text.
        ASSERT_EQ(reports.size(), 1u) << chunk;
        EXPECT_NE(reports[0].find("screen.lua:1: script ran too long"), std::string::npos) << reports[0];
    }
    // Each run has the whole budget again; so has a run after a runaway one.
    EXPECT_EQ(run("for i = 1, 1000000 do end r = 'done'"), 0);
    EXPECT_EQ(global("r"), "done");
}

TEST_F(Lua40Limits, NativeCodeRunningLuaGivesTheInnerRunABudgetOfItsOwn) {
    lua_register(L, "nested", [](lua_State* S) {
        // The chunk's results may lie on the stack below the number; returning 1 hands back just
        // the top value, the code. "1,0" means that the endless inner run failed and the next one
        // succeeded, both within one outer run.
        lua_pushnumber(S, lua_dostring(S, lua_tostring(S, 1)));
        return 1;
    });
    EXPECT_EQ(run("r = nested('while true do end') .. ',' .. nested('x = 1')"), 0);
    EXPECT_EQ(global("r"), "1,0");
}

TEST_F(Lua40Limits, TableShiftsOverHugeCountsCostOnlyTheRealElements) {
    struct Case {
        const char* chunk;
        const char* r;
    };
    // In the fifth row 'a' is removed, 'b' and 'c' move down and slot 3 becomes empty: "abcnil".
    // In the sixth the count is 3, so inserting moves the empty slot 3 over the 'x' in slot 4, and
    // 'x' is lost. A negative count makes tremove return no value at all, which select('#') shows
    // as 0.
    const Case cases[] = {
        {"t = {n = 2147483646} tinsert(t, 1, 0) r = t[1] .. ',' .. t.n .. ',' .. tostring(t[2])",
         "0,2147483647,nil"},
        {"t = {n = 2147483647} r = tostring(tremove(t, 1)) .. ',' .. t.n", "nil,2147483646"},
        {"t = {n = 2147483646, [2147483646] = 'z'} tinsert(t, 1, 'a') r = t[1] .. t[2147483647]", "az"},
        {"t = {n = -2147483647} r = select('#', tremove(t, -5))", "0"},
        {"t = {'a', 'b', 'c', n = 2147483000} r = tremove(t, 1) .. t[1] .. t[2] .. tostring(t[3])", "abcnil"},
        // The slot above the count takes the last one, empty or not, as when shifting one by one.
        {"t = {'a', nil, nil, 'x', n = 3} tinsert(t, 1, 'p') r = t[1] .. t[2] .. tostring(t[4]) .. "
         "tostring(t[5])",
         "panilnil"},
        {"t = {'a', 'b', 'c', 'd'} tremove(t, 2) r = t[1] .. t[2] .. t[3] .. tostring(t[4]) .. getn(t)",
         "acdnil3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.chunk), 0) << c.chunk << "\n" << global("alerts");
        EXPECT_EQ(global("r"), c.r) << c.chunk;
    }
}

TEST_F(Lua40Limits, MemoryPastTheLimitIsLuasMemoryErrorAndTheStateGoesOn) {
    size_t before = lua40_memoryused(L);
    // 2^30 characters are 1 GiB, far past the 32 MiB limit. The next chunk reaches the limit by
    // growing a table instead, and both must end with the same code.
    EXPECT_EQ(run("s = strrep('x', 2^30)"), LUA_ERRMEM);
    EXPECT_EQ(run("t = {} for i = 1, 1e8 do t[i] = i end"), LUA_ERRMEM);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].find("out of memory"), std::string::npos);
    // The table that filled the memory is still the global t, so it has to be dropped before a
    // collection can free it.
    lua_dostring(L, "t = nil collectgarbage()");
    EXPECT_LT(lua40_memoryused(L), before + (1u << 20));
    EXPECT_EQ(run("r = strlen(strrep('x', 1000))"), 0);
    EXPECT_EQ(global("r"), "1000");
}

TEST_F(Lua40Limits, PatternsTooComplexForTheMatcherAreRefused) {
    struct Case {
        const char* chunk;
        int code;
        const char* r;
    };
    // The first four rows go over the limit of 200 by captures or repeated items, through each of
    // the functions that take patterns. The others have as many special characters or more, but at
    // most 200 that count as items.
    const Case cases[] = {
        {"r = tostring(strfind(strrep('a', 300000), strrep('a?', 300000)))", LUA_ERRRUN, nullptr},
        {"r = gsub(strrep('a', 1000), strrep('(a)', 300), '')", LUA_ERRRUN, nullptr},
        {"for w in string.gmatch('x', strrep('a-', 201)) do end", LUA_ERRRUN, nullptr},
        {"r = string.match('x', strrep('a*', 201))", LUA_ERRRUN, nullptr},
        // Up to the limit, escaped and set characters, and plain finds are fine.
        {"r = strfind(strrep('a', 300), strrep('a?', 200))", 0, "1"},
        {"r = strfind('a?', strrep('%?', 300000))", 0, "nil"},
        {"r = strfind('x', '[' .. strrep('?', 1000) .. ']') or 'no'", 0, "no"},
        {"r = string.find(strrep('?', 500), strrep('?', 500), 1, 1)", 0, "1"},
    };
    for (const Case& c : cases) {
        // Without resetting r, a row that sets nothing could pass on the value of the row before.
        lua_dostring(L, "alerts = '' r = nil");
        EXPECT_EQ(run(c.chunk), c.code) << c.chunk;
        if (c.r)
            EXPECT_EQ(global("r"), c.r) << c.chunk;
        else
            EXPECT_NE(global("alerts").find("pattern too complex"), std::string::npos) << c.chunk;
    }
}

// The second state comes from the plain library and has no record of lua40_open. The parentheses
// in its (lua_close) keep the macro from turning the call into lua40_close, which is for states of
// lua40_open.
TEST_F(Lua40, TheEnginesCacheValueStaysWithItsState) {
    // A state of lua40_open keeps it in its record, any other state in its
    // registry; each sees only its own, and setting it again replaces it.
    lua_State* foreign = lua_newstate(
        [](void*, void* p, size_t, size_t n) -> void* {
            // Lua's rule for an allocator: size 0 frees the block and returns null, and other
            // sizes allocate or resize; realloc with a null pointer allocates.
            if (n == 0) {
                std::free(p);
                return nullptr;
            }
            return std::realloc(p, n);
        },
        nullptr);
    // Both states are filled before either is read again, so a value kept in one shared place
    // would show up as the wrong text below.
    for (lua_State* s : {L, foreign}) {
        lua40_getcache(s);
        EXPECT_TRUE(lua_isnil(s, -1));
        lua_pop(s, 1);
        lua_pushstring(s, s == L ? "own" : "foreign");
        lua40_setcache(s);
        lua_pushstring(s, s == L ? "own again" : "foreign again");
        lua40_setcache(s);
        // lua40_getcache pushes even when there is no value, and lua40_setcache pops what it
        // stores, so the stack ends level.
        EXPECT_EQ(lua_gettop(s), 0);
    }
    // A full collection in between: the stored text must be held by the state, not merely
    // remembered.
    lua_setgcthreshold(L, 0);
    for (lua_State* s : {L, foreign}) {
        lua40_getcache(s);
        EXPECT_STREQ(lua_tostring(s, -1), s == L ? "own again" : "foreign again");
        lua_pop(s, 1);
    }
    (lua_close)(foreign);
}
