/*
 * Checks how fonts turn text into glyph numbers and glyph numbers into widths. Glyph lookup and
 * UTF-8 decoding are tested as plain static calls. The other font tests go through a fixture that
 * writes a small texture and a width file and then loads them through a fresh manager and the
 * in-memory renderer. Expected widths follow one rule, (spacing + glyph width) / cell width, where
 * spacing and glyph width are both halved when the reduced texture is picked.
 */
#include "GraphicsFixtures.h"
#include "RunTree.h"
#include "TestGameFlow.h"
#include "drivers/IWindow.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "graphics/memory/MemoryRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A window whose width is the one property a test can choose: the setters do nothing and the
// height stays 1024.
class SizedWindow : public IWindow {
public:
    explicit SizedWindow(int w) : width(w) {}
    void setTitle(const char*) override {}
    const char* getTitle() override { return ""; }
    void show() override {}
    void hide() override {}
    void setSize(int, int) override {}
    void setPosition(int, int) override {}
    int getWidth() override { return width; }
    int getHeight() override { return 1024; }
    bool isWindowed() override { return true; }
    void setWindowed(bool) override {}
    void setIcon(void*, int) override {}
    unsigned getHandle() override { return 0; }
    int width;
};

// The pixel data is four bytes a pixel to match the 32 in the format, so a 32 by 64 texture
// carries 8192 bytes.
std::string glyphTexture(int w, int h) {
    return makeDds((uint32_t)w, (uint32_t)h, 1, {0x40, "", 32}, std::string((size_t)(w * h * 4), '\x7f'));
}

// Width numbers g % 7 for 600 glyphs: more than the font holds.
std::string widthFile() {
    std::string text;
    for (int g = 0; g < 600; ++g)
        text += std::to_string(g % 7) + " ";
    return text;
}

class Fonts : public ::testing::Test {
protected:
    void SetUp() override {
        tree.write("data/resources/fonts/plain.dds", glyphTexture(32, 64));
        tree.write("data/resources/fonts/plain.fnt", widthFile());
    }
    // A font through a manager of its own, so every case loads afresh.
    Font* font(const char* name) {
        // The new manager is built before reset destroys the old one, and the handle is
        // overwritten next, so a Font pointer from an earlier call should not be used after this.
        fonts.reset(new FontManager());
        handle = fonts->create(name);
        return fonts->getResource(handle);
    }

    RunTree tree;
    MemoryRenderer renderer;
    std::unique_ptr<FontManager> fonts;
    ResourceHandle<Font> handle;
};

TEST(FontGlyphs, CodeUnitsMapToTheirGlyphs) {
    // Glyph numbers close up the gaps between the supported ranges: 'A' is 0x41 - 0x20 = 33, and
    // 0x44F lies 63 after 0x410 just as 358 lies 63 after 295. A code without a glyph, such as
    // 0x100 or 0x20AC, gives 0, the number of the space.
    struct Case {
        unsigned unit;
        int glyph;
    } cases[] = {
        {' ', 0},     {'!', 1},      {'A', 33},     {0xFF, 223},   {0x100, 0},   {0x102, 224}, {0x141, 244},
        {0x17E, 275}, {0x2C7, 276},  {0x401, 281},  {0x40D, 0},    {0x410, 295}, {0x44F, 358}, {0x451, 359},
        {0x45F, 372}, {0x2116, 373}, {0x2569, 417}, {0x25A0, 429}, {0x20AC, 0},  {0xFFFF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Font::glyphIndex(c.unit), c.glyph) << std::hex << c.unit;
}

TEST(FontGlyphs, Utf8DecodesToOneGlyphPerCodeUnit) {
    // Broken input is not dropped: a byte that cannot be decoded gives a glyph 0 of its own, so
    // the overlong pair gives two and the encoded surrogate three. The cut sequence is written as
    // two literals because an A directly after \x82 would be read as another hex digit of the
    // escape.
    struct Case {
        const char* what;
        const char* text;
        std::vector<int> glyphs;
    } cases[] = {
        {"ASCII", "Az~", {33, 90, 94}},
        {"Latin-1 and Cyrillic", "\xC3\x84\xD0\x96\xD1\x91", {164, 301, 359}},
        {"Latin Extended", "\xC5\x81\xC5\xBE", {244, 275}},
        {"unmapped three-byte", "\xE2\x82\xAC", {0}},
        {"four bytes become a surrogate pair", "\xF0\x9F\x98\x80!", {0, 0, 1}},
        {"lone lead byte", "\xC3", {0}},
        {"overlong form", "\xC0\xAF", {0, 0}},
        {"cut sequence before ASCII",
         "\xE2\x82"
         "A",
         {0, 0, 33}},
        {"surrogate written in UTF-8", "\xED\xA0\x80", {0, 0, 0}},
        {"empty", "", {}},
    };
    // One result object serves every case, so a conversion has to replace the former glyphs and
    // not add to them.
    MStringIndices out;
    for (const Case& c : cases) {
        EXPECT_TRUE(Font::ConvertUTF8ToIndices(c.text, out));
        std::vector<int> got(out.GetIndices(), out.GetIndices() + out.GetSize());
        EXPECT_EQ(got, c.glyphs) << c.what;
    }
    EXPECT_TRUE(Font::ConvertUTF8ToIndices(nullptr, out));
    EXPECT_EQ(out.GetSize(), 0u);
}

TEST_F(Fonts, WidthsAndMeasuring) {
    Font* f = font("plain");
    ASSERT_NE(f, nullptr);
    // The cell size fits a grid of 16 columns and 32 rows, 512 glyphs in all: 32 / 16 = 2 and 64 /
    // 32 = 2.
    EXPECT_EQ(f->getCellWidth(), 2);
    EXPECT_EQ(f->getCellHeight(), 2);
    EXPECT_EQ(f->getSpacing(), 6);
    EXPECT_FLOAT_EQ(f->getSize(), 1.0f);
    EXPECT_FALSE(f->getHTex().isNull());
    // (spacing + width) / cell width.
    EXPECT_FLOAT_EQ(f->getSpaceWidth(), 3.0f);
    EXPECT_FLOAT_EQ(f->calcWidth("A"), 5.5f);                  // glyph 33, width 5
    EXPECT_FLOAT_EQ(f->calcWidth("\xD0\x96"), 3.0f);           // glyph 301, width 0
    EXPECT_FLOAT_EQ(f->calcWidth("\xC5\x81"), (6 + 6) / 2.0f); // glyph 244, width 6
    EXPECT_FLOAT_EQ(f->calcWidth("\xE2\x82\xAC"), 3.0f);       // unmapped: a space
    EXPECT_FLOAT_EQ(f->glyphWidth(511), (6 + 511 % 7) / 2.0f); // the 512th number is the last kept
    EXPECT_FLOAT_EQ(f->calcWidth(""), 0.0f);
    // The second argument limits how many characters are measured: zero or less measures none, and
    // 9 stops at the end of the text. B is glyph 34 with width 34 % 7 = 6, so it adds (6 + 6) / 2
    // = 6.
    EXPECT_FLOAT_EQ(f->calcWidth("AB", 0), 0.0f);
    EXPECT_FLOAT_EQ(f->calcWidth("AB", -3), 0.0f);
    EXPECT_FLOAT_EQ(f->calcWidth("AB", 1), 5.5f);
    EXPECT_FLOAT_EQ(f->calcWidth("AB", 9), 5.5f + 6.0f);
    EXPECT_FLOAT_EQ(f->calcWidth("AB"), 11.5f);
}

TEST_F(Fonts, FitStopsWhereTheSumReachesTheWidth) {
    Font* f = font("plain");
    ASSERT_NE(f, nullptr);
    // Each A is 5.5 wide, so the sums are 5.5, 11 and 16.5. A character fits only while the sum
    // stays below the width: 5.5 holds none and 5.6 holds one. The scale multiplies the sums, so
    // at scale 2 the first A already needs more than 11.
    struct Case {
        float width;
        float scale;
        int fit;
    } cases[] = {{1, 1, 0},     {5.5f, 1, 0}, {5.6f, 1, 1}, {16.4f, 1, 2},
                 {16.5f, 1, 2}, {100, 1, 3},  {11, 2, 0},   {11.1f, 2, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(f->calcFit("AAA", c.width, c.scale), c.fit) << c.width << " x" << c.scale;
    EXPECT_EQ(f->calcFit("", 1, 1), 0);
}

TEST_F(Fonts, WidthFileRules) {
    tree.write("data/resources/fonts/odd.dds", glyphTexture(32, 64));
    // Split at spaces this gives three pieces, as the double space makes no empty one. The first
    // is read as 4 up to its line break, and glyph 3, which has no number left, gets width 0.
    tree.write("data/resources/fonts/odd.fnt", "4\n8 x  2");
    Font* f = font("odd");
    ASSERT_NE(f, nullptr);
    // A line break does not separate numbers; a piece that is no number is -1.
    EXPECT_FLOAT_EQ(f->glyphWidth(0), (6 + 4) / 2.0f);
    EXPECT_FLOAT_EQ(f->glyphWidth(1), (6 - 1) / 2.0f);
    EXPECT_FLOAT_EQ(f->glyphWidth(2), (6 + 2) / 2.0f);
    EXPECT_FLOAT_EQ(f->glyphWidth(3), 3.0f);

    tree.write("data/resources/fonts/bare.dds", glyphTexture(32, 64));
    Font* bare = font("bare");
    ASSERT_NE(bare, nullptr) << "a font without widths is all spacing";
    EXPECT_FLOAT_EQ(bare->calcWidth("AB"), 6.0f);
}

TEST_F(Fonts, FontsWithoutUsableGlyphsAreRefused) {
    // With 16 columns and 32 rows, a width of 8 or a height of 16 leaves cells of less than one
    // pixel. The other two names fail for want of a texture and for being null.
    tree.write("data/resources/fonts/narrow.dds", glyphTexture(8, 64));
    tree.write("data/resources/fonts/narrow.fnt", "5 5 5");
    tree.write("data/resources/fonts/flat.dds", glyphTexture(32, 16));
    tree.write("data/resources/fonts/lost.fnt", "5 5 5");
    for (const char* name : std::vector<const char*>{"narrow", "flat", "lost", nullptr}) {
        EXPECT_EQ(font(name), nullptr) << (name ? name : "null");
        EXPECT_TRUE(handle.isNull());
    }
}

TEST_F(Fonts, ReducedTextureOnlyForSmallWindows) {
    tree.write("data/resources/fonts/plain_low.dds", glyphTexture(16, 32));
    // The case without the reduced texture has to stay last, because it deletes the file and
    // nothing writes it again.
    struct Case {
        int windowWidth;
        bool lowExists;
        int spacing;
        float widthOfA;
    } cases[] = {
        {1024, true, 3, (3 + 2.5f) / 1}, // halved widths over cells of 1 pixel
        {800, true, 3, 5.5f},
        {1280, true, 6, 5.5f},
        {1024, false, 6, 5.5f},
    };
    for (const Case& c : cases) {
        // Declared before the system that points to it, so the window is destroyed after it.
        SizedWindow window(c.windowWidth);
        TestSystem system(&window);
        if (!c.lowExists)
            std::remove(tree.path("data/resources/fonts/plain_low.dds").c_str());
        Font* f = font("plain");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getSpacing(), c.spacing) << c.windowWidth;
        EXPECT_FLOAT_EQ(f->calcWidth("A"), c.widthOfA) << c.windowWidth;
    }
}

TEST(FontManagerLife, InitAndShutdown) {
    ASSERT_TRUE(FontManager::init());
    FontManager* first = FontManager::manager;
    // A second init succeeds but keeps the manager that is already there.
    EXPECT_TRUE(FontManager::init());
    EXPECT_EQ(FontManager::manager, first);
    FontManager::shutdown();
    EXPECT_EQ(FontManager::manager, nullptr);
}

} // namespace
