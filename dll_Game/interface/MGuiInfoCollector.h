#pragma once

#include "foundation/Handle.h"
#include "foundation/MSmartPtr.h"
#include "foundation/collision/MBox.h"

#include <string>

namespace MsGUI {

// The in-game screens' data: selections, unit groups, the local party and
// the diplomacy list. Least form: the singleton, its Lua registration, the
// play area, the production menu and the party whose screens are shown.
class MGuiInfoCollector {
public:
    // The one collector, created on first use.
    static MGuiInfoCollector* Instance();
    // Clears the singleton, so that the next use builds a fresh one.
    ~MGuiInfoCollector();
    MGuiInfoCollector(const MGuiInfoCollector&) = delete;
    MGuiInfoCollector& operator=(const MGuiInfoCollector&) = delete;

    // Registers the collector's Lua functions and constants; none yet.
    void RegisterLuaFunctions() {}

    // A new play, each tick's update and the return to the menus: the
    // screens come with the in-game interface.
    void Initialize() { ++initializations; }
    void Update() { ++updates; }
    void ClearAll() { activePlayerId = -1; }
    // The debug console's commands; the console comes with the interface.
    void ProcessCheat(const char* text) { lastCheat = text ? text : ""; }
    int getInitializations() const { return initializations; }
    int getUpdates() const { return updates; }
    const std::string& getLastCheat() const { return lastCheat; }

    // The party whose screens are shown; negative when none.
    int GetActivePlayerID() const { return activePlayerId; }
    void SetActivePlayerID(int party) { activePlayerId = party; }
    // Non-zero while a production menu is open; producer receives the
    // producing ship.
    int GetProduceMeni(Handle& producer) const {
        producer = produceMenuShip;
        return produceMenuOpen ? 1 : 0;
    }
    void SetProduceMenu(bool open, const Handle& producer) {
        produceMenuOpen = open;
        produceMenuShip = producer;
    }
    // Takes the world's new play area.
    void SetGamePlayArea(const MCore::MSmartPtr<MCore::MCollision::MBox>& box) { playArea = box; }
    const MCore::MSmartPtr<MCore::MCollision::MBox>& GetGamePlayArea() const { return playArea; }

private:
    MGuiInfoCollector() = default;
    static MGuiInfoCollector* instance_;

    int activePlayerId = -1;
    int initializations = 0;
    int updates = 0;
    std::string lastCheat;
    bool produceMenuOpen = false;
    Handle produceMenuShip;
    MCore::MSmartPtr<MCore::MCollision::MBox> playArea;
};

} // namespace MsGUI
