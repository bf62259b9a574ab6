/*
 * Covers the sky around the scene: parsing of light, fog and billboard text, loading a background
 * folder into the scene, and the geometry of billboards, the damped camera and the dust. The
 * parser tests feed text directly, while the folder tests write files into the test tree and call
 * setBackground, then read the scene or the renderer. The scene keeps its background state between
 * calls, so several checks depend on which folder was set before. The dust test needs no scene, as
 * the dust functions are static.
 */
#include "SceneFixture.h"

#include "GraphicsFixtures.h"
#include "graphics/BillboardFile.h"
#include "graphics/ITextureManager.h"
#include "graphics/memory/MemoryTexture.h"
#include "graphics/SkyLights.h"

#include <cmath>

TEST(SkyLightsTest, LightsAndFogFromTheText) {
    // lights is the number kept, not the number written, and lastX tells which record came last.
    // Missing keys leave the defaults: colour 0.5 0.5 0.5 1, start 400, end 3000. The fourth
    // colour value is read as a whole number, so 0.9 becomes 0 while 1 stays 1. Fog keys are split
    // from their value by a tab, so "fogEnd 40" with a space is ignored, and a colour with one
    // number replaces only the first channel.
    struct Case {
        const char* what;
        const char* text;
        int lights;
        float lastX;
        float fog[4];
        float start, end;
    } cases[] = {
        {"two lights, all fog keys",
         "2\n1 2 3 0.5 0.25 1\n4 5 6\t1 0 0\nfogColor\t0.1 0.2 0.3 0.9\nfogStart\t100\nfogEnd\t900.5\n"
         "fogFalloff\t3\n",
         2,
         4,
         {0.1f, 0.2f, 0.3f, 0},
         100,
         900.5f},
        {"records may span lines", "1\n7\n8 9\n1 1 1\nfogColor\t1 1 1 1\n", 1, 7, {1, 1, 1, 1}, 400, 3000},
        {"five lights: three used, the fog after all five",
         "5\n1 0 0 1 1 1\n2 0 0 1 1 1\n3 0 0 1 1 1\n4 0 0 1 1 1\n5 0 0 1 1 1\nfogStart\t50\n",
         3,
         3,
         {0.5f, 0.5f, 0.5f, 1},
         50,
         3000},
        {"a short record ends the lights", "2\n1 2 3 1 1 1\n4 5\n", 1, 1, {0.5f, 0.5f, 0.5f, 1}, 400, 3000},
        {"keys need exactly two fields and their exact case",
         "0\nfogstart\t10\nfogEnd\t20\t30\nfogColor\t0.2\nfogEnd 40\n",
         0,
         0,
         {0.2f, 0.5f, 0.5f, 1},
         400,
         3000},
        {"no count", "", 0, 0, {0.5f, 0.5f, 0.5f, 1}, 400, 3000},
        {"negative count", "-4\nfogEnd\t10\n", 0, 0, {0.5f, 0.5f, 0.5f, 1}, 400, 10},
    };
    for (const Case& c : cases) {
        SkyLights sky;
        sky.parse(c.text);
        ASSERT_EQ(sky.numLights, c.lights) << c.what;
        // Without this check a case with no lights would index the array at -1.
        if (c.lights) {
            const Light& l = sky.lights[c.lights - 1];
            EXPECT_EQ(l.position[0], c.lastX) << c.what;
            EXPECT_EQ(l.position[3], 1.0f) << c.what;
            EXPECT_EQ(l.diffuse[3], 1.0f) << c.what;
            // The file gives one colour per light, and it is used for both diffuse and specular.
            EXPECT_EQ(l.specular[0], l.diffuse[0]) << c.what;
            // Other fields keep the light defaults.
            EXPECT_EQ(l.spotAngle, 180.0f) << c.what;
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(sky.fogColor[i], c.fog[i]) << c.what << " " << i;
        EXPECT_EQ(sky.fogStart, c.start) << c.what;
        EXPECT_EQ(sky.fogEnd, c.end) << c.what;
    }
    // Three different channel values, so that a mixed-up channel order would be noticed.
    SkyLights first;
    first.parse("1\n1 2 3 0.5 0.25 1\n");
    EXPECT_EQ(first.lights[0].diffuse[1], 0.25f);
    EXPECT_EQ(first.lights[0].specular[2], 1.0f);
}

TEST(BillboardFileTest, GroupsAndTheirBillboards) {
    BillboardFile f;
    // The first line is a header and blank lines are skipped. A billboard line holds nine numbers:
    // position, four for the orientation, then height before width. The malformed line uses up one
    // of the two lines announced for its group but adds no item, so the next group still starts at
    // its own texture name.
    f.parse({"billboards", "", "3", "tex/a.dds", "2", "0 0 100 1 0 0 0 10 20", "too few 1 2 3", "tex/b.dds",
             "0", "tex/c.dds", "5", "0 300 0 0.5 0.5 0.5 0.5 5 6"});
    ASSERT_EQ(f.groups.size(), 3u);
    EXPECT_EQ(f.groups[0].texture, "tex/a.dds");
    ASSERT_EQ(f.groups[0].items.size(), 1u);
    EXPECT_EQ(f.groups[0].items[0].position[2], 100.0f);
    EXPECT_EQ(f.groups[0].items[0].height, 10.0f);
    EXPECT_EQ(f.groups[0].items[0].width, 20.0f);
    EXPECT_TRUE(f.groups[1].items.empty());
    // A count beyond the lines ends with the file.
    ASSERT_EQ(f.groups[2].items.size(), 1u);
    EXPECT_EQ(f.groups[2].items[0].orientation[3], 0.5f);
    // Squared distances from the origin over the billboards of the file: 100 * 100 = 10000 and 300
    // * 300 = 90000.
    EXPECT_EQ(f.smallest2, 10000.0f);
    EXPECT_EQ(f.largest2, 90000.0f);

    BillboardFile empty;
    empty.parse({"only a header"});
    EXPECT_TRUE(empty.groups.empty());
    // With no billboard read, the starting value of the minimum search remains.
    EXPECT_EQ(empty.smallest2, 10000000.0f);
}

class BackgroundTest : public SceneTest {
protected:
    void writeBackground(const std::string& name, const char* lights, const char* billboards) {
        const std::string folder = "data/backgrounds/" + name;
        if (lights)
            tree.write(folder + "/lights.txt", lights);
        if (billboards)
            tree.write(folder + "/billboards.txt", billboards);
        // Written in every case, so the folder exists even when both other files are left out.
        tree.write(folder + "/keep.txt", "folder\n");
    }
};

TEST_F(BackgroundTest, LightsFogAndBillboardsOfAFolder) {
    writeBackground("nebula", "1\n10 20 30 1 0.5 0\nfogStart\t10\nfogEnd\t20\n",
                    "x\n1\ntex/a.dds\n2\n0 0 0.01 1 0 0 0 1 1\n0 0.02 0 1 0 0 0 1 1\n");
    writeBackground("empty", nullptr, nullptr);
    EXPECT_FALSE(scene->isBackgroundActive());
    // With no sky on, a folder without "lights.txt" does not turn one on. The same folder set
    // again after "nebula" leaves the sky on, so the outcome depends on the state before the call.
    scene->setBackground("../data/backgrounds/empty");
    EXPECT_FALSE(scene->isBackgroundActive());

    scene->setBackground("../data/backgrounds/nebula");
    EXPECT_TRUE(scene->isBackgroundActive());
    ASSERT_EQ(scene->getNumBackgroundLights(), 1);
    EXPECT_EQ(scene->getBackgroundLight(0).position[2], 30.0f);
    EXPECT_EQ(scene->getBackgroundLight(0).diffuse[1], 0.5f);
    EXPECT_EQ(scene->getFogStart(), 10.0f);
    EXPECT_EQ(scene->getFogEnd(), 20.0f);
    ASSERT_EQ(scene->getNumBillboardGroups(), 1);
    EXPECT_EQ(scene->getBillboardGroup(0)->count, 2);
    // The nearer of the two billboards, at 0.01 and not 0.02, sets the radius.
    EXPECT_NEAR(scene->getInnerRadius(), 1.9f * 0.01f, 1e-6f);

    // With the background's lights the frame sends them.
    scene->display(0, &camera, true, -1, 640, 480);
    ASSERT_EQ(renderer.lights.size(), 1u);
    EXPECT_EQ(renderer.lights[0].second.position[0], 10.0f);

    // A folder without "lights.txt" keeps the sky on; its billboards go.
    scene->setBackground("../data/backgrounds/empty");
    EXPECT_TRUE(scene->isBackgroundActive());
    EXPECT_EQ(scene->getNumBillboardGroups(), 0);
    // Null is what switches the sky off.
    scene->setBackground(nullptr);
    EXPECT_FALSE(scene->isBackgroundActive());
}

TEST_F(BackgroundTest, BillboardPlacementDispersalAndEscaping) {
    Billboard b;
    b.position[2] = 2.0f; // 20000 away after the distance factor
    b.width = 0.1f;
    b.height = 0.2f;
    writeBackground("one", "0\n", "x\n1\ntex/a.dds\n1\n0 0 1 1 0 0 0 1 1\n");
    scene->setBackground("../data/backgrounds/one");
    // The inner radius is taken from the positions as written.
    const float inner = scene->getInnerRadius();
    ASSERT_NEAR(inner, 1.9f, 1e-6f);

    const float origin[3] = {0, 0, 0};
    float q[3], o[4], hw, hh;
    // Positions and sizes are multiplied by 10000 and sizes are then halved: 2 becomes 20000, a
    // width of 0.1 becomes a half width of 500 and a height of 0.2 a half height of 1000.
    scene->placeBillboard(b, origin, q, o, &hw, &hh);
    EXPECT_NEAR(q[2], 20000.0f, 1e-2f);
    EXPECT_NEAR(hw, 500.0f, 1e-3f);
    EXPECT_NEAR(hh, 1000.0f, 1e-3f);
    // Facing a camera at the origin needs no turn.
    EXPECT_NEAR(o[0], 1.0f, 1e-6f);

    // A factor of 0 pulls the billboard in to the inner radius. Its size shrinks by the same
    // ratio, 1.9 / 20000, so it covers the same angle as seen from the origin.
    scene->scaleBillboardDispersalFactor(0.0f);
    scene->placeBillboard(b, origin, q, o, &hw, &hh);
    EXPECT_NEAR(q[2], inner, 1e-2f);
    EXPECT_NEAR(hw, 500.0f * inner / 20000.0f, 1e-2f);

    // A camera beyond the billboard on its own axis: the turn is half a
    // circle about a defined axis, and takes -Q onto c - Q.
    const float beyond[3] = {0, 0, 50000};
    // The two directions are opposite, so their cross product is zero and gives no axis;
    // normalising it would yield values that are not finite, which the loop below would catch.
    scene->placeBillboard(b, beyond, q, o, &hw, &hh);
    for (float x : o)
        EXPECT_TRUE(std::isfinite(x));
    Quaternion turn(o[0], o[1], o[2], o[3]);
    float v[3] = {0, 0, -1};
    turn.rotateVector(v);
    EXPECT_NEAR(v[2], 1.0f, 1e-5f);

    float out[3];
    scene->escapedCamera(origin, out);
    EXPECT_EQ(out[2], 0.0f);
    // The damped distance follows 100000 * 2 / pi * atan(distance / 100000). Near the origin that
    // is almost distance * 2 / pi, so 10 becomes about 6.37.
    const float close[3] = {0, 0, 10};
    scene->escapedCamera(close, out);
    EXPECT_NEAR(out[2], 10.0f * 2.0f / 3.1415927f, 1e-4f);
    // Far out the arc tangent nears pi / 2 and the distance levels off just under 100000, so the
    // camera cannot reach the sky however far it flies.
    const float farAway[3] = {0, 0, 1e9f};
    scene->escapedCamera(farAway, out);
    EXPECT_NEAR(out[2], 100000.0f, 10.0f);
    // With escaping toggled, the camera position passes through unchanged.
    scene->toggleBillboardEscaping();
    scene->escapedCamera(close, out);
    EXPECT_EQ(out[2], 10.0f);
}

TEST(DustTest, PointsStayInTheirCubeAndWrapAroundTheCamera) {
    const float(*dust)[3] = Scene3DSpace::dust();
    for (int i = 0; i < Scene3DSpace::NUM_DUST; ++i)
        for (int k = 0; k < 3; ++k)
            ASSERT_LE(std::fabs(dust[i][k]), 200.0f);
    // The cube has an edge of 400, and a point is shifted by whole edges to the copy nearest the
    // camera: 250 is more than 200 away, so it becomes 250 - 400 = -150.
    const float point[3] = {250, 0, 0}, camera[3] = {0, 0, 0};
    float out[3];
    Scene3DSpace::nearestDust(point, camera, out);
    EXPECT_EQ(out[0], -150.0f);
    const float farCamera[3] = {1000, -1000, 0};
    Scene3DSpace::nearestDust(point, farCamera, out);
    // 250 - 1000 = -750 is -1.875 edges, rounded to -2, so the point moves by 800 to 1050, only 50
    // from the camera.
    EXPECT_EQ(out[0], 1050.0f);
    // -2.5 multiples of 400 round away from zero.
    EXPECT_EQ(out[1], -1200.0f);
}

TEST_F(BackgroundTest, FaceImagesFillTheOneSharedCubeMap) {
    // 2 x 2 luminance faces of a value per face; "top" is missing in the second folder.
    const char* faces[6] = {"right", "left", "top", "bottom", "front", "back"};
    // The value of a face is 10 or 100 plus its index, so one byte tells both the folder and the
    // face it came from.
    for (int f = 0; f < 6; ++f) {
        tree.write(std::string("data/backgrounds/a/") + faces[f] + ".dds",
                   makeDds(2, 2, 0, {0x20000, "", 8}, std::string(4, char(10 + f))));
        if (f != 2)
            tree.write(std::string("data/backgrounds/b/") + faces[f] + ".dds",
                       makeDds(2, 2, 0, {0x20000, "", 8}, std::string(4, char(100 + f))));
    }
    writeBackground("a", "0\n", nullptr);
    writeBackground("b", "0\n", nullptr);
    scene->setBackground("../data/backgrounds/a");
    ResourceHandle<ITexture> first = ITextureManager::manager->createCubeMap("envMap");
    // Fetched once and read again after the second folder is set, so the refill has to happen in
    // place in this same texture.
    auto* cube = dynamic_cast<MemoryTexture*>(ITextureManager::manager->getResource(first));
    ASSERT_NE(cube, nullptr);
    for (int f = 0; f < 6; ++f)
        ASSERT_EQ(cube->image(f).getData()[0], 10 + f) << f;
    scene->setBackground("../data/backgrounds/b");
    // The same cube map, refilled where the folder has a face.
    EXPECT_EQ(ITextureManager::manager->createCubeMap("envMap"), first);
    EXPECT_EQ(cube->image(0).getData()[0], 100);
    // 12 is 10 + 2, the top face of folder "a": a face the new folder lacks keeps its former
    // image.
    EXPECT_EQ(cube->image(2).getData()[0], 12);
    EXPECT_EQ(cube->image(5).getData()[0], 105);
}
