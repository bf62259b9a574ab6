/*
 * Checks how a body is built from its text files, and what happens to its parts when it is copied,
 * stripped of physics or destroyed. Each test starts from the probe files, overwrites those it
 * wants to vary, loads the body and inspects the resulting bones, tags, sectors, graphics objects
 * and animations. Files must therefore be written before load is called. The expected numbers
 * follow from the texts in BodyFiles.h or from those the test writes itself.
 */
#include "graphics/body/Body.h"

#include "graphics/GraphicsObject.h"
#include "graphics/anim/SkeletalAnimation.h"
#include "graphics/body/Bone.h"
#include "graphics/body/PhysicsSector.h"
#include "graphics/body/Tag.h"
#include "graphics/physics/TickPhysicsObject.h"

#include "BodyFiles.h"
#include "SimFramework.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace bodyfiles;

// The fixture writes the body, skeleton and physics files but no probe.graph, although the body
// file names it. Tests that load graphics successfully have to supply a graph file themselves.
class BodyFile : public ::testing::Test {
protected:
    SimFramework sim;
    void SetUp() override { writeProbe(sim); }
    std::unique_ptr<Body> load(const char* name = "probe.body", bool graphics = false) {
        return std::unique_ptr<Body>(Body::loadBody(FOLDER, name, graphics));
    }
    // A ".gobj" header whose box has the given minimum corner.
    void writeObject(const std::string& name, const char* box) {
        write(sim, name + ".gobj", std::string("gobj 11\n") + name + "\n" + box + "\n");
    }
    // One slot holding an object with id 3, followed by its bone list: one entry, bone 0.
    std::string graph(const std::string& object) {
        return "1\ngraphicsSector\n3\n\t" + std::string(FOLDER) + "/" + object + ".gobj\n1\n0\nend\n";
    }
};

TEST_F(BodyFile, LoadsSkeletonPhysicsAndTags) {
    auto body = load();
    ASSERT_TRUE(body);
    EXPECT_STREQ(body->getName(), "probe.body");
    EXPECT_EQ(body->getSkeletonVersion(), 3);
    EXPECT_EQ(body->getNumBones(), 3);
    // The 7 is the last line of the physics file, after the sector block.
    EXPECT_EQ(body->getPhysicsTrailingValue(), 7);
    EXPECT_FLOAT_EQ(body->getRadius(), 1.0f);
    EXPECT_FALSE(body->isGraphicsLoaded());

    Bone* root = body->getBone(0);
    Bone* arm = body->getBone(1);
    Bone* tip = body->getBone(2);
    ASSERT_TRUE(root && arm && tip);
    EXPECT_EQ(arm->getParent(), root);
    EXPECT_EQ(arm->getParentTag(), root->getTag(0));
    EXPECT_EQ(tip->getParentTag(), nullptr); // tag 5 does not exist
    EXPECT_STREQ(root->getTag(0)->getDescription(), "mount");
    // The arm's tag line has text but no double quotes, so nothing is taken as its description.
    EXPECT_STREQ(arm->getTag(0)->getDescription(), "");
    EXPECT_EQ(root->getTag(1), nullptr);
    EXPECT_EQ(body->getBone(3), nullptr);

    float p[3], s[3];
    root->getRelInitialTransform(p, nullptr, s);
    EXPECT_EQ(s[0], 1.0f); // seven numbers: unit scale
    arm->getRelInitialTransform(p, nullptr, s);
    EXPECT_EQ(s[1], 2.0f);
    EXPECT_EQ(p[0], 1.0f);

    EXPECT_EQ(body->getPhysicsObject(1), nullptr);
    TickPhysicsObject* pose = body->getPhysicsObject(0);
    ASSERT_TRUE(pose);
    EXPECT_EQ(body->getPhysicsSector(0)->getPose(), pose);
    EXPECT_EQ(root->getSectorPose(), pose);
    EXPECT_EQ(tip->getSectorIndex(), 0);
    // Absolute rest poses compose down the chain (tags play no part here).
    tip->getAbsInitialTransform(p, nullptr, s);
    // The arm stands at (1, 0, 0) and the tip adds (0, 1, 0), giving (1, 1, 0). The arm's scale of
    // 2 does not stretch that offset, yet the tip inherits it as its own scale, 1 * 2.
    EXPECT_FLOAT_EQ(p[0], 1.0f);
    EXPECT_FLOAT_EQ(p[1], 1.0f);
    EXPECT_FLOAT_EQ(s[2], 2.0f);
}

// A skeleton without a version line counts as version 1, and the keyword is accepted in lower
// case. In the two-slot case the word "nothing" uses up the first slot, so only one bone results.
TEST_F(BodyFile, SkeletonVariants) {
    struct Case {
        const char* what;
        const char* skeleton;
        int version;
        int bones;
    } cases[] = {
        {"no version line", "1\nbone\n4\n-1\n0\n0 0 0 1 0 0 0\n0\nend\n", 1, 1},
        {"lower case ver", "ver 12\n0\n", 12, 0},
        {"a slot that is no bone uses one line", "2\nnothing\nbone\n4\n-1\n0\n0 0 0 1 0 0 0\n0\nend\n", 1, 1},
        {"empty", "", 1, 0},
    };
    for (const Case& c : cases) {
        write(sim, "probe.skel", c.skeleton);
        // No sectors and a trailing 0, so the physics file refers to none of the probe's bone ids,
        // which these skeletons lack.
        write(sim, "probe.phys", "0\n0\n");
        auto body = load();
        ASSERT_TRUE(body) << c.what;
        EXPECT_EQ(body->getSkeletonVersion(), c.version) << c.what;
        EXPECT_EQ((int)body->getBones().size(), c.bones) << c.what;
        if (c.bones) {
            // Bones are found by the id in the file, not by position: the only bone here has id 4.
            EXPECT_TRUE(body->getBone(4)) << c.what;
        }
    }
}

// The physics file still lists bones 0, 1 and 2, which do not exist without a skeleton; the load
// must tolerate that and still create the pose of sector 0.
TEST_F(BodyFile, NoneSkeletonStillReadsTheOtherLines) {
    write(sim, "probe.body", "none\nprobe.phys\nwhatever\nnone\nx\n");
    auto body = load();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->getNumBones(), 0);
    EXPECT_TRUE(body->getPhysicsObject(0));
}

TEST_F(BodyFile, DefaultEntriesComeFromTheDefaultFolder) {
    sim.tree().write("data/resources/bodies/default/default.skel",
                     "1\nbone\n9\n-1\n0\n0 0 0 1 0 0 0\n0\nend\n");
    sim.tree().write("data/resources/bodies/default/default.phys", "0\n0\n");
    sim.tree().write("data/resources/bodies/default/default.graph", "0\n");
    write(sim, "probe.body", "default\ndefault\nnone\ndefault\nnone\n");
    auto body = load();
    ASSERT_TRUE(body);
    // Id 9 occurs only in default.skel, so finding it proves which skeleton was read.
    EXPECT_TRUE(body->getBone(9));
    EXPECT_FALSE(body->isGraphicsLoaded());
}

// Each text names a missing file or ends before the data it announced, such as a bone promising 4
// tags and giving one line. The load must return null instead of a partly built body.
TEST_F(BodyFile, MissingOrCutFilesFailTheBody) {
    struct Case {
        const char* what;
        const char* file;
        const char* text;
    } cases[] = {
        {"no skeleton file", "probe.body", "gone.skel\nprobe.phys\nnone\nnone\nnone\n"},
        {"no physics file", "probe.body", "probe.skel\ngone.phys\nnone\nnone\nnone\n"},
        {"no named graphics file", "probe.body", "probe.skel\nprobe.phys\nnone\ngone.graph\nnone\n"},
        {"body file cut short", "probe.body", "probe.skel\nprobe.phys\n"},
        {"skeleton cut inside a bone", "probe.skel", "1\nbone\n0\n-1\n0\n"},
        {"skeleton cut before its tags", "probe.skel", "1\nbone\n0\n-1\n0\n0 0 0 1 0 0 0\n4\nt1\n"},
        {"physics without its last line", "probe.phys", "0\n"},
        {"physics cut inside a sector", "probe.phys", "1\nphysicsSector\n0\n"},
    };
    for (const Case& c : cases) {
        // Rewrites the three base files so that the text of an earlier case does not carry over.
        writeProbe(sim);
        write(sim, c.file, c.text);
        // Graphics are requested because a missing graph file goes unnoticed otherwise, as the
        // default load of the probe shows.
        EXPECT_FALSE(load("probe.body", true)) << c.what;
    }
    EXPECT_FALSE(load("gone.body"));
}

TEST_F(BodyFile, GraphicsWaitUntilAskedFor) {
    writeObject("hull", "-1.4 0 0 1 1 1");
    write(sim, "probe.graph", graph("hull"));
    auto body = load();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->getNumGraphObjs(), 0);
    EXPECT_FALSE(body->isGraphicsLoaded());
    ASSERT_TRUE(body->loadGraphics());
    EXPECT_TRUE(body->isGraphicsLoaded());
    ASSERT_EQ(body->getNumGraphObjs(), 1);
    // The argument is a position in the list, while the object's id, 3, comes from the graph file.
    GraphicsObject* hull = body->getGraphicsObject(0);
    EXPECT_STREQ(hull->getName(), "hull");
    EXPECT_EQ(hull->getId(), 3);
    EXPECT_EQ(hull->getBone(0), body->getBone(0));
    EXPECT_FLOAT_EQ(body->getRadius(), 1.0f); // |(-1.4, 0, 0)| / 1.4
    EXPECT_EQ(body->getGraphicsObject(-1), nullptr);
    EXPECT_EQ(body->getGraphicsObject(1), nullptr);

    // Asking for graphics while loading must give the same result as calling loadGraphics
    // afterwards.
    auto now = load("probe.body", true);
    ASSERT_TRUE(now);
    EXPECT_TRUE(now->isGraphicsLoaded());
    EXPECT_EQ(now->getNumGraphObjs(), 1);
    EXPECT_FLOAT_EQ(now->getRadius(), 1.0f);
}

// Of the three announced slots, the first names a file that does not open and the second is not a
// graphicsSector, so only the object with id 2 remains. Its box corner at -2.8 gives a radius of
// 2.8 / 1.4 = 2. The missing file is logged but does not fail the body.
TEST_F(BodyFile, AnObjectWhoseFileDoesNotOpenIsLeftOut) {
    writeObject("hull", "-2.8 0 0 1 1 1");
    write(sim, "probe.graph",
          "3\ngraphicsSector\n1\n\t../data/none.gobj\n0\nend\nskipped\ngraphicsSector\n2\n\t" +
              std::string(FOLDER) + "/hull.gobj\n0\nend\n");
    auto body = load("probe.body", true);
    ASSERT_TRUE(body);
    ASSERT_EQ(body->getNumGraphObjs(), 1);
    EXPECT_EQ(body->getGraphicsObject(0)->getId(), 2);
    EXPECT_FLOAT_EQ(body->getRadius(), 2.0f);
    EXPECT_NE(sim.log().find("Cannot open file : ../data/none.gobj"), std::string::npos);
    // The next id continues after the slots the file announced.
    GraphicsObject* extra = GraphicsObject::create();
    EXPECT_EQ(body->addGraphicsObject(extra), 3);
    EXPECT_EQ(body->getNumGraphObjs(), 2);
    // Removal goes by id, not by list position, and an unknown id such as 77 changes nothing.
    body->removeGraphicsObject(3);
    EXPECT_EQ(body->getNumGraphObjs(), 1);
    body->removeGraphicsObject(77);
    EXPECT_EQ(body->getNumGraphObjs(), 1);
    // The body no longer holds the removed object, so the test has to delete it.
    delete extra;
}

TEST_F(BodyFile, AnimationsByNameAndMorphBodiesWithoutThem) {
    const char* anim = "1.0\n0\n";
    write(sim, "Wave.anim", anim);
    write(sim, "spin.ANIM", anim);
    write(sim, "notes.txt", "x");
    // An empty graph file, needed because loading with graphics reads it; the animations are found
    // in the body's folder. The .ANIM file counts as well, notes.txt does not.
    write(sim, "probe.graph", "0\n");
    auto body = load("probe.body", true);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->getNumSkelAnims(), 2);
    EXPECT_EQ(body->getSkelAnimId("WAVE"), body->getSkelAnimId("wave"));
    EXPECT_GE(body->getSkelAnimId("spin"), 0);
    EXPECT_EQ(body->getSkelAnimId("jump"), -1);
    EXPECT_EQ(body->getSkelAnim(5), nullptr);
    body->loadAllAnimations(FOLDER, "");
    EXPECT_EQ(body->getNumSkelAnims(), 4); // loading twice appends again

    // The text is the same as that of probe.body and the folder still holds both animations, so
    // only the file name can account for the count of 0.
    write(sim, "morphling.body", BODY);
    auto morph = load("morphling.body", true);
    ASSERT_TRUE(morph);
    EXPECT_EQ(morph->getNumSkelAnims(), 0);
}

// The copy must be a closed whole: its bones, tags, poses, graphics objects and animations refer
// to each other and not to the prototype's. A link left pointing at the prototype would show up in
// the identity checks.
TEST_F(BodyFile, ACopyOwnsEverythingAndOutlivesNothing) {
    writeObject("hull", "-1.4 0 0 1 1 1");
    write(sim, "probe.graph", graph("hull"));
    write(sim, "wave.anim", "1.0\n0\n");
    auto proto = load();
    ASSERT_TRUE(proto);
    proto->loadGraphics();
    std::unique_ptr<Body> copy(new Body(*proto));
    EXPECT_TRUE(copy->isGraphicsLoaded());
    EXPECT_STREQ(copy->getName(), "probe.body");
    ASSERT_EQ(copy->getNumBones(), 3);
    EXPECT_NE(copy->getBone(1), proto->getBone(1));
    EXPECT_EQ(copy->getBone(1)->getParent(), copy->getBone(0));
    EXPECT_EQ(copy->getBone(1)->getParentTag(), copy->getBone(0)->getTag(0));
    EXPECT_EQ(copy->getBone(0)->getSectorPose(), copy->getPhysicsObject(0));
    EXPECT_NE(copy->getPhysicsObject(0), proto->getPhysicsObject(0));
    EXPECT_NE(copy->getGraphicsObject(0), proto->getGraphicsObject(0));
    EXPECT_EQ(copy->getGraphicsObject(0)->getBody(), copy.get());
    ASSERT_EQ(copy->getNumSkelAnims(), 1);
    EXPECT_EQ(copy->getSkelAnim(0)->getBody(), copy.get());
    EXPECT_EQ(copy->getBone(0)->getTag(0)->getBone(), copy->getBone(0));

    const float v[3] = {15, 0, 0};
    // Only the copy is set moving, stepped once and then destroyed. The prototype's root must
    // still read x = 0, and its tag text must survive the copy's.
    copy->getPhysicsObject(0)->velocityUpdate(v);
    copy->move();
    copy->advance();
    copy.reset();
    float p[3];
    proto->getBone(0)->getPosition(p, 1);
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_STREQ(proto->getBone(0)->getTag(0)->getDescription(), "mount");
    // Copying once more after the first copy is gone shows that its destruction took nothing from
    // the prototype.
    std::unique_ptr<Body> again(new Body(*proto));
    EXPECT_EQ(again->getNumGraphObjs(), 1);
}

TEST_F(BodyFile, RemovingThePhysicsLeavesNoBoneOnAFreedPose) {
    auto body = load();
    ASSERT_TRUE(body);
    body->removePhysicsConfig();
    EXPECT_EQ(body->getBone(0)->getSectorPose(), nullptr);
    body->move(); // a root without a sector stands at the origin
    body->advance();
    float p[3];
    // Record 1 is the pose move has just built and advance made current. From the origin, the tag
    // adds (0, 2, 0) and the arm's offset (1, 0, 0), so x is 1.
    body->getBone(1)->getPosition(p, 1);
    EXPECT_FLOAT_EQ(p[0], 1.0f);
}

} // namespace
