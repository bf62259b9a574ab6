#include "session/GameState.h"

// The match state's view of the world definition.

void GameState::makeWorldDef() {}

void GameState::deleteWorldDef() {}

const char* GameState::worldBackground() const {
    return "";
}

const char* GameState::worldMusic() const {
    return "";
}

int GameState::worldPartyType(int) const {
    return 2;
}

int GameState::worldPartyAiType(int) const {
    return 0;
}

void GameState::initPlayers() {}
