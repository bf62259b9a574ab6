/*
 * Draws GUI elements and a caption with the GL renderer into a small window and compares colours
 * on the grabbed frame. Each test builds its element, lays it out in GUI units, draws it through
 * frame() and reads the result with at(), which takes the same units with y downwards. Textures
 * are painted in code by texture(), so the expected colours are exact; only the caption needs the
 * generated font, and therefore the FontManager.
 */
#include "GLRenderer.h"
#include "GLTestWindow.h"
#include "SimFramework.h"
#include "graphics/FontManager.h"
#include "graphics/ITextureManager.h"
#include "graphics/Image.h"
#include "gui/MGraphicElement.h"
#include "gui/MTextDisplaySettings.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

namespace fs = std::filesystem;
using namespace MsGUI;

// The GUI's drawing through the GL renderer on a hidden 160 x 128 window:
// 8 GUI units a pixel on both axes. The run tree's data/ is the
// repository's, so the font "new" is the one the build generated.
class GuiPixels : public ::testing::Test {
protected:
    void SetUp() override {
        // The link cannot be made while something else has its name. remove_all does not follow
        // symbolic links, so a link already there is removed without touching the repository's
        // data.
        fs::remove_all(sim.tree().path("data"));
        fs::create_directory_symlink(fs::path(VX_SOURCE_DIR) / "data", sim.tree().path("data"));
        if (!tw.window)
            GTEST_SKIP() << "no GL display: " << SDL_GetError();
        renderer.reset(rendererOn(tw, sim.fw(), W, H));
        ASSERT_NE(renderer, nullptr);
    }
    // Runs after every test, also one that was skipped or never started the FontManager. Fonts are
    // shut down while the renderer still exists, and the framework's pointer is cleared before the
    // renderer is destroyed.
    void TearDown() override {
        FontManager::shutdown();
        sim.fw().renderer = nullptr;
        renderer.reset();
    }

    // Draws in the GUI's projection, then grabs the frame.
    Image* frame(const std::function<void()>& draw) {
        renderer->beginFrame(true, true, true);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1280, 0, 1024, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The tests compare exact flat colours, which depth testing could hide and lighting could
        // shade.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        draw();
        renderer->endFrame();
        return renderer->grabScreen();
    }
    // A texture of w x h pixels coloured by f(x, y) as RGBA.
    ResourceHandle<ITexture> texture(const char* name, int w, int h,
                                     const std::function<uint32_t(int, int)>& f) {
        ResourceHandle<ITexture> t = ITextureManager::manager->create(
            TextureCreateParams(name, TextureCreateParams::KIND_FILLED, false, false));
        Image image;
        image.create(w, h, 4, 1, IMAGEFORMAT_RGBA);
        uint8_t* p = image.getData();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The colour is packed as 0xRRGGBBAA: 0xff0000ff is written as the bytes ff 00 00
                // ff, opaque red.
                const uint32_t c = f(x, y);
                uint8_t* q = p + (y * w + x) * 4;
                q[0] = (uint8_t)(c >> 24);
                q[1] = (uint8_t)(c >> 16);
                q[2] = (uint8_t)(c >> 8);
                q[3] = (uint8_t)c;
            }
        ITexture* tex = ITextureManager::manager->getResource(t);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function
        // returns a handle; hence the separate null check below.
        EXPECT_NE(tex, nullptr);
        if (tex)
            tex->setImage(&image, 0, 0);
        return t;
    }
    // The pixel at GUI point (x, y), y downwards, as 0xRRGGBB.
    static uint32_t at(Image* img, int x, int y) {
        // Integer division picks the pixel that covers the point: (100, 900) is column 12, row
        // 112, at byte (112 * 160 + 12) * 4 = 71728. Alpha is left out of the result.
        const uint8_t* p = img->getData() + ((y / 8) * W + x / 8) * 4;
        return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    }

    // Tied to the projection in frame() and the divisor 8 in at(): 1280 / 160 = 1024 / 128 = 8.
    // Change them together.
    static constexpr int W = 160, H = 128;
    // Members are destroyed in reverse order, so the window outlives the renderer that draws on
    // it.
    TestWindow tw;
    SimFramework sim;
    std::unique_ptr<GLRenderer> renderer;
};

TEST_F(GuiPixels, TintedQuads) {
    ResourceHandle<ITexture> white = texture("white", 8, 8, [](int, int) { return 0xffffffffu; });
    MGraphicElement tinted;
    tinted.m_Textures.push_back(white);
    // The state colour multiplies the texture, so white texels come out as the pure tint.
    tinted.m_StateColors = {MColor(0, 1, 0, 1)};
    tinted.SetControlRect(MRectangle(0, 0, 640, 512), nullptr);
    tinted.RefreshElement();
    MGraphicElement flat;
    flat.SetBehaviour(CB_UNTEXTURED);
    flat.m_Color = MColor(1, 0, 0, 1);
    // MRectangle takes a position and a size, so this covers 640 to 1280 by 512 to 1024, the
    // bottom right quarter.
    flat.SetControlRect(MRectangle(640, 512, 640, 512), nullptr);

    Image* img = frame([&] {
        tinted.Draw();
        flat.Draw();
    });
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(at(img, 100, 100), 0x00ff00u) << "the white texture tinted green, top left";
    EXPECT_EQ(at(img, 1000, 900), 0xff0000u) << "the untextured quad, bottom right";
    // The two other quarters must stay black; a picture mirrored on one axis would fill them.
    EXPECT_EQ(at(img, 1000, 100), 0x000000u);
    EXPECT_EQ(at(img, 100, 900), 0x000000u);
    saveArtefact(*img, "gui_tinted_quads.png");
}

TEST_F(GuiPixels, NineSliceFrame) {
    // Red border thirds around a blue centre.
    ResourceHandle<ITexture> t = texture("frame", 96, 96, [](int x, int y) {
        const bool border = x < 32 || x >= 64 || y < 32 || y >= 64;
        return border ? 0xff0000ffu : 0x0000ffffu;
    });
    MGraphicElement e;
    e.m_Textures.push_back(t);
    e.m_TexRects = {MRectangle(0, 0, 96, 96)};
    e.SetTMapType(CTMAP_SKIN9);
    e.SetSkinScale(1, 1);
    // The frame ends at (1120, 896). With unscaled borders of 32 its centre runs from (192, 160)
    // to (1088, 864).
    e.SetControlRect(MRectangle(160, 128, 960, 768), nullptr);
    e.RefreshElement();
    Image* img = frame([&] { e.Draw(); });
    ASSERT_NE(img, nullptr);
    // Borders of 32 units stay 32 units whatever the frame's size.
    EXPECT_EQ(at(img, 170, 140), 0xff0000u) << "top-left corner";
    EXPECT_EQ(at(img, 1100, 880), 0xff0000u) << "bottom-right corner";
    EXPECT_EQ(at(img, 640, 140), 0xff0000u) << "top edge";
    EXPECT_EQ(at(img, 170, 512), 0xff0000u) << "left edge";
    // This point tells a nine-slice from a plain stretch: stretched thirds would be 320 x 256
    // units, and the border would still cover (240, 220).
    EXPECT_EQ(at(img, 240, 220), 0x0000ffu) << "the centre starts after the border";
    EXPECT_EQ(at(img, 640, 512), 0x0000ffu);
    EXPECT_EQ(at(img, 100, 100), 0x000000u) << "outside";
    saveArtefact(*img, "gui_nine_slice.png");
}

TEST_F(GuiPixels, CaptionInTheFontNew) {
    ASSERT_TRUE(FontManager::init());
    MTextDisplaySettings t;
    ASSERT_NE(t.GetFont(), nullptr) << "the font \"new\" is generated";
    t.m_Size = 160;
    t.m_Color = MColor(1, 1, 0, 1);
    // Layout fills m_TextRect, so it comes before both the copy of the box and the drawing.
    t.Layout(MString("HH"), MRectangle(0, 0, 1280, 1024));
    const MRectangle box = t.m_TextRect;
    ASSERT_GT(box.GetWidth(), 0);
    EXPECT_EQ(box.GetHeight(), (int)(t.GetFont()->getSize() * 160));
    Image* img = frame([&] { t.Draw(); });
    ASSERT_NE(img, nullptr);
    saveArtefact(*img, "gui_caption.png");
    int inside = 0, outside = 0;
    // Steps of 8 units visit each pixel of the window once.
    for (int y = 0; y < 1024; y += 8)
        for (int x = 0; x < 1280; x += 8) {
            const uint32_t c = at(img, x, y);
            if (c == 0)
                continue;
            const MPoint p(x, y);
            // A fresh copy for each sample keeps the growth from adding up. The slack lets glyph
            // edges spill a little over the box.
            MRectangle grown = box;
            grown.ScaleRecti(16, 16);
            (grown.PointInRect(&p) ? inside : outside)++;
            if (grown.PointInRect(&p)) {
                // Smoothed edges blend yellow with the black background, so red and green may take
                // any level, as in 0x808000, but blue stays 0.
                EXPECT_EQ(c & 0x0000ffu, 0u) << "yellow text";
            }
        }
    EXPECT_GT(inside, 20) << "the glyphs show inside the laid-out box";
    EXPECT_EQ(outside, 0) << "and nowhere else";
}

} // namespace
