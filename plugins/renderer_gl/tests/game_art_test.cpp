#include "GLRenderer.h"
#include "GLTestWindow.h"
#include "SimFramework.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "graphics/GeomDataManager.h"
#include "graphics/GeometryData.h"
#include "graphics/GraphicsObject.h"
#include "graphics/IShader.h"
#include "graphics/IShaderManager.h"
#include "graphics/ITextureManager.h"
#include "graphics/Image.h"
#include "graphics/Light.h"
#include "graphics/drawers/ScreenDrawing.h"
#include "graphics/shader/Parameter.h"
#include "shader/GLFxShader.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The GL renderer over a hidden window, in a run tree whose data/ is the
// repository's: the art the build generated and the hand-written shaders.
class GameArt : public ::testing::Test {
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

    // Draws a mesh of ours with its texture under the current matrices.
    void drawMesh(const char* mesh, const char* texture) {
        ResourceHandle<GeometryData> g = GeomDataManager::manager->load(mesh);
        ResourceHandle<ITexture> t = ITextureManager::manager->load(texture, true, false);
        EXPECT_TRUE(renderer->drawGeometry(GeomDataManager::manager->getResourceByIndex(g.getIndex()),
                                           ITextureManager::manager->getResourceByIndex(t.getIndex())))
            << mesh;
    }

    // The background's first light as the sun, with an ambient of 0.2.
    static void firstSun(Light& sun) {
        std::ifstream lights(fs::path(VX_SOURCE_DIR) / "data/resources/bodies/backgrounds/first/lights.txt");
        int count = 0;
        ASSERT_TRUE(lights >> count >> sun.position[0] >> sun.position[1] >> sun.position[2] >>
                    sun.diffuse[0] >> sun.diffuse[1] >> sun.diffuse[2]);
        sun.position[3] = 1.0f;
        sun.ambient[0] = sun.ambient[1] = sun.ambient[2] = 0.2f;
    }

    // A frame begun in perspective (the near plane at 1, half as high as
    // it is far) under the sun, with depth.
    void beginLitFrame(Light& sun) {
        renderer->beginFrame(true, true, true);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-0.5 * ASPECT, 0.5 * ASPECT, -0.5, 0.5, 1.0, 2000.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        renderer->setLight(0, &sun);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_DEPTH_TEST);
    }

    // A scout's pose at (x, 0, z): turned to show its flank and back.
    static void scoutAt(float x, float z) {
        glTranslatef(x, 0, z);
        glRotatef(35, 0, 1, 0);
        glRotatef(20, 1, 0, 0);
    }

    static constexpr int W = 160, H = 120;
    static constexpr float ASPECT = static_cast<float>(W) / H;
    TestWindow tw;
    SimFramework sim;
    std::unique_ptr<GLRenderer> renderer;
};

// Every shader builds, and its first technique is the one in use: the glsl
// passes compile on this GL, they do not fall back.
TEST_F(GameArt, EveryShaderBuildsItsFirstTechnique) {
    int built = 0;
    for (const auto& e : fs::directory_iterator(fs::path(VX_SOURCE_DIR) / "data/shaders")) {
        if (e.path().extension() != ".shader")
            continue;
        std::unique_ptr<IShader> s(IShaderManager::manager->createShader(e.path().stem().c_str(), nullptr));
        ASSERT_NE(s, nullptr) << e.path() << "\n" << sim.tree().read("shaderOutput.txt");
        auto* gl = dynamic_cast<GLFxShader*>(s.get());
        ASSERT_NE(gl, nullptr);
        EXPECT_EQ(gl->activeTechnique(), 0) << e.path() << "\n" << sim.tree().read("shaderOutput.txt");
        ++built;
    }
    EXPECT_GT(built, 0);
}

// Every generated texture becomes a GL texture of the file's size.
TEST_F(GameArt, EveryTextureLoadsOntoTheCard) {
    std::ifstream list(fs::path(VX_SOURCE_DIR) / "data/generated.txt");
    int loaded = 0;
    for (std::string rel; std::getline(list, rel);) {
        if (fs::path(rel).extension() != ".dds")
            continue;
        Image img;
        ASSERT_TRUE(img.load(("../" + rel).c_str())) << rel;
        ResourceHandle<ITexture> h = ITextureManager::manager->load(("../" + rel).c_str(), true, false);
        ITexture* t = ITextureManager::manager->getResourceByIndex(h.getIndex());
        ASSERT_NE(t, nullptr) << rel;
        EXPECT_EQ(t->getInfo().width, img.getWidth()) << rel;
        EXPECT_EQ(t->getInfo().height, img.getHeight()) << rel;
        ++loaded;
    }
    EXPECT_GT(loaded, 10);
}

// Our fonts load with their glyph textures and measure Latin, Latin
// Extended and Cyrillic text by the widths of the glyphs drawn.
TEST_F(GameArt, FontsLoadAndMeasure) {
    FontManager fonts;
    for (const char* name : {"default", "small", "title"}) {
        ResourceHandle<Font> h = fonts.create(name);
        Font* f = fonts.getResource(h);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->getCellWidth(), 32) << name;
        EXPECT_GT(f->calcWidth("W"), f->calcWidth("i")) << name;
        EXPECT_GT(f->calcWidth("\xC5\x81\xC3\xB3"
                               "d"
                               "\xC5\xBA"),
                  f->calcWidth("d"))
            << name;                                                           // Polish
        EXPECT_GT(f->calcWidth("\xD0\x96"), f->calcWidth("\xD1\x96")) << name; // Cyrillic
        EXPECT_GT(f->calcWidth("\xD0\x96"), f->getSpaceWidth()) << name;
    }
}

// The first picture of our art without the scene: the scout before the
// planet under the background's first light, and a line of text. Saved for a look (VX_ARTIFACTS
// or build/artifacts); it must not be blank, and the ship and the planet
// must stand where their projections put them.
TEST_F(GameArt, FirstPictureShowsShipAndPlanet) {
    Light sun;
    ASSERT_NO_FATAL_FAILURE(firstSun(sun));
    beginLitFrame(sun);
    glColor4f(1, 1, 1, 1);
    glPushMatrix();
    glTranslatef(-90, 30, -300);
    drawMesh("../data/resources/bodies/planet/planet.geomb", "../data/resources/textures/planet.dds");
    glPopMatrix();
    glPushMatrix();
    scoutAt(0, -8);
    drawMesh("../data/resources/bodies/scout/scout.geomb", "../data/resources/textures/hull_scout.dds");
    glPopMatrix();
    // A line of text in the virtual screen, Latin and Cyrillic.
    FontManager fonts;
    ResourceHandle<Font> font = fonts.create("default");
    ASSERT_NE(fonts.getResource(font), nullptr);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1280, 0, 1024, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glColor4f(1, 1, 1, 1);
    graphics::drawers::gl::drawSingleLine(false, ResourceHandle<ITexture>(),
                                          "Vextral \xD0\x9C\xD0\x98\xD0\xA0", 640, 1000, 1, 100,
                                          fonts.getResource(font));
    renderer->endFrame();
    Image* frame = renderer->grabScreen();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->getWidth(), W);
    EXPECT_TRUE(saveArtefact(*frame, "first_picture.png"));

    // Pixels counted from the top row.
    auto at = [&](int x, int y) { return frame->getData() + (static_cast<size_t>(y) * W + x) * 4; };
    auto lit = [&](int x, int y) { return at(x, y)[0] + at(x, y)[1] + at(x, y)[2] > 40; };
    std::set<int> colours;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            colours.insert((at(x, y)[0] >> 4) << 8 | (at(x, y)[1] >> 4) << 4 | at(x, y)[2] >> 4);
    EXPECT_GT(colours.size(), 20u);
    EXPECT_TRUE(lit(W / 2, H / 2)) << "the ship is at the centre of the view";
    // The planet's centre: (-90, 30) at distance 300 on a near plane of half
    // height 0.5.
    int px = static_cast<int>((-90.0f / 300.0f / (0.5f * ASPECT) + 1.0f) / 2.0f * W);
    int py = static_cast<int>((1.0f - (30.0f / 300.0f / 0.5f + 1.0f) / 2.0f) * H);
    EXPECT_TRUE(lit(px, py)) << "the planet at " << px << ", " << py;
    EXPECT_FALSE(lit(W - 3, H - 3)) << "nothing is drawn in the corner";
    // The text's band (virtual 900 to 1000 from the bottom: rows 3 to 15)
    // right of x 640 holds light glyph pixels, left of it nothing.
    int white = 0, left = 0;
    for (int y = 3; y < 15; ++y)
        for (int x = 0; x < W; ++x) {
            bool w = at(x, y)[0] > 120 && at(x, y)[1] > 120 && at(x, y)[2] > 120;
            (x < W / 2 ? left : white) += w ? 1 : 0;
        }
    EXPECT_GT(white, 20);
    EXPECT_EQ(left, 0);
}

// Two scouts of two parties side by side under the background's light, each
// with its party's colour (crimson and cobalt of our palette) in its ship
// shader: each hull's party band shows its own colour and not the other's,
// by the shading language pass and by the fixed pipeline alike (saved as
// "party_hulls.png").
TEST_F(GameArt, EachHullShowsItsPartysColour) {
    for (const char* technique : {"perPixel", "pipeline"}) {
        SCOPED_TRACE(technique);
        Light sun;
        ASSERT_NO_FATAL_FAILURE(firstSun(sun));
        const float crimson[4] = {200 / 255.0f, 30 / 255.0f, 40 / 255.0f, 1.0f};
        const float cobalt[4] = {40 / 255.0f, 80 / 255.0f, 210 / 255.0f, 1.0f};
        std::unique_ptr<GraphicsObject> hulls[2];
        for (int i = 0; i < 2; ++i) {
            hulls[i].reset(GraphicsObject::create("../data/resources/bodies/scout/scout.gobj"));
            ASSERT_TRUE(hulls[i] && hulls[i]->shader()) << sim.tree().read("shaderOutput.txt");
            Parameter* p = hulls[i]->shader()->getParameter("fleetColor");
            ASSERT_NE(p, nullptr) << "the ship shader takes the party's colour";
            p->setFloat(i == 0 ? crimson : cobalt, 4);
            hulls[i]->shader()->setTechnique(technique);
        }
        beginLitFrame(sun);
        for (int i = 0; i < 2; ++i) {
            glPushMatrix();
            scoutAt(i == 0 ? -2.6f : 2.6f, -9);
            renderer->drawSceneObject(hulls[i].get());
            glPopMatrix();
        }
        renderer->finishObjects();
        renderer->endFrame();
        Image* frame = renderer->grabScreen();
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->getWidth(), W);
        if (std::string(technique) == "perPixel") {
            EXPECT_TRUE(saveArtefact(*frame, "party_hulls.png"));
        }

        // Crimson: red with little green (the scout's own stripe has more);
        // cobalt: blue well above red and green.
        int seen[2][2] = {{0, 0}, {0, 0}}; // [half][colour]
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint8_t* c = frame->getData() + (static_cast<size_t>(y) * W + x) * 4;
                const int r = c[0], g = c[1], b = c[2];
                seen[x < W / 2 ? 0 : 1][0] += r > 60 && g * 4 < r && b * 2 < r;
                seen[x < W / 2 ? 0 : 1][1] += b > 60 && b > r + 40 && b > g + 40;
            }
        EXPECT_GT(seen[0][0], 15) << "crimson on the left hull";
        EXPECT_LT(seen[0][1], 3) << "no cobalt on the left hull";
        EXPECT_GT(seen[1][1], 15) << "cobalt on the right hull";
        EXPECT_LT(seen[1][0], 3) << "no crimson on the right hull";
    }
}

} // namespace
