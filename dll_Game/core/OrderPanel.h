#pragma once

#include "core/OrderButton.h"

#include <cstdint>

// A named row of order buttons of a ship.
struct OrderPanel {
    enum { NAME_SIZE = 32, MAX_BUTTONS = 12 };
    char name[NAME_SIZE] = {};
    int32_t buttonCount = 0;
    OrderButton buttons[MAX_BUTTONS];
    bool isSubPanel = false;
};
