/*
 * Owns the match's world definition from application start to destruction and finds the running
 * state through the framework.
 */
#include "session/GameState.h"

#include "framework/Framework.h"
#include "session/WorldDef.h"

GameState::GameState() = default;

GameState::~GameState() {
    delete worldDef;
}

void GameState::initAppStart() {
    EngineState::initAppStart();
    // A definition that already exists is kept, not replaced.
    if (!worldDef)
        worldDef = new WorldDef;
    nextGeneId = 1;
}

GameState* GameState::current() {
    return Framework::framework ? dynamic_cast<GameState*>(Framework::framework->engineState) : nullptr;
}
