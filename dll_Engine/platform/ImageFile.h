#pragma once

#include <cstdint>
#include <vector>

// Saving and scaling pictures through DevIL. Pixels are RGB or RGBA bytes
// (3 or 4 a pixel), top row first. Main thread only (DevIL keeps one state).
namespace platform {

// Writes the picture in the format the file extension names (".jpg": JPEG);
// an existing file is replaced. False when it cannot be written.
bool saveImage(const char* path, int width, int height, int bytesPerPixel, const uint8_t* pixels);

// The picture scaled to newWidth x newHeight (same bytes a pixel) into out.
bool scaleImage(int width, int height, int bytesPerPixel, const uint8_t* pixels, int newWidth, int newHeight,
                std::vector<uint8_t>& out);

// The picture as JPEG file bytes.
bool encodeJpeg(int width, int height, int bytesPerPixel, const uint8_t* pixels, std::vector<uint8_t>& out);

// Reads a picture file into RGB bytes, top row first (for tests and tools).
bool loadImageRgb(const char* path, int* width, int* height, std::vector<uint8_t>& out);

// A picture as DevIL holds it, bottom row first: DevIL's format code
// (IL_RGB, IL_BGRA, IL_LUMINANCE, ...), bytes a pixel, and whether the file
// held block-compressed data.
struct PixelImage {
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;
    int format = 0;
    bool compressed = false;
    std::vector<uint8_t> pixels;
};

// Reads any picture file DevIL knows, bottom row first. False when it cannot.
bool loadPixelImage(const char* path, PixelImage& out);

// Writes bottom-row-first pixels of a DevIL format code (one byte a channel,
// or two with wide true) in the file type of the extension, replacing an
// existing file.
bool savePixelImage(const char* path, const PixelImage& image, bool wide);

// Scales bottom-row-first pixels: bilinear, or nearest for signed data
// (signedBytes: the bytes are signed, as in height-difference maps). out
// receives newWidth x newHeight pixels of the same layout.
bool scalePixelImage(const PixelImage& image, bool signedBytes, bool wide, int newWidth, int newHeight,
                     std::vector<uint8_t>& out);

} // namespace platform
