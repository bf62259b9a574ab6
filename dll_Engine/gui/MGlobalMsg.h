#pragma once

namespace MsGUI {

// A window message for the GUI: its type and three parameters.
struct MGlobalMsg {
    int type = 0;
    int param1 = 0;
    int param2 = 0;
    int param3 = 0;
};

} // namespace MsGUI
