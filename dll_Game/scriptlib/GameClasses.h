#pragma once

// The game module's classes that the engine creates by name, and the
// handlers of the game's script functions.

class Action;

// Enters the game's classes into the class registry: the 59 script value
// types, in the order that gives them their type ids 32 to 90, then the
// effects, behaviour scripts, flight models, entity kinds and modifiers.
// A record the registry refuses is logged with its name.
void registerGameClasses();
// Removes every class but the script types.
void unregisterGameClasses();
// Binds the handlers of the game's script functions by name; a name the
// engine's table lacks is logged. Functions without a handler yet stay
// unbound.
void registerGameFunctions();
// Parties, relations, map locations and the match's flags.
void registerMatchStateFunctions();
// Genes of ships and of parties' pools.
void registerGeneFunctions();
// Questions about ships and entities, and collections of ships.
void registerShipQueryFunctions();
// Ownership, killing, damage, ship flags, effects and sentinels.
void registerShipActionFunctions();
// Jump gate flags, arrivals and departures.
void registerJumpGateFunctions();
// The 53 computer-player objectives and directives.
void registerAIOrderFunctions();
// The 39 unit orders.
void registerUnitOrderFunctions();
// The 23 functions of cut-scenes, music, video, announcements and script
// control.
void registerCutSceneFunctions();
// Binds one handler by name; false, with a line in the log, when the
// engine's table has no function of that name.
bool bindGameFunction(const char* name, void (*handler)(Action*, void*, void*));
