#pragma once

#include "foundation/Handle.h"
#include "foundation/math/MVector3.h"

namespace MsGUI {

// The kind of a world signal: 1 follows its entity and never expires; any
// other value is a timed signal (2 is what the in-game interface adds).
enum MSIGNAL_TYPE : int {
    MSIGNAL_NONE = 0,
    MSIGNAL_OBJECTIVE = 1,
    MSIGNAL_TIMED = 2,
};

// One place in the world the in-game screens point out.
struct MGameSignal {
    MGameSignal() = default;
    MGameSignal(const MMath::MVector3& position, MSIGNAL_TYPE kind, float lifetime, const Handle& entity,
                int objective)
        : position(position), lifetime(lifetime), kind(kind), entity(entity), objective(objective) {}
    ~MGameSignal() { entity = Handle(); }

    MMath::MVector3 position;
    // Seconds left; an objective signal's runs negative without effect.
    float lifetime = 0;
    MSIGNAL_TYPE kind = MSIGNAL_NONE;
    Handle entity;
    int objective = 0;

    // ---- read by the in-game minimap ----
    // Whether the minimap shows the signal; set when it is added.
    int active = 1;
};

} // namespace MsGUI
