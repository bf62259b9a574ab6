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

} // namespace platform
