#pragma once

#include <cstdint>

// One queued input event of the filtered input.
struct Click {
    enum Type : int32_t { KEY_RELEASED = 0, KEY_PRESSED = 1, BUTTON_RELEASED = 2, BUTTON_PRESSED = 3 };
    int32_t type;
    // Key code (0-255), or the mouse button: 3 left, 4 right, 5 and 6 the
    // further ones.
    int32_t code;
    // The frame's mouse movement sums when the event was read.
    int32_t x;
    int32_t y;
    int32_t wheel;
    // Milliseconds since the filtered input's init.
    int32_t time;
};
static_assert(sizeof(Click) == 24, "six 32-bit fields");
