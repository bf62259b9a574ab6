#pragma once

#include "foundation/Handle.h"
#include "interface/info/MGICInfo.h"

namespace MsGUI {

// A weapon, ability or modifier of a ship.
class MWeaponInfo : public MGICInfo {
public:
    MWeaponInfo() : MGICInfo(WEAPON) {}

    int attributeIndex = 0;
    int targetType = 0;
    // The part of the weapon's cooldown still to run; 0 ready.
    float cooldownLeft = 0.0f;
    // The number shown.
    int level = 0;
    Handle ship;
    int playerFired = 0;
};

} // namespace MsGUI
