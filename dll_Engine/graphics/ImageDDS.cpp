#include "foundation/File.h"
#include "graphics/Image.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Our reader of DDS files: the levels of the first surface, uncompressed or
// DXT1/3/5, flipped so that the bottom row comes first. It checks every
// size against what the file holds before it allocates or reads.

namespace {

const int HEADER_SIZE = 124;
// The widest and highest image we read.
const uint32_t MAX_SIDE = 1u << 15;
// A DXT1 image whose header does not say 32 bits a pixel: stored, not flipped.
const int DXT1_UNFLIPPED = 7;

enum {
    PF_ALPHA = 0x2,
    PF_FOURCC = 0x4,
    PF_RGB = 0x40,
    PF_LUMINANCE = 0x20000,
    PF_BUMP_DUDV = 0x80000,
};

uint32_t readU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

struct Layout {
    int format;
    int bpp;
    bool compressed;
};

// The format of the pixel-format fields, in the order the flags are tested;
// false for a format we cannot read.
bool layoutOf(uint32_t flags, const unsigned char* fourCC, uint32_t bits, Layout& out) {
    out.compressed = false;
    if (flags & PF_FOURCC) {
        out.compressed = true;
        if (std::memcmp(fourCC, "DXT1", 4) == 0) {
            // Only a DXT1 that says 32 bits a pixel has its alpha bit in use.
            out.format = bits == 32 ? IMAGEFORMAT_DXT1 : DXT1_UNFLIPPED;
            out.bpp = 3;
        } else if (std::memcmp(fourCC, "DXT3", 4) == 0) {
            out.format = IMAGEFORMAT_DXT3;
            out.bpp = 4;
        } else if (std::memcmp(fourCC, "DXT5", 4) == 0) {
            out.format = IMAGEFORMAT_DXT5;
            out.bpp = 4;
        } else
            return false;
        return true;
    }
    struct Row {
        uint32_t flag, bits;
        int format, bpp;
    };
    static const Row rows[] = {
        {PF_RGB, 24, Image::CODE_BGR, 3},
        {PF_RGB, 32, Image::CODE_BGRA, 4},
        {PF_LUMINANCE, 8, Image::CODE_LUMINANCE, 1},
        {PF_LUMINANCE, 16, Image::CODE_LUMINANCE_ALPHA, 2},
        {PF_ALPHA, 8, Image::CODE_ALPHA, 1},
        {PF_ALPHA, 16, Image::CODE_ALPHA, 2},
        {PF_BUMP_DUDV, 16, Image::CODE_HILO8, 2},
        {PF_BUMP_DUDV, 32, Image::CODE_HILO16, 2},
    };
    static const uint32_t order[] = {PF_RGB, PF_LUMINANCE, PF_ALPHA, PF_BUMP_DUDV};
    for (uint32_t flag : order)
        if (flags & flag) {
            for (const Row& r : rows)
                if (r.flag == flag && r.bits == bits) {
                    out.format = r.format;
                    out.bpp = r.bpp;
                    return true;
                }
            // A known kind with a bit count we do not read: no pixels to show.
            return false;
        }
    return false;
}

int blockBytes(int format) {
    return format == IMAGEFORMAT_DXT1 || format == DXT1_UNFLIPPED ? 8 : 16;
}

// Bytes of the compressed levels, as the flip walks them.
int64_t compressedBytes(int width, int height, int levels, int blockSize) {
    int64_t total = 0, w = width, h = height;
    for (int level = 0; level < levels; ++level) {
        if (!w && !h)
            break;
        w = w ? w : 1;
        h = h ? h : 1;
        total += blockSize * ((w + 3) / 4) * ((h + 3) / 4);
        w >>= 1;
        h >>= 1;
    }
    return total;
}

// Bytes of the uncompressed levels the reader fills: a level with a side of
// 0 ends them.
int64_t uncompressedBytes(int width, int height, int levels, int pixelBytes) {
    int64_t total = 0, w = width, h = height;
    for (int level = 0; level < levels && w && h; ++level, w >>= 1, h >>= 1)
        total += w * h * pixelBytes;
    return total;
}

// Reverses the pixel rows of one 4 x 4 block.
void flipColourBlock(uint8_t* b) {
    std::swap(b[4], b[7]);
    std::swap(b[5], b[6]);
}

void flipBlock(uint8_t* b, int format) {
    if (format == IMAGEFORMAT_DXT1) {
        flipColourBlock(b);
        return;
    }
    if (format == IMAGEFORMAT_DXT3) {
        std::swap(b[0], b[6]);
        std::swap(b[1], b[7]);
        std::swap(b[2], b[4]);
        std::swap(b[3], b[5]);
    } else {
        // 48 bits of 3-bit alpha indices, 12 bits a row.
        uint64_t bits = 0;
        for (int i = 0; i < 6; ++i)
            bits |= static_cast<uint64_t>(b[2 + i]) << (8 * i);
        uint64_t flipped = 0;
        for (int r = 0; r < 4; ++r)
            flipped |= ((bits >> (12 * r)) & 0xFFF) << (12 * (3 - r));
        for (int i = 0; i < 6; ++i)
            b[2 + i] = static_cast<uint8_t>(flipped >> (8 * i));
    }
    flipColourBlock(b + 8);
}

// Flips every level's block rows in place: the rows of each block are
// reversed and block row r trades places with its mirror.
void flipCompressed(uint8_t* data, int width, int height, int levels, int format) {
    int bs = blockBytes(format);
    int w = width, h = height;
    size_t offset = 0;
    std::vector<uint8_t> scratch;
    for (int level = 0; level < levels; ++level) {
        if (!w && !h)
            break;
        w = w ? w : 1;
        h = h ? h : 1;
        int perRow = w / 4, rows = h / 4;
        size_t rowBytes = static_cast<size_t>((w + 3) / 4) * bs;
        uint8_t* level0 = data + offset;
        for (int r = 0; perRow > 0 && r < (rows + 1) / 2; ++r) {
            uint8_t* top = level0 + rowBytes * r;
            uint8_t* bottom = level0 + rowBytes * (rows - 1 - r);
            for (int i = 0; i < perRow; ++i) {
                flipBlock(top + i * bs, format);
                if (bottom != top)
                    flipBlock(bottom + i * bs, format);
            }
            if (bottom != top) {
                scratch.assign(top, top + static_cast<size_t>(perRow) * bs);
                std::memmove(top, bottom, static_cast<size_t>(perRow) * bs);
                std::memcpy(bottom, scratch.data(), scratch.size());
            }
        }
        offset += rowBytes * static_cast<size_t>((h + 3) / 4);
        w >>= 1;
        h >>= 1;
    }
}

} // namespace

bool Image::readDDS(const char* path, Image* image) {
    File f(path, File::READ, File::BINARY);
    if (!f.isOpen())
        return false;
    unsigned char magic[4];
    unsigned char header[HEADER_SIZE];
    if (f.read(magic, 1, 4) != 4 || std::strncmp(reinterpret_cast<char*>(magic), "DDS ", 4) != 0 ||
        f.read(header, 1, HEADER_SIZE) != HEADER_SIZE)
        return false;
    uint32_t height = readU32(header + 8), width = readU32(header + 12), levels = readU32(header + 24);
    Layout layout;
    if (!layoutOf(readU32(header + 76), header + 80, readU32(header + 84), layout))
        return false;
    if (width == 0 || height == 0 || width > MAX_SIDE || height > MAX_SIDE)
        return false;
    int levelCount = levels ? static_cast<int>(std::min(levels, 64u)) : 1;
    int64_t rest = static_cast<int64_t>(f.getSize()) - 4 - HEADER_SIZE;
    // What the levels take, checked against the file before anything is
    // allocated: a header may claim any size.
    int64_t needed = layout.compressed
                         ? compressedBytes(static_cast<int>(width), static_cast<int>(height), levelCount,
                                           blockBytes(layout.format))
                         : uncompressedBytes(static_cast<int>(width), static_cast<int>(height), levelCount,
                                             layout.bpp * (layout.format == CODE_HILO16 ? 2 : 1));
    if (needed > rest || needed > MAX_SIZE)
        return false;
    if (!image->create(static_cast<int>(width), static_cast<int>(height), layout.bpp, levelCount,
                       layout.compressed ? IMAGEFORMAT_RGBA : static_cast<ImageFormat>(layout.format)))
        return false;
    image->format = layout.format;
    image->compressed = layout.compressed;

    if (!layout.compressed) {
        uint8_t* out = image->data.data();
        int64_t w = image->width, h = image->height;
        for (int level = 0; level < image->mipLevels && w && h; ++level, w >>= 1, h >>= 1) {
            // Rows go in from the last up: the file's top row ends at the bottom.
            size_t row = static_cast<size_t>(image->levelBytes(static_cast<int>(w), 1));
            for (int64_t r = h - 1; r >= 0; --r)
                if (f.read(out + row * static_cast<size_t>(r), 1, static_cast<int>(row)) !=
                    static_cast<int>(row)) {
                    image->release();
                    return false;
                }
            out += row * static_cast<size_t>(h);
        }
        return true;
    }

    // Small levels take a whole block each: room for all of them.
    int64_t room = std::max<int64_t>(needed, image->size);
    image->data.resize(static_cast<size_t>(room));
    int64_t want = std::min(rest, room);
    int got = f.read(image->data.data(), 1, static_cast<int>(want));
    if (got < needed) {
        image->release();
        return false;
    }
    image->size = got;
    if (layout.format != DXT1_UNFLIPPED)
        flipCompressed(image->data.data(), image->width, image->height, image->mipLevels, layout.format);
    return true;
}
