#pragma once

#include "framework/flow/EngineState.h"
#include "session/MGeneDropRule.h"

class WorldDef;

// The match state: parties, relations, trading, announcements and
// visibility. Least form: the engine's state, the gene drop rules, the
// current world's definition and the match-wide gene counter.
class GameState : public EngineState {
public:
    GameState();
    ~GameState() override;
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    // After the engine's: an empty world definition, the gene counter at 1.
    void initAppStart() override;

    // The match state of the running game, null without one.
    static GameState* current();

    MGame::MGeneDropRule geneDropRules;
    WorldDef* worldDef = nullptr;
    int nextGeneId = 1;
};
