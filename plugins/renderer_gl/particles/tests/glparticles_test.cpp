#include "StubShader.h"
#include "VirtualDisplay.h"

#include "RunTree.h"

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "framework/Framework.h"
#include "framework/ObjectFactory.h"
#include "graphics/IRenderer.h"
#include "graphics/Image.h"
#include "graphics/particles/ParticleMesh.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>

namespace {

const int W = 64, H = 48;

// A hidden GL window on the test's display.
struct TestWindow {
    SDL_Window* window = nullptr;
    unsigned id = 0;
    TestWindow() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return;
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window = SDL_CreateWindow("particles", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window)
            id = SDL_GetWindowID(window);
    }
    ~TestWindow() {
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// One quad from x0 to x1 across the whole height, in clip space, of one colour.
void writeQuad(ParticleMesh& mesh, IShader* shader, float x0, float x1, std::array<float, 4> rgba) {
    ParticleMesh::Vertex* v = nullptr;
    unsigned short* idx = nullptr;
    int first = 0, firstTriangle = 0;
    mesh.beginUpdate(shader, 4, 2, &v, &idx, &first, &firstTriangle);
    ASSERT_NE(v, nullptr);
    const float corners[4][2] = {{x0, -1}, {x1, -1}, {x1, 1}, {x0, 1}};
    for (int i = 0; i < 4; ++i) {
        v[i] = ParticleMesh::Vertex{
            {corners[i][0], corners[i][1], 0}, {rgba[0], rgba[1], rgba[2], rgba[3]}, {0, 0}};
    }
    const unsigned short quad[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        idx[i] = (unsigned short)(first + quad[i]);
    mesh.endUpdate();
}

} // namespace

TEST(GLParticleMesh, DrawsAdditiveAndAlphaBatchesIntoTheFrame) {
    ASSERT_TRUE(VirtualDisplay::require());
    RunTree tree;
    tree.write("data/Demo.cfg", "rtProfiling = false\ndbgDrawEffects = 1\n");
    std::unique_ptr<Framework> fw(new Framework("../data/Demo.cfg"));
    TestWindow tw;
    if (!tw.window)
        GTEST_SKIP() << "no GL display: " << SDL_GetError();
    std::filesystem::create_directories("plugins");
    std::filesystem::copy_file(VX_BIN_DIR "/plugins/renderer_gl.so", "plugins/renderer_gl.so");
    ObjectFactory::instance()->init();
    IRenderer* r = static_cast<IRenderer*>(ObjectFactory::instance()->create("GLRenderer", &tw.id));
    ASSERT_NE(r, nullptr);
    fw->renderer = r;

    StubShader additive(0), alpha(1);
    auto frame = [&](bool draw) -> Image* {
        r->setViewport(0, 0, W, H);
        r->beginFrame(true, true, true);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ParticleMesh mesh;
        mesh.beginDrawing();
        // Nothing used: the flush leaves the blend function alone.
        glBlendFunc(GL_ZERO, GL_ZERO);
        mesh.flush();
        GLint dst = 0;
        glGetIntegerv(GL_BLEND_DST, &dst);
        EXPECT_EQ(dst, GL_ZERO);
        if (draw) {
            writeQuad(mesh, &additive, -1, 0, {1, 0, 0, 0.5f});
            writeQuad(mesh, &alpha, 0, 1, {1, 0, 0, 0.5f});
        }
        int used = -1, triangles = -1;
        mesh.getSize(used, triangles);
        EXPECT_EQ(used, 0);
        mesh.endDrawing();
        r->endFrame();
        return r->grabScreen();
    };
    auto pixel = [](Image* img, int x, int y) {
        const uint8_t* p = img->getData() + (y * W + x) * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };

    Image* img = frame(true);
    ASSERT_NE(img, nullptr);
    // Additive: half the red added to the blue background.
    const std::array<int, 3> additiveExpected{128, 0, 128}, alphaExpected{128, 0, 64};
    for (int y : {2, H / 2, H - 3}) {
        const auto a = pixel(img, 8, y), b = pixel(img, W - 8, y);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(a[(size_t)c], additiveExpected[(size_t)c], 2) << "additive, channel " << c;
            EXPECT_NEAR(b[(size_t)c], alphaExpected[(size_t)c], 2) << "alpha, channel " << c;
        }
    }

    // With the switch off the store is emptied but nothing is drawn.
    fw->config->get("dbgDrawEffects")->setInt(0);
    img = frame(true);
    ASSERT_NE(img, nullptr);
    for (int x : {8, W - 8}) {
        const auto p = pixel(img, x, H / 2);
        EXPECT_EQ(p[0], 0);
        EXPECT_NEAR(p[2], 128, 2);
    }

    fw->renderer = nullptr;
    delete r;
}
