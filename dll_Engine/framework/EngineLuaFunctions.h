#pragma once

class GameFlow;

// Publishes the engine's own Lua functions and constants as globals of
// GlobalScript. Least form: the engine's Lua functions fill it in.
void RegisterEngineLuaFunctions(GameFlow* flow);
