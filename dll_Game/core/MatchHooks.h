#pragma once

class Burst;
class Effect;
class Entity;
class Handle;
class Random;
class StateFields;
struct SlotInfo;

// What the match's core state borrows from the rooms above it.
//
// core/ never includes a room above it. Where the match state or a ship
// needs a ship's script (shipai/), a computer player (strategist/), a shot's
// entity (entities/), an effect (effects/) or the lobby (session/), it calls
// through this block, which the game's start-up fills when the game module
// is loaded (session/GameStartup.cpp). A null hook answers as if the upper
// room did not exist. The hooks of the ships, the computer players and the
// shots run in the tick on every machine alike and keep the lock-step rules
// of the room that fills them; the effect's hook is presentation. Main
// thread only.
struct MatchHooks {
    // ---- the ship's behaviour (shipai/) ----
    // The ship's script ends the creation of the ship on entity.
    void (*completeCreation)(Entity* ship) = nullptr;
    // The exact state's fields of the ship's script that its behaviour
    // file leaves out, walked for every entity like the scenery's below.
    void (*shipStateFields)(StateFields& v, Entity& entity) = nullptr;
    // The exact state's fields of what the ships' scripts keep for the
    // whole match (its dead ships).
    void (*shipListFields)(StateFields& v) = nullptr;

    // ---- computer players (strategist/) ----
    // The computer player's controller plays as aiType says: 0 passive,
    // 2 trader, any other a strategist.
    void (*setControllerMode)(Entity* controller, int aiType) = nullptr;
    // A controller in strategist mode takes the ship, or lets it go when it
    // goes away; any other controller does nothing.
    void (*strategistTakesShip)(Entity* controller, const Handle& ship, bool away) = nullptr;
    // The exact state's fields of a controller's computer player (its saved
    // block's lines); an entity that is none has none.
    void (*controllerStateFields)(StateFields& v, Entity& entity) = nullptr;

    // ---- shots (entities/) ----
    // The modifiers the shot of a carrier's prototype applies, added to
    // found (count of them so far, at most capacity).
    void (*collectShotModifiers)(Entity* prototype, int* count, int* found, int capacity) = nullptr;
    // The exact state's fields of a scenery kind's own (a jump gate's, a
    // quaker's), walked for every entity in save, load and digest alike;
    // an entity of no such kind has none.
    void (*sceneryStateFields)(StateFields& v, Entity& entity) = nullptr;

    // ---- effects (effects/) ----
    // The particle burst an effect of an entity is, or null.
    Burst* (*burstOf)(Effect* effect) = nullptr;
    // The particle bursts' own generator: their particles' lives decide when
    // a shot is gone, so the exact state keeps it (rules, not presentation).
    Random* (*burstRandom)() = nullptr;

    // ---- the lobby and the game (session/) ----
    // The lobby's slots (the game's MAX_SLOTS of them), null without a game.
    const SlotInfo* (*lobbySlots)() = nullptr;
    // The world opens for the player (the mission's end unlocks it).
    void (*unlockWorld)(const char* world) = nullptr;
};

MatchHooks& matchHooks();
