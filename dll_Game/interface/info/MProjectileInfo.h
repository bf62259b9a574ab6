#pragma once

#include "foundation/Handle.h"
#include "interface/info/MGICInfo.h"

namespace MsGUI {

// A guided projectile of the local party in the projectile panel.
class MProjectileInfo : public MGICInfo {
public:
    MProjectileInfo() : MGICInfo(PROJECTILE) {}

    Handle projectile;
};

} // namespace MsGUI
