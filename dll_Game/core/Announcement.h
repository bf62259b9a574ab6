#pragma once

#include "foundation/Handle.h"

#include <cstdint>

// One line told to the local user; free while id is -1.
struct Announcement {
    enum { TEXT_SIZE = 1000 };

    int32_t id = -1;
    float speed = 0.0f; // share of the text shown per second
    char text[TEXT_SIZE] = {};
    float progress = 1.0f; // 0 while it runs, 1 once finished
    Handle sound;

    void reset() {
        id = -1;
        text[0] = 0;
        progress = 1.0f;
        sound = Handle::dummy();
    }
};
