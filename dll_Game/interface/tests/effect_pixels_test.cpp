// A particle burst of our own art drawn through the GL renderer with the
// "Effect" shader on a hidden window, checked on the grabbed frame: the
// particles glow where they are and nowhere else.
#include "../../../plugins/renderer_gl/tests/GLTestWindow.h"

#include "SimFramework.h"
#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "effects/ParticleBurst.h"
#include "foundation/File.h"
#include "graphics/IShader.h"
#include "graphics/shader/Parameter.h"
#include "graphics/particles/ParticleMesh.h"
#include "view/Camera.h"

#include <GL/gl.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

const int W = 320, H = 240;

// The generated art and the shaders of the repository, in the run tree.
void linkArt(SimFramework& sim) {
    namespace fs = std::filesystem;
    for (const char* d : {"resources", "shaders"})
        fs::create_directory_symlink(fs::path(VX_SOURCE_DIR) / "data" / d,
                                     fs::path(sim.tree().path("data")) / d);
}

// The burst alone on black through the camera at eye; the grabbed frame.
Image* drawFrame(GLRenderer& renderer, Camera& camera, const float eye[3], ParticleBurst& burst) {
    renderer.beginFrame(true, true, true);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(camera.getLeft(), camera.getRight(), camera.getBottom(), camera.getTop(), camera.getNear(),
              camera.getFar());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(-eye[0], -eye[1], -eye[2]);
    {
        ParticleMesh mesh;
        mesh.beginDrawing();
        burst.draw(&camera, &mesh);
        mesh.endDrawing();
    }
    renderer.endFrame();
    return renderer.grabScreen();
}

// The sum of a pixel's three colours.
int brightness(const Image& img, int x, int y) {
    const uint8_t* p = img.getData() + (size_t(y) * W + x) * 4;
    return p[0] + p[1] + p[2];
}

// The game's configuration draws the effects; a GL renderer on a hidden
// window, our art, and a camera 40 units before the origin looking at it.
class EffectPixels : public ::testing::Test {
protected:
    void SetUp() override {
        sim.fw().config->add(CfgVar("dbgDrawEffects", 1), true);
        if (!tw.window)
            GTEST_SKIP() << "no GL display: " << SDL_GetError();
        renderer.reset(rendererOn(tw, sim.fw(), W, H));
        ASSERT_NE(renderer, nullptr);
        linkArt(sim);
        camera.setNearFar(1.0f, 1000.0f);
        camera.setAspect(float(W) / float(H));
        const Quaternion ahead;
        camera.set(camera.getFOV(), eye, &ahead);
    }
    // The burst of an effect file of that name and text, as the game loads it.
    std::unique_ptr<ParticleBurst> load(const std::string& name, const char* text) {
        sim.tree().write("data/" + name, text);
        File file(("../data/" + name).c_str(), File::READ, File::TEXT);
        return std::unique_ptr<ParticleBurst>(
            static_cast<ParticleBurst*>(static_cast<Effect*>(ParticleBurst::create(&file))));
    }
    // A copy of the prototype after three ticks, so that the first
    // particles have a settled state to draw.
    static std::unique_ptr<ParticleBurst> settled(ParticleBurst& proto, int engineLevel = Effect::NO_ENGINE) {
        std::unique_ptr<ParticleBurst> burst(static_cast<ParticleBurst*>(proto.clone(nullptr, nullptr)));
        burst->engineLevel = engineLevel;
        for (int t = 0; t < 3; ++t) {
            burst->advance();
            burst->move();
        }
        return burst;
    }
    // The whole burst drawn (the visibility rules have tests of their own: a
    // burst without a radius skips the size and frustum tests); the frame.
    Image* frame(ParticleBurst& burst) {
        burst.bounds.radius = -1.0f;
        burst.isVisible(eye);
        return drawFrame(*renderer, camera, eye, burst);
    }

    SimFramework sim;
    TestWindow tw;
    std::unique_ptr<GLRenderer> renderer;
    Camera camera;
    const float eye[3] = {0, 0, 40};
};

TEST_F(EffectPixels, ABurstGlowsAtItsParticlesThroughTheEffectShader) {
    // A still glow at the origin that lives long (a few particles).
    std::unique_ptr<ParticleBurst> proto =
        load("cloud.eff", "shape particles/glow\nspawnTime -1\nspawnFreq 15\n"
                          "lifetime 100 0\nsrcLocation 2\nsize 3 0\n}\n");
    ASSERT_NE(proto, nullptr);
    ASSERT_NE(proto->shader, nullptr) << "the Effect shader";
    Parameter* texture = proto->shader->getParameter("colorMap");
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(texture->getTexture().isNull()) << "the particle's picture";
    EXPECT_EQ(proto->shader->techniqueCount, 2);
    std::unique_ptr<ParticleBurst> burst = settled(*proto);
    ASSERT_FALSE(burst->particles.empty());
    ASSERT_LE(burst->particles.size(), 4u);

    Image* img = frame(*burst);
    ASSERT_TRUE(burst->drawn);
    ASSERT_NE(img, nullptr);
    saveArtefact(*img, "effect_burst.png");
    auto sum = [&](int x, int y) { return brightness(*img, x, y); };
    // The quad of size 3 at 40 units covers half of this many pixels each way.
    const float half = 1.5f * camera.getNear() / (40.0f * camera.getTop()) * float(H) / 2.0f;
    ASSERT_GT(half, 4.0f);
    EXPECT_GT(sum(W / 2, H / 2), 150) << "the glow's heart";
    // Just outside the quad it is dark again.
    const int out = int(half * 1.3f) + 1;
    EXPECT_EQ(sum(W / 2 + out, H / 2), 0) << out << " pixels off";
    EXPECT_EQ(sum(W / 2, H / 2 - out), 0);
    // The picture's alpha rounds the quad: its corners stay dark.
    const int corner = int(half * 0.85f);
    EXPECT_LT(sum(W / 2 + corner, H / 2 + corner), 30)
        << "the quad's corner, " << corner << " pixels each way";
    EXPECT_LT(sum(W / 2 - corner, H / 2 - corner), 30);
    EXPECT_GT(sum(W / 2 + int(half * 0.3f), H / 2), sum(W / 2 + int(half * 0.7f), H / 2))
        << "fading outwards";
    EXPECT_EQ(sum(3, 3), 0) << "nothing in the corners";
    EXPECT_EQ(sum(W - 3, H - 3), 0);
}

// A burst of geometry 2 draws its shard's silhouette, not a quad: lit at
// the heart, dark in the corners of the square around it.
TEST_F(EffectPixels, AShardBurstDrawsItsMeshNotASquare) {
    // One still shard at the origin, large.
    std::unique_ptr<ParticleBurst> proto =
        load("shards.eff", "shape particles/shard\ngeometry 2\nspawnTime -1\n"
                           "spawnFreq 15\nlifetime 100 0\nsrcLocation 2\n"
                           "size 8 0\n}\n");
    ASSERT_NE(proto, nullptr);
    ASSERT_NE(proto->shapeMesh, nullptr) << "the shard's mesh";
    std::unique_ptr<ParticleBurst> burst = settled(*proto);
    ASSERT_NE(burst->shader, nullptr) << "the shard's own shader";
    ASSERT_FALSE(burst->particles.empty());
    Image* img = frame(*burst);
    ASSERT_NE(img, nullptr);
    saveArtefact(*img, "effect_shards.png");
    auto sum = [&](int x, int y) { return brightness(*img, x, y); };
    // the shard's radius of 0.5 times the size, in pixels
    const float radius = 4.0f * camera.getNear() / (40.0f * camera.getTop()) * float(H) / 2.0f;
    ASSERT_GT(radius, 6.0f);
    EXPECT_GT(sum(W / 2, H / 2), 30) << "the shard's heart";
    const int corner = int(radius * 0.85f);
    EXPECT_EQ(sum(W / 2 + corner, H / 2 + corner), 0)
        << "a square's corner, " << corner << " pixels each way";
    EXPECT_EQ(sum(W / 2 - corner, H / 2 - corner), 0);
    EXPECT_EQ(sum(W / 2 + int(radius * 1.3f), H / 2), 0) << "nothing beyond it";
}

// A ship's engine burst shows its glow while the drive pushes and nothing
// while the ship rests: the same burst, one frame at each level.
TEST_F(EffectPixels, AnEngineGlowsUnderThrustAndShowsNothingAtRest) {
    std::unique_ptr<ParticleBurst> proto =
        load("engine.eff", "shape particles/glow\nspawnTime -1\nspawnFreq 15\n"
                           "lifetime 100 0\nsrcLocation 2\nsize 3 0\n}\n");
    ASSERT_NE(proto, nullptr);
    int heart[2] = {};
    for (int level : {int(Effect::ENGINE_IDLE), int(Effect::ENGINE_THRUST)}) {
        std::unique_ptr<ParticleBurst> burst = settled(*proto, level);
        Image* img = frame(*burst);
        ASSERT_NE(img, nullptr);
        saveArtefact(*img, level == Effect::ENGINE_IDLE ? "engine_idle.png" : "engine_thrust.png");
        heart[level - 1] = brightness(*img, W / 2, H / 2);
    }
    EXPECT_EQ(heart[0], 0) << "an idle engine shows nothing";
    EXPECT_GT(heart[1], 150) << "the engine glows under thrust";
}

} // namespace
