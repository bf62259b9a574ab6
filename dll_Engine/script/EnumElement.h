#pragma once

#include <cstdint>

// One symbolic element of a script enumeration.
struct EnumElement {
    // Where the element's file lies.
    enum Layer { NONE = -1, DATA = 0, WORLD = 1, BOTH = 2 };
    // Present: found on disk, inline or forced; listed: named by the ".ids"
    // file only; placeholder: keeps the index of a value without element.
    enum State { PRESENT = 0, LISTED = 1, PLACEHOLDER = 2 };
    enum { NAME_SIZE = 300, EXTENSION_SIZE = 12 };

    char name[NAME_SIZE] = {};
    char extension[EXTENSION_SIZE] = {};
    int32_t value = 0;
    Layer layer = NONE;
    int32_t state = PRESENT;

    // Copies name and extension cut to their fields; null reads as empty.
    void setName(const char* text);
    void setExtension(const char* text);
    bool isPlaceholder() const { return state == PLACEHOLDER; }
};
