#pragma once

#include "lua/LuaArgs.h"
#include "gui/MColor.h"
#include "gui/MRectangle.h"

// The GUI's Lua functions, one file a category; MGUIInterface's
// RegisterLuaFunctions publishes them in their one order.
//
// Conventions: a control is named by its id (a number truncated toward
// zero, saturated to int); a flag is true unless nil; true answers 1 and
// false nil; a missing argument reads as 0. A function that finds no
// control for its id does nothing and answers nothing. A Lua error unwinds
// the C stack without destructors: every argument is checked before
// anything that owns memory is made, and tables are read without
// metamethods.
namespace MsGUI {

class MBaseControl;
class MFunction;
class MGUIInterface;

namespace guilua {

using luaargs::pushBool;
using luaargs::raise;
using luaargs::toFlag;
using luaargs::toInt;
using luaargs::toText;

struct GuiLuaFunction {
    const char* name;
    lua_CFunction function;
};

// Each category's functions, ended by {nullptr, nullptr}.
extern const GuiLuaFunction systemFunctions[];
extern const GuiLuaFunction stateFunctions[];
extern const GuiLuaFunction geometryFunctions[];
extern const GuiLuaFunction listFunctions[];
extern const GuiLuaFunction soundFunctions[];
extern const GuiLuaFunction descriptionFunctions[];

MGUIInterface* gui();
// The control of the id argument, null when none.
MBaseControl* control(lua_State* L, int index);
// Raises the error unless the call has exactly count arguments.
void expectArgs(lua_State* L, int count, const char* message);
// A position or size: truncated and kept within COORD_LIMIT of 0, so
// sums of coordinates stay inside int. 0 when it is not a number.
constexpr int COORD_LIMIT = 1 << 28;
int clampCoord(double value);
int toCoord(lua_State* L, int index);
// A screen's real number (opacity, colour, font size, times): finite and
// kept within COORD_LIMIT of 0, so that whatever later converts it to an
// integer stays defined; NaN reads 0.
float clampReal(double value);
// A number argument as such a float; 0 when it is not a number.
float toFloat(lua_State* L, int index);
bool isNumber(lua_State* L, int index);
bool isTable(lua_State* L, int index);

// Pushes t[key] (t at index) without metamethods.
void rawField(lua_State* L, int table, const char* key);
// t[key] or t[n] read as a number without metamethods; fallback when it
// is not one.
double rawNumber(lua_State* L, int table, const char* key, double fallback);
double rawNumberAt(lua_State* L, int table, int n, double fallback);
// Elements 1-4 of the table as r, g, b, a (each a clampReal); missing
// elements read missing.
MColor rawColor(lua_State* L, int table, float missing);
// Elements 1-4 of the table as x, y, width, height (coordinates).
MRectangle rawRectangle(lua_State* L, int table);

// Pushes the text forms of t[1], t[2], ... up to the first nil (a value
// without a text form reads ""); returns how many, or -1 (nothing pushed)
// when the stack cannot hold them. The texts stay valid while they are on
// the stack.
int pushTextList(lua_State* L, int table);

// The tooltip description at index for the owner (the "TOOLTIP" key of a
// description and "mAddToolTip").
void readToolTip(lua_State* L, int table, int ownerId);
// The event map at index into the 60 entries (all null first).
void readEventMap(lua_State* L, int table, MFunction** entries);
// Installs the event map at index on the control (overwrite as given).
void applyEventMap(lua_State* L, int table, int id, int overwrite);

} // namespace guilua
} // namespace MsGUI
