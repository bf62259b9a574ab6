/*
 * Wraps a Lua 4.0 state: it opens or borrows one, installs the engine's own mathematics in place
 * of the library's, finds and runs script files, and reads and writes settings held in global
 * tables. An opening LuaScript owns its state and closes it; one given a state merely points at
 * it. The stack methods return an Object naming the slot they pushed, and the caller pops that
 * slot. The configuration methods instead note the stack top first and restore it at the end,
 * whichever way they went.
 */
#include "lua/LuaScript.h"

#include "foundation/File.h"
#include "foundation/Log.h"
#include "foundation/math/Transcendental.h"
#include "framework/Framework.h"

#include <cstdio>
#include <new>
#include <string>

LuaScript GlobalScript;

namespace {
// Each call of the one-argument EscapeString overwrites this, so a caller needing two escaped
// texts must copy the first.
char escapeBuffer[10240];

// Texts of numbers read by ConfigGetString; the Lua state holds no copy of them.
std::string numberText;

// A script stopped by a limit of the state is named in the log.
void logLimit(const char* text) {
    // The state can report before the framework or its log exists, as GlobalScript is opened while
    // the library loads; such a report is dropped.
    if (Framework::framework && Framework::framework->log)
        Framework::framework->log->append("Lua: %s\n", text);
}

// The math library's functions of the engine's own mathematics: a script's
// sin or atan2 must give every player the same bits (see Transcendental.h).
// An argument that is no number stops the script, as the library's own do.
double numberArgument(lua_State* L, int i, const char* name) {
    // Lua counts a text that reads as a number as one, so a script's sin("1") passes this test and
    // is converted below.
    if (!lua_isnumber(L, i)) {
        // The error leaves by a long jump: nothing here to destroy.
        char message[64];
        std::snprintf(message, sizeof message, "bad argument #%d to '%s' (number expected)", i, name);
        lua_error(L, message);
    }
    return lua_tonumber(L, i);
}

typedef double (*Unary)(double);
// A lua_CFunction carries no data of its own, so the operation and its name are template arguments
// and every pair becomes a function of its own.
template <Unary F, const char* NAME> int mathOne(lua_State* L) {
    lua_pushnumber(L, F(numberArgument(L, 1, NAME)));
    return 1;
}

// A string literal cannot be a template argument, but a named array with static storage can.
constexpr char SIN[] = "sin", COS[] = "cos", TAN[] = "tan", ASIN[] = "asin", ACOS[] = "acos", ATAN[] = "atan",
               LOG[] = "log", LOG10[] = "log10", EXP[] = "exp";

int mathAtan2(lua_State* L) {
    // The two are read in this order, so when both are bad the error names argument 1.
    const double y = numberArgument(L, 1, "atan2"), x = numberArgument(L, 2, "atan2");
    lua_pushnumber(L, MMath::atan2(y, x));
    return 1;
}

const struct {
    const char* name;
    lua_CFunction f;
} OWN_MATH[] = {
    {SIN, mathOne<MMath::sin, SIN>},    {COS, mathOne<MMath::cos, COS>},
    {TAN, mathOne<MMath::tan, TAN>},    {ASIN, mathOne<MMath::asin, ASIN>},
    {ACOS, mathOne<MMath::acos, ACOS>}, {ATAN, mathOne<MMath::atan, ATAN>},
    {LOG, mathOne<MMath::log, LOG>},    {LOG10, mathOne<MMath::log10, LOG10>},
    {EXP, mathOne<MMath::exp, EXP>},    {"atan2", mathAtan2},
};

// The 4.0 names in degrees (sin, ...) call through the math table; log,
// log10 and exp are the table's functions themselves.
void useOwnMath(lua_State* L) {
    // The table stays on the stack through the loop: with name and function pushed it sits at -3,
    // and each lua_rawset pops those two again. The math library must have been opened before.
    lua_getglobal(L, "math");
    for (const auto& m : OWN_MATH) {
        lua_pushstring(L, m.name);
        lua_pushcfunction(L, m.f);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    lua_pushcfunction(L, (mathOne<MMath::log, LOG>));
    lua_setglobal(L, "log");
    lua_pushcfunction(L, (mathOne<MMath::log10, LOG10>));
    lua_setglobal(L, "log10");
    lua_pushcfunction(L, (mathOne<MMath::exp, EXP>));
    lua_setglobal(L, "exp");
}
} // namespace

// ---- Object -----------------------------------------------------------------

bool LuaScript::Object::IsNil() const {
    return lua_isnil(script->state, index);
}
bool LuaScript::Object::IsNumber() const {
    return lua_isnumber(script->state, index) != 0;
}
bool LuaScript::Object::IsString() const {
    return lua_isstring(script->state, index) != 0;
}
bool LuaScript::Object::IsTable() const {
    return lua_istable(script->state, index);
}
bool LuaScript::Object::IsFunction() const {
    return lua_isfunction(script->state, index);
}
double LuaScript::Object::ToNumber() const {
    return lua_tonumber(script->state, index);
}
const char* LuaScript::Object::ToString() const {
    return lua_tostring(script->state, index);
}

// Pushes one value even when the element is absent: the object then names a nil slot, which still
// has to be popped.
LuaScript::Object LuaScript::Object::RawGetI(int n) const {
    lua_rawgeti(script->state, index, n);
    return Object(script, lua_gettop(script->state));
}

// The table is pushed first and then copied as the value: lua_settable pops key and copy, and the
// first one remains as the result. The object's index must be absolute, since these pushes would
// shift a relative one.
LuaScript::Object LuaScript::Object::CreateSubTable(const char* name) const {
    lua_State* L = script->state;
    lua_newtable(L);
    lua_pushstring(L, name);
    lua_pushvalue(L, -2);
    lua_settable(L, index);
    return Object(script, lua_gettop(L));
}

LuaScript::Object LuaScript::Object::CreateSubTable(double key) const {
    lua_State* L = script->state;
    lua_newtable(L);
    lua_pushnumber(L, key);
    lua_pushvalue(L, -2);
    lua_settable(L, index);
    return Object(script, lua_gettop(L));
}

// ---- LuaScript -----------------------------------------------------------

LuaScript::LuaScript(lua_State* state) : state(state), owned(false) {}

LuaScript::LuaScript(bool openLibraries) {
    open(openLibraries);
}

LuaScript::~LuaScript() {
    close();
}

// Leaves state null when Lua cannot open one, so the library calls are guarded.
void LuaScript::open(bool openLibraries) {
    state = lua_open(0);
    owned = true;
    if (state)
        lua40_setlimitreport(state, logLimit);
    if (openLibraries && state) {
        lua_baselibopen(state);
        lua_strlibopen(state);
        lua_mathlibopen(state);
        // Must follow lua_mathlibopen, which would otherwise put the library's versions back over
        // these.
        useOwnMath(state);
    }
}

// Clearing both members makes a second call harmless. A borrowed state is only let go.
void LuaScript::close() {
    if (owned && state)
        lua_close(state);
    state = nullptr;
    owned = false;
}

void LuaScript::Reset(lua_State* newState) {
    close();
    state = newState;
    owned = false;
}

void LuaScript::Reset(bool openLibraries) {
    close();
    open(openLibraries);
}

void LuaScript::PushBool(bool b) {
    if (b)
        lua_pushnumber(state, 1);
    else
        lua_pushnil(state);
}

// lua_copytagmethods takes the destination first, then the source.
int LuaScript::CloneTag(int tag) {
    int clone = lua_newtag(state);
    lua_copytagmethods(state, clone, tag);
    return clone;
}

void LuaScript::Register(const char* name, lua_CFunction f) {
    lua_pushcclosure(state, f, 0);
    lua_setglobal(state, name);
}

LuaScript::Object LuaScript::GetGlobal(const char* name) {
    lua_getglobal(state, name);
    return Object(this, lua_gettop(state));
}

LuaScript::Object LuaScript::GetGlobals() {
    lua_getglobals(state);
    return Object(this, lua_gettop(state));
}

LuaScript::Object LuaScript::NewTable() {
    lua_newtable(state);
    return Object(this, lua_gettop(state));
}

// The chunk's result code is held while the threshold is put back, so this happens for a failing
// chunk as well.
int LuaScript::DoString(const char* text) {
    int threshold = lua_getgcthreshold(state);
    int result = lua_dostring(state, text);
    lua_setgcthreshold(state, threshold);
    return result;
}

// The first match wins: for "a.lua" the script folder is tried, then the gui folder, then "a.lua"
// itself as a path. The path found also serves as the chunk name, so Lua's error messages show
// which file ran.
int LuaScript::DoFile(const char* name) {
    if (!name)
        return LUA_ERRFILE;
    std::string path = std::string("../data/resources/script/") + name;
    if (!File::exists(path.c_str())) {
        path = std::string("../data/resources/gui/") + name;
        if (!File::exists(path.c_str())) {
            path = name;
            if (!File::exists(path.c_str()))
                return LUA_ERRFILE;
        }
    }
    File file;
    if (!file.open(path.c_str(), File::READ, File::BINARY))
        return LUA_ERRFILE;
    int size = file.getSize();
    if (size < 0)
        return LUA_ERRFILE;
    // An empty file still gets a one-byte buffer; it is run as a chunk of size 0.
    char* buffer = new (std::nothrow) char[size > 0 ? size : 1];
    if (!buffer)
        return LUA_ERRFILE;
    int got = size > 0 ? file.read(buffer, 1, size) : 0;
    int result = LUA_ERRFILE;
    // A short read is not run, as half a script could execute its first statements.
    if (got >= size)
        result = lua_dobuffer(state, buffer, (size_t)size, path.c_str());
    delete[] buffer;
    file.close();
    return result;
}

// size is the room left, terminator included. The input a"b with size 6 leaves 5, 3 and 2, and
// returns 4. With size 5 the b finds only 2 left, so the output ends after the escaped quote and
// the result is -1.
int LuaScript::EscapeString(char* out, const char* in, unsigned size) {
    if (!out || size == 0)
        return -1;
    int written = 0;
    const char* p = in ? in : "";
    for (; *p; ++p) {
        // An escape pair and the terminator need three places, so the loop stops below that for
        // plain characters too: "ab" with size 3 writes "a" and returns -1.
        if (size <= 2)
            break;
        char c = *p;
        if (c == '\n') {
            out[written++] = '\\';
            out[written++] = 'n';
            size -= 2;
        } else if (c == '"' || c == '\'' || c == '\\') {
            out[written++] = '\\';
            out[written++] = c;
            size -= 2;
        } else {
            out[written++] = c;
            size -= 1;
        }
    }
    out[written] = 0;
    // A character left over means the loop stopped early.
    return *p ? -1 : written;
}

// The -1 is not passed on: a text too long comes back cut.
const char* LuaScript::EscapeString(const char* in) {
    EscapeString(escapeBuffer, in, sizeof(escapeBuffer));
    return escapeBuffer;
}

// ---- configuration tables --------------------------------------------------

bool LuaScript::pushConfigTable(const char* table, bool create) {
    lua_getglobal(state, table);
    if (lua_istable(state, -1))
        return true;
    // Only a nil global may be created. One holding another kind of value is left alone, so a
    // setter then stores nothing.
    bool absent = lua_isnil(state, -1);
    lua_pop(state, 1);
    if (!create || !absent)
        return false;
    GetGlobals().CreateSubTable(table);
    // Takes the table of globals out from under the new one, so the caller finds a single value
    // pushed.
    lua_remove(state, -2);
    return true;
}

double LuaScript::ConfigGetReal(const char* table, const char* key, double def) {
    int top = lua_gettop(state);
    double result = def;
    if (pushConfigTable(table, false)) {
        lua_pushstring(state, key);
        lua_rawget(state, -2);
        // A stored text such as "12" also counts as a number here.
        if (lua_isnumber(state, -1))
            result = lua_tonumber(state, -1);
    }
    lua_settop(state, top);
    return result;
}

// The cast drops the fraction: 3.9 gives 3 and -3.9 gives -3.
int LuaScript::ConfigGetInteger(const char* table, const char* key, int def) {
    return (int)ConfigGetReal(table, key, (double)def);
}

// A text result points into the Lua state and lasts while the table still holds that string. A
// number's text lasts until the next number is read this way.
const char* LuaScript::ConfigGetString(const char* table, const char* key, const char* def) {
    int top = lua_gettop(state);
    const char* result = def;
    if (pushConfigTable(table, false)) {
        lua_pushstring(state, key);
        lua_rawget(state, -2);
        if (lua_type(state, -1) == LUA_TSTRING) {
            result = lua_tostring(state, -1);
        } else if (lua_isstring(state, -1)) {
            // A number's text would die with its stack slot: keep a copy.
            numberText = lua_tostring(state, -1);
            result = numberText.c_str();
        }
    }
    lua_settop(state, top);
    return result;
}

void LuaScript::ConfigSetReal(const char* table, const char* key, double value) {
    int top = lua_gettop(state);
    if (pushConfigTable(table, true)) {
        lua_pushstring(state, key);
        lua_pushnumber(state, value);
        // Setters go through tag methods, while the getters read raw.
        lua_settable(state, -3);
    }
    lua_settop(state, top);
}

void LuaScript::ConfigSetInteger(const char* table, const char* key, int value) {
    ConfigSetReal(table, key, (double)value);
}

void LuaScript::ConfigSetString(const char* table, const char* key, const char* value) {
    int top = lua_gettop(state);
    if (pushConfigTable(table, true)) {
        lua_pushstring(state, key);
        // A null value is stored as the empty text, so the key exists afterwards.
        lua_pushstring(state, value ? value : "");
        lua_settable(state, -3);
    }
    lua_settop(state, top);
}
