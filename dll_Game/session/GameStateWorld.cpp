/*
 * Creates, deletes and reads the owned world definition, with empty texts when there is none; the
 * party answers are constants that ignore the index.
 */
#include "session/GameState.h"

#include "session/WorldDef.h"

// The match state's view of the world definition.

void GameState::makeWorldDef() {
    if (!worldDef)
        worldDef = new WorldDef;
}

void GameState::deleteWorldDef() {
    delete worldDef;
    // Cleared so that makeWorldDef can build a new one and the destructor does not delete it
    // twice.
    worldDef = nullptr;
}

const char* GameState::worldBackground() const {
    return worldDef ? worldDef->background : "";
}

const char* GameState::worldMusic() const {
    return worldDef ? worldDef->music : "";
}

int GameState::worldPartyType(int) const {
    return 2;
}

int GameState::worldPartyAiType(int) const {
    return 0;
}

void GameState::initPlayers() {}
