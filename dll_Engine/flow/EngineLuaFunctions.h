#pragma once

class GameFlow;

// The engine's own Lua functions and constants, published as globals of
// GlobalScript: events, local player profiles, the online profile storage and
// automatic match, the game flow, files, the registry and the configuration,
// video and sound definitions, and a few diagnostic and test functions.
//
// Every reopening of the Lua state needs a new call (GameFlow::initLuaStuff
// makes it). The functions check their argument counts and raise a Lua error
// naming the function and its expected arguments; true is the number 1 and
// false is nil. Main thread only.
//
// The given game flow is kept for the profile functions; the others reach the
// game flow through the Framework.
void RegisterEngineLuaFunctions(GameFlow* flow);

// The game text stored under name in the global text table, "" (and an empty
// entry) for a name without text. The table is filled only by the Lua function
// "mLoadAllGlobalsInGameText" and lives for the whole process. The pointer
// stays valid until that entry changes.
const char* GetGlobalText(const char* name);
