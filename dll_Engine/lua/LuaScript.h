#pragma once

#include "platform/lua40.h"

// The engine's Lua state.
//
// One Lua 4.0 state serves the whole process: every Lua screen of the GUI,
// every Lua handler of the event reactor and every Lua function of the
// engine and of the game runs on it. LuaScript is a thin object over such a
// state: one member a Lua call, plus running a script file found in the
// engine's script folders ("../data/resources/script", then
// "../data/resources/gui"), escaping a text so it can be pasted into Lua
// source, and reading and writing values of global tables used as
// configuration sections.
//
// Lua 4.0 has no boolean: true is the number 1, false is nil.
//
// The process-wide instance is GlobalScript, open from library load to
// unload; Reset(true) replaces its state, and with it every Object,
// reference and registered function of the old one. Main thread only; no
// lock. The static buffer of EscapeString(in) is shared and not reentrant.
class LuaScript {
public:
    // One slot of the Lua stack, by absolute index. It holds no reference:
    // it stays meaningful only while nothing pops its slot.
    class Object {
    public:
        Object() = default;
        Object(LuaScript* script, int index) : script(script), index(index) {}

        bool IsNil() const;
        bool IsNumber() const;
        bool IsString() const;
        bool IsTable() const;
        bool IsFunction() const;
        double ToNumber() const;
        const char* ToString() const;

        // Pushes element n of this table without tag methods; the new stack top.
        Object RawGetI(int n) const;
        // Pushes a new table, stores it under the key in this table (tag
        // methods apply) and leaves it on the stack.
        Object CreateSubTable(const char* name) const;
        Object CreateSubTable(double key) const;

        LuaScript* script = nullptr;
        int index = 0;
    };

    explicit LuaScript(lua_State* state);
    explicit LuaScript(bool openLibraries = true);
    ~LuaScript();
    LuaScript(const LuaScript&) = delete;
    LuaScript& operator=(const LuaScript&) = delete;

    void Reset(lua_State* state);
    void Reset(bool openLibraries);

    lua_State* GetState() const { return state; }
    operator lua_State*() const { return state; }

    // Stack.
    int GetTop() { return lua_gettop(state); }
    void SetTop(int i) { lua_settop(state, i); }
    void PushValue(int i) { lua_pushvalue(state, i); }
    void Remove(int i) { lua_remove(state, i); }
    void Insert(int i) { lua_insert(state, i); }
    int StackSpace() { return lua_stackspace(state); }
    int Equal(int a, int b) { return lua_equal(state, a, b); }
    int LessThan(int a, int b) { return lua_lessthan(state, a, b); }
    void Pop() { lua_settop(state, -2); }
    void Pop(int n) { lua_settop(state, -n - 1); }

    // Pushing.
    void PushNil() { lua_pushnil(state); }
    void PushReal(double x) { lua_pushnumber(state, x); }
    void PushNumber(double x) { lua_pushnumber(state, x); }
    void PushInt(int x) { lua_pushnumber(state, (double)x); }
    void PushBool(bool b);
    void PushBool(int b) { PushBool(b != 0); }
    void PushLString(const char* s, size_t n) { lua_pushlstring(state, s, n); }
    void PushString(const char* s) { lua_pushstring(state, s); }
    void PushCClosure(lua_CFunction f, int n) { lua_pushcclosure(state, f, n); }
    void PushCFunction(lua_CFunction f) { lua_pushcclosure(state, f, 0); }
    void PushUserTag(void* p, int tag) { lua_pushusertag(state, p, tag); }
    void PushUserData(void* p) { lua_pushusertag(state, p, 0); }
    // A native object handed back to Lua as a function's result.
    void PushReturnValue(void* p) { lua_RV_pushusertag(state, p, 0); }
    void PushObject(const Object& o) { lua_pushvalue(state, o.index); }

    // Tables, globals, tags, references.
    void GetTable(int i) { lua_gettable(state, i); }
    void RawGet(int i) { lua_rawget(state, i); }
    void RawGetI(int i, int n) { lua_rawgeti(state, i, n); }
    void GetTagMethod(int tag, const char* event) { lua_gettagmethod(state, tag, event); }
    int GetRef(int ref) { return lua_getref(state, ref); }
    void SetGlobal(const char* name) { lua_setglobal(state, name); }
    void SetTable(int i) { lua_settable(state, i); }
    void RawSet(int i) { lua_rawset(state, i); }
    void RawSetI(int i, int n) { lua_rawseti(state, i, n); }
    void SetGlobals() { lua_setglobals(state); }
    void SetTagMethod(int tag, const char* event) { lua_settagmethod(state, tag, event); }
    int Ref(int lock) { return lua_ref(state, lock); }
    void Unref(int ref) { lua_unref(state, ref); }
    int NewTag() { return lua_newtag(state); }
    int CopyTagMethods(int to, int from) { return lua_copytagmethods(state, to, from); }
    void SetTag(int tag) { lua_settag(state, tag); }
    // A new tag with the tag methods of tag.
    int CloneTag(int tag);
    void Register(const char* name, lua_CFunction f);
    int Next(int i) { return lua_next(state, i); }
    int GetN(int i) { return lua_getn(state, i); }
    void Concat(int n) { lua_concat(state, n); }

    Object GetGlobal(const char* name);
    Object GetGlobals();
    Object NewTable();
    // An index counted from the top (-1) is made absolute, so the object
    // keeps naming its slot while values are pushed above it.
    Object GetObject(int i) { return Object(this, absolute(i)); }
    Object GetObjectA(int i) { return GetObject(i); }
    // The same, into an object of the caller.
    Object& GetObject(Object& out, int i) { return out = GetObject(i); }
    Object& GetObjectA(Object& out, int i) { return out = GetObject(i); }
    Object& NewTable(Object& out) { return out = NewTable(); }

    // Type tests on a stack index.
    bool IsFunction(int i) { return lua_isfunction(state, i); }
    bool IsTable(int i) { return lua_istable(state, i); }
    bool IsNil(int i) { return lua_isnil(state, i); }
    bool IsUserData(int i) { return lua_type(state, i) == LUA_TUSERDATA; }
    bool IsNull(int i) { return lua_type(state, i) == LUA_TNONE; }
    bool IsString(int i) { return lua_isstring(state, i) != 0; }

    // Runs; Lua 4.0 result codes (0 success).
    int Call(int nargs, int nresults) { return lua_call(state, nargs, nresults); }
    void RawCall(int nargs, int nresults) { lua_rawcall(state, nargs, nresults); }
    int DoBuffer(const char* buffer, size_t size, const char* name) {
        return lua_dobuffer(state, buffer, size, name);
    }
    // lua_dostring with the garbage-collection threshold kept.
    int DoString(const char* text);
    // Runs a file from the script folders; 2 when missing, unreadable or short.
    int DoFile(const char* name);
    void Error(const char* message) { lua_error(state, message); }

    // Escapes newline, quotes and backslash for Lua source; the number of
    // characters written, or -1 when the input did not fit (the output then
    // holds the escaped prefix). size counts the terminator.
    static int EscapeString(char* out, const char* in, unsigned size);
    // The same into a shared static buffer of 10,240 characters.
    static const char* EscapeString(const char* in);

    // Values of global tables used as configuration sections. A missing
    // table (or a global that is not a table) gives the default and is not
    // created by the getters; the setters create it.
    double ConfigGetReal(const char* table, const char* key, double def);
    int ConfigGetInteger(const char* table, const char* key, int def);
    const char* ConfigGetString(const char* table, const char* key, const char* def);
    void ConfigSetReal(const char* table, const char* key, double value);
    void ConfigSetInteger(const char* table, const char* key, int value);
    void ConfigSetString(const char* table, const char* key, const char* value);

private:
    int absolute(int i) { return (i < 0 && i > LUA_REGISTRYINDEX) ? lua_gettop(state) + i + 1 : i; }
    void open(bool openLibraries);
    void close();
    // Pushes the global table; false (and nothing pushed) when it is not a table.
    bool pushConfigTable(const char* table, bool create);

    lua_State* state = nullptr;
    bool owned = false;
};

// The process-wide Lua state.
extern LuaScript GlobalScript;
