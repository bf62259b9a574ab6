/*
 * Ignores its argument and leaves the Lua state as it was.
 */
#include "framework/EngineLuaFunctions.h"

void RegisterEngineLuaFunctions(GameFlow*) {}
