#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A picture in memory: rows of pixels, bytesPerPixel bytes each, top row
// first. The least the renderer contract needs (the screen grab returns one);
// the graphics subsystem adds loading, saving and scaling.
class Image {
public:
    Image() = default;
    virtual ~Image() = default;

    // Allocates width x height pixels of bytesPerPixel bytes, zeroed.
    // depth and format are kept for the graphics subsystem (1 and 2 here).
    bool create(int width, int height, int bytesPerPixel, int depth = 1, int format = 2);
    // Copies a whole frame of pixel bytes (size() bytes).
    void setData(const void* bytes);
    // Frees the pixels.
    void release();

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getBytesPerPixel() const { return bytesPerPixel; }
    int getFormat() const { return format; }
    std::size_t size() const { return pixels.size(); }
    uint8_t* getData() { return pixels.empty() ? nullptr : pixels.data(); }
    const uint8_t* getData() const { return pixels.empty() ? nullptr : pixels.data(); }

private:
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;
    int depth = 0;
    int format = 0;
    std::vector<uint8_t> pixels;
};
