// The Lua functions of the key action sets and the key constants.
#include "lua/LuaScript.h"
#include "gui/MEventDispatcher.h"
#include "gui/MGUIInterface.h"

#include <cmath>
#include <cstdint>

namespace MsGUI {

namespace {

// A key message from a script: a whole number from 0 to 2^32 - 1. Left shift
// is bit 31, so a signed integer would never reach it.
bool toKey(lua_State* L, int index, uint32_t& out) {
    // The type is checked first because lua_tonumber would also convert a text such as "30".
    if (lua_type(L, index) != LUA_TNUMBER)
        return false;
    double v = lua_tonumber(L, index);
    // NaN fails the comparisons and is refused by the negated form. The range has to be settled
    // before the cast, since converting an out-of-range double to uint32_t is undefined. 30.5 is
    // refused, not truncated.
    if (!(v >= 0.0 && v <= 4294967295.0) || v != std::floor(v))
        return false;
    out = (uint32_t)v;
    return true;
}

// A set id: a number truncated and kept in int range; anything else names
// no set.
int toSetId(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TNUMBER)
        return 0;
    double v = lua_tonumber(L, index);
    // The lower bound is exclusive, so -2147483648 itself gives 0; 2147483647.5 passes and becomes
    // 2147483647.
    if (!(v > -2147483648.0 && v < 2147483648.0))
        return 0;
    return (int)v;
}

// Puts the value at index into the next argument slot: a number or a text
// as itself, anything else as an empty slot. False once the seven are full.
bool fillSlot(lua_State* L, int index, MKeyAction& a, int& slot) {
    if (slot >= MKeyAction::ARGUMENTS)
        return false;
    int type = lua_type(L, index);
    if (type == LUA_TNUMBER)
        a.args[slot] = lua_tonumber(L, index);
    else if (type == LUA_TSTRING)
        a.args[slot] = lua_tostring(L, index);
    // An unsupported value such as a boolean still uses up its slot, so later arguments keep their
    // positions.
    ++slot;
    return true;
}

// One action table {key, name, arguments...}; false when its key or name is
// not usable.
bool readAction(lua_State* L, int table, uint32_t& key, MKeyAction& a) {
    // Both fields are read and popped before either is judged, so a refused action leaves the Lua
    // stack at its starting height.
    lua_rawgeti(L, table, 1);
    bool keyOk = toKey(L, -1, key);
    lua_pop(L, 1);
    lua_rawgeti(L, table, 2);
    bool nameOk = lua_type(L, -1) == LUA_TSTRING;
    if (nameOk)
        a.name.SetValue(lua_tostring(L, -1));
    lua_pop(L, 1);
    if (!keyOk || !nameOk)
        return false;
    // With {key, name, 5, {1, 2}, 9} the slots become 5, 1, 2, empty, 9: a table's values are laid
    // out in line and followed by a gap.
    int slot = 0;
    // Beyond the seventh slot the values are dropped.
    for (int k = 3; slot < MKeyAction::ARGUMENTS; ++k) {
        lua_rawgeti(L, table, k);
        // An absolute index, because reading a nested table pushes values and -1 would stop
        // meaning this one.
        int value = lua_gettop(L);
        if (lua_isnil(L, value)) {
            lua_pop(L, 1);
            break;
        }
        if (lua_type(L, value) == LUA_TTABLE) {
            for (int j = 1;; ++j) {
                lua_rawgeti(L, value, j);
                int type = lua_type(L, -1);
                // The nested values share the seven slots, so the loop also ends when they are
                // full. Values other than numbers and texts are passed over here without using a
                // slot, unlike those outside a table.
                bool more = type != LUA_TNIL && slot < MKeyAction::ARGUMENTS;
                if (more && (type == LUA_TNUMBER || type == LUA_TSTRING))
                    fillSlot(L, lua_gettop(L), a, slot);
                lua_pop(L, 1);
                if (!more)
                    break;
            }
            // One further slot stays empty after a table's values.
            ++slot;
        } else {
            fillSlot(L, value, a, slot);
        }
        lua_pop(L, 1);
    }
    return true;
}

// Builds the whole set locally and stores it under a fresh id, which is returned to the script.
// The set does nothing until that id is passed to mActivateSet. A first argument that is not a
// table returns no value and takes no id.
int mAddActionSet(lua_State* L) {
    if (lua_type(L, 1) != LUA_TTABLE)
        return 0;
    const int id = MGUIInterface::GetNewID();
    MActionSet set;
    // Any second value but nil counts, false and 0 included.
    set.exclusive = lua_gettop(L) >= 2 && !lua_isnil(L, 2) ? 1 : 0;
    for (int i = 1;; ++i) {
        lua_rawgeti(L, 1, i);
        int element = lua_gettop(L);
        if (lua_isnil(L, element)) {
            lua_pop(L, 1);
            break;
        }
        uint32_t key = 0;
        // Fresh for each element, so no argument carries over from the one before.
        MKeyAction action;
        // An unusable element is skipped and the list goes on; of two with the same key the later
        // one wins.
        if (lua_type(L, element) == LUA_TTABLE && readAction(L, element, key, action))
            set.actions[key] = action;
        lua_pop(L, 1);
    }
    gEventDispatcher.AddActionSet(id, set);
    lua_pushnumber(L, id);
    return 1;
}

int mRemoveActionSet(lua_State* L) {
    if (lua_gettop(L) != 1)
        lua_error(L, "Remove Action set: incorrect argument count: expected SetID");
    // Only the argument count raises an error. A value that is not a number becomes id 0 and
    // passes quietly.
    gEventDispatcher.RemoveActionSet(toSetId(L, 1));
    return 0;
}

int mActivateSet(lua_State* L) {
    if (lua_gettop(L) != 1)
        lua_error(L, "ActivateSet: incorrect argument count: expected SetID");
    gEventDispatcher.ActivateSet(toSetId(L, 1), 0);
    return 0;
}

int mDeactivateSet(lua_State* L) {
    if (lua_gettop(L) != 1)
        lua_error(L, "Deactivate Set set: incorrect argument count: expected SetID");
    gEventDispatcher.DeactivateSet(toSetId(L, 1));
    return 0;
}

int mGetLastKeyDown(lua_State* L) {
    // A double holds every unsigned 32-bit value exactly, so a result with bit 31 set stays
    // positive.
    lua_pushnumber(L, (double)gEventDispatcher.GetLastKeyDown());
    return 1;
}

int mGetLastKeyUp(lua_State* L) {
    lua_pushnumber(L, (double)gEventDispatcher.GetLastKeyUp());
    return 1;
}

// Each constant is the key's DirectInput scan code.
const struct {
    const char* name;
    // Bare scan codes without kind or modifier bits. A binding for A going down therefore needs 30
    // + 134217728, the value of bit 27, which is 134217758.
    int code;
} KEYS[] = {
    {"KEY_ESCAPE", 1},     {"KEY_1", 2},          {"KEY_2", 3},           {"KEY_3", 4},
    {"KEY_4", 5},          {"KEY_5", 6},          {"KEY_6", 7},           {"KEY_7", 8},
    {"KEY_8", 9},          {"KEY_9", 10},         {"KEY_0", 11},          {"KEY_MINUS", 12},
    {"KEY_EQUALS", 13},    {"KEY_BACKSPACE", 14}, {"KEY_TAB", 15},        {"KEY_Q", 16},
    {"KEY_W", 17},         {"KEY_E", 18},         {"KEY_R", 19},          {"KEY_T", 20},
    {"KEY_Y", 21},         {"KEY_U", 22},         {"KEY_I", 23},          {"KEY_O", 24},
    {"KEY_P", 25},         {"KEY_LBRACKET", 26},  {"KEY_RBRACKET", 27},   {"KEY_RETURN", 28},
    {"KEY_A", 30},         {"KEY_S", 31},         {"KEY_D", 32},          {"KEY_F", 33},
    {"KEY_G", 34},         {"KEY_H", 35},         {"KEY_J", 36},          {"KEY_K", 37},
    {"KEY_L", 38},         {"KEY_SEMICOLON", 39}, {"KEY_APOSTROPHE", 40}, {"KEY_GRAVE", 41},
    {"KEY_BACKSLASH", 43}, {"KEY_Z", 44},         {"KEY_X", 45},          {"KEY_C", 46},
    {"KEY_V", 47},         {"KEY_B", 48},         {"KEY_N", 49},          {"KEY_M", 50},
    {"KEY_COMMA", 51},     {"KEY_PERIOD", 52},    {"KEY_SLASH", 53},      {"KEY_NUMMUL", 55},
    {"KEY_LALT", 56},      {"KEY_SPACEBAR", 57},  {"KEY_CAPSLOCK", 58},   {"KEY_F1", 59},
    {"KEY_F2", 60},        {"KEY_F3", 61},        {"KEY_F4", 62},         {"KEY_F5", 63},
    {"KEY_F6", 64},        {"KEY_F7", 65},        {"KEY_F8", 66},         {"KEY_F9", 67},
    {"KEY_F10", 68},       {"KEY_NUMLOCK", 69},   {"KEY_SCROLL", 70},     {"KEY_NUM7", 71},
    {"KEY_NUM8", 72},      {"KEY_NUM9", 73},      {"KEY_NUMMINUS", 74},   {"KEY_NUM4", 75},
    {"KEY_NUM5", 76},      {"KEY_NUM6", 77},      {"KEY_NUMADD", 78},     {"KEY_NUM1", 79},
    {"KEY_NUM2", 80},      {"KEY_NUM3", 81},      {"KEY_NUM0", 82},       {"KEY_NUMDOT", 83},
    {"KEY_NUMENTER", 156}, {"KEY_NUMSLASH", 181}, {"KEY_SYSRQ", 183},     {"KEY_RALT", 184},
    {"KEY_PAUSE", 197},    {"KEY_HOME", 199},     {"KEY_UP", 200},        {"KEY_PAGEUP", 201},
    {"KEY_LEFT", 203},     {"KEY_RIGHT", 205},    {"KEY_END", 207},       {"KEY_DOWN", 208},
    {"KEY_PAGEDOWN", 209}, {"KEY_INSERT", 210},   {"KEY_DELETE", 211},
};

} // namespace

void MEventDispatcher::RegisterLuaFunctions() {
    GlobalScript.Register("mAddActionSet", mAddActionSet);
    GlobalScript.Register("mRemoveActionSet", mRemoveActionSet);
    GlobalScript.Register("mActivateSet", mActivateSet);
    GlobalScript.Register("mDeactivateSet", mDeactivateSet);
    GlobalScript.Register("mGetLastKeyDown", mGetLastKeyDown);
    GlobalScript.Register("mGetLastKeyUp", mGetLastKeyUp);
    // The constants are ordinary globals of the script state, so a new state needs this function
    // to be called again.
    for (const auto& k : KEYS) {
        GlobalScript.PushNumber(k.code);
        GlobalScript.SetGlobal(k.name);
    }
}

} // namespace MsGUI
