#pragma once

#include "gui/MKeyAction.h"

#include <map>

namespace MsGUI {

// A script's table of shortcuts: actions by their whole 32-bit key message
// (scan code, kind bit and modifier bits), and whether the set hides every
// set activated before it.
struct MActionSet {
    std::map<unsigned, MKeyAction> actions;
    int exclusive = 0;
};

} // namespace MsGUI
