// A ship of our own art through the GL renderer on a hidden window, checked
// on the grabbed frames: its signal light glows in its party's colour where
// its tag is, and a wreck wears the damaged texture instead of its hull.
#include "../../../plugins/renderer_gl/tests/GLTestWindow.h"
#include "../../entities/tests/SceneryFixture.h"

#include "effects/ParticleBurst.h"
#include "effects/SignalLights.h"
#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "foundation/File.h"
#include "graphics/GeomDataManager.h"
#include "graphics/GraphicsObject.h"
#include "graphics/IShaderManager.h"
#include "graphics/ITextureManager.h"
#include "graphics/body/Body.h"
#include "graphics/body/Tag.h"
#include "graphics/particles/CarriedParams.h"
#include "graphics/particles/ParticleMesh.h"
#include "view/Camera.h"
#include "core/GameState.h"
#include "core/Ship.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

const int W = 320, H = 240;

// Runs the scenery fixture's world on a real GL renderer. SetUp puts the fixture's managers aside
// and brings up GL, each test draws through frame() and reads the pixels, and TearDown takes the
// GL side down and puts the fixture's managers and renderer back.
class ShipLookPixels : public scenery::SceneryTest {
protected:
    void SetUp() override {
        // A skip leaves SetUp early but TearDown still runs; the renderer is null then, and that
        // is what TearDown checks first.
        if (!tw.window)
            GTEST_SKIP() << "no GL display: " << SDL_GetError();
        sim.fw().config->add(CfgVar("dbgDrawEffects", 1), true);
        // the generated pictures: hulls, lights, the damaged look
        namespace fs = std::filesystem;
        fs::copy(fs::path(VX_SOURCE_DIR) / "data/resources/textures",
                 sim.tree().path("data/resources/textures"),
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
        // Saved before the renderer is made, since TearDown has to put exactly these three back
        // for the base fixture.
        textures = ITextureManager::manager;
        geometry = GeomDataManager::manager;
        shaders = IShaderManager::manager;
        gl.reset(rendererOn(tw, sim.fw(), W, H));
        ASSERT_NE(gl, nullptr);
        camera.setNearFar(1.0f, 1000.0f);
        camera.setAspect(float(W) / float(H));
        // The camera is not turned and looks down the negative z axis. frame() and project() both
        // count on that, as they only shift by the eye and never rotate.
        const Quaternion ahead;
        camera.set(camera.getFOV(), eye, &ahead);
    }
    void TearDown() override {
        if (!gl)
            return;
        // the world's graphics go back to the GL managers before they go
        sim.fw().world = nullptr;
        // The order matters: the world goes while the GL managers still exist, then the renderer,
        // and only then do the old managers return. The global pointer is cleared first so that
        // nothing reaches a half-deleted world.
        delete world;
        world = nullptr;
        gl.reset();
        ITextureManager::manager = textures;
        GeomDataManager::manager = geometry;
        IShaderManager::manager = shaders;
        sim.fw().renderer = &renderer;
    }
    // Clears to black, draws in the camera's view, grabs.
    Image* frame(const std::function<void()>& draw) {
        gl->beginFrame(true, true, true);
        // Black is essential to the tests, which take any brightness in the frame as something
        // drawn.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The frustum comes from the same camera that project() uses, so that computed and drawn
        // positions agree.
        glFrustum(camera.getLeft(), camera.getRight(), camera.getBottom(), camera.getTop(), camera.getNear(),
                  camera.getFar());
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(-eye[0], -eye[1], -eye[2]);
        draw();
        gl->endFrame();
        return gl->grabScreen();
    }
    // Where the camera puts a point of the world, in pixels of the grabbed frame (top row first).
    void project(const float* p, int& u, int& v) {
        // The depth in front of the eye, which must be above zero. Dividing by it and scaling with
        // near / right gives -1 to 1 across the picture, then 0 to W. A point straight ahead lands
        // at u = 160, v = 120. The row is flipped because y grows upwards while the rows run down.
        const float z = eye[2] - p[2];
        u = int(((p[0] - eye[0]) / z * camera.getNear() / camera.getRight() + 1.0f) / 2.0f * W);
        v = int((1.0f - ((p[1] - eye[1]) / z * camera.getNear() / camera.getTop() + 1.0f) / 2.0f) * H);
    }
    // Four bytes a pixel, rows of W pixels without padding. The coordinates are not checked, so
    // callers must stay inside the picture.
    static const uint8_t* px(Image* img, int x, int y) { return img->getData() + (size_t(y) * W + x) * 4; }

    TestWindow tw;
    std::unique_ptr<GLRenderer> gl;
    Camera camera;
    const float eye[3] = {0, 0, 8};
    ITextureManager* textures = nullptr;
    GeomDataManager* geometry = nullptr;
    IShaderManager* shaders = nullptr;
};

TEST_F(ShipLookPixels, ALightGlowsInThePartysColourAtItsTag) {
    // The party is given a colour slot that is set to pure green here, so the green channel alone
    // can tell the party's colour.
    match->players[0].color = 3;
    match->colors[3][0] = 0.0f;
    match->colors[3][1] = 1.0f;
    match->colors[3][2] = 0.0f;
    Entity* e = spawn("dart", nullptr, nullptr, 1.0f, 0);
    Ship* s = Ship::of(e);
    ASSERT_NE(s, nullptr);
    ASSERT_GT(int(s->signalLights.size()), 0);
    const SignalLightTag& light = s->signalLights[0];
    // A precondition of the test: a light with a colour of its own would not show the green set
    // above.
    ASSERT_EQ(light.color, 1) << "the hull's light takes the party's colour";
    // Our own lights prototype, made with the GL managers.
    sim.tree().write("data/lights.eff", "}\n");
    File file("../data/lights.eff", File::READ, File::TEXT);
    std::unique_ptr<SignalLights> proto(
        static_cast<SignalLights*>(static_cast<Effect*>(SignalLights::create(&file))));
    ASSERT_NE(proto->shader, nullptr);
    SignalLights* lights = static_cast<SignalLights*>(proto->clone(e, nullptr));
    e->addEffect(lights);
    // in the middle of its stay, long after it came into view
    s->creation.growthTime = light.delay + light.fadeInTime + light.stayTime / 2.0f;
    // The first call is the moment the lights come into view. The clock then moves on 30 ticks, so
    // that the second call finds them in view for some time already.
    lights->isVisible(eye);
    sim.fw().tickCount += 30;
    lights->isVisible(eye);
    // If the lights were culled or treated as far away, the dark picture would say nothing about
    // their colour, so this is settled before drawing.
    ASSERT_TRUE(lights->drawn);
    ASSERT_FALSE(lights->far);
    // Kept as a function because the same drawing is repeated after the light is switched off.
    auto drawLights = [&] {
        ParticleMesh mesh;
        mesh.beginDrawing();
        lights->draw(&camera, &mesh);
        mesh.endDrawing();
    };
    Image* img = frame(drawLights);
    ASSERT_NE(img, nullptr);
    saveArtefact(*img, "ship_light.png");
    float at[3];
    ASSERT_TRUE(light.tag->interpTransform(at, nullptr));
    int u = 0, v = 0;
    project(at, u, v);
    ASSERT_TRUE(u > 2 && u < W - 2 && v > 2 && v < H - 2) << u << ", " << v;
    // Its heart, within a pixel or two of the tag.
    int heart = 0;
    // Takes the brightest green value of a 7 x 7 square, since rounding can put the middle of the
    // glow beside the computed pixel.
    for (int y = v - 3; y <= v + 3; ++y)
        for (int x = u - 3; x <= u + 3; ++x)
            heart = std::max(heart, int(px(img, x, y)[1]));
    EXPECT_GT(heart, 60) << "at " << u << ", " << v;
    // Green around it, nothing far off.
    int green = 0, elsewhere = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t* p = px(img, x, y);
            // A pixel counts as lit when its channels add up to more than 30, and as near within
            // 12 pixels of the tag each way. Green must also lead red and blue by more than 20:
            // (10, 60, 10) counts, while (60, 60, 60) is lit but not green, as a white heart would
            // be.
            const bool lit = p[0] + p[1] + p[2] > 30;
            const bool near = std::abs(x - u) <= 12 && std::abs(y - v) <= 12;
            green += lit && near && p[1] > p[0] + 20 && p[1] > p[2] + 20;
            elsewhere += lit && !near;
        }
    EXPECT_GT(green, 3) << "the party's colour round the heart";
    EXPECT_EQ(elsewhere, 0);
    // Switched off, the light is gone.
    s->signalLights[0].on = false;
    img = frame(drawLights);
    int left = 0;
    for (int y = v - 3; y <= v + 3; ++y)
        for (int x = u - 3; x <= u + 3; ++x)
            left = std::max(left, int(px(img, x, y)[1]));
    // The same square that had to exceed 60 with the light on must now stay under 10.
    EXPECT_LT(left, 10);
}

TEST_F(ShipLookPixels, AWreckWearsTheDamagedTexture) {
    // broadside on: the hull along x
    const float turn[4] = {1.5707963f, 0, 1, 0};
    Quaternion side;
    // The first number is the angle, a quarter turn in radians, and the other three are the axis,
    // here y. Seen from the side, the hull covers far more pixels than from the front.
    side.fromAngleAndAxis(turn);
    const float origin[3] = {0, 0, 0};
    Entity* e =
        world->createEntity("dart", -1, 0, origin, &side, nullptr, nullptr, 1.0f, "dart", nullptr, nullptr);
    ASSERT_NE(e, nullptr);
    world->admitNewEntities();
    Ship* s = Ship::of(e);
    ASSERT_NE(s, nullptr);
    Body* body = e->getBody();
    ASSERT_GT(body->getNumGraphObjs(), 0);
    auto drawShip = [&] {
        // a white light from behind the camera
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        // The fourth component of 0 makes this a direction and not a place, so the shift by the
        // eye in the modelview matrix does not affect it. With white ambient light as well, faces
        // turned away from the camera are not left black.
        const float from[4] = {0, 0, 1, 0}, white[4] = {1, 1, 1, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, from);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightfv(GL_LIGHT0, GL_AMBIENT, white);
        for (int i = 0; i < body->getNumGraphObjs(); ++i)
            gl->drawSceneObject(body->getGraphicsObject(i));
        gl->finishObjects();
    };
    // Setting the ship's state does not change its picture by itself: the looks are worked out and
    // then presented. The same pair follows each change of isDead below.
    s->updateLooks();
    s->presentLooks();
    Image* img = frame(drawShip);
    ASSERT_NE(img, nullptr);
    saveArtefact(*img, "ship_alive.png");
    // The mean colour of the ship's pixels.
    auto mean = [&](Image* frameImage, float* rgb) {
        rgb[0] = rgb[1] = rgb[2] = 0.0f;
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint8_t* p = px(frameImage, x, y);
                // Nearly black pixels are taken as background: (3, 4, 4) adds up to 11 and is left
                // out of both the sum and the count.
                if (p[0] + p[1] + p[2] < 12)
                    continue;
                ++n;
                for (int k = 0; k < 3; ++k)
                    rgb[k] += p[k];
            }
        // With no pixel counted the divisor is 1, so an empty picture gives a mean of 0 and not a
        // division by zero. The count is returned for the caller to judge.
        for (int k = 0; k < 3; ++k)
            rgb[k] /= float(n > 0 ? n : 1);
        return n;
    };
    float alive[3];
    const int hull = mean(img, alive);
    EXPECT_GT(hull, 400) << "the hull is there";
    s->isDead = true;
    s->updateLooks();
    s->presentLooks();
    img = frame(drawShip);
    saveArtefact(*img, "ship_wreck.png");
    float wreck[3];
    // Only half the hull's pixels are asked for, because the darker texture can push some of them
    // under the background threshold.
    EXPECT_GT(mean(img, wreck), hull / 2) << "the wreck is drawn";
    // the dark charred picture, not the hull's
    EXPECT_LT(wreck[0] + wreck[1] + wreck[2], 0.8f * (alive[0] + alive[1] + alive[2]));
    // Red is checked on its own as well as in the sum, so the darkening cannot come from the other
    // channels alone.
    EXPECT_LT(wreck[0], 0.8f * alive[0]);
    // alive again: its own texture back
    s->isDead = false;
    s->updateLooks();
    s->presentLooks();
    img = frame(drawShip);
    float again[3];
    // Each channel must come back to within one step of 255; a leftover of the damaged texture
    // would shift the mean further.
    mean(img, again);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(again[k], alive[k], 1.0f) << k;
}

// The data's ray beam between two ships below the camera: a warm band from
// the one to the other, nothing beside it.
TEST_F(ShipLookPixels, ARaysBeamDrawsABandFromItsShipToItsTarget) {
    namespace fs = std::filesystem;
    // The target directory has to exist before the pictures of the particles are copied into it.
    fs::create_directories(sim.tree().path("data/resources/bodies/particles"));
    fs::copy(fs::path(VX_SOURCE_DIR) / "data/resources/bodies/particles",
             sim.tree().path("data/resources/bodies/particles"),
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    // The visual entry of the ray's shot, made with the GL managers.
    std::string definition, block;
    {
        File eff((std::string(VX_SOURCE_DIR) + "/data/objects/effects/weapon/ray_shot.eff").c_str(),
                 File::READ, File::TEXT);
        bool inside = false;
        // Copies the body of the visual entry only: the header line switches the copying on but is
        // not kept, and the closing brace is the last line kept. The whole line must equal "}", so
        // an indented brace does not end it. If the entry is missing the block stays empty and the
        // next check fails.
        while (const char* line = eff.getLine(false)) {
            const std::string l(line);
            if (!inside && l.rfind("visual ParticleBurst", 0) == 0)
                inside = true;
            else if (inside)
                block += l + "\n";
            if (inside && l == "}")
                break;
        }
    }
    ASSERT_NE(block.find("particles/beam"), std::string::npos) << "the ray's shot names its beam";
    sim.tree().write("data/beam.eff", block);
    File file("../data/beam.eff", File::READ, File::TEXT);
    std::unique_ptr<ParticleBurst> proto(
        static_cast<ParticleBurst*>(static_cast<Effect*>(ParticleBurst::create(&file))));
    ASSERT_NE(proto->shader, nullptr);
    // The two ships are 12 apart along x at the same height and depth, so the beam runs level
    // across the picture, 16 in front of the eye and below its middle.
    const float from[3] = {-6, -3, -8}, to[3] = {6, -3, -8};
    Entity* shooter =
        world->createEntity("dart", -1, 0, from, nullptr, nullptr, nullptr, 1.0f, "dart", nullptr, nullptr);
    Entity* target =
        world->createEntity("dart", -1, 1, to, nullptr, nullptr, nullptr, 1.0f, "dart", nullptr, nullptr);
    ASSERT_TRUE(shooter && target);
    world->admitNewEntities();
    CarriedParams context;
    // The beam's two ends are given as handles: the shooter is both owner and parent, the other
    // ship the target.
    context.owner = context.parent = shooter->getHandle();
    context.target = target->getHandle();
    // This copy is not added to the ship; the test owns it, and therefore also has to step it by
    // hand below.
    std::unique_ptr<ParticleBurst> beam(static_cast<ParticleBurst*>(proto->clone(shooter, &context)));
    for (int t = 0; t < 4; ++t) {
        beam->advance();
        beam->move();
    }
    ASSERT_EQ(beam->particles.size(), 1u);
    beam->bounds.radius = -1.0f;
    beam->isVisible(eye);
    // Only the beam is drawn and neither ship, so any light in the picture comes from the beam.
    Image* img = frame([&] {
        ParticleMesh mesh;
        mesh.beginDrawing();
        beam->draw(&camera, &mesh);
        mesh.endDrawing();
    });
    ASSERT_NE(img, nullptr);
    saveArtefact(*img, "ray_beam.png");
    // Along the way, a quarter, half and three quarters: lit, warm.
    for (float k : {0.25f, 0.5f, 0.75f}) {
        // Height and depth are the same at both ends, so only x is interpolated: -3, 0 and 3 for
        // the three shares.
        const float at[3] = {from[0] + (to[0] - from[0]) * k, from[1], from[2]};
        int u = 0, v = 0;
        project(at, u, v);
        int best = 0, red = 0, blue = 0;
        // The band is level and may lie a pixel or two off the computed row, so five pixels of the
        // column are searched. The colour is taken from the brightest of them, not mixed from
        // several.
        for (int y = v - 2; y <= v + 2; ++y) {
            const uint8_t* p = px(img, u, y);
            if (p[0] + p[1] + p[2] > best) {
                best = p[0] + p[1] + p[2];
                red = p[0];
                blue = p[2];
            }
        }
        EXPECT_GT(best, 150) << k << " of the way, at " << u << ", " << v;
        EXPECT_GT(red, blue) << "a warm light";
    }
    // Above and below the band, and past its ends, dark.
    int u = 0, v = 0;
    const float mid[3] = {0, -3, -8};
    project(mid, u, v);
    // Thirty rows from the middle of the band on either side must be dark, which limits its width
    // as well as proving that the background is black.
    EXPECT_LT(px(img, u, v - 30)[0], 10);
    EXPECT_LT(px(img, u, v + 30)[0], 10);
    int endU = 0, endV = 0;
    // Four units beyond the target on the same line: the beam must end at its target and not run
    // on in its direction.
    const float past[3] = {to[0] + 4, to[1], to[2]};
    project(past, endU, endV);
    EXPECT_LT(px(img, endU, endV)[0], 10) << "nothing past the target";
}

} // namespace
