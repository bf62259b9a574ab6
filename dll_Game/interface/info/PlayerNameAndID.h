#pragma once

#include "gui/MString.h"

namespace MsGUI {

// One row of the diplomacy and trade lists.
struct PlayerNameAndID {
    MString name;
    int id = -1;
    // That party's attitude toward the local party: 0 hostile, 1 neutral,
    // 2 friendly.
    int attitude = 0;
    // Set by the diplomacy list only.
    bool isHuman = false;
};

} // namespace MsGUI
