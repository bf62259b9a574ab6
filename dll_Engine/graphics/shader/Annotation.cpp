/*
 * Builds an empty annotation of type PT_NONE and hands out at most four of its floats.
 */
#include "graphics/shader/Annotation.h"

#include <cstring>

Annotation::Annotation() : type(PT_NONE), floats{0, 0, 0, 0}, flag(false) {
    memset(name, 0, sizeof name);
    memset(text, 0, sizeof text);
}

void Annotation::getFloat(float* out, int n) const {
    if (!out)
        return;
    for (int i = 0; i < n && i < 4; ++i)
        out[i] = floats[i];
}
