#pragma once

struct WindowHooks;

// Hands the game window's messages to the GUI, the GUI cursor, the renderer
// and the sound manager: the drivers below the framework reach them only
// through these hooks.
void installGuiWindowHooks(WindowHooks& hooks);
