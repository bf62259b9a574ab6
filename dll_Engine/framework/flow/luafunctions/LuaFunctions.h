#pragma once

#include "framework/lua/LuaScript.h"

#include <map>
#include <string>

class GameFlow;

// Shared by the engine's Lua function files: one file a category.
//
// A Lua error unwinds the C stack without running destructors, so every
// function checks its arguments before it makes any object that owns memory.
namespace luafunctions {

// The flow given to RegisterEngineLuaFunctions (the profile functions).
GameFlow* registeredFlow();
// The flow of the Framework, null without one (every other function).
GameFlow* frameworkFlow();

// A number argument truncated toward zero and kept inside the int range
// (0 for a value that is not a number).
int toInt(lua_State* L, int index);
// The text of an argument, null for a value without a text form.
const char* toText(lua_State* L, int index);
// Pushes 1 for true, nil for false.
void pushBool(lua_State* L, bool value);
// Pushes a new table holding every key and value as texts.
void pushTextTable(lua_State* L, const std::map<std::string, std::string>& entries);
// Raises a Lua error with the message; does not return.
[[noreturn]] void raise(lua_State* L, const char* message);

// Stores a text in the global text table.
void setGlobalText(const std::string& name, const std::string& text);

void registerEventFunctions(LuaScript& script);
void registerProfileFunctions(LuaScript& script);
void registerOnlineFunctions(LuaScript& script);
void registerFlowFunctions(LuaScript& script);
void registerFileFunctions(LuaScript& script);
void registerSoundVideoFunctions(LuaScript& script);
void registerDiagnosticFunctions(LuaScript& script);
// The storage type constants ("PUBLIC_RO" ...).
void registerOnlineConstants(LuaScript& script);

} // namespace luafunctions
