/*
 * Checks skeletal animations from their text files to the poses they give the bones. Loading makes
 * one entry per animated bone or sector; play() hands each entry's BoneAnimation to its target,
 * move() then poses the bones from the tracks, and stop() takes animations off bones again. Two
 * kinds of clock run side by side, one in the SkeletalAnimation and one in each BoneAnimation, and
 * both are expected to advance by whole ticks. The last tests compare whole bodies bit by bit, to
 * show that equal input gives equal poses and that copies of a body do not disturb each other.
 */
#include "graphics/anim/SkeletalAnimation.h"

#include "graphics/anim/AnimTrack.h"
#include "graphics/anim/BoneAnimInfo.h"
#include "graphics/anim/BoneAnimation.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"
#include "graphics/body/PhysicsSector.h"
#include "graphics/physics/PhysicsObject.h"
#include "graphics/physics/TickPhysicsObject.h"

#include "foundation/File.h"
#include "foundation/math/MathConst.h"

#include "BodyFiles.h"
#include "SimFramework.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace bodyfiles;

// Bone 1 reaches 4 units along x over a second and turns a quarter about z;
// bone 2 grows to three times its size; sector 0 gets a physics animation.
const char* const REACH = "1.0\n3\n"
                          "boneAnim\n1\n"
                          "translTrack\nLINEAR\n2\nfalse\n0 0 0 0\n1 4 0 0\n}\n"
                          "rotTrack\nEULER_LINEAR\n1\nfalse\n0 0 0 1.5707964\n}\n"
                          "}\n"
                          "boneAnim\n2\n"
                          "scaleTrack\nLINEAR\n1\nfalse\n0 3 3 3\n}\n"
                          "}\n"
                          "physicsAnim\n0\n"
                          "translTrack\nLINEAR\n1\nfalse\n0 1 1 1\n}\n"
                          "}\n";
// Bone 0 only, with no tracks; and a constant offset for bone 0.
const char* const STILL = "2.0\n1\nboneAnim\n0\n}\n";
// A track lists its interpolation, its number of keys, a flag and then the keys, each a time
// followed by three values. The single key here puts (0, 0, 5) at time 0, and it holds for the
// whole five seconds.
const char* const SHIFT = "5.0\n1\nboneAnim\n0\ntranslTrack\nLINEAR\n1\nfalse\n0 0 0 5\n}\n}\n";

// Loads the probe body together with its three animations. The .anim files must be written before
// loadBody, which picks them up from the folder.
class SkeletalAnim : public ::testing::Test {
protected:
    SimFramework sim;
    std::unique_ptr<Body> body;
    void SetUp() override {
        writeProbe(sim);
        write(sim, "probe.graph", "0\n");
        write(sim, "reach.anim", REACH);
        write(sim, "still.anim", STILL);
        write(sim, "shift.anim", SHIFT);
        body.reset(Body::loadBody(FOLDER, "probe.body", true));
        ASSERT_TRUE(body);
        ASSERT_EQ(body->getNumSkelAnims(), 3);
    }
    // Looks animations up by name, so the tests do not depend on the order in which the folder's
    // files were loaded.
    SkeletalAnimation* anim(const char* name) { return body->getSkelAnim(body->getSkelAnimId(name)); }
    // One full simulation step. advance() comes after move(), so the new pose is in record 1,
    // where expectAt reads it; the tick number goes up last, so that poses cached for the old tick
    // are not used in the next one.
    void tick(Body& b) {
        b.move();
        b.advance();
        ++sim.fw().tickCount;
    }
    void expectAt(int id, float x, float y, float z) {
        float p[3];
        body->getBone(id)->getPosition(p, 1);
        EXPECT_NEAR(p[0], x, 1e-5f) << "bone " << id;
        EXPECT_NEAR(p[1], y, 1e-5f) << "bone " << id;
        EXPECT_NEAR(p[2], z, 1e-5f) << "bone " << id;
    }
};

TEST_F(SkeletalAnim, ReadsEntriesAndTheirTracks) {
    SkeletalAnimation* reach = anim("reach");
    ASSERT_TRUE(reach);
    EXPECT_FLOAT_EQ(reach->getLength(), 1.0f);
    ASSERT_EQ(reach->getNumEntries(), 3);
    const BoneAnimInfo* e0 = reach->getEntry(0);
    EXPECT_EQ(e0->kind, BoneAnimInfo::BONE);
    EXPECT_EQ(e0->target, 1);
    EXPECT_TRUE(e0->animation->getTranslationTrack());
    EXPECT_TRUE(e0->animation->getRotationTrack());
    EXPECT_FALSE(e0->animation->getScaleTrack());
    EXPECT_TRUE(reach->getEntry(1)->animation->getScaleTrack());
    EXPECT_EQ(reach->getEntry(2)->kind, BoneAnimInfo::PHYSICS);
    // No file of that name was written, and create answers null instead of an empty animation.
    EXPECT_EQ(SkeletalAnimation::create(body.get(), FOLDER, "gone"), nullptr);
}

TEST_F(SkeletalAnim, RunsToItsLengthExactlyByTicks) {
    const float lengths[] = {1.0f, 0.5f, 0.2f, 2.0f / 3, 2.0f};
    const double tl = sim.fw().tickLength;
    for (float length : lengths) {
        // With no entries the animation is nothing but a clock.
        write(sim, "timed.anim", std::to_string(length) + "\n0\n");
        std::unique_ptr<SkeletalAnimation> a(SkeletalAnimation::create(body.get(), FOLDER, "timed"));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->getState(), SkeletalAnimation::STOPPED);
        a->update();
        EXPECT_EQ(a->getTime(), -1.0f); // a stopped clock stands
        a->play(false);
        EXPECT_EQ(a->getState(), SkeletalAnimation::PLAYING);
        int n = 0;
        // Finds the smallest n whose n ticks reach the length, multiplying in double as the clock
        // does. With a tick of 0.3 and a length of 1, n is 4: three updates (0.9) must leave it
        // playing and the fourth must finish it.
        while (n * tl < a->getLength())
            ++n;
        for (int i = 0; i < n - 1; ++i)
            a->update();
        EXPECT_EQ(a->getState(), SkeletalAnimation::PLAYING) << length;
        a->update();
        EXPECT_EQ(a->getState(), SkeletalAnimation::FINISHED) << length;
        // The last tick may overshoot, as 1.2 does for a length of 1, yet the time reported is
        // exactly the length.
        EXPECT_EQ(a->getTime(), a->getLength()) << length;
        a->stop(true, false);
        EXPECT_EQ(a->getState(), SkeletalAnimation::STOPPED);
    }
}

TEST_F(SkeletalAnim, TheClockCountsTicksWithoutDrift) {
    // Long enough that 9000 ticks do not reach the end, where the time would be held at the
    // length.
    write(sim, "long.anim", "1000\n0\n");
    std::unique_ptr<SkeletalAnimation> a(SkeletalAnimation::create(body.get(), FOLDER, "long"));
    a->play(false);
    for (int i = 0; i < 9000; ++i)
        a->update();
    // Exact equality holds only if the time is the tick count times the tick length, rounded once
    // to float. Adding a float tick 9000 times would pile up rounding errors and fail here.
    EXPECT_EQ(a->getTime(), (float)(9000 * (double)sim.fw().tickLength));
}

TEST_F(SkeletalAnim, PlaysToItsEndHoldsAndRestarts) {
    SkeletalAnimation* reach = anim("reach");
    reach->play(false);
    tick(*body);
    expectAt(1, 1, 2, 0); // the first tick poses time 0
    // Together with the first tick this runs well past the length of one second, so the pose is
    // one that is held and not one that happens to fall on the last key.
    for (int i = 0; i < 30; ++i)
        tick(*body);
    EXPECT_EQ(reach->getState(), SkeletalAnimation::FINISHED);
    expectAt(1, 5, 2, 0); // held at the last key
    float aa[4];
    body->getBone(1)->getOrientation(1).toAngleAndAxis(aa);
    EXPECT_NEAR(aa[0], MMath::PI_F / 2, 1e-5f);
    float s[3];
    body->getBone(2)->getScaling(s, 1);
    EXPECT_FLOAT_EQ(s[0], 6.0f); // three times bone 1's two
    // Bone 2 hangs from the turned bone 1: its (0, 1, 0) times 2 points along -x.
    expectAt(2, 3, 2, 0);

    reach->play(false);
    EXPECT_EQ(reach->getState(), SkeletalAnimation::PLAYING);
    // Playing again has to reset both the animation's own clock and that of each entry. If only
    // the first went back, the bones would go on from their old time.
    EXPECT_EQ(reach->getTime(), 0.0f);
    EXPECT_EQ(reach->getEntry(0)->animation->getTime(), 0.0f);
    tick(*body);
    expectAt(1, 1, 2, 0);
}

TEST_F(SkeletalAnim, PhysicsEntriesGoToSectorsAndStayThere) {
    SkeletalAnimation* reach = anim("reach");
    PhysicsSector* sector = body->getPhysicsSector(0);
    reach->play(false);
    // The sector points at the very object the entry holds, not at a copy.
    EXPECT_EQ(sector->getAnimation(), reach->getEntry(2)->animation);
    EXPECT_EQ(sector->getAnimation()->getTime(), 0.0f);
    reach->stop(true, false);
    // Unlike the bones, a sector keeps its animation after stop(), even when bone 1 has lost its
    // own.
    EXPECT_EQ(sector->getAnimation(), reach->getEntry(2)->animation);
    EXPECT_FALSE(body->getBone(1)->isAnimated());
    // The animation goes with its body's animations; the sector forgets it.
    body->removeAllAnimations();
    EXPECT_EQ(sector->getAnimation(), nullptr);
    EXPECT_EQ(body->getNumSkelAnims(), 0);
}

TEST_F(SkeletalAnim, StopDetachesOwnOrOtherBones) {
    anim("still")->play(false);
    anim("reach")->play(false);
    EXPECT_TRUE(body->getBone(0)->isAnimated());
    // With false as first argument, stop() detaches the bones this animation does not drive: bone
    // 0 loses "still", while bones 1 and 2 keep "reach". With true it would detach its own bones
    // instead.
    anim("reach")->stop(false, false);
    EXPECT_FALSE(body->getBone(0)->isAnimated());
    EXPECT_TRUE(body->getBone(1)->isAnimated());
    EXPECT_TRUE(body->getBone(2)->isAnimated());
    // Gives bone 0 an animation again, so that stopAllAnimations has bones of two animations to
    // clear.
    anim("still")->play(false);
    body->stopAllAnimations();
    for (Bone* b : body->getBones())
        EXPECT_FALSE(b->isAnimated()) << b->getId();
}

TEST_F(SkeletalAnim, AnEntryWithoutTracksKeepsTheRestPose) {
    anim("still")->play(false);
    tick(*body);
    tick(*body);
    expectAt(0, 0, 0, 0);
    expectAt(1, 1, 2, 0);
}

TEST_F(SkeletalAnim, CrossFadeBlendsInTheBoneFrame) {
    sim.tree().write("data/t.txt", "LINEAR\n1\nfalse\n0 4 0 0\nLINEAR\n1\nfalse\n0 0 0 0\n");
    File f("../data/t.txt", File::READ, File::TEXT);
    // Both tracks come from one open file, so the order of these two lines matters: the first read
    // takes the offset (4, 0, 0), the second the zero offset.
    BoneAnimation a(AnimTrack::readVectorTrack(&f), nullptr, nullptr);
    BoneAnimation s(AnimTrack::readVectorTrack(&f), nullptr, nullptr);
    float p[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
    const float quarter[4] = {MMath::PI_F / 2, 0, 0, 1};
    Quaternion q;
    q.fromAngleAndAxis(quarter);
    // The second argument is the share of the new animation: 0.25 of 4 plus 0.75 of 0 gives 1
    // along x, which the quarter turn about z swings onto y. The result is false as long as the
    // fade has further to go.
    EXPECT_FALSE(a.crossFade(&s, 0.25f, p, &q, scale));
    EXPECT_NEAR(p[0], 0.0f, 1e-6f);
    EXPECT_NEAR(p[1], 1.0f, 1e-6f); // (1, 0, 0) turned by the local orientation
    // A single call moves the clocks of both the animation and its source on by one tick.
    EXPECT_EQ(a.getTime(), sim.fw().tickLength);
    EXPECT_EQ(s.getTime(), sim.fw().tickLength);
    // Clears what the first call left in p, so that the full offset of 4 can be checked on its
    // own.
    p[1] = 0;
    EXPECT_TRUE(a.crossFade(&s, 1.0f, p, &q, scale));
    EXPECT_NEAR(p[1], 4.0f, 1e-5f);
    // Without a source there is nothing to blend from, so the fade counts as over even at 0.5.
    EXPECT_TRUE(a.crossFade(nullptr, 0.5f, p, &q, scale));
}

TEST_F(SkeletalAnim, AFadeLastsOneSecondAndBothClocksRunByTheTick) {
    const float tl = sim.fw().tickLength;
    anim("shift")->play(false);
    // Gives the source a head start of three ticks, which must still show in its clock during the
    // fade.
    for (int i = 0; i < 3; ++i)
        tick(*body);
    BoneAnimation* from = anim("shift")->getEntry(0)->animation;
    // The opposite offset of "shift", so the height of the root tells how far the fade has come: 5
    // at its start, 0 at half, -5 at its end.
    write(sim, "other.anim", "5.0\n1\nboneAnim\n0\ntranslTrack\nLINEAR\n1\nfalse\n0 0 0 -5\n}\n}\n");
    ASSERT_TRUE(body->loadAnimation(FOLDER, "other"));
    SkeletalAnimation* other = anim("other");
    other->play(true);
    BoneAnimation* to = other->getEntry(0)->animation;
    Bone* root = body->getBone(0);
    EXPECT_EQ(root->getCrossFadeSource(), from);
    for (int k = 1; k <= 15; ++k) {
        tick(*body);
        EXPECT_EQ(to->getTime(), (float)(k * (double)tl)) << k;
        EXPECT_EQ(from->getTime(), (float)((k + 3) * (double)tl)) << k;
        EXPECT_EQ(root->getCrossFadeSource(), from) << k;
    }
    float p[3];
    root->getPosition(p, 1);
    // The fifteenth step fades at 14/15 of a second, so z is 5/15 - 5 * 14/15, about -4.33: past
    // the middle but not yet at the end.
    EXPECT_GT(p[2], -5.0f);
    EXPECT_LT(p[2], 0.0f);
    tick(*body); // the sixteenth step fades at one second and ends the fade
    EXPECT_EQ(root->getCrossFadeSource(), nullptr);
    root->getPosition(p, 1);
    EXPECT_NEAR(p[2], -5.0f, 1e-5f);
}

// Every float of every bone record and scale of two bodies.
bool sameBits(const Body& a, const Body& b) {
    // Bodies with different numbers of bones count as different, which also keeps the index into b
    // in range.
    if (a.getBones().size() != b.getBones().size())
        return false;
    for (size_t i = 0; i < a.getBones().size(); ++i) {
        const Bone* x = a.getBones()[i];
        const Bone* y = b.getBones()[i];
        for (int r = 0; r < 3; ++r) {
            const PhysicsObject& u = *x->getRecord(r);
            const PhysicsObject& v = *y->getRecord(r);
            float su[3], sv[3];
            x->getScaling(su, r);
            y->getScaling(sv, r);
            // Compares bytes and not values, so even 0 and -0 differ; a tolerance would hide the
            // first small divergence.
            if (std::memcmp(u.position, v.position, sizeof u.position) ||
                std::memcmp(&u.orientation, &v.orientation, sizeof u.orientation) ||
                std::memcmp(su, sv, sizeof su))
                return false;
        }
    }
    return true;
}

TEST_F(SkeletalAnim, CopiesAdvancedAlikeKeepTheSameBits) {
    std::unique_ptr<Body> a(new Body(*body)), b(new Body(*body));
    // Loaded from the files instead of copied, to show that copying neither adds nor loses
    // anything that affects the motion.
    std::unique_ptr<Body> fresh(Body::loadBody(FOLDER, "probe.body", true));
    Body* bodies[3] = {a.get(), b.get(), fresh.get()};
    const float v[3] = {3.1f, 0.2f, -1.7f}, w[3] = {0.3f, -0.9f, 0.11f};
    for (int t = 0; t < 600; ++t) {
        for (Body* x : bodies) {
            if (t % 100 == 0) {
                // Every hundred ticks "reach" starts again, fading in on all but the first start;
                // "shift" fades in fifty ticks later. Each body thus goes through many fades in
                // both directions.
                x->getSkelAnim(x->getSkelAnimId("reach"))->play(t > 0);
                const float grow[3] = {1 + t * 0.001f, 1, 1};
                x->getBone(0)->setNextScale(grow);
            }
            if (t % 100 == 50)
                x->getSkelAnim(x->getSkelAnimId("shift"))->play(true);
            x->getPhysicsObject(0)->velocityUpdate(v);
            x->getPhysicsObject(0)->rotationUpdate(w);
            x->move();
            x->advance();
        }
        // Raised once after all three bodies have stepped, so that they all see the same tick
        // number.
        ++sim.fw().tickCount;
    }
    EXPECT_TRUE(sameBits(*a, *b));
    EXPECT_TRUE(sameBits(*a, *fresh));
    float pa[3], pb[3];
    a->getBone(2)->getPosition(pa, 1);
    b->getBone(2)->getPosition(pb, 1);
    EXPECT_EQ(std::memcmp(pa, pb, sizeof pa), 0);
    // Guards against a hollow success, since bodies that never moved would match as well.
    EXPECT_GT(pa[0], 10.0f); // it did move
}

TEST_F(SkeletalAnim, DestroyingABodyWhileItsAnimationsPlayLeavesTheOthersWhole) {
    std::unique_ptr<Body> copy(new Body(*body)), witness(new Body(*body));
    // Two animations are started, the second with a fade, so that the copy is destroyed with
    // animations attached and playing.
    copy->getSkelAnim(0)->play(false);
    copy->getSkelAnim(1)->play(true);
    tick(*copy);
    copy.reset();
    // The original and another copy play what they share with it, alike.
    float before[3];
    body->getBone(2)->getPosition(before, 1);
    // The survivors start the same two animations in the same order. Any damage from the destroyed
    // copy to what they share should show up here.
    for (Body* b : {body.get(), witness.get()}) {
        b->getSkelAnim(0)->play(false);
        b->getSkelAnim(1)->play(true);
    }
    for (int t = 0; t < 20; ++t) {
        for (Body* b : {body.get(), witness.get()}) {
            b->move();
            b->advance();
        }
        ++sim.fw().tickCount;
    }
    EXPECT_TRUE(sameBits(*body, *witness));
    float after[3];
    body->getBone(2)->getPosition(after, 1);
    EXPECT_NE(std::memcmp(before, after, sizeof before), 0) << "the animations moved the bones";
}

} // namespace
