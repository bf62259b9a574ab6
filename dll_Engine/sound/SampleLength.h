#pragma once

// The length of a sound sample read from its file's own header, the same on
// every machine whatever back-end plays it (the simulation times speech by
// it). Reads the RIFF WAVE form: PCM and float samples by their data size,
// other encodings by their "fact" count of frames.

#include <cstddef>
#include <cstdint>

struct SampleLength {
    uint32_t frames = 0;
    uint32_t rate = 0; // frames a second, never 0 in a read length

    // False when the bytes are no wave form this reads, or a size in them
    // does not fit the bytes.
    bool read(const unsigned char* data, std::size_t size);
    // Reads the file through the engine's file system.
    bool readFile(const char* path);
    double seconds() const { return rate ? double(frames) / double(rate) : 0.0; }
};
