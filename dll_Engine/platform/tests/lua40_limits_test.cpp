/*
 * Checks the limits lua40.h sets on a state: instructions per run, memory, and the complexity of
 * string patterns. Chunks go through run() and leave their answer in the global r, since run()
 * drops the stack. A failure can be seen in three places: the result code, the script global
 * "alerts", filled by "_ALERT", and, for a limit that was hit, the reports vector filled by the
 * hook.
 */
#include "platform/lua40.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The report hook is a plain function pointer with no user data, so it can only collect into a
// variable at file level. That outlives each state, so SetUp clears it.
std::vector<std::string> reports;
void recordReport(const char* text) {
    reports.push_back(text);
}

// A state with the libraries, small limits, an "_ALERT" that records and a
// report hook that collects what would go to the log.
class Lua40Limits : public ::testing::Test {
protected:
    // 32u << 20 is 32 MiB, and five million instructions are a fortieth of the default budget, so
    // the runaway scripts end quickly.
    void SetUp() override {
        L = lua_open(0);
        lua_baselibopen(L);
        lua_strlibopen(L);
        lua_mathlibopen(L);
        lua40_setlimits(L, 32u << 20, 5000000);
        lua40_setlimitreport(L, recordReport);
        reports.clear();
        lua_dostring(L, "alerts = ''; function _ALERT(m) alerts = alerts .. m end");
        lua_settop(L, 0);
    }
    void TearDown() override { lua_close(L); }

    // The text is copied before the pop, since Lua's pointer holds only while the value is on the
    // stack. False also reads as "nil"; a value with no text, such as a table, gives "?".
    std::string global(const char* name) {
        lua_getglobal(L, name);
        const char* s = lua_tostring(L, -1);
        std::string text = lua_isnil(L, -1) ? "nil" : (s ? s : "?");
        lua_pop(L, 1);
        return text;
    }
    int run(const std::string& chunk, const char* name = "screen.lua") {
        int code = lua_dobuffer(L, chunk.data(), chunk.size(), name);
        lua_settop(L, 0);
        return code;
    }

    lua_State* L = nullptr;
};

} // namespace

TEST_F(Lua40Limits, RunawayLoopsEndWithAnErrorNamingTheScript) {
    // "return f()" is a tail call, so it never overflows the stack and only the instruction budget
    // ends it. The last chunk shows that a loop inside a coroutine is counted too; resume catches
    // its error and error(e) passes it on.
    const char* loops[] = {
        "while true do end",
        // Catching the error does not help: the next check raises it again.
        "while true do pcall(function() while true do end end) end",
        "local function f() return f() end f()",
        "local co = coroutine.create(function() while true do end end) "
        "local ok, e = coroutine.resume(co) error(e)",
    };
    for (const char* chunk : loops) {
        lua_dostring(L, "alerts = ''");
        reports.clear();
        EXPECT_EQ(run(chunk), LUA_ERRRUN) << chunk;
        EXPECT_NE(global("alerts").find("screen.lua:1: script ran too long"), std::string::npos)
            << chunk << ": " << global("alerts");
        // One report a run, even for the pcall loop, where the error is raised again and again.
        ASSERT_EQ(reports.size(), 1u) << chunk;
        EXPECT_NE(reports[0].find("screen.lua:1: script ran too long"), std::string::npos) << reports[0];
    }
    // Each run has the whole budget again; so has a run after a runaway one.
    EXPECT_EQ(run("for i = 1, 1000000 do end r = 'done'"), 0);
    EXPECT_EQ(global("r"), "done");
}

TEST_F(Lua40Limits, NativeCodeRunningLuaGivesTheInnerRunABudgetOfItsOwn) {
    lua_register(L, "nested", [](lua_State* S) {
        // The inner run's code is returned as a number: 1 (LUA_ERRRUN) for the endless loop, 0 for
        // "x = 1". The outer chunk must still finish with 0.
        lua_pushnumber(S, lua_dostring(S, lua_tostring(S, 1)));
        return 1;
    });
    EXPECT_EQ(run("r = nested('while true do end') .. ',' .. nested('x = 1')"), 0);
    EXPECT_EQ(global("r"), "1,0");
}

// A loop over the count would take two billion steps in native code, where no Lua instruction is
// counted and the budget could not end it. So the shift has to visit only the keys that exist: 'z'
// goes from 2147483646 to 2147483647 in one move.
TEST_F(Lua40Limits, TableShiftsOverHugeCountsCostOnlyTheRealElements) {
    struct Case {
        const char* chunk;
        const char* r;
    };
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
    // Taken before the big allocations, as the mark that memory must come back to.
    size_t before = lua40_memoryused(L);
    EXPECT_EQ(run("s = strrep('x', 2^30)"), LUA_ERRMEM);
    EXPECT_EQ(run("t = {} for i = 1, 1e8 do t[i] = i end"), LUA_ERRMEM);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].find("out of memory"), std::string::npos);
    // The failed loop leaves its half-filled table in the global t; only dropping it lets the
    // collector bring the state back to within 1 MiB of the start.
    lua_dostring(L, "t = nil collectgarbage()");
    EXPECT_LT(lua40_memoryused(L), before + (1u << 20));
    EXPECT_EQ(run("r = strlen(strrep('x', 1000))"), 0);
    EXPECT_EQ(global("r"), "1000");
}

// A row whose r is null must fail with "pattern too complex". 201 repeated items are one too many
// and 200 pass; "%?" is a literal character, a "?" inside a set is a member, and a plain find has
// no items.
TEST_F(Lua40Limits, PatternsTooComplexForTheMatcherAreRefused) {
    struct Case {
        const char* chunk;
        int code;
        const char* r;
    };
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
        // Clears r as well, so that a result of the row before cannot pass for this one's.
        lua_dostring(L, "alerts = '' r = nil");
        EXPECT_EQ(run(c.chunk), c.code) << c.chunk;
        if (c.r)
            EXPECT_EQ(global("r"), c.r) << c.chunk;
        else
            EXPECT_NE(global("alerts").find("pattern too complex"), std::string::npos) << c.chunk;
    }
}
