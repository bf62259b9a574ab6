#pragma once

#include <cstdint>

namespace MsGUI {

// One queued GUI message, as HandleMessage files it: a pointer position
// (moved flag, x, y, wheel), a button message (1, 2, 6 or 7 at x, y) or a
// character (the code, and in the y field 1 for a Win32 virtual-key code).
struct MMessage {
    int32_t moved = 0;
    int32_t button = 0;
    int32_t character = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t wheel = 0;
};

} // namespace MsGUI
