#pragma once

#include <cstdint>

// How frames are captured to AVI files (copied as a whole, 288 bytes).
struct AVICaptureOptions {
    enum { COMPRESS = 4 }; // flag: compressed (MJPEG) frames

    int32_t flags = 0;
    char name[260] = {}; // base name of the files
    int32_t framesPerSecond = 25;
    int32_t width = 0;
    int32_t height = 0;
    int16_t depth = 24; // colour depth in bits
    char reserved[10] = {};
};

static_assert(sizeof(AVICaptureOptions) == 288, "AVICaptureOptions is 288 bytes");
