#pragma once

#include <cstdint>

#include "video/AVICaptureOptions.h"

// Screenshots of the rendered frame as JPEG files, the 512 x 512 save-game
// preview, and the capture of rendered frames into AVI files. One capture at
// a time for the whole process; main thread only. The pictures come from the
// renderer's screen grab; without one nothing is written.
class Capturer {
public:
    // The largest AVI file: a capture continues in a new file before it.
    static constexpr uint32_t FILE_LIMIT = 0x7FFFF000u;

    // "%s_%d_%d_%d_%d_%d_%d.jpg" with the local date and time when stamped,
    // else "%s.jpg".
    static void snap(const char* name, bool stamped);
    // "%s/preview.jpg", the screen scaled to 512 x 512.
    static void preview_snap(const char* folder);
    // Starts "%s_%d_%d_%d_%d_%d_%d.avi"; false when it cannot be written.
    static bool startAVI(const AVICaptureOptions& options);
    // Adds the rendered frame to the capture (nothing when none runs).
    static void grabFrame();
    static void endAVI();

    // Frames and bytes in the current file.
    static int getFrameCount() { return frames; }
    static int64_t getBytesWritten() { return bytes; }
    // The name of the current (or last) AVI file.
    static const char* getFileName();
    // A smaller limit for tests; 0 restores FILE_LIMIT.
    static void setFileLimit(uint32_t limit);

private:
    static bool firstSnap;
    static AVICaptureOptions options;
    static int frames;
    static int64_t bytes;
};
