/*
 * Writes a handle as readable text, such as "(12, 345)".
 */
#include "foundation/Handle.h"

#include <cstdio>

const char* Handle::toString() const {
    static char text[32];
    std::snprintf(text, sizeof(text), "(%d, %d)", index, id);
    return text;
}
