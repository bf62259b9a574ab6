/*
 * Releases the buttons of everything a party's panels hold, then its own; held ships and offered
 * items release their contents in turn.
 */
#include "interface/info/MPlayerInfo.h"

namespace MsGUI {

void MPlayerInfo::ReleaseControl() {
    ReleaseControls(ships);
    ReleaseControls(poolGenes);
    ReleaseControls(blueprintGenes);
    ReleaseControls(tradeGenes);
    ReleaseControls(tradeShips);
    for (auto& item : tradeItems)
        item->ReleaseControl();
    MGICInfo::ReleaseControl();
}

} // namespace MsGUI
