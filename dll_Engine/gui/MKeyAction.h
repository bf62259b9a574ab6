#pragma once

#include "lua/EventData.h"
#include "gui/MString.h"

namespace MsGUI {

// One shortcut: the event posted when its key comes, with up to seven
// arguments (each none, a number or a text).
struct MKeyAction {
    enum { ARGUMENTS = 7 };
    MString name;
    EventData args[ARGUMENTS];
};

} // namespace MsGUI
