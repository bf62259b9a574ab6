#pragma once

#include "foundation/Handle.h"
#include "foundation/MSmartPtr.h"
#include "foundation/collision/MBox.h"
#include "world/Group.h"

#include <string>
#include <vector>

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
    void ClearAll();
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

    // Unit groups: 0 the current selection, 1 to 5 the player's stored groups.
    enum { NUM_GROUPS = 6 };
    // Group n (0 to 5); null for any other number.
    Group* GetSelectionGroup(int n) { return n >= 0 && n < NUM_GROUPS ? &groups[n] : nullptr; }
    // Replaces the current selection (group 0).
    void SetPlayerSelection(const Group& group) { groups[0] = group; }
    // The units the player has activated, apart from the groups.
    Group& GetActiveSelection() { return activeSelection; }

    // The diplomacy list: offers and requests of the other parties.
    struct DiplomacyEntry {
        int party = -1;
        int kind = 0; // 100: an assisting party
        bool handled = false;
        int time = 0; // whole seconds of play when handled
    };
    std::vector<DiplomacyEntry>& GetDiplomacyList() { return diplomacyList; }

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
    Group groups[NUM_GROUPS];
    Group activeSelection;
    std::vector<DiplomacyEntry> diplomacyList;
};

} // namespace MsGUI
