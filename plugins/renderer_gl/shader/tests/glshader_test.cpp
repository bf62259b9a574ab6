/*
 * Checks the GL shaders end to end, by drawing a small mesh and reading pixels back, and by
 * looking at GL state, parameters and the shader log. A test writes its shader text into a run
 * tree and has a fresh GLFxShaderManager build it in the context of a hidden window. The mesh has
 * a red left half and a green right half of opposite winding over a blue background, so one pixel
 * from each half tells what was drawn, blended or culled. Without a GL display the tests are
 * skipped.
 */
#include "../../GLManagers.h"
#include "../GLFxShader.h"
#include "../GLFxShaderManager.h"
#include "../GLStreamMap.h"
#include "graphics/ITextureManager.h"
#include "graphics/Image.h"
#include "graphics/shader/Parameter.h"

#include "RunTree.h"

#include <GL/gl.h>
#include "VirtualDisplay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>

namespace {

// The halves of the mesh meet at x = 32, so the tests read (16, 24) and (48, 24), the middle of
// each half.
const int W = 64, H = 48;

// A hidden window with a current GL context on the test's display.
struct Context {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    Context() {
        // A failure at any step leaves gl null, which SetUp() turns into a skipped test.
        if (!VirtualDisplay::require() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return;
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window = SDL_CreateWindow("shader", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window)
            gl = SDL_GL_CreateContext(window);
        if (gl)
            SDL_GL_MakeCurrent(window, gl);
    }
    // The context goes before the window it was made for, and the video subsystem last.
    ~Context() {
        if (gl)
            SDL_GL_DeleteContext(gl);
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// Position, colour and texture coordinates: float3 POSITION float4 COLOR0 float2 TEXCOORD0.
const int STRIDE = 9;
// The left half wound counter-clockwise in red, the right half clockwise in green.
const float MESH[8 * STRIDE] = {
    -1, -1, 0, 1,  0, 0, 1, 0, 0, 0, -1, 0, 1, 0,  0, 1, 1,  0, 0, 1, 0, 1, 0, 0,
    1,  1,  1, -1, 1, 0, 1, 0, 0, 1, 0,  1, 0, -1, 0, 0, 1,  0, 1, 0, 0, 0, 1, 0,
    0,  1,  0, 1,  0, 1, 1, 1, 0, 0, 1,  0, 1, 1,  1, 1, -1, 0, 0, 1, 0, 1, 1, 0,
};

// Must describe the layout of MESH: 3 + 4 + 2 floats make up the STRIDE of 9.
const char* const STREAMS = "STREAMMAP 0 { float3 POSITION float4 COLOR0 float2 TEXCOORD0 }";

// Draws the mesh with every pass of the shader over a blue background.
void draw(GLFxShader& s) {
    glViewport(0, 0, W, H);
    // With both matrices at identity the mesh's positions are clip coordinates, so -1 to 1 fills
    // the viewport.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Only the colour buffer is cleared below, so old depth values must not decide what is seen.
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    for (int i = 0; i < s.getPassCount(); ++i) {
        // A failed assertion here returns from draw() only; the calling test goes on to its pixel
        // checks.
        ASSERT_TRUE(s.beginPass(i));
        const PassDef* pass = s.getPass(i);
        // Map 0 is the one STREAMS declares. The arrays are on only between beginPass() and
        // endPass(), so nothing carries over to the next pass.
        glstreams::bind(pass->streamMaps[0], MESH, STRIDE);
        glDrawArrays(GL_QUADS, 0, 8);
        glstreams::unbind(pass->streamMaps[0]);
        s.endPass();
    }
    glFinish();
}

// Rows count from the bottom, as GL has them. The frame is never swapped, so it is still in the
// back buffer, which a double-buffered context reads by default. Alpha is dropped.
std::array<int, 3> pixel(int x, int y) {
    unsigned char p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

using RGB = std::array<int, 3>;

// Gives each test its own run tree, context, texture manager and shader manager, so no built
// program or log text carries over from another test.
class GLShaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!context.gl)
            GTEST_SKIP() << "no GL display: " << SDL_GetError();
        ITextureManager::manager = &textures;
        manager.reset(new GLFxShaderManager);
    }
    // The shader manager goes first, while the context its programs were made in is still there.
    void TearDown() override {
        manager.reset();
        ITextureManager::manager = nullptr;
    }
    // Null when the manager gives no shader, as the cast passes null through. The caller owns the
    // result and deletes it before the test ends.
    GLFxShader* create(const std::string& file, const std::string& text) {
        tree.write("data/shaders/" + file + ".shader", text);
        return dynamic_cast<GLFxShader*>(manager->createShader(file.c_str(), nullptr));
    }

    // The order matters: members are destroyed from the last to the first, so the context outlives
    // the textures and the shader manager.
    RunTree tree;
    Context context;
    GLTextureManager textures;
    std::unique_ptr<GLFxShaderManager> manager;
};

} // namespace

TEST_F(GLShaderTest, AFixedPassSetsItsStatesAndPutsThemBack) {
    GLFxShader* s = create("fixed", std::string("TECHNIQUE t { PASS p { CULLING true CULLFACE CW BLEND true "
                                                "BLENDFUNC One One COLORMASK true false true true ") +
                                        STREAMS + " VP FIXED FP FIXED } }");
    ASSERT_NE(s, nullptr);
    draw(*s);
    EXPECT_EQ(pixel(16, 24), (RGB{255, 0, 255})); // red added to blue
    EXPECT_EQ(pixel(48, 24), (RGB{0, 0, 255}));   // the clockwise half is culled
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    // Green is the channel the pass masks off. The pixels above have no green either way, so the
    // mask itself is read back.
    EXPECT_TRUE(mask[1]);
    // The shader has a single pass, number 0, so 1 is past the end and must be refused.
    EXPECT_FALSE(s->beginPass(1));
    delete s;
}

// Unit 0 adds the 1 x 1 green texture to the vertex colour: (0, 255, 0) + (255, 0, 0) gives
// yellow. The tint is set as that unit's constant colour, but its combiner does not use it, so no
// blue may show.
TEST_F(GLShaderTest, TexturesAndCombinersOfAFixedPass) {
    GLFxShader* s =
        create("textured", std::string("TEXTURE colorMap VECTOR tint = {0, 0, 0.5, 1}\n"
                                       "TECHNIQUE t { PASS p { ") +
                               STREAMS +
                               " VP FIXED FP FIXED SETTEXTURE 0 colorMap nearest rrr "
                               "SETTEXENV 0 COLOR(tint) RGB(add, tex0, diffuse) A(replace, diffuse) "
                               "SETTEXENV 1 RGB(add, previous, const) } }");
    ASSERT_NE(s, nullptr);
    ResourceHandle<ITexture> h =
        textures.create(TextureCreateParams("green", TextureCreateParams::KIND_FILLED, false, false));
    Image green;
    ASSERT_TRUE(green.create(1, 1, 4, 1, IMAGEFORMAT_RGBA));
    uint8_t* px = green.getData();
    px[0] = 0, px[1] = 255, px[2] = 0, px[3] = 255;
    ASSERT_NE(textures.getResource(h), nullptr);
    ASSERT_TRUE(textures.getResource(h)->setImage(&green, 0, 0));
    s->setTexture(s->getParameter("colorMap"), h);
    // Unit 1 adds its constant colour, the default (1, 1, 1, 1) here, unless
    // it has a texture: with none the unit is off and only unit 0 counts.
    draw(*s);
    EXPECT_EQ(pixel(16, 24), (RGB{255, 255, 0})); // red vertex colour plus the green texel
    delete s;
}

// The engine hands an object its own picture through a texture parameter of
// kind 2, a bump map through kind 6 and the lighting look-up through 7.
TEST_F(GLShaderTest, TextureParametersSayWhatTheyHold) {
    // The five parameters are declared alike, so only their names can tell the kinds apart. "dust"
    // stands for a name that means nothing special and gets 0.
    GLFxShader* s = create("kinds", std::string("TEXTURE colorMap TEXTURE baseTex TEXTURE bumpMap "
                                                "TEXTURE phongLookup TEXTURE dust\n"
                                                "TECHNIQUE t { PASS p { ") +
                                        STREAMS + " VP FIXED FP FIXED } }");
    ASSERT_NE(s, nullptr);
    const std::pair<const char*, int> kinds[] = {
        {"colorMap", 2}, {"baseTex", 2}, {"bumpMap", 6}, {"phongLookup", 7}, {"dust", 0}};
    for (const auto& k : kinds) {
        Parameter* p = s->getParameter(k.first);
        ASSERT_NE(p, nullptr) << k.first;
        EXPECT_EQ(p->getTexType(), k.second) << k.first;
    }
    IShader* copy = s->instance(nullptr);
    EXPECT_EQ(copy->getParameter("bumpMap")->getTexType(), 6) << "an object's own copy keeps them";
    delete copy;
    delete s;
}

// The fragment program ignores the vertex colours, so the left half shows the tint alone. Culling
// still applies to a compiled pass, which leaves the right half blue.
TEST_F(GLShaderTest, AGlslPassDrawsWithItsUniforms) {
    GLFxShader* s = create(
        "glsl",
        std::string("VECTOR tint = {0, 1, 0, 1}\nTECHNIQUE t { PASS p { CULLING true CULLFACE CW ") +
            STREAMS +
            " VP COMPILE glsl gl110 main () { \"void main() { gl_Position = ftransform(); }\" }"
            " FP COMPILE glsl gl110 main (tint) { \"uniform vec4 tint; void main() { gl_FragColor = tint; "
            "}\" } } }");
    ASSERT_NE(s, nullptr);
    draw(*s);
    EXPECT_EQ(pixel(16, 24), (RGB{0, 255, 0}));
    EXPECT_EQ(pixel(48, 24), (RGB{0, 0, 255}));
    // Changed after the first draw, so the new colour appears only if the uniform is sent again
    // with a later pass.
    s->getParameter("tint")->setFloat(1, 0, 1, 1);
    draw(*s);
    EXPECT_EQ(pixel(16, 24), (RGB{255, 0, 255}));
    // Starts at -1 so that a query that writes nothing cannot pass for program 0, the fixed
    // pipeline that endPass() must leave behind.
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    // An instance shares the programs and has its own parameters.
    IShader* other = s->instance(nullptr);
    // Red and green make yellow, which neither of the original's two tints could give.
    static_cast<GLFxShader*>(other)->getParameter("tint")->setFloat(1, 1, 0, 1);
    draw(*static_cast<GLFxShader*>(other));
    EXPECT_EQ(pixel(16, 24), (RGB{255, 255, 0}));
    delete other;
    delete s;
}

// Three techniques that cannot be used stand before a good one, each for a different reason: an
// unknown language, an assembly program and source that does not compile.
TEST_F(GLShaderTest, UnsupportedProgramsFallBackToTheNextTechnique) {
    const std::string glsl = std::string("PASS p { ") + STREAMS +
                             " VP FIXED FP COMPILE glsl gl110 main () { \"void main() { gl_FragColor = "
                             "vec4(1.0, 1.0, 1.0, 1.0); }\" } }";
    GLFxShader* s = create("fallback", std::string("TECHNIQUE cg { PASS p { ") + STREAMS +
                                           " VP COMPILE cg arbvp1 main () { \"x\" } FP FIXED } }"
                                           "TECHNIQUE arb { PASS p { " +
                                           STREAMS +
                                           " VP ASM { \"\" \"!!ARBvp1.0 END\" } FP FIXED } }"
                                           "TECHNIQUE broken { PASS p { " +
                                           STREAMS +
                                           " VP FIXED FP COMPILE glsl gl110 main () { \"not glsl\" } } }"
                                           "TECHNIQUE good { " +
                                           glsl + " }");
    ASSERT_NE(s, nullptr);
    // Techniques count from 0, so 3 is "good", the fourth.
    EXPECT_EQ(s->activeTechnique(), 3);
    // Asking for an unusable technique by name is no error: the search goes on from it and ends at
    // "good" again.
    s->setTechnique("cg");
    EXPECT_EQ(s->activeTechnique(), 3);
    draw(*s);
    EXPECT_EQ(pixel(16, 24), (RGB{255, 255, 255}));
    delete s;
    std::string log = tree.read("shaderOutput.txt");
    EXPECT_NE(
        log.find(
            "Technique cg of fallback.shader falls back: pass p: the program language cg is not supported"),
        std::string::npos)
        << log;
    EXPECT_NE(
        log.find("Technique arb of fallback.shader falls back: pass p: assembly programs are not supported"),
        std::string::npos);
    // The program's id is put together from the file, technique, pass, stage and entry point:
    // fallback.shader, broken, p, fp and main.
    EXPECT_NE(log.find("Technique broken of fallback.shader falls back: pass p: the program "
                       "fallback.shader_broken_p_fp::main does not compile"),
              std::string::npos);
    // With no technique left there is no shader.
    EXPECT_EQ(create("none", std::string("TECHNIQUE arb { PASS p { ") + STREAMS +
                                 " VP ASM { \"\" \"x\" } FP FIXED } }"),
              nullptr);
}
