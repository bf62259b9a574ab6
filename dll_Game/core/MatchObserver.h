#pragma once

class Handle;
class World;

// What the match tells the local player's screens.
//
// The match state and the ships never include the interface: where the
// screens must hear of something the match does, it tells them through this
// block. The game's start-up fills it when the game module is loaded
// (session/GameStartup.cpp) with the interface's info collector; a null hook
// answers as if no screen listened. Presentation only: nothing a hook does
// or answers changes the simulation. Main thread only.
struct MatchObserver {
    // A script defined the world's play area; the minimap frames it.
    void (*gamePlayAreaDefined)(World* world) = nullptr;
    // The produce menu is open (a change of the production flags refreshes it).
    bool (*produceMenuOpen)() = nullptr;
    // An artillery shot flies at a ship of the local party.
    void (*incomingShot)(const Handle& shot, int weapon) = nullptr;
};

MatchObserver& matchObserver();
