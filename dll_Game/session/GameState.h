#pragma once

#include "framework/flow/EngineState.h"

// The match state: parties, relations, trading, announcements and
// visibility. Least form: the engine's state with nothing of the game's yet.
class GameState : public EngineState {
public:
    GameState() = default;
    ~GameState() override = default;
};
