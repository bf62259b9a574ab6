// Bytes as debug console lines on a headless match with three ships of two
// parties: typed on this machine (first byte even), or resolved here and run
// as a distributed line (odd). A resolved line stays within its size, party
// 255 is never written, and the ships' owners stay real parties.
#include "FuzzShips.h"

#include "flow/GameFlow.h"
#include "interface/MGuiInfoCollector.h"
#include "core/GameState.h"
#include "core/Player.h"
#include "world/Entity.h"
#include "world/Group.h"
#include "world/Message.h"

#include <string>

namespace {

Entity* ships[3];

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World* world = fuzz::shipWorld();
    GameState* gs = fuzz::gameState();
    Framework* fw = Framework::framework;
    static bool made = [&] {
        for (int i = 0; i < 3; ++i)
            ships[i] = fuzz::testShip(world, i < 2 ? 0 : 1);
        return true;
    }();
    (void)made;
    if (fw->gameFlow)
        fw->gameFlow->gameState = GameFlow::PLAY;
    const float tick = fw->tickLength;
    MsGUI::MGuiInfoCollector* gui = MsGUI::MGuiInfoCollector::Instance();
    gui->SetActivePlayerID(0);
    // The second byte picks the hovered and the selected ships.
    const uint8_t pick = size > 1 ? data[1] : 0;
    Group hovered, selected;
    for (int i = 0; i < 3; ++i) {
        if (ships[i] && (pick & (1 << i)))
            hovered.add(ships[i]->getHandle());
        if (ships[i] && (pick & (8 << i)))
            selected.add(ships[i]->getHandle());
    }
    gui->SetPotentialSelection(&hovered);
    gui->SetPlayerSelection(selected, 0);

    const std::string line(reinterpret_cast<const char*>(data) + (size > 2 ? 2 : size),
                           size > 2 ? size - 2 : 0);
    if (size > 0 && (data[0] & 1)) {
        gui->ProcessLocalCheat(line.c_str());
        const std::string resolved = gui->ResolveCheat(line.c_str());
        fuzz::check(resolved.size() <= 1023, "a resolved line fits its block");
        gui->ProcessCheat(resolved.c_str(), true);
    } else {
        gui->ProcessCheat(line.c_str());
    }
    fuzz::check(gs->players[255].bloodAmount == 0.0f && gs->players[255].startMaintenanceLimit == 0,
                "party 255 is never written");
    for (Entity* e : ships) {
        if (!e)
            continue;
        fuzz::check(e->getPlayer() >= -1 && e->getPlayer() < GameState::MAX_PARTIES, "owners are parties");
        e->freeMessages();
        e->setPlayer(e == ships[2] ? 1 : 0);
    }
    fw->tickLength = tick;
    if (fw->gameFlow)
        fw->gameFlow->resume();
    gui->GetPotentialSelection()->clear();
    gui->GetPlayerSelection(0)->clear();
    return 0;
}
