#pragma once

// What the game module's targets share: the headless framework of the run
// tree with the game's own script types and a match state, made once.
#include "FuzzSupport.h"

#include "framework/Framework.h"
#include "script/Type.h"
#include "scriptlib/GameClasses.h"
#include "session/GameState.h"

namespace fuzz {

inline GameState* gameState() {
    static GameState* state = [] {
        headlessFlow("");
        registerGameClasses();
        Type::init();
        delete Framework::framework->engineState;
        auto* s = new GameState;
        Framework::framework->engineState = s;
        s->initAppStart();
        return s;
    }();
    return state;
}

} // namespace fuzz
