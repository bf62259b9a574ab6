// Lua 4.0 over Lua 5.1; see lua40.h for what is kept of 4.0.

extern "C" {
#include <lua5.1/lua.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lualib.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Lua 5.1's own result codes, before the 4.0 header replaces the names.
constexpr int RUN51 = LUA_ERRRUN;
constexpr int SYNTAX51 = LUA_ERRSYNTAX;
constexpr int MEM51 = LUA_ERRMEM;
constexpr int ERR51 = LUA_ERRERR;
// Lua 5.1's type numbers; the 4.0 header renumbers LUA_T* the 4.0 way.
constexpr int NIL51 = LUA_TNIL;
constexpr int BOOLEAN51 = LUA_TBOOLEAN;
constexpr int LIGHT51 = LUA_TLIGHTUSERDATA;
constexpr int NUMBER51 = LUA_TNUMBER;
constexpr int STRING51 = LUA_TSTRING;
constexpr int TABLE51 = LUA_TTABLE;
constexpr int FUNCTION51 = LUA_TFUNCTION;
constexpr int USERDATA51 = LUA_TUSERDATA;
} // namespace

#include "platform/lua40.h"

// The originals of the redirected 5.1 calls are reached through (name)(...).

namespace {

// Registry keys: addresses of these objects, pushed as light userdata.
char kTagsKey;      // table: tag -> metatable of that tag
char kTagCountKey;  // number: next free tag
char kUdCacheKey;   // table: tag -> weak table pointer -> userdata
char kRefsKey;      // table of the reference system
char kThresholdKey; // number: the garbage-collection threshold last set (a state not of lua40_open)
char kCacheKey;     // the engine's cache value (a state not of lua40_open)

const char* const TAG_FIELD = "__lua40tag";
const char* const TM_FIELD = "__lua40tm";
const int FIRST_USER_TAG = 6;

int to40(int status51) {
    if (status51 == 0)
        return 0;
    if (status51 == RUN51)
        return LUA_ERRRUN;
    if (status51 == SYNTAX51)
        return LUA_ERRSYNTAX;
    if (status51 == MEM51)
        return LUA_ERRMEM;
    if (status51 == ERR51)
        return LUA_ERRERR;
    return LUA_ERRRUN;
}

void pushRegistryTable(lua_State* L, char* key) {
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, key);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

// A count read from a table, kept inside the int range (NaN counts as 0).
int clampToInt(lua_Number x) {
    if (!(x >= -2147483648.0))
        return x < 0 ? -2147483647 - 1 : 0;
    if (x >= 2147483647.0)
        return 2147483647;
    return (int)x;
}

// Integer arguments of the 4.0 functions, saturated (the library's own casts are undefined out of range).
int checkInt(lua_State* L, int index) {
    return clampToInt(luaL_checknumber(L, index));
}

int optInt(lua_State* L, int index, int def) {
    return lua_isnoneornil(L, index) ? def : checkInt(L, index);
}

int absIndex(lua_State* L, int index) {
    return (index > 0 || index <= LUA_REGISTRYINDEX) ? index : lua_gettop(L) + index + 1;
}

// ---- limits -------------------------------------------------------------------

// Instructions between two looks at the budget.
const int HOOK_STEP = 1000;

// The limits of one state, and what every run of it needs at hand; the
// allocator's user data, shared by its threads.
struct Limits {
    size_t used = 0;
    size_t memoryLimit = LUA40_DEFAULT_MEMORY_LIMIT;
    long long instructionLimit = LUA40_DEFAULT_INSTRUCTION_LIMIT;
    long long left = LUA40_DEFAULT_INSTRUCTION_LIMIT; // of the run in progress
    int depth = 0;                                    // protected runs in progress
    bool reported = false;                            // the outermost run's limit was logged
    int step = HOOK_STEP;                             // instructions between two looks
    void (*report)(const char*) = nullptr;
    // The message handler of the runs, made once (a registry reference; 0
    // when there is none, and each run pushes a new one).
    int reporter = 0;
    // The garbage-collection threshold last set, in kilobytes; a state not of
    // lua40_open keeps it in its registry.
    int threshold = 0;
    // The engine's cache value (a registry reference; 0 when none); a state
    // not of lua40_open keeps it in its registry.
    int cache = 0;
};

void* limitedAlloc(void* ud, void* ptr, size_t osize, size_t nsize);

// The record of the states not made by lua40_open: never checked against.
Limits foreignLimits;

// The limits of a state of lua40_open; a state made elsewhere shares
// foreignLimits.
Limits* limitsOf(lua_State* L) {
    void* ud = nullptr;
    if (lua_getallocf(L, &ud) == limitedAlloc)
        return static_cast<Limits*>(ud);
    return &foreignLimits;
}

void* limitedAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    Limits* l = static_cast<Limits*>(ud);
    if (nsize == 0) {
        std::free(ptr);
        l->used -= osize;
        return nullptr;
    }
    if (nsize > osize && nsize - osize > l->memoryLimit - std::min(l->used, l->memoryLimit))
        return nullptr; // Lua raises its memory error
    void* p = std::realloc(ptr, nsize);
    if (p)
        l->used = l->used - osize + nsize;
    return p;
}

void reportLimit(Limits* l, const char* text) {
    if (l->report && !l->reported)
        l->report(text);
    l->reported = true;
}

void countHook(lua_State* L, lua_Debug*) {
    Limits* l = limitsOf(L);
    // A coroutine keeps the step it had when it last ran.
    int count = lua_gethookcount(L);
    l->left -= count;
    if (count != l->step)
        lua_sethook(L, countHook, LUA_MASKCOUNT, l->step);
    if (l->left >= 0 || l->depth == 0)
        return;
    // From now on every instruction looks, so a script that catches the
    // error meets it again at its next instruction.
    l->step = 1;
    lua_sethook(L, countHook, LUA_MASKCOUNT, 1);
    lua_Debug ar;
    char where[LUA_IDSIZE + 16] = "?";
    if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "Sl", &ar))
        std::snprintf(where, sizeof where, "%s:%d", ar.short_src, ar.currentline);
    lua_pushfstring(L, "%s: script ran too long (more than %d million instructions)", where,
                    (int)(l->instructionLimit / 1000000));
    reportLimit(l, lua_tostring(L, -1));
    (lua_error)(L);
}

// Counts the items of a pattern that make the matcher recurse: captures and
// repeated single items.
int patternItems(const char* p, size_t size) {
    int items = 0;
    for (size_t i = 0; i < size; ++i) {
        char c = p[i];
        if (c == '%') {
            ++i;
        } else if (c == '[') {
            size_t j = i + 1;
            if (j < size && p[j] == '^')
                ++j;
            if (j < size)
                ++j; // a ']' first belongs to the set
            while (j < size && p[j] != ']')
                j += p[j] == '%' ? 2 : 1;
            i = j;
        } else if (c == '(' || c == ')' || c == '?' || c == '*' || c == '+' || c == '-') {
            ++items;
        }
    }
    return items;
}

// A string function with the pattern as its second argument, called through
// its original (upvalue 1) when the pattern is one the matcher can handle.
int guardedMatch(lua_State* L) {
    size_t size = 0;
    const char* pattern = lua_tolstring(L, 2, &size);
    bool plain = lua_toboolean(L, 4) && lua_tocfunction(L, lua_upvalueindex(2)) != nullptr;
    if (pattern && !plain && patternItems(pattern, size) > LUA40_MAX_PATTERN_ITEMS)
        luaL_error(L, "pattern too complex (more than %d captures and repeated items)",
                   LUA40_MAX_PATTERN_ITEMS);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    (lua_call)(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Puts the guard in front of string[name]; find also takes a plain flag.
void guardPattern(lua_State* L, const char* name) {
    lua_getglobal(L, LUA_STRLIBNAME);
    lua_getfield(L, -1, name);
    if (lua_isfunction(L, -1)) {
        if (std::strcmp(name, "find") == 0)
            lua_pushcfunction(L, guardedMatch); // marks the plain flag as meaningful
        else
            lua_pushnil(L);
        lua_pushcclosure(L, guardedMatch, 2);
        lua_setfield(L, -2, name);
    } else {
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// ---- errors ---------------------------------------------------------------

// Message handler of every protected run: hands a text message to
// "_ERRORMESSAGE" before the stack unwinds. An error in there makes the run
// end with "error in error handling".
int reportError(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER) {
        lua_getglobal(L, "_ERRORMESSAGE");
        if (lua_isfunction(L, -1)) {
            // The report runs on a budget of its own, even after the run's ran out.
            Limits* l = limitsOf(L);
            long long left = l->left;
            l->left = l->instructionLimit;
            lua_pushvalue(L, 1);
            (lua_call)(L, 1, 0);
            l->left = left;
        } else {
            lua_pop(L, 1);
        }
    }
    lua_settop(L, 1);
    return 1;
}

// Pushes the message handler of the state's runs.
void pushReporter(lua_State* L, const Limits* l) {
    if (l->reporter)
        lua_rawgeti(L, LUA_REGISTRYINDEX, l->reporter);
    else
        lua_pushcfunction(L, reportError);
}

// Runs the message handler for an error met outside a run (a syntax error).
int reportOutside(lua_State* L, int status) {
    pushReporter(L, limitsOf(L));
    lua_insert(L, -2);
    if (lua_pcall(L, 1, 0, 0) != 0) {
        lua_pop(L, 1);
        return LUA_ERRERR;
    }
    return status;
}

// Default "_ERRORMESSAGE": "error: <message>" to "_ALERT".
int baseErrorMessage(lua_State* L) {
    // Built on the Lua stack: an error in "_ALERT" unwinds past this frame.
    const char* message = lua_tostring(L, 1);
    lua_getglobal(L, "_ALERT");
    if (lua_isfunction(L, -1)) {
        lua_pushstring(L, "error: ");
        lua_pushstring(L, message ? message : "");
        lua_pushstring(L, "\n");
        lua_concat(L, 3);
        (lua_call)(L, 1, 0);
    }
    return 0;
}

// Default "_ALERT": standard error.
int baseAlert(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    if (message)
        std::fputs(message, stderr);
    return 0;
}

int panic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    std::fprintf(stderr, "Lua error outside a protected run: %s\n", message ? message : "(no message)");
    return 0;
}

// ---- tags -------------------------------------------------------------------

int tagCount(lua_State* L) {
    lua_pushlightuserdata(L, &kTagCountKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    int count = lua_isnumber(L, -1) ? clampToInt((lua_tonumber)(L, -1)) : FIRST_USER_TAG;
    lua_pop(L, 1);
    return count;
}

bool validTag(lua_State* L, int tag) {
    return tag >= 0 && tag < tagCount(L);
}

// A sample value of a basic tag whose type carries one shared metatable.
bool pushSample(lua_State* L, int tag) {
    switch (tag) {
    case LUA40_TAG_USERDATA:
        lua_pushlightuserdata(L, nullptr);
        return true;
    case LUA40_TAG_NIL:
        lua_pushnil(L);
        return true;
    case LUA40_TAG_NUMBER:
        lua_pushnumber(L, 0);
        return true;
    case LUA40_TAG_STRING:
        lua_pushstring(L, "");
        return true;
    case LUA40_TAG_FUNCTION:
        lua_pushcfunction(L, baseAlert);
        return true;
    default:
        return false;
    }
}

// Pushes the metatable of a valid tag, making it when needed.
void pushTagMeta(lua_State* L, int tag) {
    if (pushSample(L, tag)) {
        if (!lua_getmetatable(L, -1)) {
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_setmetatable(L, -3);
        }
        lua_remove(L, -2);
        return;
    }
    pushRegistryTable(L, &kTagsKey);
    lua_rawgeti(L, -1, tag);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, TAG_FIELD);
        lua_pushnumber(L, tag);
        lua_rawset(L, -3);
        lua_pushvalue(L, -1);
        lua_rawseti(L, -3, tag);
    }
    lua_remove(L, -2);
}

// Pushes the 4.0 tag-method table inside the metatable at mt.
void pushTmTable(lua_State* L, int mt) {
    mt = absIndex(L, mt);
    lua_pushstring(L, TM_FIELD);
    lua_rawget(L, mt);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, TM_FIELD);
        lua_pushvalue(L, -2);
        lua_rawset(L, mt);
    }
}

struct EventMap {
    const char* event40;
    const char* field51;
};
const EventMap EVENTS[] = {
    {"settable", "__newindex"}, {"add", "__add"}, {"sub", "__sub"},       {"mul", "__mul"},
    {"div", "__div"},           {"pow", "__pow"}, {"unm", "__unm"},       {"lt", "__lt"},
    {"concat", "__concat"},     {"gc", "__gc"},   {"function", "__call"},
};

bool validEvent(const char* event) {
    if (!event)
        return false;
    if (!std::strcmp(event, "gettable") || !std::strcmp(event, "index"))
        return true;
    for (const EventMap& e : EVENTS)
        if (!std::strcmp(e.event40, event))
            return true;
    return false;
}

// Rebuilds the 5.1 fields of a tag's metatable (at mt) from its 4.0 tag methods.
void applyTms(lua_State* L, int mt, int tag) {
    mt = absIndex(L, mt);
    pushTmTable(L, mt);
    int tms = lua_gettop(L);
    lua_getfield(L, tms, "gettable");
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_getfield(L, tms, "index");
    }
    // Strings keep their method table when no index method is set.
    if (!lua_isnil(L, -1) || tag != LUA40_TAG_STRING)
        lua_setfield(L, mt, "__index");
    else
        lua_pop(L, 1);
    for (const EventMap& e : EVENTS) {
        lua_getfield(L, tms, e.event40);
        lua_setfield(L, mt, e.field51);
    }
    lua_pop(L, 1);
}

// ---- references --------------------------------------------------------

// The reference table holds: [1] values held, [2] weak values, [3] kinds
// (1 locked, 2 weak), [4] free numbers, [5] next new number.
void pushRefs(lua_State* L) {
    lua_pushlightuserdata(L, &kRefsKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_createtable(L, 5, 0);
    lua_newtable(L);
    lua_rawseti(L, -2, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushstring(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawseti(L, -2, 2);
    lua_newtable(L);
    lua_rawseti(L, -2, 3);
    lua_newtable(L);
    lua_rawseti(L, -2, 4);
    lua_pushnumber(L, 1);
    lua_rawseti(L, -2, 5);
    lua_pushlightuserdata(L, &kRefsKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

int refKind(lua_State* L, int refs, int ref) {
    lua_rawgeti(L, refs, 3);
    lua_rawgeti(L, -1, ref);
    int kind = lua_isnumber(L, -1) ? clampToInt((lua_tonumber)(L, -1)) : 0;
    lua_pop(L, 2);
    return kind;
}

// ---- 4.0 library functions ---------------------------------------------------

int b_getn(lua_State* L) {
    luaL_checktype(L, 1, TABLE51);
    lua_pushnumber(L, lua_getn(L, 1));
    return 1;
}

// Moves every element of the table at index 1 whose integer key lies in
// first..last by delta places. The walk visits the elements the table really
// holds, so a huge "n" over a small table costs nothing: the result is that
// of shifting slot by slot, where moving an empty slot only empties one.
void shiftElements(lua_State* L, int first, int last, int delta) {
    lua_newtable(L);
    int moved = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        if ((lua_type)(L, -2) == NUMBER51) {
            lua_Number k = (lua_tonumber)(L, -2);
            if (k >= first && k <= last && k == (lua_Number)(long long)k) {
                lua_pushnumber(L, k + delta);
                lua_pushvalue(L, -2);
                lua_rawset(L, moved);
                // Clearing a field that exists is allowed while walking.
                lua_pushvalue(L, -2);
                lua_pushnil(L);
                lua_rawset(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    lua_pushnil(L);
    while (lua_next(L, moved)) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, 1);
    }
    lua_pop(L, 1);
}

int b_tinsert(lua_State* L) {
    int v = lua_gettop(L);
    luaL_checktype(L, 1, TABLE51);
    int n = lua_getn(L, 1);
    if (n == 2147483647)
        luaL_error(L, "table overflow");
    int pos = (v == 2) ? n + 1 : checkInt(L, 2);
    if (v < 2)
        luaL_argerror(L, 2, "value expected");
    lua_pushstring(L, "n");
    lua_pushnumber(L, n + 1);
    lua_rawset(L, 1);
    if (pos <= n) {
        // Slot n + 1 takes slot n, empty or not.
        lua_pushnil(L);
        lua_rawseti(L, 1, n + 1);
        shiftElements(L, pos, n, 1);
    }
    lua_pushvalue(L, v);
    lua_rawseti(L, 1, pos);
    return 0;
}

int b_tremove(lua_State* L) {
    luaL_checktype(L, 1, TABLE51);
    int n = lua_getn(L, 1);
    int pos = optInt(L, 2, n);
    if (n <= 0)
        return 0;
    lua_rawgeti(L, 1, pos);
    int removed = lua_gettop(L);
    if (pos < n) {
        lua_pushnil(L);
        lua_rawseti(L, 1, pos);
        shiftElements(L, pos + 1, n, -1);
    }
    lua_pushnil(L);
    lua_rawseti(L, 1, n);
    lua_pushstring(L, "n");
    lua_pushnumber(L, n - 1);
    lua_rawset(L, 1);
    lua_settop(L, removed);
    return 1;
}

int b_newtag(lua_State* L) {
    lua_pushnumber(L, lua_newtag(L));
    return 1;
}

int b_tag(lua_State* L) {
    luaL_checkany(L, 1);
    lua_pushnumber(L, lua_tag(L, 1));
    return 1;
}

int b_settag(lua_State* L) {
    luaL_checkany(L, 1);
    int tag = checkInt(L, 2);
    if (!validTag(L, tag))
        luaL_error(L, "%d is not a valid tag", tag);
    lua_pushvalue(L, 1);
    lua_settag(L, tag);
    lua_settop(L, 1);
    return 1;
}

int b_copytagmethods(lua_State* L) {
    int to = checkInt(L, 1);
    int from = checkInt(L, 2);
    if (!validTag(L, to) || !validTag(L, from))
        luaL_error(L, "invalid tag");
    lua_pushnumber(L, lua_copytagmethods(L, to, from));
    return 1;
}

int b_gettagmethod(lua_State* L) {
    int tag = checkInt(L, 1);
    const char* event = luaL_checkstring(L, 2);
    if (!validTag(L, tag))
        luaL_error(L, "%d is not a valid tag", tag);
    lua_gettagmethod(L, tag, event);
    return 1;
}

int b_settagmethod(lua_State* L) {
    int tag = checkInt(L, 1);
    const char* event = luaL_checkstring(L, 2);
    if (!validTag(L, tag))
        luaL_error(L, "%d is not a valid tag", tag);
    if (!validEvent(event))
        luaL_error(L, "`%s' is not a valid event name", event);
    if (!lua_isnil(L, 3) && !lua_isfunction(L, 3))
        luaL_error(L, "tag method must be a function (or nil)");
    lua_gettagmethod(L, tag, event);
    lua_pushvalue(L, 3);
    lua_settagmethod(L, tag, event);
    return 1;
}

// collectgarbage([limit]) of 4.0; the 5.1 option texts still collect or count.
int b_collectgarbage(lua_State* L) {
    if ((lua_type)(L, 1) == STRING51) {
        if (!std::strcmp(lua_tostring(L, 1), "count")) {
            lua_pushnumber(L, lua_gc(L, LUA_GCCOUNT, 0));
            return 1;
        }
        lua_setgcthreshold(L, 0);
        return 0;
    }
    lua_setgcthreshold(L, optInt(L, 1, 0));
    return 0;
}

int b_gcinfo(lua_State* L) {
    lua_pushnumber(L, lua_gc(L, LUA_GCCOUNT, 0));
    lua_pushnumber(L, lua_getgcthreshold(L));
    return 2;
}

// loadstring without precompiled chunks, whose bytes the library does not check.
int b_loadstring(lua_State* L) {
    size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    const char* name = luaL_optstring(L, 2, text);
    if (size > 0 && text[0] == LUA_SIGNATURE[0]) {
        lua_pushnil(L);
        lua_pushstring(L, "precompiled chunks are not accepted");
        return 2;
    }
    if (luaL_loadbuffer(L, text, size, name) == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int b_globals(lua_State* L) {
    lua_getglobals(L);
    if (!lua_isnone(L, 1)) {
        luaL_checktype(L, 1, TABLE51);
        lua_pushvalue(L, 1);
        lua_setglobals(L);
    }
    return 1;
}

void run(lua_State* L, const char* chunk) {
    if (luaL_loadstring(L, chunk) == 0)
        (lua_call)(L, 0, 0);
    else
        lua_pop(L, 1);
}

void openLib(lua_State* L, lua_CFunction open, const char* name) {
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    (lua_call)(L, 1, 0);
}

const char* const BASE_NAMES = R"(
local t = table
foreach = t.foreach
foreachi = t.foreachi
sort = t.sort
rawgettable = rawget
rawsettable = rawset
dofile = nil
loadfile = nil
load = nil
function call(f, args) return f(unpack(args, 1, getn(args))) end
function getglobal(n) return globals()[n] end
function setglobal(n, v) globals()[n] = v end
local function report(m)
  if type(m) == 'string' or type(m) == 'number' then _ERRORMESSAGE(m) end
  return m
end
local function pass(ok, ...)
  if not ok then return nil, 'run-time error' end
  if select('#', ...) == 0 then return 1 end
  return ...
end
function dostring(s, name)
  local f, e = loadstring(s, name)
  if not f then _ERRORMESSAGE(e) return nil, 'syntax error' end
  return pass(xpcall(f, report))
end
)";

const char* const STRING_NAMES = R"(
local s = string
s.dump = nil
strlen = s.len
strsub = s.sub
strlower = s.lower
strupper = s.upper
strchar = s.char
strrep = s.rep
strbyte = s.byte
ascii = s.byte
format = s.format
strfind = s.find
gsub = s.gsub
)";

const char* const MATH_NAMES = R"(
local m = math
local r = m.pi / 180
function sin(x) return m.sin(x * r) end
function cos(x) return m.cos(x * r) end
function tan(x) return m.tan(x * r) end
function asin(x) return m.asin(x) / r end
function acos(x) return m.acos(x) / r end
function atan(x) return m.atan(x) / r end
function atan2(y, x) return m.atan2(y, x) / r end
abs = m.abs
ceil = m.ceil
floor = m.floor
mod = m.fmod
frexp = m.frexp
ldexp = m.ldexp
sqrt = m.sqrt
min = m.min
max = m.max
log = m.log
log10 = m.log10
exp = m.exp
deg = m.deg
rad = m.rad
random = m.random
randomseed = m.randomseed
PI = m.pi
)";

} // namespace

// ---- state ------------------------------------------------------------------

lua_State* lua40_open(int stacksize) {
    Limits* limits = new Limits;
    lua_State* L = lua_newstate(limitedAlloc, limits);
    if (!L) {
        delete limits;
        return nullptr;
    }
    lua_atpanic(L, panic);
    lua_sethook(L, countHook, LUA_MASKCOUNT, HOOK_STEP);
    // One handler serves every run: a run then allocates nothing of its own.
    lua_pushcfunction(L, reportError);
    limits->reporter = luaL_ref(L, LUA_REGISTRYINDEX);
    if (stacksize > 0)
        lua_checkstack(L, stacksize);
    return L;
}

void lua40_close(lua_State* L) {
    if (!L)
        return;
    void* ud = nullptr;
    lua_Alloc alloc = lua_getallocf(L, &ud);
    (lua_close)(L);
    if (alloc == limitedAlloc)
        delete static_cast<Limits*>(ud);
}

void lua40_setlimits(lua_State* L, size_t memoryBytes, long long instructions) {
    Limits* l = limitsOf(L);
    if (memoryBytes > 0)
        l->memoryLimit = memoryBytes;
    if (instructions > 0) {
        l->instructionLimit = instructions;
        if (l->depth == 0)
            l->left = instructions;
    }
}

size_t lua40_memoryused(lua_State* L) {
    return limitsOf(L)->used;
}

void lua40_setlimitreport(lua_State* L, void (*report)(const char* text)) {
    limitsOf(L)->report = report;
}

void lua40_getcache(lua_State* L) {
    const Limits* l = limitsOf(L);
    if (l != &foreignLimits) {
        if (l->cache)
            lua_rawgeti(L, LUA_REGISTRYINDEX, l->cache);
        else
            lua_pushnil(L);
        return;
    }
    lua_pushlightuserdata(L, &kCacheKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void lua40_setcache(lua_State* L) {
    Limits* l = limitsOf(L);
    if (l != &foreignLimits) {
        if (l->cache)
            luaL_unref(L, LUA_REGISTRYINDEX, l->cache);
        l->cache = luaL_ref(L, LUA_REGISTRYINDEX);
        return;
    }
    lua_pushlightuserdata(L, &kCacheKey);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void lua_baselibopen(lua_State* L) {
    openLib(L, luaopen_base, "");
    openLib(L, luaopen_table, LUA_TABLIBNAME);
    lua_register(L, "_ALERT", baseAlert);
    lua_register(L, "_ERRORMESSAGE", baseErrorMessage);
    lua_register(L, "getn", b_getn);
    lua_register(L, "tinsert", b_tinsert);
    lua_register(L, "tremove", b_tremove);
    lua_register(L, "newtag", b_newtag);
    lua_register(L, "tag", b_tag);
    lua_register(L, "settag", b_settag);
    lua_register(L, "copytagmethods", b_copytagmethods);
    lua_register(L, "gettagmethod", b_gettagmethod);
    lua_register(L, "settagmethod", b_settagmethod);
    lua_register(L, "collectgarbage", b_collectgarbage);
    lua_register(L, "gcinfo", b_gcinfo);
    lua_register(L, "globals", b_globals);
    lua_register(L, "loadstring", b_loadstring);
    run(L, BASE_NAMES);
}

void lua_strlibopen(lua_State* L) {
    openLib(L, luaopen_string, LUA_STRLIBNAME);
    for (const char* name : {"find", "match", "gmatch", "gfind", "gsub"})
        guardPattern(L, name);
    run(L, STRING_NAMES);
}

void lua_mathlibopen(lua_State* L) {
    openLib(L, luaopen_math, LUA_MATHLIBNAME);
    run(L, MATH_NAMES);
}

// ---- runs ---------------------------------------------------------------------

namespace {

// Garbage-collection threshold of the state with record l (below).
int thresholdOf(lua_State* L, const Limits* l);
void setThreshold(lua_State* L, Limits* l, int newthreshold);

// Calls the function below its nargs arguments, protected, with errors
// reported through "_ERRORMESSAGE"; answers the 4.0 result code. l is the
// state's record.
int protectedCall(lua_State* L, Limits* l, int nargs, int nresults) {
    int base = lua_gettop(L) - nargs;
    if (nargs < 0 || base < 1)
        return LUA_ERRRUN;
    long long outerLeft = l->left;
    if (l->depth++ == 0)
        l->reported = false;
    l->left = l->instructionLimit;
    pushReporter(L, l);
    lua_insert(L, base);
    int status = to40(lua_pcall(L, nargs, nresults, base));
    --l->depth;
    l->left = outerLeft;
    if (l->step != HOOK_STEP) {
        l->step = HOOK_STEP;
        lua_sethook(L, countHook, LUA_MASKCOUNT, HOOK_STEP);
    }
    if (status == LUA_ERRMEM) {
        char text[96];
        std::snprintf(text, sizeof text, "script ran out of memory (limit %zu MB)", l->memoryLimit >> 20);
        reportLimit(l, text);
    }
    lua_remove(L, base);
    if (status != 0)
        lua_pop(L, 1);
    return status;
}

// Runs a chunk that was just loaded with the given (4.0) load status.
int runLoaded(lua_State* L, int status) {
    if (status != 0) {
        if (status == LUA_ERRSYNTAX)
            return reportOutside(L, status);
        lua_pop(L, 1);
        return status;
    }
    return protectedCall(L, limitsOf(L), 0, LUA_MULTRET);
}

} // namespace

int lua_dobuffer(lua_State* L, const char* buff, size_t size, const char* name) {
    if (!buff)
        return LUA_ERRRUN;
    std::string chunkName = name ? std::string("@") + name : std::string("=(buffer)");
    int status;
    // Precompiled chunks are not checked by the library; only source is run.
    if (size > 0 && buff[0] == LUA_SIGNATURE[0]) {
        lua_pushfstring(L, "%s: precompiled chunks are not accepted", name ? name : "(buffer)");
        status = LUA_ERRSYNTAX;
    } else {
        status = to40(luaL_loadbuffer(L, buff, size, chunkName.c_str()));
    }
    return runLoaded(L, status);
}

int lua_dostring(lua_State* L, const char* str) {
    if (!str)
        return LUA_ERRRUN;
    size_t size = std::strlen(str);
    if (size > 0 && str[0] == LUA_SIGNATURE[0])
        return lua_dobuffer(L, str, size, "(string)");
    int status = to40(luaL_loadbuffer(L, str, size, str));
    return runLoaded(L, status);
}

int lua40_call(lua_State* L, int nargs, int nresults) {
    return protectedCall(L, limitsOf(L), nargs, nresults);
}

int lua40_callkeepgc(lua_State* L, int nargs, int nresults) {
    Limits* l = limitsOf(L);
    int threshold = thresholdOf(L, l);
    int status = protectedCall(L, l, nargs, nresults);
    setThreshold(L, l, threshold);
    return status;
}

void lua_rawcall(lua_State* L, int nargs, int nresults) {
    (lua_call)(L, nargs, nresults);
}

void lua40_error(lua_State* L, const char* message) {
    if (message)
        lua_pushstring(L, message);
    else
        lua_pushnil(L);
    (lua_error)(L);
}

int lua_stackspace(lua_State* L) {
    if (lua_checkstack(L, 256))
        return 256;
    return lua_checkstack(L, LUA_MINSTACK) ? LUA_MINSTACK : 0;
}

void lua_getglobals(lua_State* L) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
}

void lua_setglobals(lua_State* L) {
    if (lua_istable(L, -1))
        lua_replace(L, LUA_GLOBALSINDEX);
    else
        lua_pop(L, 1);
}

int lua_getn(lua_State* L, int index) {
    index = absIndex(L, index);
    if (!lua_istable(L, index))
        return 0;
    lua_pushstring(L, "n");
    lua_rawget(L, index);
    if ((lua_type)(L, -1) == NUMBER51) {
        int n = clampToInt((lua_tonumber)(L, -1));
        lua_pop(L, 1);
        return n;
    }
    lua_pop(L, 1);
    lua_Number max = 0;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        lua_pop(L, 1);
        if ((lua_type)(L, -1) == NUMBER51) {
            lua_Number k = (lua_tonumber)(L, -1);
            if (k > max)
                max = k;
        }
    }
    return clampToInt(max);
}

// ---- references --------------------------------------------------------

int lua40_ref(lua_State* L, int lock) {
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return LUA_REFNIL;
    }
    pushRefs(L);
    int refs = lua_gettop(L);
    int ref;
    lua_rawgeti(L, refs, 4);
    int nfree = (int)lua_objlen(L, -1);
    if (nfree > 0) {
        lua_rawgeti(L, -1, nfree);
        ref = clampToInt((lua_tonumber)(L, -1));
        lua_pop(L, 1);
        lua_pushnil(L);
        lua_rawseti(L, -2, nfree);
    } else {
        lua_rawgeti(L, refs, 5);
        ref = clampToInt((lua_tonumber)(L, -1));
        lua_pop(L, 1);
        lua_pushnumber(L, ref + 1);
        lua_rawseti(L, refs, 5);
    }
    lua_pop(L, 1);
    lua_rawgeti(L, refs, 3);
    lua_pushnumber(L, lock ? 1 : 2);
    lua_rawseti(L, -2, ref);
    lua_pop(L, 1);
    lua_rawgeti(L, refs, lock ? 1 : 2);
    lua_pushvalue(L, refs - 1);
    lua_rawseti(L, -2, ref);
    lua_pop(L, 3);
    return ref;
}

int lua40_getref(lua_State* L, int ref) {
    if (ref == LUA_REFNIL) {
        lua_pushnil(L);
        return 1;
    }
    if (ref <= 0)
        return 0;
    pushRefs(L);
    int refs = lua_gettop(L);
    int kind = refKind(L, refs, ref);
    if (kind == 0) {
        lua_pop(L, 1);
        return 0;
    }
    lua_rawgeti(L, refs, kind);
    lua_rawgeti(L, -1, ref);
    if ((lua_type)(L, -1) == NIL51) {
        lua_pop(L, 3);
        return 0;
    }
    lua_replace(L, refs);
    lua_pop(L, 1);
    return 1;
}

void lua40_unref(lua_State* L, int ref) {
    if (ref <= 0)
        return;
    pushRefs(L);
    int refs = lua_gettop(L);
    int kind = refKind(L, refs, ref);
    if (kind == 0) {
        lua_pop(L, 1);
        return;
    }
    lua_rawgeti(L, refs, kind);
    lua_pushnil(L);
    lua_rawseti(L, -2, ref);
    lua_pop(L, 1);
    lua_rawgeti(L, refs, 3);
    lua_pushnil(L);
    lua_rawseti(L, -2, ref);
    lua_pop(L, 1);
    lua_rawgeti(L, refs, 4);
    lua_pushnumber(L, ref);
    lua_rawseti(L, -2, (int)lua_objlen(L, -2) + 1);
    lua_pop(L, 2);
}

// ---- tags -------------------------------------------------------------------

int lua_newtag(lua_State* L) {
    int tag = tagCount(L);
    lua_pushlightuserdata(L, &kTagCountKey);
    lua_pushnumber(L, tag + 1);
    lua_rawset(L, LUA_REGISTRYINDEX);
    pushTagMeta(L, tag);
    lua_pop(L, 1);
    return tag;
}

void lua_settag(lua_State* L, int tag) {
    int t = (lua_type)(L, -1);
    if (validTag(L, tag) && (t == TABLE51 || t == USERDATA51)) {
        if (tag >= FIRST_USER_TAG) {
            pushTagMeta(L, tag);
            lua_setmetatable(L, -2);
        } else if (t == TABLE51 && tag == LUA40_TAG_TABLE) {
            lua_pushnil(L);
            lua_setmetatable(L, -2);
        }
    }
    lua_pop(L, 1);
}

int lua_tag(lua_State* L, int index) {
    switch ((lua_type)(L, index)) {
    case LIGHT51:
        return LUA40_TAG_USERDATA;
    case USERDATA51:
    case TABLE51: {
        int tag = (lua_type)(L, index) == TABLE51 ? LUA40_TAG_TABLE : LUA40_TAG_USERDATA;
        if (lua_getmetatable(L, index)) {
            lua_pushstring(L, TAG_FIELD);
            lua_rawget(L, -2);
            if ((lua_type)(L, -1) == NUMBER51)
                tag = clampToInt((lua_tonumber)(L, -1));
            lua_pop(L, 2);
        }
        return tag;
    }
    case BOOLEAN51:
        return lua_toboolean(L, index) ? LUA40_TAG_NUMBER : LUA40_TAG_NIL;
    case NUMBER51:
        return LUA40_TAG_NUMBER;
    case STRING51:
        return LUA40_TAG_STRING;
    case FUNCTION51:
        return LUA40_TAG_FUNCTION;
    default:
        return LUA40_TAG_NIL;
    }
}

void lua_pushusertag(lua_State* L, void* u, int tag) {
    if (tag < FIRST_USER_TAG || !validTag(L, tag)) {
        lua_pushlightuserdata(L, u);
        return;
    }
    // One userdata per (pointer, tag) while it lives, so equal pushes stay equal.
    pushRegistryTable(L, &kUdCacheKey);
    lua_rawgeti(L, -1, tag);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_createtable(L, 0, 1);
        lua_pushstring(L, "v");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_pushvalue(L, -1);
        lua_rawseti(L, -3, tag);
    }
    lua_pushlightuserdata(L, u);
    lua_rawget(L, -2);
    // A cached userdata given another tag since (lua_settag) no longer counts.
    if ((lua_type)(L, -1) != USERDATA51 || lua_tag(L, -1) != tag) {
        lua_pop(L, 1);
        void** block = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
        *block = u;
        pushTagMeta(L, tag);
        lua_setmetatable(L, -2);
        lua_pushlightuserdata(L, u);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_replace(L, -3);
    lua_pop(L, 1);
}

void lua_RV_pushusertag(lua_State* L, void* u, int tag) {
    lua_pushusertag(L, u, tag);
}

void lua_gettagmethod(lua_State* L, int tag, const char* event) {
    if (!validTag(L, tag) || !validEvent(event)) {
        lua_pushnil(L);
        return;
    }
    pushTagMeta(L, tag);
    pushTmTable(L, -1);
    lua_getfield(L, -1, event);
    lua_replace(L, -3);
    lua_pop(L, 1);
}

void lua_settagmethod(lua_State* L, int tag, const char* event) {
    int t = (lua_type)(L, -1);
    if (!validTag(L, tag) || !validEvent(event) || (t != NIL51 && t != FUNCTION51)) {
        lua_pop(L, 1);
        return;
    }
    pushTagMeta(L, tag);
    pushTmTable(L, -1);
    lua_pushvalue(L, -3);
    lua_setfield(L, -2, event);
    lua_pop(L, 1);
    applyTms(L, -1, tag);
    lua_pop(L, 2);
}

int lua_copytagmethods(lua_State* L, int tagto, int tagfrom) {
    if (!validTag(L, tagto) || !validTag(L, tagfrom))
        return tagto;
    pushTagMeta(L, tagfrom);
    pushTmTable(L, -1);
    pushTagMeta(L, tagto);
    pushTmTable(L, -1);
    int to = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, to - 2)) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, to);
    }
    lua_pop(L, 1);
    applyTms(L, -1, tagto);
    lua_pop(L, 3);
    return tagto;
}

void* lua40_touserdata(lua_State* L, int index) {
    void* p = (lua_touserdata)(L, index);
    if (p && (lua_type)(L, index) == USERDATA51 && lua_getmetatable(L, index)) {
        lua_pushstring(L, TAG_FIELD);
        lua_rawget(L, -2);
        bool tagged = (lua_type)(L, -1) == NUMBER51;
        lua_pop(L, 2);
        if (tagged)
            return *static_cast<void**>(p);
    }
    return p;
}

// ---- garbage collection ----------------------------------------------------

namespace {

// The threshold is saved and restored around every handler run, so it is
// kept in the state's record (l) rather than looked up.
int thresholdOf(lua_State* L, const Limits* l) {
    int threshold = l->threshold;
    if (l == &foreignLimits) {
        lua_pushlightuserdata(L, &kThresholdKey);
        lua_rawget(L, LUA_REGISTRYINDEX);
        threshold = lua_isnumber(L, -1) ? clampToInt((lua_tonumber)(L, -1)) : 0;
        lua_pop(L, 1);
    }
    int count = lua_gc(L, LUA_GCCOUNT, 0);
    // Like 4.0, the next collection is due at twice the memory in use.
    return threshold > count ? threshold : 2 * count;
}

void setThreshold(lua_State* L, Limits* l, int newthreshold) {
    if (newthreshold <= lua_gc(L, LUA_GCCOUNT, 0)) {
        lua_gc(L, LUA_GCCOLLECT, 0);
        newthreshold = 0;
    }
    if (l != &foreignLimits) {
        l->threshold = newthreshold;
        return;
    }
    lua_pushlightuserdata(L, &kThresholdKey);
    lua_pushnumber(L, newthreshold);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

} // namespace

int lua_getgcthreshold(lua_State* L) {
    return thresholdOf(L, limitsOf(L));
}

void lua_setgcthreshold(lua_State* L, int newthreshold) {
    setThreshold(L, limitsOf(L), newthreshold);
}

// ---- values ------------------------------------------------------------------

int lua40_type(lua_State* L, int index) {
    int t = (lua_type)(L, index);
    if (t == NIL51)
        return LUA_TNIL;
    if (t == BOOLEAN51)
        return lua_toboolean(L, index) ? LUA_TNUMBER : LUA_TNIL;
    if (t == NUMBER51)
        return LUA_TNUMBER;
    if (t == STRING51)
        return LUA_TSTRING;
    if (t == TABLE51)
        return LUA_TTABLE;
    if (t == FUNCTION51)
        return LUA_TFUNCTION;
    if (t == LIGHT51 || t == USERDATA51)
        return LUA_TUSERDATA;
    // Threads do not exist in 4.0; none stays none.
    return t == LUA_TNONE ? LUA_TNONE : LUA_TUSERDATA;
}

const char* lua40_typename(lua_State*, int t) {
    switch (t) {
    case LUA_TUSERDATA:
        return "userdata";
    case LUA_TNIL:
        return "nil";
    case LUA_TNUMBER:
        return "number";
    case LUA_TSTRING:
        return "string";
    case LUA_TTABLE:
        return "table";
    case LUA_TFUNCTION:
        return "function";
    default:
        return "no value";
    }
}

int lua40_isnumber(lua_State* L, int index) {
    if ((lua_type)(L, index) == BOOLEAN51)
        return lua_toboolean(L, index);
    return (lua_isnumber)(L, index);
}

lua_Number lua40_tonumber(lua_State* L, int index) {
    if ((lua_type)(L, index) == BOOLEAN51)
        return lua_toboolean(L, index) ? 1 : 0;
    return (lua_tonumber)(L, index);
}

int lua40_isstring(lua_State* L, int index) {
    if ((lua_type)(L, index) == BOOLEAN51)
        return lua_toboolean(L, index);
    return (lua_isstring)(L, index);
}

const char* lua40_tolstring(lua_State* L, int index, size_t* len) {
    if ((lua_type)(L, index) == BOOLEAN51) {
        if (!lua_toboolean(L, index)) {
            if (len)
                *len = 0;
            return nullptr;
        }
        index = absIndex(L, index);
        lua_pushstring(L, "1");
        lua_replace(L, index);
    }
    return (lua_tolstring)(L, index, len);
}
