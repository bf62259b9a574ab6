#pragma once

class Handle;

// What the world borrows from the game flow above it.
//
// The world never includes the flow. The messenger asks through this block
// whether a play runs and hands synchronised orders and events to the
// network session; a null hook answers as if there were no game flow (no
// play running, nothing sent). The flow fills it when the engine library is
// loaded (flow/EngineStartup.cpp); each hook reads the live flow
// at every call. Main thread only.
struct WorldHooks {
    // A game flow exists and its state is "play".
    bool (*playing)() = nullptr;
    // Hands an order to the session for tick tickNo; false without a game
    // flow.
    bool (*sendOrder)(const Handle& sender, const Handle& receiver, int type, int tickNo, void* params,
                      int count) = nullptr;
    // Hands an event occurrence of size bytes to the session, stamped the
    // session's tick delay after tick now; false without a game flow.
    bool (*sendEvent)(int eventId, const void* data, unsigned size, int now) = nullptr;
};

WorldHooks& worldHooks();
