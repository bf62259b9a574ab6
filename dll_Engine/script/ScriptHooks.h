#pragma once

class Timer;
class VariableList;

// What the script language borrows from the game flow above it.
//
// Scripts never include the flow. The world's global variables, the play
// timer, the tick-due flag and the request to end the play come through this
// block; a null hook answers as if there were no game flow (scratch globals,
// no timer, no tick due, nothing ended). The flow fills it when the engine
// library is loaded (flow/EngineStartup.cpp); each hook reads the
// live flow at every call. Main thread only.
struct ScriptHooks {
    // The engine state's global variables, else null.
    VariableList* (*globals)() = nullptr;
    // The game flow's play timer, else null.
    Timer* (*playTimer)() = nullptr;
    // The game flow has a tick due.
    bool (*tickDue)() = nullptr;
    // Asks the game flow to end the play (its signalEndPlay).
    void (*endPlay)() = nullptr;
};

ScriptHooks& scriptHooks();
