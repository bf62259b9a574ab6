/*
 * Checks how Image lays out and fills its pixel buffer, translates formats, flips, scales, saves
 * and loads, and how it derives Phong tables and normal maps. Most expectations are exact bytes
 * worked out by hand, so a change of layout, row order or rounding shows up here. Each test builds
 * its own images and depends on no other test. The one that goes to disk sets up a RunTree before
 * it saves.
 */
#include "RunTree.h"
#include "graphics/Image.h"
#include "platform/ImageFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(Image, BufferHoldsEveryLevel) {
    struct Case {
        int w, h, bpp, levels;
        ImageFormat format;
        int size;
    } cases[] = {
        {256, 256, 1, 9, IMAGEFORMAT_LUMINANCE, 87381},
        {4, 4, 4, 3, IMAGEFORMAT_RGBA, 64 + 16 + 4},
        // Once a side is gone the further levels add nothing.
        {4, 1, 1, 3, IMAGEFORMAT_LUMINANCE, 4},
        {3, 2, 3, 1, IMAGEFORMAT_BGR, 18},
        // Two 16-bit channels count every pixel twice.
        {2, 2, 2, 1, IMAGEFORMAT_HILO16, 16},
        // Levels past 1 x 1 hold nothing.
        {2, 2, 1, 40, IMAGEFORMAT_ALPHA, 5},
    };
    // A level halves both sides, so 256 x 256 with nine levels takes 65536 + 16384 + ... + 1 =
    // 87381 bytes. The last byte is read because it shows that the fill value 128 reaches the end
    // of the smallest level.
    for (const Case& c : cases) {
        Image image;
        ASSERT_TRUE(image.create(c.w, c.h, c.bpp, c.levels, c.format));
        EXPECT_EQ(image.getSize(), c.size) << c.w << "x" << c.h;
        EXPECT_EQ(image.getData()[c.size - 1], 128);
    }
    // A zero side, five bytes per pixel and an oversized buffer are refused, and the image stays
    // empty. 65536 x 65536 x 4 is 2^34, which wraps to 0 in 32-bit arithmetic, so a check on the
    // wrapped product would miss it.
    Image bad;
    EXPECT_FALSE(bad.create(0, 4, 1, 1, IMAGEFORMAT_ALPHA));
    EXPECT_FALSE(bad.create(4, 4, 5, 1, IMAGEFORMAT_RGBA));
    EXPECT_FALSE(bad.create(65536, 65536, 4, 1, IMAGEFORMAT_RGBA)) << "beyond the largest buffer";
    EXPECT_FALSE(bad.hasData());
}

TEST(Image, FormatCodes) {
    const int codes[] = {0x1907, 0x80E0, 0x1908, 0x80E1, 0x803C, 0x1909,
                         0x190A, 0x0706, 0x0708, 0x070A, 0x885F, 0x86FA};
    for (int f = 1; f <= 12; ++f)
        EXPECT_EQ(Image::formatCode(f), codes[f - 1]) << f;
    // A value outside the enum's 1 to 12 comes back unchanged, so a code may be passed where an
    // enum value is expected.
    EXPECT_EQ(Image::formatCode(0x1906), 0x1906);
    Image image;
    image.create(1, 1, 3, 1, IMAGEFORMAT_BGR);
    EXPECT_EQ(image.getFormat(), 0x80E0);
}

TEST(Image, FlipReversesTheBaseLevelsRows) {
    Image image;
    ASSERT_TRUE(image.create(2, 3, 1, 2, IMAGEFORMAT_LUMINANCE));
    // The base level takes six bytes in rows of two; the 9 is the 1 x 1 second level, which has to
    // stay where it is.
    const unsigned char bytes[] = {1, 2, 3, 4, 5, 6, 9};
    image.setData(bytes);
    image.flipVertical();
    const std::vector<uint8_t> want = {5, 6, 3, 4, 1, 2, 9};
    EXPECT_EQ(std::vector<uint8_t>(image.getData(), image.getData() + 7), want);
    Image copy(image);
    EXPECT_EQ(std::vector<uint8_t>(copy.getData(), copy.getData() + 7), want);
    image.release();
    EXPECT_FALSE(image.hasData());
    image.flipVertical(); // nothing to flip
}

TEST(Image, ScalesThroughDevil) {
    Image image;
    ASSERT_TRUE(image.create(5, 3, 3, 1, IMAGEFORMAT_RGB));
    // Sizes are cut, not rounded: 5 x 0.5 = 2.5 gives 2 and 3 x 0.5 = 1.5 gives 1. The caller owns
    // the returned image.
    std::unique_ptr<Image> half(Image::scale(image, 0.5f));
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->getWidth(), 2);
    EXPECT_EQ(half->getHeight(), 1);
    EXPECT_EQ(half->getBpp(), 3);
    EXPECT_EQ(half->getFormat(), 0x1907);
    EXPECT_EQ(half->getSize(), 6);
    EXPECT_EQ(half->getData()[0], 128);
    // An int argument selects the overload that caps each side on its own: 5 becomes 4, while 3
    // stays 3 instead of shrinking in proportion.
    std::unique_ptr<Image> capped(Image::scale(image, 4));
    ASSERT_NE(capped, nullptr);
    EXPECT_EQ(capped->getWidth(), 4);
    EXPECT_EQ(capped->getHeight(), 3);
    // Signed two-channel data scales too.
    Image hilo;
    ASSERT_TRUE(hilo.create(4, 4, 2, 1, IMAGEFORMAT_HILO8));
    std::unique_ptr<Image> small(Image::scale(hilo, 2, 2));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->getFormat(), 0x885F);
    EXPECT_EQ(small->getSize(), 8);
    EXPECT_EQ(Image::scale(image, 0, 3), nullptr);
}

TEST(Image, SavesAndLoadsBottomRowFirst) {
    RunTree tree;
    Image image;
    ASSERT_TRUE(image.create(2, 2, 3, 1, IMAGEFORMAT_RGB));
    // Bottom row red, top row blue.
    const unsigned char bytes[] = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255};
    image.setData(bytes);
    ASSERT_TRUE(image.save("../out.png"));
    int w = 0, h = 0;
    std::vector<uint8_t> topFirst;
    // Reading the file without Image matters: if save and load both forgot to flip, the round trip
    // below would still match. Index 2 is the blue of the first pixel.
    ASSERT_TRUE(platform::loadImageRgb("../out.png", &w, &h, topFirst));
    EXPECT_EQ(topFirst[2], 255) << "the file's first row is the top one";
    Image back;
    ASSERT_TRUE(back.load("../out.png"));
    EXPECT_EQ(back.getWidth(), 2);
    EXPECT_EQ(back.getBpp(), 3);
    EXPECT_EQ(back.getFormat(), 0x1907);
    EXPECT_EQ(back.getNumMipmaps(), 1);
    EXPECT_EQ(std::vector<uint8_t>(back.getData(), back.getData() + 12),
              std::vector<uint8_t>(bytes, bytes + 12));
    EXPECT_FALSE(back.load("../no-extension"));
    EXPECT_FALSE(back.load("../missing.png"));
}

TEST(Image, PhongLookups) {
    Image line;
    // Each texel holds x and x^2 scaled by 255 and cut: for x = 0.25 that is 63.75 to 63 and 15.94
    // to 15.
    ASSERT_TRUE(Image::createPhongLookup1D(&line, 2, 5));
    EXPECT_EQ(line.getFormat(), 0x190A);
    EXPECT_EQ(std::vector<uint8_t>(line.getData(), line.getData() + 10),
              (std::vector<uint8_t>{0, 0, 63, 15, 127, 63, 191, 143, 255, 255}));
    Image square;
    ASSERT_TRUE(Image::createPhongLookup(&square, 3, 3));
    EXPECT_EQ(square.getWidth(), 3);
    EXPECT_EQ(square.getHeight(), 3);
    // Row 1, column 2: x = 1, y^3 = 0.125.
    const uint8_t* p = square.getData() + (1 * 3 + 2) * 2;
    // The stored byte is 0.125 x 255 = 31.875, cut to 31.
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 31);
    Image zero;
    ASSERT_TRUE(Image::createPhongLookup1D(&zero, 0, 2));
    EXPECT_EQ(zero.getData()[1], 255);
    EXPECT_EQ(zero.getData()[3], 255);
    ASSERT_TRUE(Image::createPhongLookup1D(&zero, -2, 2)); // a power of 0 below 0 is cut
    EXPECT_EQ(zero.getData()[1], 255);
    EXPECT_EQ(zero.getData()[3], 255);
}

TEST(Image, NormalMapsFromHeights) {
    Image flat;
    ASSERT_TRUE(flat.create(4, 2, 1, 1, IMAGEFORMAT_LUMINANCE));
    Image out;
    ASSERT_TRUE(Image::convertToNormalmap(&flat, &out, 5.0f));
    EXPECT_EQ(out.getFormat(), 0x1908);
    // The levels are 4 x 2, 2 x 1 and 1 x 1. getMipmap counts from the first level below the base,
    // so index 1 is the last one and index 2 gives null.
    EXPECT_EQ(out.getNumMipmaps(), 3);
    for (int i = 0; i < 8; ++i) {
        const uint8_t* p = out.getData() + i * 4;
        EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{128, 128, 255, 255}));
    }
    ASSERT_NE(out.getMipmap(1), nullptr);
    EXPECT_EQ(out.getMipmap(2), nullptr);
    Image* last = out.getMipmap(1);
    EXPECT_EQ(last->getWidth(), 1);
    EXPECT_EQ(last->getHeight(), 1);
    EXPECT_EQ(last->getData()[0], 128);
    EXPECT_EQ(last->getData()[3], 255) << "the normals agree";

    // A step up to the right: the normal leans left, the edge wraps around.
    Image step;
    ASSERT_TRUE(step.create(2, 1, 1, 1, IMAGEFORMAT_LUMINANCE));
    const unsigned char heights[] = {0, 255};
    step.setData(heights);
    // The height difference of 1 tilts the normal by 45 degrees, so x and z are 0.7071 in size:
    // 128 + 89.8 is cut to 217 and 128 - 89.8 to 38.
    ASSERT_TRUE(Image::convertToNormalmap(&step, &out, 1.0f));
    EXPECT_EQ(std::vector<uint8_t>(out.getData(), out.getData() + 8),
              (std::vector<uint8_t>{217, 128, 217, 255, 38, 128, 217, 255}));
    EXPECT_FALSE(Image::convertToNormalmap(&out, "../none.png", 1.0f));
}

} // namespace
