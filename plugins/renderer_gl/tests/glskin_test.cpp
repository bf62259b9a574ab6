// Skinning on the card against the software skinner: the vertices the
// card's capture holds, and the frames drawn from each, for an arm of two
// bones whose second bone is turned.
#define GL_GLEXT_PROTOTYPES
#include "GLRenderer.h"
#include "GLSkinner.h"
#include "GLTestWindow.h"
#include "GraphicsFixtures.h"
#include "SimFramework.h"
#include "foundation/File.h"
#include "graphics/AnimationController.h"
#include "graphics/GeomDataManager.h"
#include "graphics/GeometryData.h"
#include "graphics/GraphicsObject.h"
#include "graphics/Light.h"
#include "graphics/WorldDrawers.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"
#include "graphics/meshanim/MeshDeformer.h"
#include "platform/MessageBox.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const int W = 160, H = 120;

std::vector<std::string> boxes;
int recordBox(const char* text, const char* caption, int) {
    boxes.push_back(std::string(caption) + ": " + text);
    return IDOK;
}

// An arm along x in the plane z = 0: the upper half on bone 0 (bound at the
// origin), the lower half on bone 1 (bound at (1, 0, 0)), the two vertices
// at the joint half on each. The normals lean, so the light shows where
// the skinning turned them.
std::string arm(float boneOfLowerHalf) {
    const float l = boneOfLowerHalf;
    return makeGeomb(8,
                     {{"pos", {-1, -0.25f, 0, 1, -0.25f, 0, 1, 0.25f, 0, -1, 0.25f, 0, //
                               1,  -0.25f, 0, 2, -0.25f, 0, 2, 0.25f, 0, 1,  0.25f, 0}},
                      {"nrml", {0, 0, 1, 0.6f, 0, 0.8f, 0.6f, 0,    0.8f, 0, 0, 1, //
                                0, 0, 1, 0.6f, 0, 0.8f, 0,    0.6f, 0.8f, 0, 0, 1}},
                      {"wght", {1,    0,    0, 0, 0.5f, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0, 1,    0,    0, 0, //
                                0.5f, 0.5f, 0, 0, 1,    0,    0, 0, 1,    0,    0, 0, 0.5f, 0.5f, 0, 0}},
                      {"boneId", {0, 0, 0, 0, 0, l, 0, 0, 0, l, 0, 0, 0, 0, 0, 0, //
                                  0, l, 0, 0, l, 0, 0, 0, l, 0, 0, 0, 0, l, 0, 0}}},
                     {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
}

class GLSkinning : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tw.window)
            GTEST_SKIP() << "no GL display: " << SDL_GetError();
        boxes.clear();
        old = platform::setMessageBoxHandler(recordBox);
        renderer.reset(rendererOn(tw, sim.fw(), W, H));
        ASSERT_NE(renderer, nullptr);
        write("data/bodies/arm/arm.body", "arm.skel\narm.phys\nnone\narm.graph\nnone\n");
        write("data/bodies/arm/arm.skel", "VER 3\n2\n"
                                          "bone\n0\n-1\n0\n0 0 0 1 0 0 0\n0\nend\n"
                                          "bone\n1\n-1\n0\n1 0 0 1 0 0 0\n0\nend\n");
        write("data/bodies/arm/arm.graph", "0\n");
        write("data/bodies/arm/arm.phys",
              "1\nphysicsSector\n0\n0 0 0  0 0 0  1 0 0 0  0 0 0  1    0 0 0  0 0 0  1 0 0 0  0 0 0  1\n"
              "2\n0 1\nend\n7\n");
        body.reset(Body::loadBody("../data/bodies/arm", "arm.body", false));
        ASSERT_TRUE(body);
        ASSERT_EQ(body->getNumBones(), 2);
        // Bone 0 stays; bone 1 turns a quarter about z at its joint.
        const float zero[3] = {0, 0, 0}, joint[3] = {1, 0, 0};
        const float s = std::sqrt(0.5f);
        Quaternion none, quarter(s, 0, 0, s);
        body->getBones()[0]->set(zero, zero, &none, zero, 1);
        body->getBones()[1]->set(joint, zero, &quarter, zero, 1);
    }
    void TearDown() override {
        objects.clear();
        AnimationController::loader.clear();
        sim.fw().renderer = nullptr;
        renderer.reset();
        body.reset();
        platform::setMessageBoxHandler(old);
    }
    void write(const std::string& rel, const std::string& bytes) { sim.tree().write(rel, bytes); }

    GraphicsObject* object(const std::string& name, float boneOfLowerHalf) {
        write("data/m/" + name + ".geomb", arm(boneOfLowerHalf));
        write("data/m/" + name + ".gobj",
              "gobj 11\n" + name + "\n-1 -1 -1 2 2 1\n\t../data/m/" + name +
                  ".geomb\n0.2 0.2 0.2 1\n0.9 0.7 0.3 1\n0 0 0 1\n0 0 0 1\n34\nnone\n0\n");
        write("data/m/" + name + ".lines", "\t../data/m/" + name + ".gobj\n2\n0\n1\n");
        File lines;
        EXPECT_TRUE(lines.open(("../data/m/" + name + ".lines").c_str()));
        objects.emplace_back(GraphicsObject::create(&lines, body.get()));
        return objects.back().get();
    }

    // One lit frame of the object; its pixels, top row first. drawer:
    // by the world's drawer (as the entity preview draws), not the scene's.
    std::vector<uint8_t> frameOf(GraphicsObject* o, bool drawer = false) {
        renderer->beginFrame(true, true, true);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        const double aspect = double(W) / H;
        glFrustum(-0.5 * aspect, 0.5 * aspect, -0.5, 0.5, 1.0, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        Light light;
        light.position[0] = 1, light.position[1] = 0, light.position[2] = 1, light.position[3] = 0;
        renderer->setLight(0, &light);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glTranslatef(-0.5f, -0.3f, -5);
        if (drawer)
            graphics::drawers::gl::drawObject(o, false);
        else
            renderer->drawSceneObject(o);
        renderer->finishObjects();
        glDisable(GL_LIGHTING);
        renderer->endFrame();
        Image* img = renderer->grabScreen();
        if (!img || img->getWidth() != W || img->getHeight() != H)
            return {};
        return std::vector<uint8_t>(img->getData(), img->getData() + W * H * 4);
    }
    // The pixel of the point (x, y, 0) of the arm, under the frame's view.
    static const uint8_t* at(const std::vector<uint8_t>& f, float x, float y) {
        const float ex = x - 0.5f, ey = y - 0.3f, ez = 5.0f;
        const float nx = ex / ez / (0.5f * W / H), ny = ey / ez / 0.5f;
        const int col = int((nx + 1) / 2 * W), row = H - 1 - int((ny + 1) / 2 * H);
        return &f[size_t(row * W + col) * 4];
    }
    static bool lit(const uint8_t* p) { return p[0] + p[1] + p[2] > 60; }

    TestWindow tw;
    SimFramework sim;
    std::unique_ptr<GLRenderer> renderer;
    std::unique_ptr<Body> body;
    std::vector<std::unique_ptr<GraphicsObject>> objects;
    platform::MessageBoxHandler old = nullptr;
};

TEST_F(GLSkinning, TheCardsVerticesAreTheSoftwareSkinners) {
    GraphicsObject* o = object("arm", 1);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->getAnimCtrl(), nullptr);
    GeometryData* g = GeomDataManager::manager->getResource(o->getGeomHandle());
    ASSERT_NE(g, nullptr);
    GLSkinner skinner;
    ASSERT_TRUE(skinner.cardAvailable()) << "the test display's GL skins on the card";
    ASSERT_TRUE(skinner.skin(o, g, true));
    std::vector<float> card(8 * 6, -9.0f), software(8 * 6, -9.0f);
    glBindBuffer(GL_ARRAY_BUFFER, skinner.buffer());
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(card.size() * sizeof(float)), card.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ASSERT_TRUE(MeshDeformer::applySkin(o, software.data(), nullptr));
    for (size_t i = 0; i < card.size(); ++i)
        EXPECT_NEAR(card[i], software[i], 1e-5) << "vertex " << i / 6 << " value " << i % 6;
    // The turned bone carried its corner (2, -0.25) to (1.25, 1), its normal
    // (0.6, 0, 0.8) to (0, 0.6, 0.8).
    EXPECT_NEAR(card[5 * 6 + 0], 1.25f, 1e-5);
    EXPECT_NEAR(card[5 * 6 + 1], 1.0f, 1e-5);
    EXPECT_NEAR(card[5 * 6 + 3], 0.0f, 1e-5);
    EXPECT_NEAR(card[5 * 6 + 4], 0.6f, 1e-5);
    // The software skinner behind the same buffer writes the same.
    ASSERT_TRUE(skinner.skin(o, g, false));
    glBindBuffer(GL_ARRAY_BUFFER, skinner.buffer());
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(card.size() * sizeof(float)), card.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(card, software);
}

TEST_F(GLSkinning, AFrameSkinnedOnTheCardIsTheSoftwareSkinnersFrame) {
    GraphicsObject* o = object("arm", 1);
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(renderer->skinsOnCard());
    const std::vector<uint8_t> card = frameOf(o);
    renderer->setCardSkinning(false);
    EXPECT_FALSE(renderer->skinsOnCard());
    const std::vector<uint8_t> software = frameOf(o);
    ASSERT_EQ(card.size(), size_t(W * H * 4));
    ASSERT_EQ(software.size(), card.size());
    int covered = 0, differ = 0;
    for (size_t i = 0; i < card.size(); i += 4) {
        covered += lit(&card[i]);
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(card[i + c]) - int(software[i + c])) > 2) {
                ++differ;
                break;
            }
    }
    EXPECT_GT(covered, 400) << "the arm covers a good part of the frame";
    EXPECT_LE(differ, covered / 100) << "at most an edge pixel here and there";
    // The lower half stands up from the joint where the turned bone put it,
    // not along x where its bind pose lies.
    for (const std::vector<uint8_t>* f : {&card, &software}) {
        EXPECT_TRUE(lit(at(*f, 1.0f, 0.8f)));
        EXPECT_FALSE(lit(at(*f, 1.8f, 0.0f)));
        EXPECT_TRUE(lit(at(*f, -0.5f, 0.0f))) << "the upper half stays";
    }
    // Its leaning normals were turned with it: lit from (1, 0, 1), the lower
    // half's corner that leant towards +x now leans towards +y and is darker.
    EXPECT_LT(at(card, 1.2f, 0.9f)[0], at(card, 0.6f, 0.0f)[0]);
    saveArtefact(*renderer->grabScreen(), "skinned_arm.png");
}

TEST_F(GLSkinning, TheWorldsDrawerSkinsAsTheSceneDoes) {
    GraphicsObject* o = object("arm", 1);
    ASSERT_NE(o, nullptr);
    const std::vector<uint8_t> scene = frameOf(o);
    const std::vector<uint8_t> drawn = frameOf(o, true);
    ASSERT_EQ(scene.size(), size_t(W * H * 4));
    ASSERT_EQ(drawn, scene);
    // The lower half where the turned bone put it, not under bone 0.
    EXPECT_TRUE(lit(at(drawn, 1.0f, 0.8f)));
    EXPECT_FALSE(lit(at(drawn, 1.8f, 0.0f)));
}

TEST_F(GLSkinning, AMeshNamingABoneTheBodyLacksIsReportedOnceAndDrawnUnderBoneZero) {
    GraphicsObject* o = object("broken", 7);
    ASSERT_NE(o, nullptr);
    std::vector<uint8_t> f;
    for (int frame = 0; frame < 3; ++frame)
        f = frameOf(o);
    ASSERT_EQ(f.size(), size_t(W * H * 4));
    EXPECT_TRUE(lit(at(f, 1.8f, 0.0f))) << "the lower half lies where its bind pose puts it";
    EXPECT_FALSE(lit(at(f, 1.0f, 0.8f)));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error: Bone index out of range in skinned mesh");
}

} // namespace
