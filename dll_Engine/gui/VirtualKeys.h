#pragma once

// The Win32 virtual-key codes the GUI sends to the control with keyboard
// focus (a type-14 message with the virtual-key flag set), and the
// DirectInput scan codes of the keys that make them.
namespace MsGUI {

enum VIRTUAL_KEY : int {
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_SNAPSHOT = 44,
    VK_DELETE = 46,
    VK_ESCAPE = 27,
};

enum SCAN_CODE : int {
    SC_ESCAPE = 1,
    SC_SYSRQ = 183,
    SC_HOME = 199,
    SC_UP = 200,
    SC_LEFT = 203,
    SC_RIGHT = 205,
    SC_END = 207,
    SC_DOWN = 208,
    SC_DELETE = 211,
};

} // namespace MsGUI
