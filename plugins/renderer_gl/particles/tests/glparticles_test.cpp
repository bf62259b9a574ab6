/*
 * Draws two one-particle emitters through the renderer plugin into a hidden window and checks the
 * resulting pixels. Each emitter's state becomes one quad in a ParticleMesh, the left with an
 * additive shader and the right with an alpha one, and the grabbed frame is compared with colours
 * worked out by hand. A second frame, with the drawing switch off, must show only the background.
 * The window has to exist before the renderer is created and must outlive it.
 */
#include "BurstOwner.h"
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
        // SDL reads the GL attributes when it creates the window, so they must be set before
        // SDL_CreateWindow.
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

// One quad from x0 to x1 and y0 to y1, in clip space, of one colour.
void writeQuad(ParticleMesh& mesh, IShader* shader, float x0, float x1, float y0, float y1,
               std::array<float, 4> rgba) {
    ParticleMesh::Vertex* v = nullptr;
    unsigned short* idx = nullptr;
    int first = 0, firstTriangle = 0;
    // ASSERT_NE returns from this helper alone, which is why the function has to be void; the test
    // itself carries on afterwards.
    mesh.beginUpdate(shader, 4, 2, &v, &idx, &first, &firstTriangle);
    ASSERT_NE(v, nullptr);
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int i = 0; i < 4; ++i) {
        v[i] = ParticleMesh::Vertex{
            {corners[i][0], corners[i][1], 0}, {rgba[0], rgba[1], rgba[2], rgba[3]}, {0, 0}};
    }
    // Two triangles share the diagonal from corner 0 to corner 2. Indices count from the start of
    // the mesh's store, so with first at 4 the quad becomes 4, 5, 6, 4, 6, 7.
    const unsigned short quad[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        idx[i] = (unsigned short)(first + quad[i]);
    mesh.endUpdate();
}

} // namespace

TEST(GLParticleMesh, DrawsAnEmitterWithEachTechniqueIntoTheFrame) {
    ASSERT_TRUE(VirtualDisplay::require());
    RunTree tree;
    // Files are written relative to the tree's root, while the code under test reaches them
    // through ../data.
    tree.write("data/Demo.cfg", "rtProfiling = false\ndbgDrawEffects = 1\n");
    std::unique_ptr<Framework> fw(new Framework("../data/Demo.cfg"));
    TestWindow tw;
    if (!tw.window)
        GTEST_SKIP() << "no GL display: " << SDL_GetError();
    // The library is put in place before the factory's init; create then asks for the class by the
    // name the plugin registers.
    std::filesystem::create_directories("plugins");
    std::filesystem::copy_file(VX_BIN_DIR "/plugins/renderer_gl.so", "plugins/renderer_gl.so");
    ObjectFactory::instance()->init();
    IRenderer* r = static_cast<IRenderer*>(ObjectFactory::instance()->create("GLRenderer", &tw.id));
    ASSERT_NE(r, nullptr);
    fw->renderer = r;

    StubShader additive(0), alpha(1);
    BurstOwner left, right;
    for (BurstOwner* e : {&left, &right}) {
        tree.write("data/emitter.txt",
                   "spawnTime 0\nspawnFreq 1\nsrcLocation 2\nsize 0.5 0\nlifetime 10 0\n");
        ASSERT_GE(e->load("../data/emitter.txt"), 0);
        // Set before the ticks that spawn the particle, so that the two quads end up in different
        // halves of the frame.
        e->burst.params.parentPoint[0] = e == &left ? -0.5f : 0.5f;
        e->tick();
        e->tick();
        ASSERT_EQ(e->particles.size(), 1u);
        ASSERT_FLOAT_EQ(e->particles[0]->current->opacity, 1.0f);
    }
    auto frame = [&](bool draw) -> Image* {
        r->setViewport(0, 0, W, H);
        r->beginFrame(true, true, true);
        // With both matrices at identity the quad's vertices are clip-space positions already.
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
        // Zero works as a marker: both blends checked below need a destination factor other than
        // zero, so a flush that set one up would show here.
        GLint dst = 0;
        glGetIntegerv(GL_BLEND_DST, &dst);
        EXPECT_EQ(dst, GL_ZERO);
        if (draw) {
            // One emitter a half: its particle's quad, red at half its opacity.
            for (BurstOwner* e : {&left, &right}) {
                const ParticleState& s = *e->particles[0]->current;
                writeQuad(mesh, e == &left ? (IShader*)&additive : &alpha, s.position[0] - s.size,
                          s.position[0] + s.size, s.position[1] - s.size, s.position[1] + s.size,
                          {1, 0, 0, 0.5f * s.opacity});
            }
        }
        int used = -1, triangles = -1;
        // The store must be empty before endDrawing, in the frame with the switch off as well.
        mesh.getSize(used, triangles);
        EXPECT_EQ(used, 0);
        mesh.endDrawing();
        r->endFrame();
        return r->grabScreen();
    };
    auto pixel = [](Image* img, int x, int y) {
        const uint8_t* p = img->getData() + (y * W + x) * 4;
        // Rows are W pixels of four bytes. The rows sampled below lie symmetrically about the
        // middle, or show plain background at either end, so the image's vertical direction does
        // not matter.
        return std::array<int, 3>{p[0], p[1], p[2]};
    };

    Image* img = frame(true);
    ASSERT_NE(img, nullptr);
    // Outside the particles the background stays.
    for (int x : {2, W / 2 - 1, W - 3}) {
        const auto p = pixel(img, x, 2);
        EXPECT_EQ(p[0], 0) << x;
        EXPECT_NEAR(p[2], 128, 2) << x;
    }
    // Additive: half the red added to the blue background.
    const std::array<int, 3> additiveExpected{128, 0, 128}, alphaExpected{128, 0, 64};
    // A quad of half-size 0.5 around y 0 covers rows 12 to 36, so 14, 24 and 34 are inside it.
    for (int y : {14, H / 2, H - 14}) {
        const auto a = pixel(img, 18, y), b = pixel(img, W - 18, y);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(a[(size_t)c], additiveExpected[(size_t)c], 2) << "additive, channel " << c;
            EXPECT_NEAR(b[(size_t)c], alphaExpected[(size_t)c], 2) << "alpha, channel " << c;
        }
    }

    // With the switch off the store is emptied but nothing is drawn.
    fw->config->get("dbgDrawEffects")->setInt(0);
    img = frame(true);
    ASSERT_NE(img, nullptr);
    for (int x : {18, W - 18}) {
        const auto p = pixel(img, x, H / 2);
        EXPECT_EQ(p[0], 0);
        EXPECT_NEAR(p[2], 128, 2);
    }

    // The framework lets go of the renderer before it is deleted, and the window is destroyed only
    // afterwards, at the end of the scope.
    fw->renderer = nullptr;
    delete r;
}
