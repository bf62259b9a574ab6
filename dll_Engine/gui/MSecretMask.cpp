/*
 * Builds a string of asterisks from a text's byte count, capped.
 */
#include "gui/MSecretMask.h"

#include <cstring>

namespace MsGUI {

MSecretMask::MSecretMask(const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    if (n > MAX_BYTES)
        n = MAX_BYTES;
    mask.assign(n, '*');
}

} // namespace MsGUI
