#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// A RIFF AVI file of one video stream, written frame by frame: uncompressed
// 24-bit DIB frames (rows bottom-up, BGR) or MJPEG frames. close() writes the
// index and the final counts.
namespace platform {

class AviWriter {
public:
    enum Codec { RAW = 0, MJPEG = 1 };

    AviWriter() = default;
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Creates the file; false when it cannot be written or the size is bad.
    // bitCount goes into the format header as given (24 for RAW frames).
    bool open(const char* path, int width, int height, int framesPerSecond, int bitCount, Codec codec);
    bool isOpen() const { return file != nullptr; }
    // Writes one key frame; false on a write failure.
    bool writeFrame(const uint8_t* data, uint32_t size);
    // Finishes the file (index, counts) and closes it.
    bool close();
    int getFrameCount() const { return (int)index.size(); }

private:
    struct Entry {
        uint32_t offset;
        uint32_t size;
    };
    void put32(uint32_t v);
    void put16(uint16_t v);
    void putTag(const char* tag);
    void patch32(long at, uint32_t v);

    FILE* file = nullptr;
    std::vector<Entry> index;
    long riffSize = 0; // where the sizes and counts go at the end
    long totalFrames = 0;
    long streamLength = 0;
    long moviSize = 0;
    long moviStart = 0; // the "movi" tag
    bool failed = false;
};

} // namespace platform
