#pragma once

// What the game module's targets share: the headless framework of the run
// tree with the game's own script types and a match state, made once.
#include "FuzzSupport.h"

#include "framework/Framework.h"
#include "script/Type.h"
#include "scriptlib/GameClasses.h"
#include "session/Game.h"
#include "core/GameState.h"
#include "core/VersionInfo.h"
#include "core/Order.h"
#include "world/OrderReplay.h"

#include <cstring>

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

// The match state and the template orders, made once.
inline void gameStateWithOrders() {
    gameState();
    static bool ready = [] {
        Order::initTemplateOrders();
        return true;
    }();
    (void)ready;
}

// The game in place of the headless flow, over the files the target wrote
// first: its order record and match state are the game's own.
inline Game* makeGame() {
    gameState();
    static VersionInfo info = {};
    std::strcpy(info.version, VX_VERSION_TEXT);
    delete Framework::framework->orderReplay;
    Framework::framework->orderReplay = nullptr;
    Game* made = new Game(&info);
    GameState::current()->initAppStart();
    return made;
}

} // namespace fuzz
