#pragma once

#include "platform/lua40.h"

// How the engine's and the GUI's Lua functions read their arguments and
// answer. Lua 4.0 has no boolean: false reads as nil, true as 1.
//
// A Lua error unwinds the C stack without running destructors, so a
// function checks every argument before it makes anything that owns memory.
namespace luaargs {

// A number argument truncated toward zero and kept inside the int range
// (NaN and values that are not numbers give 0).
int toInt(lua_State* L, int index);
// The text of an argument, null for a value without a text form.
const char* toText(lua_State* L, int index);
// A flag: true unless the argument is nil or absent.
bool toFlag(lua_State* L, int index);
// Pushes 1 for true, nil for false.
void pushBool(lua_State* L, bool value);
// Raises a Lua error with the message; does not return.
[[noreturn]] void raise(lua_State* L, const char* message);

} // namespace luaargs
