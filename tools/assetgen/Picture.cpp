/*
 * Holds float pictures and turns them into complete DDS or BMP files in a string. Pixels stay
 * floats through every reduction and are rounded to bytes only as they are appended, so rounding
 * errors do not build up from level to level. Both encoders write header fields strictly in file
 * order, since the position in the string is the only thing that tells a reader which field is
 * which.
 */
#include "Picture.h"

#include "Output.h"

#include <algorithm>
#include <cmath>

// Widened to size_t before multiplying, so the product is not computed in int. Every channel
// starts at 0, so pixels left unset are transparent black.
Picture::Picture(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0.0f) {}

void Picture::set(int x, int y, float r, float g, float b, float a) {
    float* p = at(x, y);
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

Picture Picture::half() const {
    Picture out(std::max(1, width / 2), std::max(1, height / 2));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            float* o = out.at(x, y);
            int n = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    // The clamp matters once a side has shrunk to 1: column 1 does not exist, so
                    // column 0 is counted twice and n still reaches 4. A width of 5 gives two
                    // columns, taken from columns 0 to 3.
                    int sx = std::min(width - 1, x * 2 + dx), sy = std::min(height - 1, y * 2 + dy);
                    const float* s = at(sx, sy);
                    for (int c = 0; c < 4; ++c)
                        o[c] += s[c];
                    ++n;
                }
            for (int c = 0; c < 4; ++c)
                o[c] /= static_cast<float>(n);
        }
    return out;
}

namespace {

uint8_t byteOf(float v) {
    // Clamping first keeps the cast in range; rounding then takes 0.5 (127.5) to 128.
    v = std::min(1.0f, std::max(0.0f, v));
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}

const uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8,
               DDSD_PIXELFORMAT = 0x1000, DDSD_MIPMAPCOUNT = 0x20000;
const uint32_t PF_ALPHAPIXELS = 0x1, PF_RGB = 0x40, PF_LUMINANCE = 0x20000;
const uint32_t CAPS_COMPLEX = 0x8, CAPS_TEXTURE = 0x1000, CAPS_MIPMAP = 0x400000;

int pixelBytes(DdsKind kind) {
    return kind == DdsKind::BGRA32 ? 4 : kind == DdsKind::BGR24 ? 3 : 2;
}

// The byte order here must agree with the channel masks in encodeDds: the first byte pushed is the
// lowest byte of the little-endian pixel.
void putPixel(std::string& out, const float* p, DdsKind kind) {
    switch (kind) {
    case DdsKind::BGRA32:
        out.push_back(static_cast<char>(byteOf(p[2])));
        out.push_back(static_cast<char>(byteOf(p[1])));
        out.push_back(static_cast<char>(byteOf(p[0])));
        out.push_back(static_cast<char>(byteOf(p[3])));
        break;
    case DdsKind::BGR24:
        out.push_back(static_cast<char>(byteOf(p[2])));
        out.push_back(static_cast<char>(byteOf(p[1])));
        out.push_back(static_cast<char>(byteOf(p[0])));
        break;
    case DdsKind::LUMINANCE_ALPHA:
        out.push_back(static_cast<char>(byteOf((p[0] + p[1] + p[2]) / 3.0f)));
        out.push_back(static_cast<char>(byteOf(p[3])));
        break;
    }
}

} // namespace

std::string encodeDds(const Picture& top, DdsKind kind, bool mipmaps) {
    int levels = 1;
    // Counts the levels that repeated half() calls will produce, so it must halve in the same way:
    // 64 x 16 passes through 32, 16, 8, 4, 2 and 1 on its longer side, 7 levels in all.
    if (mipmaps)
        for (int w = top.width, h = top.height; w > 1 || h > 1;
             w = std::max(1, w / 2), h = std::max(1, h / 2))
            ++levels;
    std::string out = "DDS ";
    // The header size counts itself and the pixel format but not the four magic bytes before it.
    putU32(out, 124);
    putU32(out, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT |
                    (mipmaps ? DDSD_MIPMAPCOUNT : 0));
    putU32(out, static_cast<uint32_t>(top.height));
    putU32(out, static_cast<uint32_t>(top.width));
    // Bytes in one row of the top level, without padding: 256 pixels of BGR24 make 768.
    putU32(out, static_cast<uint32_t>(top.width * pixelBytes(kind)));
    putU32(out, 0); // depth
    putU32(out, static_cast<uint32_t>(levels));
    for (int i = 0; i < 11; ++i)
        putU32(out, 0);
    // Pixel format.
    putU32(out, 32);
    uint32_t flags = kind == DdsKind::LUMINANCE_ALPHA ? PF_LUMINANCE | PF_ALPHAPIXELS
                     : kind == DdsKind::BGRA32        ? PF_RGB | PF_ALPHAPIXELS
                                                      : PF_RGB;
    putU32(out, flags);
    putU32(out, 0); // no four-character code
    putU32(out, static_cast<uint32_t>(pixelBytes(kind) * 8));
    // Grey uses the red mask alone and alpha the high byte, matching the two bytes putPixel
    // writes.
    if (kind == DdsKind::LUMINANCE_ALPHA) {
        putU32(out, 0xFF);
        putU32(out, 0);
        putU32(out, 0);
        putU32(out, 0xFF00);
    } else {
        putU32(out, 0xFF0000);
        putU32(out, 0xFF00);
        putU32(out, 0xFF);
        putU32(out, kind == DdsKind::BGRA32 ? 0xFF000000u : 0u);
    }
    putU32(out, CAPS_TEXTURE | (mipmaps ? CAPS_COMPLEX | CAPS_MIPMAP : 0));
    for (int i = 0; i < 4; ++i)
        putU32(out, 0);
    // A working copy, replaced by its half after each level is written; the levels follow each
    // other without gaps, largest first.
    Picture level = top;
    for (int l = 0; l < levels; ++l) {
        for (int y = 0; y < level.height; ++y)
            for (int x = 0; x < level.width; ++x)
                putPixel(out, level.at(x, y), kind);
        // Skipped after the last level, whose half would not be used.
        if (l + 1 < levels)
            level = level.half();
    }
    return out;
}

std::string encodeBmp(const Picture& picture) {
    // Rounds a row up to a multiple of four: 5 pixels take 15 bytes, stored as 16, while 64 pixels
    // take 192 and need no padding.
    const uint32_t rowBytes = (static_cast<uint32_t>(picture.width) * 3 + 3) & ~3u;
    const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(picture.height);
    std::string out = "BM";
    putU32(out, 14 + 40 + pixelBytes); // file size
    putU32(out, 0);
    putU32(out, 14 + 40); // where the pixels start
    putU32(out, 40);      // the header's size
    putU32(out, static_cast<uint32_t>(picture.width));
    putU32(out, static_cast<uint32_t>(picture.height)); // positive: bottom row first
    // One colour plane, then 24 bits a pixel.
    putU16(out, 1);
    putU16(out, 24);
    putU32(out, 0); // no compression
    putU32(out, pixelBytes);
    putU32(out, 2835); // 72 dots per inch
    putU32(out, 2835);
    putU32(out, 0);
    putU32(out, 0);
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const float* c = picture.at(x, y);
            // Channels run from blue down to red, the order a 24-bit BMP stores.
            for (int k = 2; k >= 0; --k)
                out += static_cast<char>(byteOf(c[k]));
        }
        // Adds 0 to 3 zero bytes, so that the data matches the sizes given in the header.
        out.append(rowBytes - static_cast<uint32_t>(picture.width) * 3, '\0');
    }
    return out;
}
