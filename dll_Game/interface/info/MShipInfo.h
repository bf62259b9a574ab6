#pragma once

#include "foundation/Handle.h"
#include "interface/info/MGeneInfo.h"
#include "interface/info/MWeaponInfo.h"

#include <map>

namespace MsGUI {

// A ship in the fleet or trade panels, with its genes, weapons and
// abilities; the ship is looked up by its handle at every use.
class MShipInfo : public MGICInfo {
public:
    MShipInfo() : MGICInfo(SHIP) {}
    // Its own button and those of everything it holds.
    void ReleaseControl() override;

    std::map<int, MGeneInfo> genes;
    std::map<int, MWeaponInfo> weapons;
    std::map<int, MWeaponInfo> abilities;
    // Shown hit points over their maximum.
    float health = 0.0f;
    Handle ship;
};

} // namespace MsGUI
