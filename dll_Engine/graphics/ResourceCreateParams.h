#pragma once

#include <cstring>

// What a geometry or a font is made from: its full path, cut to 255 characters.
struct ResourceCreateParams {
    char name[256];

    ResourceCreateParams() { name[0] = 0; }
    explicit ResourceCreateParams(const char* n) {
        std::strncpy(name, n ? n : "", sizeof(name) - 1);
        name[sizeof(name) - 1] = 0;
    }
};
