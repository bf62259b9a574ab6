#pragma once

namespace MsGUI {

// The key-repeat state of one held key.
struct MKeyRepeatState {
    // Messages sent for this press; 0 before the first.
    int count = 0;
    int released = 0;
    int scanCode = 0;
};

} // namespace MsGUI
