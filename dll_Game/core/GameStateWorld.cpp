/*
 * Creates and frees the match's world definition and answers questions about it, giving an empty
 * text, Party::UNUSED or 0 when there is no definition or the party is out of range.
 */
#include "core/GameState.h"
#include "core/WorldDef.h"

// The match state's view of the world definition.

void GameState::makeWorldDef() {
    if (!worldDef)
        worldDef = new WorldDef();
}

void GameState::deleteWorldDef() {
    delete worldDef;
    // Null makes a second delete harmless and lets makeWorldDef build a new one.
    worldDef = nullptr;
}

const char* GameState::worldBackground() const {
    return worldDef ? worldDef->background : "";
}

const char* GameState::worldMusic() const {
    return worldDef ? worldDef->music : "";
}

int GameState::worldPartyType(int party) const {
    if (!worldDef || party < 0 || party >= MAX_PARTIES)
        return Party::UNUSED;
    return worldDef->parties[party].type;
}

int GameState::worldPartyAiType(int party) const {
    if (!worldDef || party < 0 || party >= MAX_PARTIES)
        return 0;
    return worldDef->parties[party].aiType;
}
