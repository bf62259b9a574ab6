#pragma once

// The game module's classes that the engine creates by name, and the
// handlers of the game's script functions.

// Enters the game's classes into the class registry: the 59 script value
// types, in the order that gives them their type ids 32 to 90.
void registerGameClasses();
// Removes the classes other than the script types; none are registered yet.
void unregisterGameClasses();
// Binds the handlers of the game's script functions; only the match-state
// ones exist yet.
void registerGameFunctions();
// AutoSaveGame and DefaultVictoryCheck.
void registerMatchStateFunctions();
