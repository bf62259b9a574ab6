/*
 * Loads geometry and textures from files written into a run tree, draws them with a GLRenderer
 * over a hidden window, and checks the grabbed pixels or the state GL reports. The fixture makes
 * the renderer first, because the global managers that the tests load through come with it. File
 * rows run from the top while GL's texture rows run from the bottom, so the drawing tests also pin
 * down that loading turns images over. Further tests cover texture formats, cube maps and the
 * frustum planes.
 */
#include "GLManagers.h"
#include "GLRenderer.h"
#include "GraphicsFixtures.h"
#include "RunTree.h"
#include "graphics/GeomDataManager.h"
#include "graphics/GeometryData.h"
#include "graphics/ITextureManager.h"
#include "graphics/Image.h"
#include "graphics/VertexBuffer.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include "VirtualDisplay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Side of the window, the viewport and the grabbed frame alike; pixel() uses it as the row length.
const int SIZE = 64;

// A GL renderer over a hidden window on the test's display (xvfb-run in CI),
// in a run tree for its files.
class GLResources : public ::testing::Test {
protected:
    // An assertion or a skip returns early from here. The test body is then left out but TearDown
    // still runs, possibly without a window or a renderer.
    void SetUp() override {
        ASSERT_TRUE(VirtualDisplay::require());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            GTEST_SKIP() << "no video: " << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window = SDL_CreateWindow("test", 0, 0, SIZE, SIZE, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window)
            GTEST_SKIP() << "no GL display: " << SDL_GetError();
        unsigned id = SDL_GetWindowID(window);
        renderer.reset(GLRenderer::create(&id));
        ASSERT_NE(renderer, nullptr);
        renderer->setViewport(0, 0, SIZE, SIZE);
    }
    void TearDown() override {
        // The renderer has to go while the window it draws into still exists, and the window
        // before the video subsystem.
        renderer.reset();
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Writes the content under data/ and loads it by the path seen from the working directory. The
    // handle is null if the file cannot be read.
    ResourceHandle<ITexture> texture(const std::string& name, const std::string& content) {
        tree.write("data/" + name, content);
        return ITextureManager::manager->load(("../data/" + name).c_str(), false, false);
    }
    // Draws the geometry over the whole view with the texture and grabs the
    // frame (top row first).
    Image* draw(GeometryData* g, ITexture* t) {
        renderer->beginFrame(true, true, true);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // With both matrices at identity, positions from -1 to 1 span the whole view.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        // The texture is multiplied by the current colour, so white lets its colours through
        // unchanged; without a texture the mesh itself comes out white.
        glColor4f(1, 1, 1, 1);
        EXPECT_TRUE(renderer->drawGeometry(g, t));
        renderer->endFrame();
        return renderer->grabScreen();
    }
    static const uint8_t* pixel(Image* frame, int x, int y) { return frame->getData() + (y * SIZE + x) * 4; }

    RunTree tree;
    SDL_Window* window = nullptr;
    std::unique_ptr<GLRenderer> renderer;
};

// A quad over the view: positions and texture coordinates in two streams.
std::string quadFile() {
    // Two triangles share the diagonal from corner 0 to corner 2. Texture coordinate (0, 0) lies
    // at the bottom left, and "tex0" becomes vertex buffer 1.
    return makeGeomb(4,
                     {{"pos", {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}}, {"tex0", {0, 0, 1, 0, 1, 1, 0, 1}}},
                     {0, 1, 2, 0, 2, 3});
}

// 8 x 8 BGRA, top row first as the file holds it: red top left, green top
// right, blue bottom left, white bottom right.
std::string quadrants() {
    std::string data;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // For x = 0, y = 0 this gives r = 255, g = 0, b = 0, stored as the bytes 00 00 ff ff;
            // for x = 7, y = 7 all four bytes are ff.
            bool left = x < 4, top = y < 4;
            uint8_t r = top ? (left ? 255 : 0) : (left ? 0 : 255);
            uint8_t g = top ? (left ? 0 : 255) : (left ? 0 : 255);
            uint8_t b = top ? 0 : 255;
            data += {static_cast<char>(b), static_cast<char>(g), static_cast<char>(r), '\xff'};
        }
    return makeDds(8, 8, 1, {0x40, "", 32}, data);
}

TEST_F(GLResources, DrawsATexturedMeshFromItsFiles) {
    tree.write("data/quad.geomb", quadFile());
    ResourceHandle<GeometryData> quad = GeomDataManager::manager->load("../data/quad.geomb");
    GeometryData* g = GeomDataManager::manager->getResource(quad);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(GeomDataManager::manager->prepareGeometry(quad));
    // The buffers are GL's: what comes back is read from the buffer objects.
    ASSERT_NE(dynamic_cast<GLVertexBuffer*>(g->getVertexBuffer(1)), nullptr);
    std::vector<float> uv(8);
    ASSERT_TRUE(g->getVertexBuffer(1)->getData(uv.data(), 0, 0));
    EXPECT_EQ(uv, (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));

    ResourceHandle<ITexture> tex = texture("quadrants.dds", quadrants());
    ITexture* t = ITextureManager::manager->getResource(tex);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getInfo().width, 8);
    EXPECT_EQ(t->getInfo().format, Image::CODE_BGRA);

    Image* frame = draw(g, t);
    ASSERT_NE(frame, nullptr);
    // A texel covers 8 x 8 pixels and the colours meet at pixel 32, so points 8 pixels from the
    // edges are clear of any blending between quadrants. The point (8, 56) lies near texture
    // coordinate (0, 0) and must show blue, the file's bottom left; without turning the rows over
    // it would be red.
    struct Case {
        int x, y;
        uint8_t r, g, b;
    } cases[] = {{8, 8, 255, 0, 0}, {56, 8, 0, 255, 0}, {8, 56, 0, 0, 255}, {56, 56, 255, 255, 255}};
    for (const Case& c : cases) {
        const uint8_t* p = pixel(frame, c.x, c.y);
        EXPECT_EQ(p[0], c.r) << c.x << "," << c.y;
        EXPECT_EQ(p[1], c.g) << c.x << "," << c.y;
        EXPECT_EQ(p[2], c.b) << c.x << "," << c.y;
    }

    // Without a texture the mesh is drawn in its colour.
    frame = draw(g, nullptr);
    // This pixel was red, with no blue, in the textured frame; 255 here shows that the earlier
    // texture is no longer applied.
    EXPECT_EQ(pixel(frame, 8, 8)[2], 255);
    // GL keeps an error until it is asked for, so one check at the end covers the calls of the
    // whole test.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLResources, CompressedTexturesAreFlippedAndUploaded) {
    tree.write("data/quad.geomb", quadFile());
    ResourceHandle<GeometryData> quad = GeomDataManager::manager->load("../data/quad.geomb");
    // 4 x 8 DXT1: the file's first block row red, the second blue.
    auto block = [](uint16_t colour) {
        // A DXT1 block is two 16-bit 5-6-5 colours, low byte first, then a 2-bit index for each of
        // its 16 texels. With all indices 0, every texel takes the first colour: 0xF800 is stored
        // as 00 f8 and is pure red, 0x001F is pure blue.
        return std::string{static_cast<char>(colour), static_cast<char>(colour >> 8), 0, 0, 0, 0, 0, 0};
    };
    ResourceHandle<ITexture> tex =
        texture("dxt.dds", makeDds(4, 8, 1, {0x4, "DXT1", 32}, block(0xF800) + block(0x001F)));
    ITexture* t = ITextureManager::manager->getResource(tex);
    ASSERT_NE(t, nullptr);
    Image* frame = draw(GeomDataManager::manager->getResource(quad), t);
    // The 8 texel rows are 8 pixels high each, so y = 4 falls in the file's first row and y = 60
    // in its last. Ranges are used because compressed colours need not decode to exact values.
    const uint8_t* top = pixel(frame, 32, 4);
    const uint8_t* bottom = pixel(frame, 32, 60);
    EXPECT_GT(top[0], 200);
    EXPECT_LT(top[2], 50);
    EXPECT_LT(bottom[0], 50);
    EXPECT_GT(bottom[2], 200);
}

TEST_F(GLResources, EveryImageFormatMakesATexture) {
    struct Case {
        const char* name;
        DdsFormat format;
        int pixelBytes;
        GLint internal;
    } cases[] = {
        {"bgr", {0x40, "", 24}, 3, GL_RGB8},
        {"bgra", {0x40, "", 32}, 4, GL_RGBA8},
        {"l8", {0x20000, "", 8}, 1, GL_LUMINANCE8},
        {"la8", {0x20000, "", 16}, 2, GL_LUMINANCE8_ALPHA8},
        {"a8", {0x2, "", 8}, 1, GL_ALPHA8},
        {"a16", {0x2, "", 16}, 2, GL_LUMINANCE8_ALPHA8},
        // The two-channel signed formats have no GL name of their own here:
        // they become signed red-green textures.
        {"hilo8", {0x80000, "", 16}, 2, GL_RG8_SNORM},
        {"hilo16", {0x80000, "", 32}, 4, GL_RG16_SNORM},
    };
    for (const Case& c : cases) {
        // Three mip levels of 4 x 4, 2 x 2 and 1 x 1 texels: for "bgr" that is 48 + 12 + 3 = 63
        // bytes.
        std::string data(static_cast<size_t>(4 * 4 * c.pixelBytes + 2 * 2 * c.pixelBytes + c.pixelBytes),
                         '\x40');
        ResourceHandle<ITexture> h = texture(std::string(c.name) + ".dds", makeDds(4, 4, 3, c.format, data));
        auto* t = dynamic_cast<GLTexture*>(ITextureManager::manager->getResource(h));
        ASSERT_NE(t, nullptr) << c.name;
        // The queries below read whichever texture is bound, hence the cast to GLTexture to get at
        // its GL name.
        glBindTexture(GL_TEXTURE_2D, t->getName());
        GLint internal = 0, levels = 0, w = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &levels);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &w);
        EXPECT_EQ(internal, c.internal) << c.name;
        // The highest level is the level count less one. GL's default is far higher, and a
        // mipmapped texture lacking the levels up to it would count as incomplete.
        EXPECT_EQ(levels, 2) << c.name;
        // Level 2 of a 4-wide texture is 4 / 2 / 2 = 1 wide, which shows that the smallest level
        // was uploaded too.
        EXPECT_EQ(w, 1) << c.name;
    }
    for (const char* code : {"DXT1", "DXT3", "DXT5"}) {
        // Bytes per 4 x 4 block. The 8 x 8 level takes 4 blocks and the 4 x 4 level 1, so the data
        // is 5 blocks: 40 bytes for DXT1, 80 for the others.
        int bs = std::string(code) == "DXT1" ? 8 : 16;
        ResourceHandle<ITexture> h =
            texture(std::string(code) + ".dds", makeDds(8, 8, 2, {0x4, code, 0}, std::string(bs * 5, '\0')));
        EXPECT_NE(ITextureManager::manager->getResource(h), nullptr) << code;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // A file that cannot be read gives no texture.
    EXPECT_TRUE(texture("broken.dds", "DDS nothing").isNull());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLResources, FilledTexturesCubeMapsAndStates) {
    ResourceHandle<ITexture> h =
        ITextureManager::manager->create(TextureCreateParams("frame", 3, false, false));
    ITexture* t = ITextureManager::manager->getResource(h);
    ASSERT_NE(t, nullptr);
    Image rgb;
    rgb.create(16, 8, 3, 1, IMAGEFORMAT_RGB);
    EXPECT_TRUE(t->setImage(&rgb, 0, 0));
    // The first setImage fixed the storage at 16 x 8, so an image of that size can be refilled in
    // place.
    EXPECT_TRUE(t->update(&rgb));
    Image other;
    other.create(8, 8, 3, 1, IMAGEFORMAT_RGB);
    EXPECT_FALSE(t->update(&other)) << "another size needs new storage";
    t->setAddressMode(TEXADDRESS_CLAMP, TEXADDRESS_CLAMP_TO_EDGE, TEXADDRESS_WRAP);
    // The two kinds do not mix: a flat texture refuses cube faces, and the cube map below refuses
    // a flat image.
    EXPECT_FALSE(t->setCubeFace(0, &rgb));

    ResourceHandle<ITexture> cube = ITextureManager::manager->createCubeMap("sky");
    ITexture* c = ITextureManager::manager->getResource(cube);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->type(), ITexture::TYPE_CUBE_MAP);
    Image face;
    face.create(8, 8, 4, 1, IMAGEFORMAT_BGRA);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(c->setCubeFace(i, &face)) << i;
    // Faces are numbered 0 to 5, so 6 is the first index out of range.
    EXPECT_FALSE(c->setCubeFace(6, &face));
    EXPECT_FALSE(c->setImage(&face, 0, 0));
    renderer->bindTexture(0, c);
    renderer->bindTexture(0, nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLResources, FrustumPlanesOfTheLoadedMatrices) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -1, 1, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The planes come from the matrices loaded in GL, so those have to be set before this call.
    // The modelview is identity and the eye looks down -z, so the box holds x from -2 to 2, y from
    // -1 to 1 and z from -1 to -10.
    renderer->setCamera(nullptr);
    Plane* planes = renderer->getFrustumPlanes();
    struct Case {
        float p[3];
        bool inside;
    } cases[] = {{{0, 0, -5}, true},      {{1.9f, 0.9f, -9}, true}, {{2.1f, 0, -5}, false},
                 {{0, -1.1f, -5}, false}, {{0, 0, -0.5f}, false},   {{0, 0, -11}, false}};
    // A point is inside if its distance to none of the six planes is negative, so the normals must
    // point inwards. The order of the planes does not matter here. The point (2.1, 0, -5) fails by
    // 0.1 on the right-hand plane alone, and z = -0.5 lies in front of the near plane.
    for (const Case& c : cases) {
        bool in = true;
        for (int i = 0; i < 6; ++i)
            in = in && planes[i].distance(c.p) >= 0;
        EXPECT_EQ(in, c.inside) << c.p[0] << " " << c.p[1] << " " << c.p[2];
    }
}

} // namespace
