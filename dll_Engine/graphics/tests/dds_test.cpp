/*
 * Checks how Image::load reads DDS files, which makeDds builds in memory and the fixture writes to
 * a RunTree. The files hold their top row first, while the loaded buffer normally starts with the
 * bottom row, so most tests compare against rows reversed by hand. Compressed data needs both the
 * order of block rows and the index rows inside each block reversed. The remaining tests cover the
 * sizes of mip chains and the refusal of damaged or oversized files.
 */
#include "GraphicsFixtures.h"
#include "RunTree.h"
#include "graphics/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Flag bits of the pixel format in the DDS header. They can be combined, and the reader's order of
// testing decides which one wins.
const uint32_t FOURCC = 0x4, RGB = 0x40, LUMINANCE = 0x20000, ALPHA = 0x2, BUMP = 0x80000;

// Rows of a file, top first: row r holds bytes r * 16 + i.
std::string rows(int width, int height, int pixelBytes) {
    // Byte 2 of row 1 is 18. Rows of up to 16 bytes share no values with each other, so a swapped
    // or shifted row shows up in a comparison.
    std::string s;
    for (int r = 0; r < height; ++r)
        for (int i = 0; i < width * pixelBytes; ++i)
            s += static_cast<char>(r * 16 + i);
    return s;
}

class DdsReader : public ::testing::Test {
protected:
    // Writes t.dds but loads t.DDS, so each read also relies on the name and extension matching
    // without regard to letter case. The same file is overwritten each time, which lets a test
    // call this in a loop.
    bool read(const std::string& content, Image& image) {
        tree.write("data/t.dds", content);
        return image.load("../data/t.DDS");
    }
    RunTree tree;
};

TEST_F(DdsReader, EveryUncompressedFormatIsReadBottomRowFirst) {
    // The field bpp is what getBpp reports and pixelBytes is what a pixel really takes. They
    // differ for CODE_HILO16: 3 x 2 pixels need 24 bytes, but sizing by bpp would give 12.
    struct Case {
        uint32_t flags, bits;
        int format, bpp, pixelBytes;
    } cases[] = {
        {RGB, 24, Image::CODE_BGR, 3, 3},
        {RGB, 32, Image::CODE_BGRA, 4, 4},
        {LUMINANCE, 8, Image::CODE_LUMINANCE, 1, 1},
        {LUMINANCE, 16, Image::CODE_LUMINANCE_ALPHA, 2, 2},
        {ALPHA, 8, Image::CODE_ALPHA, 1, 1},
        {ALPHA, 16, Image::CODE_ALPHA, 2, 2},
        {BUMP, 16, Image::CODE_HILO8, 2, 2},
        // Two 16-bit channels: every size counts the pixel twice.
        {BUMP, 32, Image::CODE_HILO16, 2, 4},
        // The flags are tested in order: RGB before luminance.
        {RGB | LUMINANCE, 24, Image::CODE_BGR, 3, 3},
    };
    for (const Case& c : cases) {
        Image image;
        std::string data = rows(3, 2, c.pixelBytes);
        // The header's level count is 0 here, and the image must still report one level. Rows are
        // packed without padding: 3 pixels of 3 bytes take 9 bytes, not 12.
        ASSERT_TRUE(read(makeDds(3, 2, 0, {c.flags, "", c.bits}, data), image)) << c.flags << "/" << c.bits;
        EXPECT_EQ(image.getFormat(), c.format) << c.bits;
        EXPECT_EQ(image.getBpp(), c.bpp) << c.bits;
        EXPECT_FALSE(image.isCompressed());
        EXPECT_EQ(image.getNumMipmaps(), 1);
        ASSERT_EQ(image.getSize(), 3 * 2 * c.pixelBytes);
        std::string got(reinterpret_cast<const char*>(image.getData()), static_cast<size_t>(image.getSize()));
        size_t row = static_cast<size_t>(3 * c.pixelBytes);
        EXPECT_EQ(got.substr(0, row), data.substr(row)) << "the file's last row comes first";
        EXPECT_EQ(got.substr(row), data.substr(0, row));
    }
}

TEST_F(DdsReader, MipLevelsFillTheBufferExactly) {
    std::string data;
    // Each level is filled with its own number, so a byte in the buffer tells which level it came
    // from. The sizes 65536 + 16384 + ... + 1 add up to 87381.
    for (int level = 0, side = 256; level < 9; ++level, side /= 2)
        data += std::string(static_cast<size_t>(side) * side, static_cast<char>(level));
    ASSERT_EQ(data.size(), 87381u);
    Image image;
    ASSERT_TRUE(read(makeDds(256, 256, 9, {LUMINANCE, "", 8}, data), image));
    EXPECT_EQ(image.getNumMipmaps(), 9);
    ASSERT_EQ(image.getSize(), 87381);
    // Level 0 ends at byte 65535, level 1 takes the next 16384 bytes, and the last byte is the
    // single pixel of level 8.
    EXPECT_EQ(image.getData()[65535], 0);
    EXPECT_EQ(image.getData()[65536], 1);
    EXPECT_EQ(image.getData()[65536 + 16384], 2);
    EXPECT_EQ(image.getData()[87380], 8);
}

// A DXT1 block: two colours, then one index byte per pixel row.
std::string dxt1Block(char colour, const char rowsOf[4]) {
    // The explicit length keeps zero bytes in the index rows from ending the string early; rowsOf
    // must therefore point to at least four bytes.
    return std::string{colour, 0, 0, 0} + std::string(rowsOf, 4);
}

TEST_F(DdsReader, Dxt1IsFlippedOnlyWhenItSays32Bits) {
    // 4 x 8: two block rows, one block each.
    const char top[4] = {1, 2, 3, 4}, bottom[4] = {5, 6, 7, 8};
    std::string data = dxt1Block('T', top) + dxt1Block('B', bottom);
    Image plain;
    // With 0 in the bit count the blocks are kept in file order and the format is 7; with 32, as
    // below, they are flipped and the format is IMAGEFORMAT_DXT1. Code that uses the image has to
    // tell the two apart.
    ASSERT_TRUE(read(makeDds(4, 8, 1, {FOURCC, "DXT1", 0}, data), plain));
    EXPECT_EQ(plain.getFormat(), 7);
    EXPECT_TRUE(plain.isCompressed());
    EXPECT_EQ(plain.getBpp(), 3);
    EXPECT_EQ(plain.getSize(), 16);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(plain.getData()), 16), data);

    Image flipped;
    ASSERT_TRUE(read(makeDds(4, 8, 1, {FOURCC, "DXT1", 32}, data), flipped));
    EXPECT_EQ(flipped.getFormat(), IMAGEFORMAT_DXT1);
    // Flipping swaps the two blocks and reverses the four index bytes in each, so the index rows
    // run 8 down to 1. The colour bytes stay as they are, since they serve the whole block.
    const char topFlipped[4] = {4, 3, 2, 1}, bottomFlipped[4] = {8, 7, 6, 5};
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(flipped.getData()), 16),
              dxt1Block('B', bottomFlipped) + dxt1Block('T', topFlipped));
}

TEST_F(DdsReader, Dxt3AndDxt5BlocksHaveTheirRowsReversed) {
    // DXT3: 2 alpha bytes a row, then a colour block.
    const std::string alpha("\0\1\2\3\4\5\6\7", 8), alphaFlipped("\6\7\4\5\2\3\0\1", 8);
    std::string dxt3 = alpha + dxt1Block('C', "\x0a\x0b\x0c\x0d");
    Image a;
    ASSERT_TRUE(read(makeDds(4, 4, 1, {FOURCC, "DXT3", 0}, dxt3), a));
    EXPECT_EQ(a.getFormat(), IMAGEFORMAT_DXT3);
    EXPECT_EQ(a.getBpp(), 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.getData()), 16),
              alphaFlipped + dxt1Block('C', "\x0d\x0c\x0b\x0a"));

    // DXT5: two alpha values, 12 bits of indices a row (rows 0x123, 0x456,
    // 0x789, 0xabc), then a colour block. One block row: reversed in place.
    uint64_t bits = 0x123ull | 0x456ull << 12 | 0x789ull << 24 | 0xabcull << 36;
    // Rows of 12 bits do not start on byte boundaries, so swapping bytes cannot reverse them. The
    // first three index bytes go from 23 61 45 to bc 9a 78 in hex.
    uint64_t want = 0xabcull | 0x789ull << 12 | 0x456ull << 24 | 0x123ull << 36;
    // Stores the 48 index bits lowest byte first, after two alpha values that the flip must leave
    // alone.
    auto block = [](uint64_t indices) {
        std::string s{'\x10', '\x20'};
        for (int i = 0; i < 6; ++i)
            s += static_cast<char>(indices >> (8 * i));
        return s;
    };
    Image b;
    ASSERT_TRUE(
        read(makeDds(4, 4, 1, {FOURCC, "DXT5", 0}, block(bits) + dxt1Block('C', "\x01\x02\x03\x04")), b));
    EXPECT_EQ(b.getFormat(), IMAGEFORMAT_DXT5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.getData()), 16),
              block(want) + dxt1Block('C', "\x04\x03\x02\x01"));

    // A level less than 4 pixels high is left as it is.
    std::string low =
        block(bits) + dxt1Block('C', "\x01\x02\x03\x04") + block(bits) + dxt1Block('D', "\x05\x06\x07\x08");
    Image c;
    ASSERT_TRUE(read(makeDds(8, 2, 1, {FOURCC, "DXT5", 0}, low), c));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.getData()), 32), low);
}

TEST_F(DdsReader, CompressedMipLevelsTakeAWholeBlockEachAtLeast) {
    // 8 x 8 DXT1 with 4 levels: 32 + 8 + 8 + 8 bytes.
    std::string data(56, '\x55');
    Image image;
    ASSERT_TRUE(read(makeDds(8, 8, 4, {FOURCC, "DXT1", 32}, data), image));
    EXPECT_EQ(image.getNumMipmaps(), 4);
    // A lower bound only: the buffer may be larger than the 56 bytes of the levels.
    EXPECT_GE(image.getSize(), 56);
    // A 1 x 1 image still holds its one block.
    Image tiny;
    ASSERT_TRUE(read(makeDds(1, 1, 1, {FOURCC, "DXT5", 0}, std::string(16, '\x11')), tiny));
    EXPECT_EQ(tiny.getSize(), 16);
}

TEST_F(DdsReader, BrokenFilesAreRefused) {
    // These cases need a false result from load, not a partly filled image reported as success. In
    // "levels missing" the file has 64 bytes where three levels need 64 + 16 + 4 = 84. In "huge
    // RGBA" the first level alone takes 2^32 bytes, which wraps to 0 in 32 bits and would make a
    // 64-byte file look long enough.
    struct Case {
        const char* what;
        std::string content;
    } cases[] = {
        {"no signature", "DDX " + makeDds(2, 2, 1, {RGB, "", 24}, rows(2, 2, 3)).substr(4)},
        {"cut header", makeDds(2, 2, 1, {RGB, "", 24}, "").substr(0, 60)},
        {"unknown code", makeDds(4, 4, 1, {FOURCC, "ATI2", 0}, std::string(16, 0))},
        // Once reported as success with 0 bytes a pixel.
        {"RGB of 16 bits", makeDds(2, 2, 1, {RGB, "", 16}, rows(2, 2, 2))},
        {"no known flag", makeDds(2, 2, 1, {0x1000, "", 8}, rows(2, 2, 1))},
        {"pixels missing", makeDds(4, 4, 1, {RGB, "", 32}, rows(4, 3, 4))},
        {"levels missing", makeDds(4, 4, 3, {RGB, "", 32}, rows(4, 4, 4))},
        {"blocks missing", makeDds(8, 8, 1, {FOURCC, "DXT5", 0}, std::string(48, 0))},
        // Sizes that overflowed 32 bits.
        {"huge RGBA", makeDds(32768, 32768, 16, {RGB, "", 32}, std::string(64, 0))},
        {"huge DXT", makeDds(32768, 32768, 16, {FOURCC, "DXT3", 0}, std::string(64, 0))},
        {"too wide", makeDds(0x80000000u, 1, 1, {LUMINANCE, "", 8}, std::string(64, 0))},
        {"no height", makeDds(4, 0, 1, {LUMINANCE, "", 8}, std::string(64, 0))},
    };
    for (const Case& c : cases) {
        Image image;
        EXPECT_FALSE(read(c.content, image)) << c.what;
    }
    // A file that does not exist gives the same plain false as a broken one.
    Image image;
    EXPECT_FALSE(image.load("../data/missing.dds"));
}

} // namespace
