#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An RGBA picture in 0..1 floats, top row first, and its DDS encodings:
// uncompressed levels down to 1 x 1, each level the box average of the one
// above, so the mip chain is as deterministic as the top level.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<float> rgba; // width * height * 4

    Picture(int w, int h);
    float* at(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const float* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    void set(int x, int y, float r, float g, float b, float a = 1.0f);
    // The next smaller level (each side halved, at least 1).
    Picture half() const;
};

enum class DdsKind {
    BGRA32,          // colour and alpha
    BGR24,           // colour only
    LUMINANCE_ALPHA, // 16 bits: grey and alpha
};

// A whole ".dds" file of the picture and its smaller levels.
std::string encodeDds(const Picture& top, DdsKind kind, bool mipmaps);

// A whole 24-bit ".bmp" file of the picture (rows bottom up, padded to four
// bytes; alpha dropped).
std::string encodeBmp(const Picture& picture);
