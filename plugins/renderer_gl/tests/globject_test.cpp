#include "GLRenderer.h"
#include "GLTestWindow.h"
#include "GraphicsFixtures.h"
#include "SimFramework.h"
#include "graphics/AnimationController.h"
#include "graphics/GraphicsObject.h"
#include "graphics/IShader.h"
#include "graphics/shader/Parameter.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const int W = 160, H = 120;

// A square of side 2 about (cx, 0, 0) facing +z, with texture coordinates.
std::string square(float cx) {
    return makeGeomb(4,
                     {{"pos", {cx - 1, -1, 0, cx + 1, -1, 0, cx + 1, 1, 0, cx - 1, 1, 0}},
                      {"tex0", {0, 0, 1, 0, 1, 1, 0, 1}}},
                     {0, 1, 2, 0, 2, 3});
}

// Graphics objects of a textured square drawn by the GL renderer 10 ahead
// of the eye and 2 to the right.
class GLObjects : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tw.window)
            GTEST_SKIP() << "no GL display: " << SDL_GetError();
        renderer.reset(rendererOn(tw, sim.fw(), W, H));
        ASSERT_NE(renderer, nullptr);
        std::string red;
        for (int i = 0; i < 16; ++i)
            red += std::string("\x00\x00\xc8", 3);
        write("data/obj/red.dds", makeDds(4, 4, 1, {0x40, "", 24}, red));
        write("data/obj/square.geomb", square(0));
        // A flat blue that owes nothing to the texture: only the shader's pass makes it.
        write("data/shaders/tint.shader",
              "TEXTURE colorMap\nFLOAT clock : Timer = {2}\n"
              "TECHNIQUE flat\n{\n\tPASS one\n\t{\n"
              "\t\tLIGHTING false\n\t\tCULLING false\n"
              "\t\tSTREAMMAP 0 { float3 POSITION }\n"
              "\t\tVP COMPILE glsl gl110 main () {\n"
              "\t\t\t\"void main() { gl_Position = ftransform(); }\" }\n"
              "\t\tFP COMPILE glsl gl110 main () {\n"
              "\t\t\t\"void main() { gl_FragColor = vec4(0.0, 0.0, 0.8, 1.0); }\" }\n"
              "\t}\n}\n");
    }
    void TearDown() override {
        objects.clear();
        sim.fw().renderer = nullptr;
        renderer.reset();
    }
    void write(const std::string& rel, const std::string& bytes) { sim.tree().write(rel, bytes); }

    GraphicsObject* object(const char* shader) {
        write("data/obj/square.gobj", std::string("gobj 10\nsquare\n\t../data/obj/square.geomb\n"
                                                  "../data/obj/red.dds\n") +
                                          shader + "\n-1 -1 -1 1 1 1\n");
        objects.emplace_back(GraphicsObject::create("../data/obj/square.gobj"));
        return objects.back().get();
    }

    // One frame with the object drawn through the scene's entry; the frame's
    // pixels, top row first.
    const uint8_t* frameOf(GraphicsObject* o) {
        renderer->beginFrame(true, true, true);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        const double aspect = double(W) / H;
        glFrustum(-0.5 * aspect, 0.5 * aspect, -0.5, 0.5, 1.0, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(2, 0, -10);
        renderer->drawSceneObject(o);
        renderer->finishObjects();
        renderer->endFrame();
        Image* img = renderer->grabScreen();
        return img && img->getWidth() == W ? img->getData() : nullptr;
    }
    // The pixel column of x on the plane 10 ahead.
    static int column(float x) { return int((x / 10.0f / (0.5f * W / H) + 1.0f) / 2.0f * W); }

    TestWindow tw;
    SimFramework sim;
    std::unique_ptr<GLRenderer> renderer;
    std::vector<std::unique_ptr<GraphicsObject>> objects;
};

TEST_F(GLObjects, DrawnWhereTheProjectionPutsThem) {
    struct Case {
        const char* what;
        const char* shader;
        int level;      // of detail
        float x;        // where the square's centre lands on the plane 10 ahead
        uint8_t rgb[3]; // its colour there
    } cases[] = {
        {"fixed pipeline with the texture", "noSuchShader", 0, 2, {200, 0, 0}},
        {"the shader's pass", "tint", 0, 2, {0, 0, 204}},
        {"the lower level of detail", "noSuchShader", 1, -3, {200, 0, 0}},
        {"level 0 is the main geometry", "noSuchShader", 0, 2, {200, 0, 0}},
    };
    write("data/obj/square_lod0.geomb", square(-5));
    for (const Case& c : cases) {
        GraphicsObject* o = object(c.shader);
        ASSERT_NE(o, nullptr) << c.what;
        ASSERT_EQ(o->getNumLOD(), 1) << c.what;
        o->setLODLevel(c.level);
        const uint8_t* px = frameOf(o);
        ASSERT_NE(px, nullptr) << c.what;
        auto at = [&](int x, int y) { return px + (size_t(y) * W + x) * 4; };
        const int x = column(c.x), other = column(c.x > 0 ? -3 : 2);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(at(x, H / 2)[k], c.rgb[k], 3) << c.what << " " << k << "\n"
                                                      << sim.tree().read("shaderOutput.txt");
        // The square is 24 pixels wide: nothing beyond it, nothing at the other place.
        for (int far : {x - 16, x + 16, other})
            EXPECT_LT(at(far, H / 2)[0] + at(far, H / 2)[1] + at(far, H / 2)[2], 10) << c.what << " " << far;
        EXPECT_LT(at(x, H / 2 - 16)[0] + at(x, H / 2 - 16)[2], 10) << c.what;
    }
}

// A square playing a mesh animation is drawn as its two current key frames
// blend: posed half way from its own place to 4 further left, by the fixed
// pipeline and by the shader's pass alike.
TEST_F(GLObjects, AMeshAnimationDrawsItsBlendedKeys) {
    auto key = [](float cx) {
        return std::vector<float>{cx - 1, -1, 0, 0, 0, 1, cx + 1, -1, 0, 0, 0, 1,
                                  cx + 1, 1,  0, 0, 0, 1, cx - 1, 1,  0, 0, 0, 1};
    };
    write("data/obj/square_slide.manim",
          makeManim("square", 7, 4, {{0, 3, 512}, {2, 3, 512}}, {0.0f, 1.0f}, {key(0), key(-4)}));
    for (const char* shader : {"noSuchShader", "tint"}) {
        GraphicsObject* o = object(shader);
        ASSERT_NE(o, nullptr) << shader;
        AnimationController* c = o->getAnimCtrl();
        ASSERT_NE(c, nullptr) << "the object's folder holds its animation";
        ASSERT_EQ(c->getAnimationId("slide"), 0);
        c->setCurrAnim(0);
        c->interpolate(0, 1, 0.5f);
        const uint8_t* px = frameOf(o);
        ASSERT_NE(px, nullptr) << shader;
        auto lit = [&](float x) {
            const uint8_t* p = px + (size_t(H / 2) * W + column(x)) * 4;
            return p[0] + p[1] + p[2];
        };
        EXPECT_GT(lit(0), 150) << shader << ": half way, 2 to the left of its own place";
        EXPECT_LT(lit(2), 10) << shader << ": not where the mesh itself lies";
        EXPECT_LT(lit(-2), 10) << shader << ": nor at the second key";
    }
}

// A shader's parameters run on by one frame's time in a frame, however
// often its object is drawn.
TEST_F(GLObjects, ShaderAnimatesOnceAFrame) {
    GraphicsObject* o = object("tint");
    ASSERT_TRUE(o && o->shader());
    Parameter* clock = o->shader()->getParameter("clock");
    ASSERT_NE(clock, nullptr);
    for (int frame = 0; frame < 2; ++frame) {
        const float before = clock->result[0];
        renderer->beginFrame(true, true, true);
        const float step = 0.1f * 2.0f * renderer->getFrameTime();
        for (int i = 0; i < 3; ++i)
            renderer->drawSceneObject(o);
        renderer->finishObjects();
        EXPECT_GT(step, 0.0f);
        EXPECT_NEAR(clock->result[0] - before, step, step * 1e-3f) << frame;
        renderer->endFrame();
    }
}

} // namespace
