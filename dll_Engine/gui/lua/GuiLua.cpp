// The argument readers of the GUI's Lua functions, and the tooltip and
// event-map tables that "mAddControl", "mAddToolTip" and "mSetEventMap" read.
#include "gui/lua/GuiLua.h"

#include "foundation/IntConvert.h"
#include "gui/MBaseControl.h"
#include "gui/MControlEvents.h"
#include "gui/MFunction.h"
#include "gui/MFunctionManager.h"
#include "gui/MGUIInterface.h"
#include "gui/MPoint.h"

namespace MsGUI {
namespace guilua {

MGUIInterface* gui() {
    return MGUIInterface::Instance();
}

// A missing or non-numeric argument reads as id 0 and is looked up like any other, so callers must
// test for null.
MBaseControl* control(lua_State* L, int index) {
    return gui()->GetControl(toInt(L, index));
}

void expectArgs(lua_State* L, int count, const char* message) {
    // The raise doesn't return to the caller, so code after expectArgs can rely on the count.
    if (lua_gettop(L) != count)
        raise(L, message);
}

int clampCoord(double value) {
    // Converted to int first, then limited. With the limit at 268435456, seven such values still
    // add up to 1879048192, which fits an int.
    const int v = IntConvert::toInt(value);
    return v > COORD_LIMIT ? COORD_LIMIT : v < -COORD_LIMIT ? -COORD_LIMIT : v;
}

int toCoord(lua_State* L, int index) {
    return lua_isnumber(L, index) ? clampCoord(lua_tonumber(L, index)) : 0;
}

float clampReal(double value) {
    // NaN is the one value unequal to itself. It needs its own test because both comparisons below
    // are false for it and would let it through; infinities end at the limit.
    if (!(value == value))
        return 0.0f;
    const double limit = double(COORD_LIMIT);
    return float(value > limit ? limit : value < -limit ? -limit : value);
}

float toFloat(lua_State* L, int index) {
    return lua_isnumber(L, index) ? clampReal(lua_tonumber(L, index)) : 0.0f;
}

bool isNumber(lua_State* L, int index) {
    // Numeric strings pass as well, as everywhere Lua's own number test is used.
    return lua_isnumber(L, index) != 0;
}

bool isTable(lua_State* L, int index) {
    return lua_type(L, index) == LUA_TTABLE;
}

void rawField(lua_State* L, int table, const char* key) {
    // A negative index counts from the top, so it is fixed before the key is pushed: with 5
    // values, -1 becomes 5, while afterwards it would name the key. Pseudo-indices stay as they
    // are.
    if (table < 0 && table > LUA_REGISTRYINDEX)
        table = lua_gettop(L) + table + 1;
    lua_pushstring(L, key);
    lua_rawget(L, table);
}

namespace {

// Takes its value off the stack, which leaves rawNumber and rawNumberAt balanced and lets callers
// chain them freely.
double popNumber(lua_State* L, double fallback) {
    const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : fallback;
    lua_pop(L, 1);
    return value;
}

int absolute(lua_State* L, int index) {
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

} // namespace

double rawNumber(lua_State* L, int table, const char* key, double fallback) {
    rawField(L, table, key);
    return popNumber(L, fallback);
}

double rawNumberAt(lua_State* L, int table, int n, double fallback) {
    lua_rawgeti(L, absolute(L, table), n);
    return popNumber(L, fallback);
}

MColor rawColor(lua_State* L, int table, float missing) {
    table = absolute(L, table);
    // The order in which the four arguments are evaluated isn't fixed; that is harmless, since
    // each read is balanced and uses an absolute index.
    return MColor(clampReal(rawNumberAt(L, table, 1, missing)), clampReal(rawNumberAt(L, table, 2, missing)),
                  clampReal(rawNumberAt(L, table, 3, missing)), clampReal(rawNumberAt(L, table, 4, missing)));
}

MRectangle rawRectangle(lua_State* L, int table) {
    table = absolute(L, table);
    int v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = clampCoord(rawNumberAt(L, table, i + 1, 0.0));
    return MRectangle(v[0], v[1], v[2], v[3]);
}

int pushTextList(lua_State* L, int table) {
    table = absolute(L, table);
    // The first pass only counts, so that stack space can be requested before anything is pushed.
    int count = 0;
    for (;; ++count) {
        lua_rawgeti(L, table, count + 1);
        const bool end = lua_isnil(L, -1);
        lua_pop(L, 1);
        if (end)
            break;
    }
    // LUA_MINSTACK extra slots leave working room above the texts for the caller.
    if (!lua_checkstack(L, count + LUA_MINSTACK))
        return -1;
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, table, i);
        // The replacement takes the same slot, so the result has exactly count texts in list
        // order.
        if (!lua_isstring(L, -1)) {
            lua_pop(L, 1);
            lua_pushstring(L, "");
        }
        // Numbers become texts in their own stack slot, which keeps them.
        lua_tostring(L, -1);
    }
    return count;
}

// ---- tooltips and event maps --------------------------------------------------------

void readToolTip(lua_State* L, int table, int ownerId) {
    table = absolute(L, table);
    rawField(L, table, "CONTROL_ID");
    // Tested before truncation: -0.5 is refused, although as an int it would become 0. Without a
    // valid id no tooltip is added.
    const bool given = lua_isnumber(L, -1) && lua_tonumber(L, -1) >= 0;
    const int tipId = toInt(L, -1);
    lua_pop(L, 1);
    if (!given)
        return;
    MRectangle area;
    bool hasArea = false;
    rawField(L, table, "RECTANGLE");
    if (isTable(L, -1)) {
        hasArea = true;
        // Each read is balanced, so -1 still names the RECTANGLE table in all four.
        area =
            MRectangle(clampCoord(rawNumber(L, -1, "X", 0)), clampCoord(rawNumber(L, -1, "Y", 0)),
                       clampCoord(rawNumber(L, -1, "WIDTH", 0)), clampCoord(rawNumber(L, -1, "HEIGHT", 0)));
    }
    lua_pop(L, 1);
    // These defaults hold only while POSITION isn't a table. Once it is one, a missing X, Y or
    // TYPE reads 0, so {X = 5} gives the offset (5, 0).
    MPoint offset(10, 10);
    int kind = MBaseControl::TOOLTIP_POSITION_REL_MOUSE;
    rawField(L, table, "POSITION");
    if (isTable(L, -1)) {
        offset = MPoint(clampCoord(rawNumber(L, -1, "X", 0)), clampCoord(rawNumber(L, -1, "Y", 0)));
        kind = IntConvert::toInt(rawNumber(L, -1, "TYPE", 0));
    }
    lua_pop(L, 1);
    const float popup = clampReal(rawNumber(L, table, "POPUPTIME", 0.2));
    // A null area tells the interface that none was given, which an all-zero rectangle couldn't
    // express.
    gui()->AddToolTip(ownerId, tipId, hasArea ? &area : nullptr, &offset, kind, popup);
}

void readEventMap(lua_State* L, int table, MFunction** entries) {
    // Comes before the table test, so callers may pass uninitialised entries and get an all-null
    // map for a value that isn't a table.
    for (int i = 0; i < CONTROL_EVENT_COUNT; ++i)
        entries[i] = nullptr;
    if (!isTable(L, table))
        return;
    table = absolute(L, table);
    for (int i = 1;; ++i) {
        lua_rawgeti(L, table, i);
        if (!isTable(L, -1)) {
            lua_pop(L, 1);
            return;
        }
        lua_rawgeti(L, -1, 1);
        // Kept apart from the value because toInt reads a non-number as 0, which would otherwise
        // pass as event 0.
        const bool numbered = lua_isnumber(L, -1);
        const int event = toInt(L, -1);
        lua_pop(L, 1);
        lua_rawgeti(L, -1, 2);
        const char* chunk = lua_isstring(L, -1) ? lua_tostring(L, -1) : nullptr;
        // A bad pair is skipped without ending the list. For a repeated event the later one wins:
        // {{3, "a"}, {3, "b"}} leaves "b" at 3.
        if (numbered && chunk && event >= 0 && event < CONTROL_EVENT_COUNT)
            entries[event] = MFunctionManager::Instance()->GetFunction(MString(chunk));
        // Removes the text and its pair together, after the last use of chunk, which points into
        // that text.
        lua_pop(L, 2);
    }
}

void applyEventMap(lua_State* L, int table, int id, int overwrite) {
    MFunction* entries[CONTROL_EVENT_COUNT];
    readEventMap(L, table, entries);
    // Runs even when the map wasn't a table; the control is then sent all-null entries.
    gui()->SetCallbacks(id, entries, overwrite);
}

} // namespace guilua
} // namespace MsGUI
