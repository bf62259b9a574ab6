#pragma once

// Fills the hook blocks of the game's lower rooms (core/MatchObserver.h,
// core/MatchHooks.h) with the rooms above them. It runs once when the game
// module is loaded, so tests and tools that never start a Game see the same
// game as the launcher; calling it again changes nothing.
void installGameHooks();
