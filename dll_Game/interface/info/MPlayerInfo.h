#pragma once

#include "foundation/Handle.h"
#include "interface/info/MGeneInfo.h"
#include "interface/info/MShipInfo.h"

#include <list>
#include <map>
#include <memory>

namespace MsGUI {

// One party's panels: its ships, gene pool and blueprints, and what it may
// offer or has offered in a trade.
class MPlayerInfo : public MGICInfo {
public:
    MPlayerInfo() : MGICInfo(PLAYER) {}
    // Its own button and those of everything it holds.
    void ReleaseControl() override;

    std::map<Handle, MShipInfo> ships;
    std::map<int, MGeneInfo> poolGenes;
    std::map<int, MGeneInfo> blueprintGenes;
    std::map<int, MGeneInfo> tradeGenes;
    std::map<Handle, MShipInfo> tradeShips;
    // The items already offered: genes, ships and at most one friendship.
    std::list<std::unique_ptr<MGICInfo>> tradeItems;
    int maintenanceLimit = 0;
    int maintenanceUsed = 0;
    int blood = 0;
};

} // namespace MsGUI
