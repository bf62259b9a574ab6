#include "GLTestWindow.h"
#include "GraphicsFixtures.h"
#include "VirtualDisplay.h"
#include "world/tests/WorldFixture.h"

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "view/Camera.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "graphics/IRenderer.h"
#include "graphics/ITexture.h"
#include "graphics/ITextureManager.h"
#include "graphics/Image.h"
#include "graphics/RenderToTexture.h"
#include "view/Scene3DSpace.h"
#include "graphics/WorldDrawers.h"
#include "world/EntityType.h"
#include "world/LightEntity.h"

#include <SDL.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

const int W = 128;
const int H = 96;

// A world on a hidden GL window with the GL renderer as the framework's.
class GLSceneTest : public WorldTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(VirtualDisplay::require());
        WorldTest::SetUp();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            GTEST_SKIP() << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        window = SDL_CreateWindow("scene", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window)
            GTEST_SKIP() << "no GL display: " << SDL_GetError();
        unsigned id = SDL_GetWindowID(window);
        namespace fs = std::filesystem;
        fs::create_directories("plugins");
        fs::copy_file(VX_BIN_DIR "/plugins/renderer_gl.so", "plugins/renderer_gl.so",
                      fs::copy_options::overwrite_existing);
        ObjectFactory::instance()->init();
        renderer = static_cast<IRenderer*>(ObjectFactory::instance()->create("GLRenderer", &id));
        ASSERT_NE(renderer, nullptr);
        renderer->setViewport(0, 0, W, H);
        fw->renderer = renderer;
    }
    void TearDown() override {
        fw->renderer = nullptr;
        if (world)
            world->setScene(nullptr);
        delete renderer;
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        WorldTest::TearDown();
    }

    ResourceHandle<ITexture> solid(const char* name, uint8_t r, uint8_t g, uint8_t b) {
        ResourceHandle<ITexture> h =
            ITextureManager::manager->create(TextureCreateParams(name, 3, false, false));
        Image img;
        img.create(8, 8, 4, 1, IMAGEFORMAT_RGBA);
        for (int i = 0; i < 64; ++i) {
            uint8_t* p = img.getData() + i * 4;
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = 255;
        }
        ITexture* t = ITextureManager::manager->getResource(h);
        EXPECT_TRUE(t && t->setImage(&img, 0, 0));
        return h;
    }

    // A frame begun under the GUI's flat projection, as the game's screens
    // draw, and the scene displayed through the camera, for the test to look
    // at before it ends the frame: the scene's projection is the camera's.
    void beginScene(Scene3DSpace* scene, Camera& camera, bool backgroundLights) {
        renderer->beginFrame(true, true, true);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1280, 0, 1024, -1, 1);
        scene->display(0, &camera, backgroundLights, -1, 0, 0, W, H);
    }
    // The grabbed frame, also saved as a picture beside the binaries.
    Image* keepFrame(const char* name) {
        Image* img = renderer->grabScreen();
        if (img) {
            std::filesystem::create_directories(VX_BIN_DIR "/artifacts");
            img->save((std::string(VX_BIN_DIR "/artifacts/") + name).c_str());
        }
        return img;
    }

    SDL_Window* window = nullptr;
    IRenderer* renderer = nullptr;
};

} // namespace

TEST_F(GLSceneTest, RenderToTextureCrossFadesTwoTextures) {
    ResourceHandle<ITexture> red = solid("red", 255, 0, 0);
    ResourceHandle<ITexture> blue = solid("blue", 0, 0, 255);
    ResourceHandle<ITexture> target = solid("target", 0, 255, 0);
    struct Case {
        float t;
        int r, b;
    } cases[] = {{0.25f, 191, 64}, {0.0f, 255, 0}, {1.0f, 0, 255}, {-3.0f, 255, 0}, {7.0f, 0, 255}};
    for (const Case& c : cases) {
        RenderToTexture::blendTwoTextures(red, blue, c.t, target);
        if (!RenderToTexture::isAvailable())
            GTEST_SKIP() << "no framebuffer objects";
        ITexture* t = ITextureManager::manager->getResource(target);
        renderer->bindTexture(0, t);
        uint8_t px[8 * 8 * 4];
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        for (int i : {0, 27, 63}) {
            EXPECT_NEAR(px[i * 4 + 0], c.r, 2) << c.t << " " << i;
            EXPECT_EQ(px[i * 4 + 1], 0) << c.t << " " << i;
            EXPECT_NEAR(px[i * 4 + 2], c.b, 2) << c.t << " " << i;
        }
    }
}

TEST_F(GLSceneTest, AWorldWithItsSkyAndALightOnTheFrame) {
    fw->config->add(CfgVar("dbgDrawBoundBoxes", true), false);
    tree.write("data/bodies/ship/ship.body", "ship.skel\nship.phys\nnone\nship.graph\nnone\n");
    tree.write("data/bodies/ship/ship.graph",
               "1\ngraphicsSector\n3\n\t../data/bodies/ship/hull.gobj\n1\n0\nend\n");
    tree.write("data/bodies/ship/hull.gobj", "gobj 11\nhull\n-1 -1 -1 1 1 1\n");
    // A white billboard straight ahead, a light and fog.
    tree.write("data/backgrounds/test/lights.txt", "1\n0 100 0 1 1 1\nfogStart\t10\n");
    tree.write("data/backgrounds/test/billboards.txt",
               "billboards\n1\nnone.dds\n1\n0 0 -1 1 0 0 0 0.2 0.2\n");
    ObjectFactory::instance()->registerClass("LightEntity", "SpecificEntity", [](void* a) -> void* {
        return new LightEntity(static_cast<SpecificParams*>(a)->entity);
    });

    Scene3DSpace* scene = new Scene3DSpace(world);
    scene->init();
    world->setScene(scene);
    scene->setBackground("../data/backgrounds/test");
    ASSERT_TRUE(scene->isBackgroundActive());

    auto make = [&](uint32_t type, float x, float z, float scaling, const char* kind) {
        EntityParams p = shipParams();
        p.type = type;
        p.realm = 0;
        p.specificClass = kind;
        p.aiScriptClass = nullptr;
        p.protoScaling = scaling;
        const float pos[3] = {x, 0, z};
        p.position = pos;
        return world->createEntity(&p, nullptr);
    };
    ASSERT_NE(make(EntityType::SHIP, -20, -60, 5, "RecordingKind"), nullptr);
    ASSERT_NE(make(EntityType::SHIP, 20, -60, 5, "RecordingKind"), nullptr);
    ASSERT_NE(make(EntityType::SHIP, 0, 500, 5, "RecordingKind"), nullptr); // behind the camera
    Entity* light = make(EntityType::LIGHT, 0, 0, 1, "LightEntity");
    ASSERT_NE(light, nullptr);
    LightEntity::of(light)->color[0] = 0.0f;
    LightEntity::of(light)->color[1] = 0.5f;
    LightEntity::of(light)->color[2] = 0.0f;

    Camera camera;
    camera.setNearFar(1.0f, 100000.0f);
    camera.setAspect(float(W) / float(H));
    beginScene(scene, camera, false);
    // The light entity became GL light 0.
    float diffuse[4] = {-1, -1, -1, -1};
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    renderer->endFrame();
    EXPECT_EQ(diffuse[0], 0.0f);
    EXPECT_EQ(diffuse[1], 0.5f);
    EXPECT_EQ(diffuse[3], 1.0f);
    // Light entities are drawn only in edit mode: the three ships are the candidates.
    EXPECT_EQ(Scene3DSpace::visibleList().size(), 3u);

    Image* img = keepFrame("scene_frame.png");
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(img->getWidth(), W);

    auto px = [&](int x, int y) { return img->getData() + (y * W + x) * 4; };
    // The billboard: white in the middle.
    const uint8_t* centre = px(W / 2, H / 2);
    EXPECT_GT(centre[0], 240);
    EXPECT_GT(centre[1], 240);
    EXPECT_GT(centre[2], 240);
    // The two ships' boxes: green lines left and right of it, none above
    // or below.
    auto greenIn = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = px(x, y);
                if (p[1] > 150 && p[1] < 230 && p[0] > 40 && p[0] < 90 && p[2] > 40 && p[2] < 90)
                    ++n;
            }
        return n;
    };
    EXPECT_GT(greenIn(0, W / 2 - 12, H / 4, 3 * H / 4), 10);
    EXPECT_GT(greenIn(W / 2 + 12, W, H / 4, 3 * H / 4), 10);
    EXPECT_EQ(greenIn(0, W, 0, H / 5), 0);
    // Black sky away from them (dust aside).
    int dark = 0;
    for (int x = 0; x < W; ++x)
        dark += px(x, 2)[0] < 20 ? 1 : 0;
    EXPECT_GT(dark, W / 2);
}

TEST_F(GLSceneTest, DebugShapesLeaveTheStateTheyDocument) {
    namespace gl = graphics::drawers::gl;
    const float centre[3] = {0, 0, -10};
    GLint mode[2] = {0, 0};
    // The sphere restores its polygon mode; the cube leaves lines and its vertex array.
    gl::sphere(centre, 16, 16, 2.0f);
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    gl::cube(centre, 1.0f);
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_LINE);
    EXPECT_EQ(mode[1], GL_LINE);
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    gl::point(centre, 6.0f);
    GLfloat size = 0;
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_EQ(size, 6.0f);

    // The sphere's bands: 17 strips of 17 vertex pairs for 16 slices and 16 stacks.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisableClientState(GL_VERTEX_ARRAY);
    std::vector<GLfloat> feedback(200000);
    glFeedbackBuffer(GLsizei(feedback.size()), GL_3D, feedback.data());
    glRenderMode(GL_FEEDBACK);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-10, 10, -10, 10, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float origin[3] = {0, 0, 0};
    gl::sphere(origin, 16, 16, 5.0f);
    const GLint values = glRenderMode(GL_RENDER);
    ASSERT_GT(values, 0);
    // Every line token carries two vertices (x, y, depth); the depths of the
    // poles are 0.475 (z = 5) and 0.525 (z = -5): the last band ends at pi.
    int lines = 0;
    float nearest = 1.0f, farthest = 0.0f;
    for (GLint i = 0; i < values;) {
        const int token = int(feedback[std::size_t(i)]);
        if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            ++lines;
            for (int v = 0; v < 2; ++v) {
                const float depth = feedback[std::size_t(i + 3 + 3 * v)];
                nearest = std::min(nearest, depth);
                farthest = std::max(farthest, depth);
            }
            i += 7;
        } else if (token == GL_POLYGON_TOKEN) {
            i += 2 + 3 * int(feedback[std::size_t(i + 1)]);
        } else if (token == GL_POINT_TOKEN) {
            i += 4;
        } else {
            i += 1;
        }
    }
    EXPECT_GT(lines, 17 * 16);
    EXPECT_NEAR(nearest, 0.475f, 1e-4f);
    EXPECT_NEAR(farthest, 0.525f, 1e-4f);
}

TEST_F(GLSceneTest, SkyBoxShowsTheFaceAheadAroundTheCamera) {
    // Face images: the front one red, the others green (rows of blue, green, red bytes).
    const char* faces[6] = {"right", "left", "top", "bottom", "front", "back"};
    for (int f = 0; f < 6; ++f) {
        std::string pixels;
        for (int i = 0; i < 4; ++i)
            pixels += f == 4 ? std::string("\x00\x00\xc8", 3) : std::string("\x00\xc8\x00", 3);
        tree.write(std::string("data/backgrounds/sky/") + faces[f] + ".dds",
                   makeDds(2, 2, 0, {0x40, "", 24}, pixels));
    }
    tree.write("data/backgrounds/sky/lights.txt", "0\n");
    // The front mesh: a quad 50 ahead, a stream of positions and one of coordinates.
    tree.write("data/resources/bodies/backgrounds/bfront.geom",
               "GEOM 1\n\tbfront\n1\n{\n4\n2\nstream\n1\n0 3 512\n"
               "-50 -50 -50\n50 -50 -50\n50 50 -50\n-50 50 -50\n}\n"
               "stream\n1\n8 2 512\n0 0\n1 0\n1 1\n0 1\n}\n"
               "indices\n{\n6\n0\n0 1 2\n0 2 3\n}\n");
    Scene3DSpace* scene = new Scene3DSpace(world);
    scene->init();
    world->setScene(scene);
    scene->setBackground("../data/backgrounds/sky");
    ASSERT_TRUE(scene->isBackgroundActive());
    scene->toggleBillboardDrawing();

    // The camera far from the origin: the box travels with it.
    const float at[3] = {1000, 0, 3000};
    Camera camera(45.0f, at, nullptr);
    camera.setAspect(float(W) / float(H));
    beginScene(scene, camera, true);
    renderer->endFrame();
    Image* img = keepFrame("sky_box_frame.png");
    ASSERT_NE(img, nullptr);
    auto px = [&](int x, int y) { return img->getData() + (y * W + x) * 4; };
    int red = 0;
    for (int y = 0; y < H; y += 4)
        for (int x = 0; x < W; x += 4) {
            const uint8_t* p = px(x, y);
            red += p[0] > 150 && p[1] < 60 && p[2] < 60 ? 1 : 0;
        }
    // Nearly the whole view is the front face (dust points aside).
    EXPECT_GT(red, (W / 4) * (H / 4) * 9 / 10);
}

// The first world's picture through the scene: a ship of ours before the
// planet, under the sky and lights of the background "first", and a line
// of text. Saved as "first_scene.png" (VX_ARTIFACTS or build/artifacts).
TEST_F(GLSceneTest, FirstWorldWithItsShipPlanetSkyAndText) {
    namespace fs = std::filesystem;
    // The generated art and the shaders of the repository; the world's own
    // files stay in the run tree.
    for (const char* d : {"resources", "shaders"})
        fs::create_directory_symlink(fs::path(VX_SOURCE_DIR) / "data" / d, fs::path(tree.path("data")) / d);
    Scene3DSpace* scene = new Scene3DSpace(world);
    scene->init();
    world->setScene(scene);
    scene->setBackground("../data/resources/bodies/backgrounds/first");
    ASSERT_TRUE(scene->isBackgroundActive());

    auto make = [&](const char* body, float x, float y, float z) {
        EntityParams p = shipParams();
        p.realm = 0;
        p.aiScriptClass = nullptr;
        p.bodyPath = body;
        const float pos[3] = {x, y, z};
        p.position = pos;
        return world->createEntity(&p, nullptr);
    };
    const float ship[3] = {4, 0, -15};
    ASSERT_NE(make("../data/resources/bodies/scout", ship[0], ship[1], ship[2]), nullptr);
    ASSERT_NE(make("../data/resources/bodies/planet", -90, 30, -300), nullptr);

    Camera camera;
    camera.setNearFar(1.0f, 100000.0f);
    camera.setAspect(float(W) / float(H));
    beginScene(scene, camera, true);
    // The background's first light lit the scene as GL light 0.
    float sun[4] = {0, 0, 0, 0};
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, sun);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_FLOAT_EQ(sun[1], 0.92f);
    FontManager fonts;
    Font* font = fonts.getResource(fonts.create("default"));
    ASSERT_NE(font, nullptr);
    glColor4f(1, 1, 1, 1);
    renderer->drawText("Vextral \xD0\x9C\xD0\x98\xD0\xA0", 640, 900, 100, 100, font);
    renderer->endFrame();
    EXPECT_EQ(Scene3DSpace::visibleList().size(), 2u);

    Image* img = renderer->grabScreen();
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(img->getWidth(), W);
    EXPECT_TRUE(saveArtefact(*img, "first_scene.png"));

    auto px = [&](int x, int y) { return img->getData() + (size_t(y) * W + x) * 4; };
    auto sum = [&](int x, int y) { return px(x, y)[0] + px(x, y)[1] + px(x, y)[2]; };
    std::set<int> colours;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            colours.insert((px(x, y)[0] >> 4) << 8 | (px(x, y)[1] >> 4) << 4 | px(x, y)[2] >> 4);
    EXPECT_GT(colours.size(), 20u);
    // Where the camera's projection puts the ship's and the planet's centres.
    auto project = [&](float x, float y, float z, int& u, int& v) {
        u = int((x / -z * camera.getNear() / camera.getRight() + 1.0f) / 2.0f * W);
        v = int((1.0f - (y / -z * camera.getNear() / camera.getTop() + 1.0f) / 2.0f) * H);
    };
    int u = 0, v = 0;
    project(ship[0], ship[1], ship[2], u, v);
    EXPECT_GT(sum(u, v), 40) << "the ship at " << u << ", " << v;
    // Its lit hull in its own dark-metal picture stands out of the sky (a
    // sum of about 14) about its centre.
    int lit = 0;
    for (int y = v - 4; y <= v + 4; ++y)
        for (int x = u - 4; x <= u + 4; ++x)
            lit += sum(x, y) > 40 ? 1 : 0;
    EXPECT_GT(lit, 20) << "the ship's hull at " << u << ", " << v;
    int pu = 0, pv = 0;
    project(-90, 30, -300, pu, pv);
    EXPECT_GT(sum(pu, pv), 60) << "the planet at " << pu << ", " << pv;
    // Dark sky beneath them (stars aside): the ship and the planet stand
    // where their poses put them, not around the camera.
    int dark = 0;
    for (int x = 0; x < W; ++x)
        dark += sum(x, H - 3) < 60 ? 1 : 0;
    EXPECT_GT(dark, W * 3 / 4);
    EXPECT_LT(sum(W - 3, v), 60) << "the sky right of the ship";
    // Text: light glyph pixels right of the middle in the band 900 to 1000
    // of the virtual screen, from the top rows 2 to 12.
    int white = 0;
    for (int y = 2; y < 12; ++y)
        for (int x = W / 2; x < W; ++x)
            white += px(x, y)[0] > 120 && px(x, y)[1] > 120 && px(x, y)[2] > 120 ? 1 : 0;
    EXPECT_GT(white, 10);
}
