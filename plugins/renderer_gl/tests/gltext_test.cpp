/*
 * Draws text with the GL renderer and checks single pixels of the grabbed frame. The fixture makes
 * up its own font, a texture with one lit glyph and a table of widths, and writes both into the
 * run tree before the FontManager loads them, so in text without a background a bright pixel means
 * an A. Both tests draw through frame(), which maps 1280 x 1024 virtual units onto the 64 x 48
 * window, 20 x 21.3 units a pixel, and also check the height that the drawing call returns.
 */
#include "GLTestWindow.h"
#include "GraphicsFixtures.h"
#include "SimFramework.h"
#include "foundation/TextBuffer.h"
#include "framework/ObjectFactory.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "graphics/IRenderer.h"
#include "graphics/ITextureManager.h"
#include "graphics/Image.h"
#include "graphics/drawers/ScreenDrawing.h"

#include <SDL.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace draw = graphics::drawers::gl;

// 256 x 512 glyphs of 16 x 16 pixels: only "A" (glyph 33, column 1, row 2
// from the top) is opaque white.
std::string glyphTexture() {
    std::string pixels(256 * 512 * 4, '\0');
    for (int y = 32; y < 48; ++y)
        for (int x = 16; x < 32; ++x)
            pixels.replace((size_t)(y * 256 + x) * 4, 4, "\xff\xff\xff\xff");
    return makeDds(256, 512, 1, {0x41, "", 32}, pixels);
}

class ScreenText : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tw.window)
            GTEST_SKIP() << "no GL display: " << SDL_GetError();
        sim.tree().write("data/resources/fonts/test.dds", glyphTexture());
        std::string widths;
        for (int g = 0; g < 512; ++g)
            widths += "10 "; // (10 + 6) / 16: every glyph advances by its size
        sim.tree().write("data/resources/fonts/test.fnt", widths);
        std::string red(8 * 8 * 4, '\0');
        // The count of 4 is needed because the bytes begin with zeros: taken as a C string they
        // would be empty, and each replace would shrink the buffer.
        for (size_t i = 0; i < red.size(); i += 4)
            red.replace(i, 4, "\x00\x00\xff\xff", 4);
        sim.tree().write("data/box.dds", makeDds(8, 8, 1, {0x41, "", 32}, red));

        renderer.reset(loadAndCreate(&tw.id));
        ASSERT_TRUE(renderer);
        // The framework only borrows the pointer; the fixture owns the renderer and clears this
        // again in TearDown.
        sim.fw().renderer = renderer.get();
        renderer->setViewport(0, 0, 64, 48);
        fonts.reset(new FontManager());
        fontHandle = fonts->create("test");
        font = fonts->getResource(fontHandle);
        ASSERT_NE(font, nullptr);
    }
    // Runs after a skipped or failed SetUp too, so any of these may still be empty. The handle
    // goes before its manager, and the manager before the renderer.
    void TearDown() override {
        sim.fw().renderer = nullptr;
        fontHandle = ResourceHandle<Font>();
        fonts.reset();
        renderer.reset();
    }
    // Draws in the virtual screen, then grabs the frame.
    template <class F> Image* frame(F draw) {
        renderer->beginFrame(true, true, true);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1280, 0, 1024, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        draw();
        renderer->endFrame();
        return renderer->grabScreen();
    }
    // Red of the pixel x, y counted from the bottom left.
    static int red(Image* img, int x, int y) { return img->getData()[((47 - y) * 64 + x) * 4]; }
    static int green(Image* img, int x, int y) { return img->getData()[((47 - y) * 64 + x) * 4 + 1]; }

    TestWindow tw;
    SimFramework sim;
    std::unique_ptr<IRenderer> renderer;
    std::unique_ptr<FontManager> fonts;
    ResourceHandle<Font> fontHandle;
    Font* font = nullptr;
};

TEST_F(ScreenText, ALineShowsItsGlyphsOnTheFrame) {
    // 400 x 400 virtual pixels a glyph: 20 x 18.75 pixels of the window.
    struct Case {
        // UTF-8: the bytes E2 82 AC are one character and take one cell, so the A after them
        // lights the second. That literal is split because A is a hex digit and would extend the
        // escape.
        const char* text;
        bool firstLit;
        bool secondLit;
    } cases[] = {{"A", true, false},
                 {"AA", true, true},
                 {" A", false, true},
                 {"\xE2\x82\xAC"
                  "A",
                  false, true}};
    for (const Case& c : cases) {
        float height = 0;
        Image* img = frame([&] {
            height = draw::drawSingleLine(false, ResourceHandle<ITexture>(), c.text, 0, 400, 1, 400, font);
        });
        ASSERT_NE(img, nullptr);
        // One line is its size plus a margin of 20, with or without a background.
        EXPECT_FLOAT_EQ(height, 420.0f);
        // Pixel column 10 lies at about 210 units, inside the first cell (0 to 400), column 30 at
        // 610 in the second, and column 50 at 1010, past both.
        EXPECT_EQ(red(img, 10, 9) > 200, c.firstLit) << c.text;
        EXPECT_EQ(red(img, 30, 9) > 200, c.secondLit) << c.text;
        EXPECT_LT(red(img, 50, 9), 50) << c.text;
        EXPECT_LT(red(img, 10, 30), 50) << c.text << ": above the line";
    }
}

TEST_F(ScreenText, BackgroundBoxesAndLineCounts) {
    ResourceHandle<ITexture> box = ITextureManager::manager->load("../data/box.dds", true, true);
    ASSERT_FALSE(box.isNull());
    float height = 0;
    // A blank of width 1 x 100 in a box from (190, 490) to (310, 610).
    Image* img = frame([&] { height = draw::drawSingleLine(true, box, " ", 200, 600, 1, 100, font); });
    ASSERT_NE(img, nullptr);
    EXPECT_FLOAT_EQ(height, 120.0f);
    EXPECT_GT(red(img, 12, 25), 200);
    // Low green tells the red box from a white glyph, which would pass the check on red alone.
    EXPECT_LT(green(img, 12, 25), 50);
    EXPECT_LT(red(img, 5, 25), 50);
    EXPECT_LT(red(img, 20, 25), 50);

    TextBuffer empty(10);
    // A background is asked for, yet without lines the height is 0, not the bare margin of 20.
    img = frame([&] { height = draw::drawMultiline(true, box, &empty, 200, 600, 1, 100, font, 10); });
    EXPECT_FLOAT_EQ(height, 0.0f);
    EXPECT_LT(red(img, 12, 25), 50) << "no lines, no background";

    const char* lines[] = {"A", "AA"};
    img = frame([&] { height = draw::drawMultiline(false, box, lines, 2, 0, 800, 1, 400, font); });
    // The margin is added once, not for each line: 820 for two lines of 400.
    EXPECT_FLOAT_EQ(height, 2 * 400 + 20.0f);
    EXPECT_GT(red(img, 10, 28), 200) << "first line below the top";
    EXPECT_LT(red(img, 30, 28), 50);
    EXPECT_GT(red(img, 30, 9), 200) << "second line";
}

} // namespace
