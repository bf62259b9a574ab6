#pragma once

#include <cstdint>

// The window messages the game window's procedure handles, with the numbers
// the game's screens and recorded input use.
enum WindowMessage : uint32_t {
    WM_ACTIVATE = 0x0006, // wParam: 1 activated, 0 deactivated
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_CLOSE = 0x0010,
    WM_ERASEBKGND = 0x0014,
    WM_CHAR = 0x0102,       // wParam: the character code
    WM_SYSCOMMAND = 0x0112, // wParam: the command
};

enum SystemCommand : int64_t {
    SC_SCREENSAVE = 0xF140,
    SC_MONITORPOWER = 0xF170,
};
