#pragma once

// One immediate read of the mouse: the relative movement of the two axes and
// the wheel since the previous read, and four buttons (bit 7 = down).
struct MouseState {
    int x = 0;
    int y = 0;
    int z = 0;
    unsigned char buttons[4] = {0, 0, 0, 0};
};
