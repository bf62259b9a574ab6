// The match-state script functions the game binds into the engine's table.
#include "scriptlib/GameClasses.h"

#include "framework/Framework.h"
#include "framework/flow/GameFlow.h"
#include "script/Func.h"
#include "script/builtins/BuiltinSteps.h"
#include "session/GameState.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

enum { STRING_SIZE = 256 };

unsigned char* param(int funcId, void* params, int i) {
    return steps::block(params) + steps::paramOffset(funcId, i);
}

// "auto save game as %": the first call after a saved game was loaded saves
// nothing (the mission asks again for the save it was loaded from).
void autoSaveGame(Action* action, void*, void* params) {
    const int id = Func::getFuncId("AutoSaveGame");
    GameState* state = GameState::current();
    GameFlow* flow = Framework::framework ? Framework::framework->gameFlow : nullptr;
    if (state && state->loadedFromSave) {
        state->loadedFromSave = false;
    } else if (flow && id >= 0) {
        char name[STRING_SIZE];
        std::memcpy(name, param(id, params, 0), sizeof name);
        name[STRING_SIZE - 1] = 0;
        char save[STRING_SIZE + 16];
        std::snprintf(save, sizeof save, "autosave_%s", name);
        // Taken at the end of this tick; the flow refuses names that leave
        // the save folder.
        flow->queueSave(save);
    }
    steps::closing(action);
}

// "enable default victory check (%)"
void defaultVictoryCheck(Action* action, void*, void* params) {
    const int id = Func::getFuncId("DefaultVictoryCheck");
    if (GameState* state = GameState::current(); state && id >= 0) {
        int32_t word = 0;
        std::memcpy(&word, param(id, params, 0), sizeof word);
        state->defaultVictoryCheck = (uint32_t(word) & 0xffu) != 0;
    }
    steps::closing(action);
}

} // namespace

void registerMatchStateFunctions() {
    bindGameFunction("AutoSaveGame", autoSaveGame);
    bindGameFunction("DefaultVictoryCheck", defaultVictoryCheck);
}
