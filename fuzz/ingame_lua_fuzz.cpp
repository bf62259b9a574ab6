// Lua chunks calling the battle screens' functions of the order dispatcher
// and of the info collector, with their constants, on a headless match in
// play: any arguments, any order state, a cursor anywhere. "_ALERT" records
// nothing; the local party is given back after each chunk.
#include "FuzzGame.h"

#include "flow/GameFlow.h"
#include "lua/EventReactor.h"
#include "lua/LuaScript.h"
#include "gui/MCursor.h"
#include "interface/MGameOrderDispatcher.h"
#include "interface/MGuiInfoCollector.h"
#include "core/GameState.h"
#include "world/Entity.h"
#include "world/Group.h"
#include "world/Messenger.h"
#include "world/World.h"

namespace {

int ignore(lua_State*) {
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::gameState();
    Framework* fw = Framework::framework;
    static MsGUI::MCursor cursor(nullptr);
    globalCursor = &cursor;
    cursor.SetPosition(size ? data[0] * 5 : 0, size > 1 ? data[1] * 4 : 0, 0);
    if (fw->gameFlow)
        fw->gameFlow->gameState = GameFlow::PLAY;
    MsGUI::MGuiInfoCollector* gui = MsGUI::MGuiInfoCollector::Instance();
    gui->SetActivePlayerID(0);
    MsGUI::MGameOrderDispatcher* orders = MsGUI::MGameOrderDispatcher::Instance();
    orders->InitGameOrderDispatcher();
    orders->RegisterLuaFunctions(GlobalScript);
    gui->RegisterLuaFunctions(GlobalScript);
    GameState* gs = GameState::current();
    const int local = gs ? gs->activePlayer : -1;
    lua40_setlimits(GlobalScript, 64u << 20, 2000000);
    GlobalScript.Register("_ALERT", ignore);
    GlobalScript.DoBuffer(reinterpret_cast<const char*>(data), size, "ingame.lua");
    GlobalScript.SetTop(0);
    gEventReactor.ExecuteAll();
    gEventReactor.ClearAll();
    gui->ClearAll();
    if (fw->messenger)
        fw->messenger->clearResultEvents();
    globalCursor = nullptr;
    if (gs)
        gs->activePlayer = local;
    if (fw->gameFlow)
        fw->gameFlow->isMultiplayer = false;
    return 0;
}
