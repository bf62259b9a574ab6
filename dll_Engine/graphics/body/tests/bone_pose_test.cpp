/*
 * Checks how a body's bones get position, orientation and scale from their physics sector, parent
 * bone, tags and next scale. The fixture loads a small probe body; a test then changes a sector or
 * a next scale, calls move(), and reads record 2, which holds the pose just computed. advance()
 * turns the records, so that pose becomes record 1 and the one before it record 0, and the
 * interpolating calls blend those two by timeInTick. Tag poses also depend on tickCount and
 * flushing, which the tests set by hand.
 */
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"
#include "graphics/body/Tag.h"

#include "graphics/anim/BoneAnimation.h"
#include "graphics/physics/PhysicsObject.h"
#include "graphics/physics/TickPhysicsObject.h"

#include "foundation/math/MathConst.h"

#include "BodyFiles.h"
#include "SimFramework.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace bodyfiles;

class BonePose : public ::testing::Test {
protected:
    SimFramework sim;
    // Declared after sim and so destroyed before it, while the framework it was loaded under still
    // stands.
    std::unique_ptr<Body> body;
    void SetUp() override {
        writeProbe(sim);
        // Must follow writeProbe, which writes a probe.body too: this one names a skeleton and
        // physics, and none for the other three entries.
        write(sim, "probe.body", "probe.skel\nprobe.phys\nnone\nnone\nnone\n");
        body.reset(Body::loadBody(FOLDER, "probe.body", false));
        ASSERT_TRUE(body);
    }
    Bone* bone(int id) { return body->getBone(id); }
    void expectAt(int id, int record, float x, float y, float z) {
        float p[3];
        bone(id)->getPosition(p, record);
        EXPECT_NEAR(p[0], x, 1e-5f) << "bone " << id;
        EXPECT_NEAR(p[1], y, 1e-5f) << "bone " << id;
        EXPECT_NEAR(p[2], z, 1e-5f) << "bone " << id;
    }
    // Compares x and z only, which is enough for the uniform scales used here.
    void expectScale(int id, int record, float s) {
        float out[3];
        bone(id)->getScaling(out, record);
        EXPECT_FLOAT_EQ(out[0], s) << "bone " << id;
        EXPECT_FLOAT_EQ(out[2], s) << "bone " << id;
    }
};

TEST_F(BonePose, ARootBoneStandsOnItsSector) {
    // One bone without a parent (-1), offset by (1, 0, 0), so a sector moved to x = 10 puts it at
    // 11.
    write(sim, "root.skel", "1\nbone\n0\n-1\n0\n1 0 0 1 0 0 0\n0\nend\n");
    write(sim, "root.body", "root.skel\nprobe.phys\nnone\nnone\nnone\n");
    std::unique_ptr<Body> root(Body::loadBody(FOLDER, "root.body", false));
    ASSERT_TRUE(root);
    const float p[3] = {10, 0, 0};
    root->getPhysicsObject(0)->positionUpdate(p);
    root->move();
    float out[3];
    root->getBone(0)->getPosition(out, 2);
    EXPECT_FLOAT_EQ(out[0], 11.0f);
}

TEST_F(BonePose, ChildrenComposeParentsTagsAndScales) {
    const float two[3] = {2, 2, 2};
    bone(0)->setNextScale(two);
    body->move();
    expectScale(0, 2, 2);
    // Bone 1 hangs from the root's tag at (0, 2, 0): the tag offset scales
    // with the parent, the bone's own (1, 0, 0) does not.
    expectAt(1, 2, 1, 4, 0);
    expectScale(1, 2, 4); // its own scale 2 times the parent's 2
    // Bone 2 hangs from no tag: its (0, 1, 0) scales with bone 1's 4.
    expectAt(2, 2, 1, 8, 0);
    expectScale(2, 2, 4);
}

TEST_F(BonePose, NextScaleMultipliesWithTheParentScale) {
    const float half[3] = {1.5f, 1.5f, 1.5f}, two[3] = {2, 2, 2};
    // The root's 1.5 times bone 1's own 2 gives 3, and the next scale of 2 on bone 2 doubles that
    // to 6.
    bone(0)->setNextScale(half);
    bone(2)->setNextScale(two);
    body->move();
    expectScale(1, 2, 3);
    expectScale(2, 2, 6);
    float n[3];
    bone(2)->getNextScale(n);
    EXPECT_EQ(n[1], 2.0f);
    // Null clears the next scale, which then reads back as zero.
    bone(2)->setNextScale(nullptr);
    bone(2)->getNextScale(n);
    EXPECT_EQ(n[1], 0.0f);
}

TEST_F(BonePose, AdvanceMakesTheNextScaleCurrent) {
    const float three[3] = {3, 3, 3};
    bone(0)->setNextScale(three);
    body->move();
    float written[3];
    // Read before advance(), because the ring turns there and record 2 then names another slot.
    // The value is 3 times bone 1's own 2, so 6.
    bone(1)->getScaling(written, 2);
    body->advance();
    float now[3];
    bone(1)->getScaling(now, 1);
    EXPECT_EQ(now[0], written[0]);
    expectScale(1, 0, 1); // previous: the unscaled start
    // Halfway through the tick the blend of 1 and 6 is 3.5.
    sim.fw().timeInTick = 0.5f;
    float mid[3];
    bone(1)->interpScaling(mid);
    EXPECT_FLOAT_EQ(mid[0], (1 + written[0]) / 2);
    // setScaling writes the record asked for, whatever the ring turned to.
    const float seven[3] = {7, 7, 7};
    bone(1)->setScaling(seven, 0);
    expectScale(1, 0, 7);
    bone(1)->setScaling(seven, 5); // refused
    expectScale(1, 1, written[0]);
}

TEST_F(BonePose, TheSectorTurnsTheWholeSkeleton) {
    const float quarter[4] = {MMath::PI_F / 2, 0, 0, 1};
    body->getPhysicsObject(0)->orientationUpdate(quarter);
    body->move();
    // The root's tag (0, 2, 0) turns to (-2, 0, 0), bone 1's (1, 0, 0) to (0, 1, 0).
    expectAt(1, 2, -2, 1, 0);
    float aa[4];
    // Neither child adds a turn of its own, so bone 2 shows just the sector's quarter turn.
    bone(2)->getOrientation(2).toAngleAndAxis(aa);
    EXPECT_NEAR(aa[0], MMath::PI_F / 2, 1e-5f);
}

TEST_F(BonePose, TagPosesAreCachedPerTickAndPerPhase) {
    Tag* mount = bone(0)->getTag(0);
    ASSERT_TRUE(mount);
    // The tick number is set before the first query, because that query fills the cache for this
    // tick.
    sim.fw().tickCount = 5;
    float before[3];
    ASSERT_TRUE(mount->transform(before, nullptr, 2));
    EXPECT_FLOAT_EQ(before[1], 2.0f);
    const float p[3] = {10, 0, 0};
    body->getPhysicsObject(0)->positionUpdate(p);
    body->move();
    float again[3];
    mount->transform(again, nullptr, 2);
    EXPECT_EQ(again[0], before[0]); // the same tick: the cached pose
    sim.fw().flushing = 1;
    float updating[3];
    mount->transform(updating, nullptr, 2);
    EXPECT_FLOAT_EQ(updating[0], 10.0f); // the update phase keeps its own cache
    sim.fw().flushing = 0;
    sim.fw().tickCount = 6;
    Quaternion q;
    mount->transform(again, &q, 2);
    EXPECT_FLOAT_EQ(again[0], 10.0f);
    EXPECT_FLOAT_EQ(q.w, 1.0f);
    // Records run from 0 to 2, so 3 is refused.
    EXPECT_FALSE(mount->transform(again, nullptr, 3));
}

TEST_F(BonePose, TagPosesScaleWithTheirBoneAndInterpolate) {
    const float two[3] = {2, 2, 2}, p[3] = {0, 0, 6};
    bone(0)->setNextScale(two);
    body->getPhysicsObject(0)->positionUpdate(p);
    body->move();
    body->advance();
    sim.fw().tickCount = 1;
    float at[3];
    bone(0)->getTag(0)->transform(at, nullptr, 1);
    // The tag's (0, 2, 0) is doubled by the root's scale and the sector's z of 6 is added, giving
    // (0, 4, 6).
    EXPECT_FLOAT_EQ(at[1], 4.0f);
    EXPECT_FLOAT_EQ(at[2], 6.0f);
    sim.fw().timeInTick = 0.5f;
    float mid[3];
    Quaternion q;
    ASSERT_TRUE(bone(0)->getTag(0)->interpTransform(mid, &q));
    EXPECT_FLOAT_EQ(mid[1], 3.0f); // scale 1.5 at half the tick
    EXPECT_FLOAT_EQ(mid[2], 3.0f);
}

TEST_F(BonePose, SettingAnimationsAndCrossFadeSources) {
    BoneAnimation a(nullptr, nullptr, nullptr), b(nullptr, nullptr, nullptr);
    Bone* arm = bone(1);
    arm->setAnimation(&b, false);
    EXPECT_EQ(arm->getAnimation(), &b);
    EXPECT_EQ(arm->getCrossFadeSource(), nullptr);
    arm->setAnimation(&a, true);
    EXPECT_EQ(arm->getAnimation(), &a);
    EXPECT_EQ(arm->getCrossFadeSource(), &b);
    EXPECT_TRUE(arm->isAnimated());
    // With null there is nothing to fade to, so the fade flag has no effect and the earlier source
    // is dropped as well.
    arm->setAnimation(nullptr, true);
    EXPECT_EQ(arm->getAnimation(), nullptr);
    EXPECT_EQ(arm->getCrossFadeSource(), nullptr);
    // An animation without tracks leaves the rest pose.
    arm->setAnimation(&a, false);
    body->move();
    expectAt(1, 2, 1, 2, 0);
    // The animation is a local that dies before the fixture's body, so the bone has to let go of
    // it here or keep a dangling pointer.
    arm->setAnimation(nullptr, false);
}

} // namespace
