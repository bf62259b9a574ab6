#pragma once

// One display adapter as the display device lists it: its description text.
struct DisplayAdapter {
    char description[76] = {0};
};
