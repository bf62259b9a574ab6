/*
 * Runs the input bytes through readGeometry as a ".geomb" file.
 */
#include "FuzzGeometry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    readGeometry(".geomb", data, size);
    return 0;
}
