/*
 * Tests mesh animation from the file to the deformed vertices. Small .manim, .geomb and .gobj
 * files are written into a temporary tree; creating a GraphicsObject then finds the animations of
 * its mesh through the shared AnimationController::loader and gives the object a controller.
 * Playback is driven by setting the framework's tick count and calling update, and poses are read
 * back as key frames and bounds. The skinning tests add a two-bone body and run MeshDeformer on
 * the CPU. The loader is static and outlives each test, so it has to be emptied between them.
 */
#include "GraphicsFixtures.h"
#include "SimFramework.h"
#include "foundation/File.h"
#include "graphics/AnimationController.h"
#include "graphics/GeomDataBuffer.h"
#include "graphics/GraphicsObject.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"
#include "graphics/memory/MemoryRenderer.h"
#include "graphics/meshanim/AnimationLoader.h"
#include "graphics/meshanim/MeshAnim.h"
#include "graphics/meshanim/MeshDeformer.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The handler is a plain function with no context argument, so what it records has to live outside
// the fixture. SetUp empties it for each test.
std::vector<std::string> boxes;
int recordBox(const char* text, const char* caption, int) {
    boxes.push_back(std::string(caption) + ": " + text);
    return IDOK;
}

// The middle number is the count of floats: 3 + 3 makes six per vertex, so three vertices take 18
// floats or 72 bytes per key.
const std::vector<ManimAttribute> POS_NORMAL = {{0, 3, 512}, {2, 3, 512}};

// Three vertices of position and normal; key k moves every x by k.
std::vector<float> key(float k) {
    return {0 + k, 0, 0, 0, 1, 0, 1 + k, 0, 0, 0, 1, 0, 0 + k, 2, 0, 0, 1, 0};
}

// Key k is shifted by its index, not by its time. The 7 is the type that getType returns, and the
// 3 is the vertex count.
std::string anim(const std::string& mesh, const std::vector<float>& times) {
    std::vector<std::vector<float>> keys;
    for (size_t k = 0; k < times.size(); ++k)
        keys.push_back(key((float)k));
    return makeManim(mesh, 7, 3, POS_NORMAL, times, keys);
}

std::vector<float> contents(const KeyFrame* k) {
    // The buffer's size is in bytes, hence the division by 4 to get floats.
    std::vector<float> out(static_cast<size_t>(k->data->getSize()) / 4);
    k->data->getData(out.data(), 0, 0);
    return out;
}

// Gives each test a file tree, a renderer and a recorder for message boxes. Members are destroyed
// in reverse order, so the objects go before the renderer whose managers hold their resources, and
// the renderer goes before the simulation.
class MeshAnimation : public ::testing::Test {
protected:
    void SetUp() override {
        boxes.clear();
        old = platform::setMessageBoxHandler(recordBox);
        write("ship.geomb",
              makeGeomb(3, {{"pos", {0, 0, 0, 1, 0, 0, 0, 2, 0}}, {"nrml", {0, 1, 0, 0, 1, 0, 0, 1, 0}}},
                        {0, 1, 2}));
        // Fifteen ticks make a second; the elapsed times expected in the playback test are
        // fractions of 15 for this reason.
        sim.fw().tickLength = 1.0f / 15;
    }
    void TearDown() override {
        // Objects go first because their controllers hold references to animations in the loader.
        // Clearing the loader then drops what a test loaded directly, and the old handler returns
        // last so that a box raised during the cleanup is still recorded.
        objects.clear();
        AnimationController::loader.clear();
        platform::setMessageBoxHandler(old);
    }
    void write(const std::string& name, const std::string& content) {
        sim.tree().write("data/m/" + name, content);
    }
    // Writes a .gobj file and creates the object from it. The fixture owns the result, so the
    // pointer is good until objects is cleared. Animation files must be written before this call,
    // since the controller is set up during creation.
    GraphicsObject* object(const std::string& name, const std::string& geometry = "ship.geomb") {
        write(name + ".gobj", "gobj 11\n" + name + "\n0 0 0 1 1 1\n\t../data/m/" + geometry +
                                  "\n0 0 0 1\n1 1 1 1\n0 0 0 1\n0 0 0 1\n34\nnone\n0\n");
        objects.emplace_back(GraphicsObject::create(("../data/m/" + name + ".gobj").c_str()));
        return objects.back().get();
    }
    void tick(int n) { sim.fw().tickCount = n; }

    SimFramework sim;
    MemoryRenderer renderer;
    std::vector<std::unique_ptr<GraphicsObject>> objects;
    platform::MessageBoxHandler old = nullptr;
};

TEST_F(MeshAnimation, FileReadsKeysTimesAndBounds) {
    write("ship.manim", anim("ship", {0, 1, 2}));
    // Starts as the wrong answer, so the check below proves that the loader writes it on a first
    // load.
    bool already = true;
    MeshAnim* a = AnimationController::loader.load("../data/m/", "ship", &already, true);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(already);
    EXPECT_STREQ(a->getMeshName(), "ship");
    EXPECT_EQ(a->getType(), 7);
    EXPECT_EQ(a->getNumKeys(), 3);
    EXPECT_FLOAT_EQ(a->getDuration(), 2.0f);
    EXPECT_EQ(contents(a->getKeyFrame(2, 0)), key(2));
    // Key 1 has x values 1, 2 and 1 and y values 0, 0 and 2, which gives these bounds.
    EXPECT_FLOAT_EQ(a->getBounds(1).min[0], 1.0f);
    EXPECT_FLOAT_EQ(a->getBounds(1).max[0], 2.0f);
    EXPECT_FLOAT_EQ(a->getBounds(1).max[1], 2.0f);
    EXPECT_FLOAT_EQ(a->getKeyTime(-1), -1.0f);
    EXPECT_FLOAT_EQ(a->getKeyTime(3), -1.0f);
    EXPECT_EQ(a->getKeyFrame(3, 0), nullptr);
    // The answer is the last key at or before the time: 1.5 falls to key 1. A time before the
    // start is raised to key 0, but one past the end gives -1.
    struct Case {
        float t;
        int key;
    } cases[] = {{1.5f, 1}, {-1, 0}, {2, 2}, {3, -1}, {0, 0}, {1, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(a->getKeyForTime(c.t), c.key) << c.t;
    // The new name survives the second load, which shows that the loader hands out the object it
    // holds instead of reading the file again.
    a->setName("renamed");
    EXPECT_EQ(AnimationController::loader.load("../data/m/", "ship", &already, true), a);
    EXPECT_TRUE(already);
    EXPECT_STREQ(a->getName(), "renamed");
    // Two references: the first release keeps it.
    AnimationController::loader.release(a);
    EXPECT_EQ(AnimationController::loader.size(), 1);
    AnimationController::loader.release(a);
    EXPECT_EQ(AnimationController::loader.size(), 0);
}

TEST_F(MeshAnimation, BrokenFilesAreRefused) {
    const std::string good = anim("ship", {0, 1});
    std::string negative = good;
    const int32_t minus = -1;
    // Byte 68 holds the key count and byte 76 the attribute count. If the header written by
    // makeManim changes, these offsets must follow, or the cases may be refused for another reason
    // than the one they name.
    std::memcpy(&negative[68], &minus, 4);
    std::string manyAttributes = good;
    const int32_t many = 100000;
    std::memcpy(&manyAttributes[76], &many, 4);
    // Each case is meant to have a single fault. A correct block is 3 vertices x 6 floats x 4 = 72
    // bytes, so 60 can't hold the records, and a count of 2 would need 48. Two floats per vertex
    // are too few for a position.
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"cut inside the last key", good.substr(0, good.size() - 1)},
        {"cut inside the header", good.substr(0, 70)},
        {"negative key count", negative},
        {"attribute count beyond the file", manyAttributes},
        {"block larger than the scratch buffer",
         makeManim("ship", 0, 3, POS_NORMAL, {0}, {key(0)}, AnimationLoader::SCRATCH_SIZE + 4)},
        {"block that is not the vertex records", makeManim("ship", 0, 3, POS_NORMAL, {0}, {key(0)}, 60)},
        {"block of the right size for more vertices than announced",
         makeManim("ship", 0, 2, POS_NORMAL, {0}, {key(0)})},
        {"vertices too small for a position",
         makeManim("ship", 0, 3, {{0, 2, 0}}, {0}, {{1, 2, 3, 4, 5, 6}})},
        {"no vertices", makeManim("ship", 0, 0, POS_NORMAL, {0}, {{}})},
        {"empty file", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A fresh name for each case keeps one load from answering for another. The size check
        // after the loop shows that refused files leave no entry behind.
        const std::string name = "broken" + std::to_string(n++);
        write(name + ".manim", c.file);
        bool already = false;
        EXPECT_EQ(AnimationController::loader.load("../data/m/", name.c_str(), &already, true), nullptr)
            << c.what;
    }
    EXPECT_EQ(AnimationController::loader.size(), 0);
    EXPECT_EQ(AnimationController::loader.load("../data/m/", "absent", nullptr, true), nullptr);
}

// Five files yield two animations. The part after the mesh name becomes the animation's name, so
// ship_fire is "fire", while a file with nothing after it keeps "ship". Mesh names match
// regardless of case, the lod1 files join the base animations as further frame lists, and the file
// for another mesh is left out.
TEST_F(MeshAnimation, LibraryLinksLevelsAndNamesByMesh) {
    write("ship.manim", anim("ship", {0, 1}));
    write("ship_lod1.manim", anim("ship_lod1", {0, 1}));
    write("ship_fire.manim", anim("SHIP", {0, 1, 2}));
    write("ship_lod1_fire.manim", anim("ship_lod1", {0, 1, 2}));
    write("other.manim", anim("other", {0}));
    GraphicsObject* g = object("ship");
    ASSERT_TRUE(g->hasAnimCtrl());
    AnimationController* c = g->getAnimCtrl();
    ASSERT_EQ(c->getNumAnimations(), 2);
    EXPECT_STREQ(c->getAnimation(0)->getName(), "fire");
    EXPECT_STREQ(c->getAnimation(1)->getName(), "ship");
    EXPECT_STREQ(c->getFolder(), "../data/m/");
    // getAnimationId compares names exactly, while loadAnimation ignores case and returns the id
    // of the animation already there.
    EXPECT_EQ(c->getAnimationId("fire"), 0);
    EXPECT_EQ(c->getAnimationId("FIRE"), -1);
    EXPECT_EQ(c->loadAnimation("FIRE"), 0);
    EXPECT_EQ(c->loadAnimation("smoke"), -1);
    EXPECT_EQ(c->getAnimation(2), nullptr);
    EXPECT_FALSE(c->isSkinned());
    for (int id = 0; id < 2; ++id) {
        const MeshAnim* a = c->getAnimation(id);
        // Level 2 reads list 1; level 1 falls back to the base frames.
        EXPECT_NE(a->getKeyFrame(0, 2), a->getKeyFrame(0, 0)) << id;
        EXPECT_EQ(a->getKeyFrame(0, 1), a->getKeyFrame(0, 0)) << id;
        // A level beyond the last list uses that last list, so 9 gives the same frame as 2.
        EXPECT_EQ(a->getKeyFrame(0, 9), a->getKeyFrame(0, 2)) << id;
    }
    // A second object of the mesh shares the animations.
    GraphicsObject* again = object("ship");
    ASSERT_TRUE(again->hasAnimCtrl());
    EXPECT_EQ(again->getAnimCtrl()->getAnimation(0), c->getAnimation(0));
    EXPECT_STREQ(again->getAnimCtrl()->getAnimation(0)->getName(), "fire");

    // This object uses the same geometry file but another name, so the animations are looked up by
    // the object's name, not by its geometry.
    EXPECT_FALSE(object("plain")->hasAnimCtrl()) << "no animations, no bone weights";
}

// A clone gets a controller of its own, stopped, with its own hold on the shared animations.
// Deleting the original must therefore leave the key data readable, and only deleting the clone
// empties the loader.
TEST_F(MeshAnimation, ACloneKeepsItsAnimationsWhenTheOriginalGoes) {
    write("ship_a.manim", anim("ship", {0, 1}));
    GraphicsObject* original = object("ship");
    std::unique_ptr<GraphicsObject> copy(original->clone(nullptr));
    ASSERT_TRUE(copy->hasAnimCtrl());
    AnimationController* c = copy->getAnimCtrl();
    EXPECT_NE(c, original->getAnimCtrl());
    EXPECT_EQ(c->getState(), AnimationController::STOPPED);
    objects.clear();
    ASSERT_EQ(c->getNumAnimations(), 1);
    EXPECT_EQ(contents(c->getAnimation(0)->getKeyFrame(1, 0)), key(1));
    c->play(0, true);
    EXPECT_EQ(c->getState(), AnimationController::PLAYING);
    copy.reset();
    EXPECT_EQ(AnimationController::loader.size(), 0) << "the last holder gave it back";
}

TEST_F(MeshAnimation, PlaybackRunsByTicksAndCrossFades) {
    write("ship_a.manim", anim("ship", {0, 1}));
    write("ship_b.manim", anim("ship", {0, 1, 2}));
    AnimationController* c = object("ship")->getAnimCtrl();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->getNumAnimations(), 2);
    EXPECT_EQ(c->getState(), AnimationController::STOPPED);

    tick(100);
    c->play(0, true);
    EXPECT_EQ(c->getState(), AnimationController::PLAYING);
    EXPECT_FLOAT_EQ(c->getDuration(), 1.0f) << "the first animation keeps its key times";
    // Elapsed time counts the starting tick as well: (107 - 100 + 1) / 15 = 8/15. The bounds lag
    // one update behind, so a second update in the same tick is needed to see them move.
    tick(107);
    c->update(); // elapsed 8 / 15: the bounds move from key 0 towards key 1
    EXPECT_NEAR(c->getBounds().min[0], 0.0f, 1e-6) << "the update shows the pose it started from";
    c->update();
    EXPECT_NEAR(c->getBounds().min[0], 8.0f / 15, 1e-5);
    EXPECT_NEAR(c->getBounds().max[0], 1 + 8.0f / 15, 1e-5);
    // Tick 113 gives 14/15, just short of the one-second duration; tick 114 gives 15/15 and stops
    // the playback.
    tick(113);
    c->update();
    EXPECT_EQ(c->getState(), AnimationController::PLAYING);
    tick(114);
    c->update();
    EXPECT_EQ(c->getState(), AnimationController::STOPPED);
    EXPECT_FLOAT_EQ(c->getElapsedTime(), 1.0f);

    // Halfway into b, a restarts from the pose on screen.
    c->play("b", true);
    EXPECT_EQ(c->getCurrAnimId(), 1);
    tick(121);
    c->update(); // elapsed (121 - 114 + 1) / 15
    // Between b's first two keys, which follow the pose a ended on by 0.35.
    const float g = 8.0f / 15 - 0.35f;
    c->play(0, true);
    // The queue holds the captured pose at 0 and then a's two keys, both moved back by the 0.35
    // fade: 0 + 0.35 and 1 + 0.35.
    ASSERT_EQ(c->getQueueSize(), 3);
    EXPECT_FLOAT_EQ(c->getQueueTime(0), 0.0f);
    EXPECT_FLOAT_EQ(c->getQueueTime(1), 0.35f);
    EXPECT_FLOAT_EQ(c->getQueueTime(2), 1.35f);
    EXPECT_FLOAT_EQ(c->getDuration(), 1.35f);
    const KeyFrame *first = nullptr, *second = nullptr;
    float t = -1;
    c->getKeyFrames(0, first, second, t);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr) << "exactly on an entry";
    EXPECT_FLOAT_EQ(t, 0.0f);
    std::vector<float> captured = contents(first);
    ASSERT_EQ(captured.size(), 18u);
    // With six floats per vertex, index 0 is the x of vertex 0, index 6 the x of vertex 1 and
    // index 13 the y of vertex 2, which no key moves.
    EXPECT_NEAR(captured[0], g, 1e-5); // key 0 x 0 towards key 1 x 1
    EXPECT_NEAR(captured[6], 1 + g, 1e-5);
    EXPECT_NEAR(captured[13], 2, 1e-5);

    // Playing a name nobody has restarts the current animation.
    tick(130);
    c->play("nothing", true);
    EXPECT_EQ(c->getCurrAnimId(), 0);
    EXPECT_EQ(c->getState(), AnimationController::PLAYING);
    // After stop there is no current animation to fall back on, so an invalid id now leaves the
    // controller stopped, unlike the unknown name above.
    c->stop();
    EXPECT_EQ(c->getCurrAnimId(), -1);
    c->play(5, true);
    EXPECT_EQ(c->getState(), AnimationController::STOPPED);
}

TEST_F(MeshAnimation, PosingByHand) {
    write("ship_a.manim", anim("ship", {0, 1, 2}));
    AnimationController* c = object("ship")->getAnimCtrl();
    ASSERT_NE(c, nullptr);
    // Posing skips the fade: the duration is the animation's own 2 seconds, without the 0.35 added
    // when play follows another pose.
    c->setCurrAnim(0);
    EXPECT_EQ(c->getState(), AnimationController::POSED);
    EXPECT_FLOAT_EQ(c->getDuration(), 2.0f);
    // The factor covers the time from key 0 to key 2, so 0.75 x 2 = 1.5 seconds. That lies between
    // keys 1 and 2, hence the factor of 0.5 returned by getKeyFrames.
    c->interpolate(0, 2, 0.75f); // 1.5 seconds: halfway from key 1 to key 2
    EXPECT_FLOAT_EQ(c->getElapsedTime(), 1.5f);
    EXPECT_FLOAT_EQ(c->getBounds().min[0], 1.5f);
    const KeyFrame *first = nullptr, *second = nullptr;
    float t = 0;
    c->getKeyFrames(0, first, second, t);
    const MeshAnim* a = c->getAnimation(0);
    EXPECT_EQ(first, a->getKeyFrame(1, 0));
    EXPECT_EQ(second, a->getKeyFrame(2, 0));
    EXPECT_FLOAT_EQ(t, 0.5f);
    c->interpolate(0, 2, 1.0f);
    EXPECT_FLOAT_EQ(c->getBounds().min[0], 2.0f);
    c->interpolate(0, 7, 0.5f); // an invalid key changes nothing
    EXPECT_FLOAT_EQ(c->getElapsedTime(), 2.0f);
}

// Two bones bound at the origin and at (1, 0, 0); now bone 0 stands at
// (0, 0, 5) and bone 1 is turned a quarter about z.
class Skinning : public MeshAnimation {
protected:
    void SetUp() override {
        // The base comes first: it installs the box handler and the tick length before the body is
        // loaded.
        MeshAnimation::SetUp();
        sim.tree().write("data/bodies/skin/skin.body", "skin.skel\nskin.phys\nnone\nskin.graph\nnone\n");
        sim.tree().write("data/bodies/skin/skin.skel", "VER 3\n2\n"
                                                       "bone\n0\n-1\n0\n0 0 0 1 0 0 0\n0\nend\n"
                                                       "bone\n1\n-1\n0\n1 0 0 1 0 0 0\n0\nend\n");
        sim.tree().write("data/bodies/skin/skin.graph", "0\n");
        // Both bones in sector 0 at the origin, which fixes their bind poses.
        sim.tree().write(
            "data/bodies/skin/skin.phys",
            "1\nphysicsSector\n0\n0 0 0  0 0 0  1 0 0 0  0 0 0  1    0 0 0  0 0 0  1 0 0 0  0 0 0  1\n"
            "2\n0 1\nend\n7\n");
        body.reset(Body::loadBody("../data/bodies/skin", "skin.body", false));
        ASSERT_TRUE(body);
        ASSERT_EQ(body->getNumBones(), 2);
        const float zero[3] = {0, 0, 0}, up[3] = {0, 0, 5}, right[3] = {1, 0, 0};
        // A quarter turn has a half angle of 45 degrees, whose sine and cosine are both sqrt(0.5).
        // Bone 1 stays at its bind position and only turns.
        const float s = std::sqrt(0.5f);
        Quaternion none, quarter(s, 0, 0, s);
        body->getBones()[0]->set(up, zero, &none, zero, 1);
        body->getBones()[1]->set(right, zero, &quarter, zero, 1);
    }
    void TearDown() override {
        // The base clears the objects first, because they were created with a pointer to this
        // body.
        MeshAnimation::TearDown();
        body.reset();
    }
    // Builds an object of four vertices bound to the body, with four weights and four bone ids per
    // vertex; ids supplies the latter, 16 values in vertex order. The object is created from an
    // open File, as part of a body, not from a .gobj path.
    GraphicsObject* skinned(const std::string& name, std::vector<float> ids) {
        write(name + ".geomb", makeGeomb(4,
                                         {{"pos", {1, 0, 0, 2, 0, 0, 2, 0, 0, 3, 3, 3}},
                                          {"nrml", {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0}},
                                          {"tangent", {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}},
                                          {"wght", {1, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 0, 1, 0, 0}},
                                          {"boneId", ids}},
                                         {0, 1, 2}));
        write(name + ".gobj", "gobj 11\n" + name + "\n0 0 0 1 1 1\n\t../data/m/" + name +
                                  ".geomb\n0 0 0 1\n1 1 1 1\n0 0 0 1\n0 0 0 1\n34\nnone\n0\n");
        // The lines a body's graphics configuration gives an object: its file and bones.
        write(name + ".lines", "\t../data/m/" + name + ".gobj\n2\n0\n1\n");
        File lines;
        EXPECT_TRUE(lines.open(("../data/m/" + name + ".lines").c_str()));
        objects.emplace_back(GraphicsObject::create(&lines, body.get()));
        return objects.back().get();
    }
    std::unique_ptr<Body> body;
};

TEST_F(Skinning, VerticesFollowTheirBones) {
    GraphicsObject* g = skinned("hand", {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0});
    ASSERT_NE(g, nullptr);
    AnimationController* c = g->getAnimCtrl();
    ASSERT_NE(c, nullptr) << "bone weights make a controller";
    EXPECT_TRUE(c->isSkinned());
    EXPECT_EQ(c->getSkinInfo().getNumBones(), 2);
    // a vertex may name a bone the body lacks: it rides the rest record
    for (int past : {2, 119, 200}) {
        const SkinInfo::BoneRecord& r = c->getSkinInfo().current(past);
        EXPECT_EQ(r.scale[0], 1.0f) << past;
        EXPECT_EQ(r.position[2], 0.0f) << past;
        EXPECT_EQ(c->getSkinInfo().inverseBind(past).orientation.w, 1.0f) << past;
    }
    // Four vertices of six floats each. The fill of -9 appears in no expected result, so a value
    // that was not written stands out.
    std::vector<float> v(24, -9), tn(24, -9);
    GraphicsObject* own = g;
    ASSERT_TRUE(MeshDeformer::applySkin(own, v.data(), tn.data()));
    const float h = std::sqrt(0.5f);
    // Vertex 1 at (2, 0, 0) is (1, 0, 0) from its bone, turns to (0, 1, 0) and lands on (1, 1, 0).
    // Vertex 2 averages (2, 0, 5) and (1, 1, 0); its averaged normal (-0.5, 0.5, 0) is brought
    // back to unit length. Vertex 3 has its weight in the second slot, and the zero in the first
    // ends the sum.
    const std::vector<float> expected = {1,    0,    5,    0,  1, 0,  // bone 0 moved up
                                         1,    1,    0,    -1, 0, 0,  // bone 1 turned
                                         1.5f, 0.5f, 2.5f, -h, h, 0,  // half and half
                                         0,    0,    0,    0,  0, 0}; // first weight 0: nothing
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(v[i], expected[i], 1e-5) << "vertex " << i / 6 << " value " << i % 6;
    EXPECT_NEAR(tn[0], 1, 1e-5);
    EXPECT_NEAR(tn[5], -1, 1e-5) << "normal x tangent";
    EXPECT_NEAR(tn[7], 1, 1e-5) << "turned tangent";

    // Blended key positions replace the geometry's.
    std::vector<float> keyA(24, 0), keyB(24, 0);
    // Index 0 is the x of vertex 0 and index 4 its normal's y. Halfway between 1 and 3 is 2, and
    // bone 0 then lifts the vertex to z = 5. The tangent output may be null.
    keyA[0] = 1, keyB[0] = 3, keyA[4] = keyB[4] = 1;
    ASSERT_TRUE(MeshDeformer::lerpAndSkin(own, keyA.data(), keyB.data(), 0.5f, v.data(), nullptr));
    EXPECT_NEAR(v[0], 2, 1e-5);
    EXPECT_NEAR(v[2], 5, 1e-5);
    EXPECT_TRUE(boxes.empty());
}

// Vertex 1 names bone 7 while the body has two. Vertex 0 is valid and comes earlier, yet it keeps
// its -9, so the ids must be checked before the first write. Three calls stand for three frames
// and may raise one box between them.
TEST_F(Skinning, ABoneIndexOutsideTheBodyIsReportedOnceAndNotSkinned) {
    GraphicsObject* g = skinned("bad", {0, 0, 0, 0, 7, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0});
    GraphicsObject* own = g;
    std::vector<float> v(24, -9);
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_FALSE(MeshDeformer::applySkin(own, v.data(), nullptr));
    EXPECT_EQ(v[0], -9) << "nothing written";
    EXPECT_EQ(boxes.size(), 1u);
}

} // namespace
