#pragma once

#include "foundation/MSmartPtr.h"
#include "interface/info/MGICInfo.h"
#include "core/Gene.h"

namespace MsGUI {

// A gene of a ship, a gene pool, the blueprints or a trade panel.
class MGeneInfo : public MGICInfo {
public:
    MGeneInfo() : MGICInfo(GENE) {}

    int level = 0;
    MCore::MSmartPtr<Gene> gene;
    // -1 until the laboratory layout has placed it.
    int layoutSlot = -1;
};

} // namespace MsGUI
