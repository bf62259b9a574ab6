#include "GLRenderer.h"
#include "GLTestWindow.h"
#include "SimFramework.h"
#include "graphics/Image.h"
#include "gui/MCursor.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

// The GUI cursor with the generated art, drawn by the GL renderer on a
// hidden 160 x 128 window (8 GUI units a pixel) after a cleared frame.
class GLCursorPixels : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(sim.tree().path("data"));
        fs::create_directory_symlink(fs::path(VX_SOURCE_DIR) / "data", sim.tree().path("data"));
        if (!tw.window)
            GTEST_SKIP() << "no GL display: " << SDL_GetError();
        renderer.reset(rendererOn(tw, sim.fw(), W, H));
        ASSERT_NE(renderer, nullptr);
    }
    void TearDown() override {
        sim.fw().renderer = nullptr;
        renderer.reset();
    }
    Image* draw(MsGUI::MCursor& cursor, float scale) {
        renderer->beginFrame(true, true, true);
        cursor.Draw(scale);
        renderer->endFrame();
        return renderer->grabScreen();
    }
    // The pixel at GUI point (x, y), y downwards, as 0xRRGGBB.
    static uint32_t at(Image* img, int x, int y) {
        const uint8_t* p = img->getData() + ((y / 8) * W + x / 8) * 4;
        return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    }
    // The GUI point in the middle of texel (tx, ty) of a quad at (left,
    // top) drawn 8 units a texel.
    static int gx(int left, int tx) { return left + tx * 8 + 4; }

    static constexpr int W = 160, H = 128;
    TestWindow tw;
    SimFramework sim;
    std::unique_ptr<GLRenderer> renderer;
};

TEST_F(GLCursorPixels, ThePointerAndTheTintedTarget) {
    MsGUI::MCursor cursor(nullptr);
    cursor.SetPosition(320, 256, 0);
    Image* img = draw(cursor, 8.0f);
    ASSERT_NE(img, nullptr);
    // The arrow points up and left from the hot spot: its tip column is lit
    // near the top, the texels right of the diagonal are clear.
    EXPECT_EQ(at(img, gx(320, 3), gx(256, 12)), 0xffffffu) << "inside the arrow";
    EXPECT_EQ(at(img, gx(320, 20), gx(256, 3)), 0x000000u) << "above the diagonal";
    EXPECT_EQ(at(img, gx(320, 3), gx(256, 28)), 0x000000u) << "below the arrow";
    EXPECT_EQ(at(img, 200, 200), 0x000000u) << "outside the quad";
    saveArtefact(*img, "gui_cursor_pointer.png");

    // The order target, tinted red, centred on the hot spot (31, 31).
    cursor.SetCursorState(MsGUI::MCATTACK_STATE);
    cursor.SetPosition(640, 512, 0);
    img = draw(cursor, 4.0f);
    ASSERT_NE(img, nullptr);
    const int left = 640 - 31 * 4, top = 512 - 31 * 4;
    auto texel = [&](int tx, int ty) { return at(img, left + tx * 4 + 2, top + ty * 4 + 2); };
    EXPECT_EQ(texel(31, 31) & 0xff0000u, 0xff0000u) << "the centre dot";
    EXPECT_EQ(texel(31, 31) & 0x00ffffu, 0u) << "tinted red";
    EXPECT_EQ(texel(31 - 21, 31) & 0xff0000u, 0xff0000u) << "the ring";
    EXPECT_EQ(texel(31 + 8, 31 + 8), 0x000000u) << "between dot and ring";
    saveArtefact(*img, "gui_cursor_target.png");

    // Hidden, it draws nothing.
    cursor.ShowCursor(0);
    img = draw(cursor, 4.0f);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(texel(31, 31), 0x000000u);
}

} // namespace
