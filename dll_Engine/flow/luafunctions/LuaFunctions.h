#pragma once

#include "lua/LuaArgs.h"
#include "lua/LuaScript.h"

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

// The argument readers every Lua function shares.
using luaargs::pushBool;
using luaargs::raise;
using luaargs::toInt;
using luaargs::toText;

// Pushes a new table holding every key and value as texts.
void pushTextTable(lua_State* L, const std::map<std::string, std::string>& entries);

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
