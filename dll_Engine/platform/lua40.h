#pragma once

// The Lua 4.0 interface the engine and the game are written against, over
// the Lua 5.1 library.
//
// Every call keeps its Lua 4.0 name and meaning; where 5.1 has a call of the
// same name with another meaning (lua_call, lua_error, lua_open, the
// reference calls, the result codes) the name is redirected to the 4.0 form
// here, so code that includes this header sees only Lua 4.0.
//
// - Result codes: 0 success, LUA_ERRRUN 1, LUA_ERRFILE 2, LUA_ERRSYNTAX 3,
//   LUA_ERRMEM 4, LUA_ERRERR 5. lua_dostring, lua_dobuffer and lua_call are
//   protected; a run or syntax error is reported to the global
//   "_ERRORMESSAGE" (the base library's one hands "error: <message>" to the
//   global "_ALERT") before the call returns its code. Results of a chunk
//   are left on the stack, as in 4.0. Precompiled chunks are refused.
// - Tags: every value has a tag. Tag 0 is the plain userdata: a pointer
//   pushed with tag 0 is a light userdata, so two pushes of one pointer are
//   equal. lua_newtag makes a tag for userdata and tables; a pointer pushed
//   with such a tag is one userdata per (pointer, tag) while it lives, so
//   equality holds there too. Tag methods ("gettable", "settable", "index",
//   "add", "sub", "mul", "div", "pow", "unm", "lt", "concat", "gc",
//   "function") live in the tag's metatable. On tables "gettable" and
//   "index" both run only for absent keys and "settable" only for new keys.
// - References: lua_ref(L, 1) holds its value; lua_ref(L, 0) is weak, and
//   lua_getref gives 0 (pushing nothing) once the value was collected.
// - Types are numbered as in 4.0 (LUA_TUSERDATA 0, LUA_TNIL 1, LUA_TNUMBER 2,
//   LUA_TSTRING 3, LUA_TTABLE 4, LUA_TFUNCTION 5, none -1). Lua 4.0 has no
//   boolean: false reads as nil (lua_isnil, lua_type) and true as the
//   number 1 (lua_isnumber, lua_tonumber, lua_isstring, lua_tostring).
// - Libraries: lua_baselibopen, lua_strlibopen and lua_mathlibopen open the
//   base, string and math libraries with their 4.0 global names (tinsert,
//   getn, strfind, format, sin in degrees, ...). No io, os, package or debug
//   library, and no dofile or loadfile: scripts come with worlds and must
//   not reach the disk.
//
// One state, used on one thread.

#include <cstddef>

extern "C" {
#include <lua5.1/lua.h>
}

// Lua 5.1's numbers of the types that hot paths check through lua40_rawtype,
// taken before the names are renumbered below.
enum { LUA51_TSTRING = LUA_TSTRING, LUA51_TTABLE = LUA_TTABLE, LUA51_TFUNCTION = LUA_TFUNCTION };

// Lua 5.1 result codes are replaced by the 4.0 ones.
#undef LUA_ERRRUN
#undef LUA_ERRSYNTAX
#undef LUA_ERRMEM
#undef LUA_ERRERR
#undef LUA_ERRFILE
#define LUA_ERRRUN 1
#define LUA_ERRFILE 2
#define LUA_ERRSYNTAX 3
#define LUA_ERRMEM 4
#define LUA_ERRERR 5

// Type numbers of Lua 4.0 (lua_type answers in these; none stays -1).
#undef LUA_TNIL
#undef LUA_TBOOLEAN
#undef LUA_TLIGHTUSERDATA
#undef LUA_TNUMBER
#undef LUA_TSTRING
#undef LUA_TTABLE
#undef LUA_TFUNCTION
#undef LUA_TUSERDATA
#undef LUA_TTHREAD
#define LUA_TUSERDATA 0
#define LUA_TNIL 1
#define LUA_TNUMBER 2
#define LUA_TSTRING 3
#define LUA_TTABLE 4
#define LUA_TFUNCTION 5

#ifndef LUA_NOREF
#define LUA_NOREF (-2)
#endif
#ifndef LUA_REFNIL
#define LUA_REFNIL (-1)
#endif
#define LUA_ANYTAG (-1)
#define LUA_NOTAG (-2)

// Tags of the basic types, as in Lua 4.0.
#define LUA40_TAG_USERDATA 0
#define LUA40_TAG_NIL 1
#define LUA40_TAG_NUMBER 2
#define LUA40_TAG_STRING 3
#define LUA40_TAG_TABLE 4
#define LUA40_TAG_FUNCTION 5

// State; stacksize 0 takes the library's default. Every state runs under
// two limits, so a script from a downloaded world cannot stop the game:
// - memory: an allocation past the limit fails and Lua raises its memory
//   error ("not enough memory", LUA_ERRMEM);
// - instructions: one protected run (lua_dostring, lua_dobuffer, lua_call
//   from outside Lua) may execute at most that many instructions; then the
//   error "<chunk>:<line>: script ran too long" is raised, reported through
//   "_ERRORMESSAGE" like any run-time error, and again at every further
//   check until the run ends, so catching it does not help. A nested run
//   (Lua calling native code that runs Lua) has a budget of its own.
// Patterns of the string functions with more than LUA40_MAX_PATTERN_ITEMS
// captures and repeated items are refused with an error before the matcher
// (which recurses once per item) sees them.
#define LUA40_DEFAULT_MEMORY_LIMIT (256u * 1024u * 1024u)
#define LUA40_DEFAULT_INSTRUCTION_LIMIT 200000000LL
#define LUA40_MAX_PATTERN_ITEMS 200
lua_State* lua40_open(int stacksize);
// Closes a state of lua40_open.
void lua40_close(lua_State* L);
// 0 leaves a limit as it is.
void lua40_setlimits(lua_State* L, size_t memoryBytes, long long instructions);
// Bytes the state holds now.
size_t lua40_memoryused(lua_State* L);
// Called with a text when a run hits a limit (once a run), for the log.
void lua40_setlimitreport(lua_State* L, void (*report)(const char* text));
// The value the engine keeps with the state for its own use (the event
// handlers' cache), in the state's record: pushes it (nil when none) / pops
// the value on top into it.
void lua40_getcache(lua_State* L);
void lua40_setcache(lua_State* L);
void lua_baselibopen(lua_State* L);
void lua_strlibopen(lua_State* L);
void lua_mathlibopen(lua_State* L);

// Protected runs; results of a chunk stay on the stack.
int lua_dobuffer(lua_State* L, const char* buff, size_t size, const char* name);
int lua_dostring(lua_State* L, const char* str);
int lua40_call(lua_State* L, int nargs, int nresults);
// lua40_call with the garbage-collection threshold read before and set back
// after, as around every event handler's run.
int lua40_callkeepgc(lua_State* L, int nargs, int nresults);
// Unprotected call: an error goes to the enclosing protected run.
void lua_rawcall(lua_State* L, int nargs, int nresults);
// Raises an error; a null message raises one that is not reported.
void lua40_error(lua_State* L, const char* message);

// Stack slots that may still be pushed without a check.
int lua_stackspace(lua_State* L);

// Table of globals.
void lua_getglobals(lua_State* L);
// Pops a table and makes it the table of globals.
void lua_setglobals(lua_State* L);
// Element count: the field "n" when it is a number, else the largest positive integer key.
int lua_getn(lua_State* L, int index);

// References.
int lua40_ref(lua_State* L, int lock);
int lua40_getref(lua_State* L, int ref);
void lua40_unref(lua_State* L, int ref);

// Tags and tag methods.
int lua_newtag(lua_State* L);
// Pops a table or userdata and gives it the tag.
void lua_settag(lua_State* L, int tag);
int lua_tag(lua_State* L, int index);
void lua_pushusertag(lua_State* L, void* u, int tag);
// Pushes a pointer with a tag as a value handed back to Lua; the same as lua_pushusertag.
void lua_RV_pushusertag(lua_State* L, void* u, int tag);
void lua_gettagmethod(lua_State* L, int tag, const char* event);
// Pops a function (or nil) and makes it the tag method.
void lua_settagmethod(lua_State* L, int tag, const char* event);
int lua_copytagmethods(lua_State* L, int tagto, int tagfrom);
// The pointer of a userdata of any tag; null for other values.
void* lua40_touserdata(lua_State* L, int index);

// Garbage collection, in kilobytes. A threshold below the memory in use
// collects at once (0 collects always).
int lua_getgcthreshold(lua_State* L);
void lua_setgcthreshold(lua_State* L, int newthreshold);

// Values read the 4.0 way (no boolean).
int lua40_type(lua_State* L, int index);
// The 5.1 type number, one library call: for checks against LUA51_T* that
// the 4.0 renumbering would answer the same way (a string, table or function).
inline int lua40_rawtype(lua_State* L, int index) {
    return (lua_type)(L, index);
}
const char* lua40_typename(lua_State* L, int type);
int lua40_isnumber(lua_State* L, int index);
lua_Number lua40_tonumber(lua_State* L, int index);
// Numbers are texts in 4.0, so true is the text "1" (converted in place, as a number is).
int lua40_isstring(lua_State* L, int index);
const char* lua40_tolstring(lua_State* L, int index, size_t* len);

#undef lua_open
#define lua_open(stacksize) lua40_open(stacksize)
#define lua_close(L) lua40_close(L)
#define lua_call(L, nargs, nresults) lua40_call((L), (nargs), (nresults))
#define lua_error(L, message) lua40_error((L), (message))
#undef lua_ref
#undef lua_getref
#undef lua_unref
#define lua_ref(L, lock) lua40_ref((L), (lock))
#define lua_getref(L, ref) lua40_getref((L), (ref))
#define lua_unref(L, ref) lua40_unref((L), (ref))
#define lua_touserdata(L, index) lua40_touserdata((L), (index))
#define lua_type(L, index) lua40_type((L), (index))
#define lua_isnumber(L, index) lua40_isnumber((L), (index))
#define lua_tonumber(L, index) lua40_tonumber((L), (index))
#define lua_isstring(L, index) lua40_isstring((L), (index))
#define lua_tolstring(L, index, len) lua40_tolstring((L), (index), (len))
#define lua_typename(L, t) lua40_typename((L), (t))
#undef lua_isnil
#define lua_isnil(L, n) (lua_type((L), (n)) == LUA_TNIL)
#undef lua_isnoneornil
#define lua_isnoneornil(L, n) (lua_type((L), (n)) == LUA_TNONE || lua_type((L), (n)) == LUA_TNIL)
#undef lua_isboolean
#undef lua_isthread
#undef lua_islightuserdata
#define lua_isnull(L, n) (lua_type((L), (n)) == LUA_TNONE)
#define lua_pushuserdata(L, u) lua_pushusertag((L), (u), 0)
