/*
 * Writes short trajectory files, makes path entities from them and compares where the path, or an
 * entity following it, stands at given ticks. Some tests run whole world ticks so that linked
 * travellers move; others set the tick count and update the path directly, which gives its place
 * without moving anyone. The expected numbers come from one simple path, 10 units along x in 10
 * seconds, so a time in seconds is also the distance covered. The last test covers files that must
 * not yield an entity.
 */
#include "WorldFixture.h"

#include "graphics/body/Body.h"
#include "graphics/physics/PhysicsObject.h"
#include "graphics/physics/SimClock.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "world/Group.h"
#include "world/EngineClasses.h"
#include "world/Trajectory.h"
#include "world/TrajectoryParams.h"

#include <cmath>
#include <cstring>

namespace {
// Two keys: 0 s at the origin, 10 s at (10, 0, 0).
const char* const STRAIGHT = "%s\n1\nno\n2\n0\n0 0 0\n1 0 0 0\n0\n10\n10 0 0\n1 0 0 0\n7\n";

// Fills in the first line of the file, the loop flag. The number of keys is on the fourth line,
// and each key then has a time, a place, an orientation with w first, and one more number.
std::string straight(bool loop) {
    char text[200];
    std::snprintf(text, sizeof text, STRAIGHT, loop ? "yes" : "no");
    return text;
}
} // namespace

class TrajectoryTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        registerEngineClasses();
        std::snprintf(fw->worldFolder, sizeof fw->worldFolder, "../worlds/w");
        // Ships get neither a specific class nor an AI script, so nothing of that kind moves them
        // besides the path.
        EntityParams ship = shipParams();
        ship.protoName = "ship";
        ship.specificClass = nullptr;
        ship.aiScriptClass = nullptr;
        addPrototype("ship", ship);
        EntityParams camera = ship;
        camera.protoName = "camera";
        camera.type = EntityType::CAMERA;
        addPrototype("camera", camera);
    }
    void TearDown() override {
        unregisterEngineClasses();
        // This member is static and would otherwise keep its value into the tests that run later.
        Entity::followTrajectory = nullptr;
        WorldTest::TearDown();
    }

    // The trajectory entity of a file written under the world's
    // "trajectories" folder; null when the kind refuses it.
    Entity* makePath(const std::string& text, TrajectoryParams tp = TrajectoryParams()) {
        // The parameters come in by value because the file's path is written into them. The entity
        // receives a pointer to this local copy, which is good only until the function returns.
        tree.write("worlds/w/trajectories/path.trj", text);
        std::snprintf(tp.path, sizeof tp.path, "../worlds/w/trajectories/path.trj");
        EntityParams p;
        p.type = EntityType::TRAJECTORY;
        p.specificClass = "Trajectory";
        SpecificParams sp;
        sp.extra = &tp;
        return world->createEntity(&p, &sp);
    }
    // Gives null for an entity of another kind; the tests use the result directly, so they first
    // assert that the path was made.
    static Trajectory* kind(Entity* e) { return dynamic_cast<Trajectory*>(e->getSpecific()); }

    Entity* traveller(const char* proto, const float* at) {
        return world->createEntity(proto, -1, 1, at, nullptr, nullptr, nullptr, 1.0f, nullptr, nullptr,
                                   nullptr);
    }
    static float x(Entity* e) {
        float p[3];
        e->getPosition(p, 1);
        return p[0];
    }
    // The path evaluated at tick n after its creation.
    static void evaluateAt(Trajectory* t, int n) {
        // Time on the path counts from its start tick, so the tick count is set relative to that.
        // No world tick runs, and linked travellers stay where they are.
        Framework::framework->tickCount = t->startTick + n;
        t->update();
    }
};

TEST_F(TrajectoryTest, ATravellerFollowsThePathTickByTickToItsEnd) {
    Entity* path = makePath(straight(false));
    ASSERT_NE(path, nullptr);
    EXPECT_FLOAT_EQ(kind(path)->duration, 10.0f);
    const float origin[3] = {0, 0, 0};
    Entity* t = traveller("ship", origin);
    t->setTrajectory(path->getHandle(), origin);
    tick(); // both are new in the tick they were made in
    const float step = SimClock::tickLength();
    for (int n = 1; n <= 170; ++n) {
        // Read before the tick, because the tick places the traveller for the number it starts
        // with and then raises the count. At about 15 ticks a second the path ends near tick 150,
        // so the loop also covers some 20 ticks of standing at the end.
        const int now = fw->tickCount;
        tick();
        const float expected = std::fmin(float(now) * step, 10.0f);
        ASSERT_NEAR(x(t), expected, 1e-4f) << "tick " << now;
    }
    EXPECT_EQ(x(t), 10.0f);
    // Without the link it keeps its own motion again.
    t->removeTrajectory();
    tick();
    EXPECT_EQ(x(t), 10.0f);
}

TEST_F(TrajectoryTest, PlacesOnTheTrack) {
    // Once through: the cubic of two keys with one-sided tangents is the line.
    const float once[][2] = {{0, 0}, {5, 5}, {10, 10}, {12, 10}, {1000, 10}};
    for (const auto& c : once) {
        Entity* path = makePath(straight(false));
        ASSERT_NE(path, nullptr);
        Trajectory* t = kind(path);
        // Rounded because the division can land just under a whole number, and a plain cast would
        // then lose a tick. 12 s gives 180 ticks.
        evaluateAt(t, int(std::lround(c[0] / SimClock::tickLength())));
        EXPECT_NEAR(t->position[0], c[1], 1e-3f) << c[0];
        EXPECT_EQ(t->position[1], 0.0f);
    }
    // Looping: a time past the end is the time within the path.
    const float looped[][2] = {{12, 2}, {25, 5}, {39, 9}};
    // Each row pairs a time past the end with the equal time inside the path: 39 s less three
    // rounds of 10 s is 9 s. The two places are compared with each other, not with the straight
    // line expected of a path that runs once.
    for (const auto& c : looped) {
        Entity* path = makePath(straight(true));
        ASSERT_NE(path, nullptr);
        Trajectory* t = kind(path);
        evaluateAt(t, int(std::lround(c[1] / SimClock::tickLength())));
        const float within = t->position[0];
        EXPECT_GT(within, 0.0f);
        evaluateAt(t, int(std::lround(c[0] / SimClock::tickLength())));
        EXPECT_NEAR(t->position[0], within, 1e-3f) << c[0];
    }
}

TEST_F(TrajectoryTest, APathOfNoDurationPlacesAtItsEndAtOnce) {
    for (const char* loop : {"no", "yes"}) {
        // Both keys lie at 3 s, so the duration is 3 - 3 = 0 and there is no span to divide by or
        // wrap around. The last key's place and orientation must hold from tick 0, looping or not.
        Entity* path =
            makePath(std::string(loop) + "\n1\nno\n2\n3\n10 0 0\n1 0 0 0\n0\n3\n20 5 0\n0 0 1 0\n0\n");
        ASSERT_NE(path, nullptr) << loop;
        Trajectory* t = kind(path);
        EXPECT_EQ(t->duration, 0.0f);
        for (int n : {0, 1, 40}) {
            evaluateAt(t, n);
            EXPECT_EQ(t->position[0], 20.0f) << loop << n;
            EXPECT_EQ(t->position[1], 5.0f) << loop << n;
            EXPECT_EQ(t->orientation.y, 1.0f) << loop << n;
        }
    }
}

TEST_F(TrajectoryTest, RelativeModesFollowTheirEntity) {
    const float at[3] = {100, 0, 0};
    Entity* anchor = traveller("ship", at);
    Quaternion quarter;
    const float angleAxis[4] = {float(M_PI / 2), 0, 1, 0};
    quarter.fromAngleAndAxis(angleAxis);
    ASSERT_TRUE(anchor->getBody());
    // The turn goes into all three records, so it is found whichever of them the path reads.
    for (int r = 0; r < 3; ++r)
        anchor->getBody()->getPhysicsObject(0)->getRecord(r)->orientation = quarter;
    struct Case {
        int mode;
        float expected[3];
    };
    // At tick 75 the path itself is at (5, 0, 0). The fully relative mode turns that to (0, 0, -5)
    // and adds the anchor's (100, 0, 0); the position-only mode just adds, giving 105. The
    // absolute mode ignores the anchor although its handle is set.
    const Case cases[] = {
        {ABSOLUTE_LOCATION, {5, 0, 0}},
        {KEEP_RELATIVE_TO_ENTITY, {100, 0, -5}},
        {KEEP_RELATIVE_TO_ENTITY_POSITION, {105, 0, 0}},
    };
    for (const Case& c : cases) {
        TrajectoryParams tp;
        tp.travelPosition = c.mode;
        tp.relativeLocation = anchor->getHandle();
        Entity* path = makePath(straight(false), tp);
        ASSERT_NE(path, nullptr);
        Trajectory* t = kind(path);
        evaluateAt(t, 75);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(t->position[i], c.expected[i], 1e-3f) << c.mode << " " << i;
        // Only the fully relative mode turns with its entity.
        EXPECT_NEAR(t->orientation.y, c.mode == KEEP_RELATIVE_TO_ENTITY ? quarter.y : 0.0f, 1e-6f) << c.mode;
    }
}

TEST_F(TrajectoryTest, SeveralTravellersKeepTheirShape) {
    TrajectoryParams tp;
    tp.singleTraveler = false;
    Entity* path = makePath(straight(false), tp);
    ASSERT_NE(path, nullptr);
    // The centre lies midway between the two in x. Each ship keeps its offset from it, so the gap
    // stays 4 and z stays 1 while the midpoint follows the path.
    const float centre[3] = {0, 0, 0}, left[3] = {-2, 0, 1}, right[3] = {2, 0, 1};
    Entity* a = traveller("ship", left);
    Entity* b = traveller("ship", right);
    a->setTrajectory(path->getHandle(), centre);
    b->setTrajectory(path->getHandle(), centre);
    for (int n = 0; n < 60; ++n)
        tick();
    float pa[3], pb[3];
    a->getPosition(pa, 1);
    b->getPosition(pb, 1);
    EXPECT_NEAR(pb[0] - pa[0], 4.0f, 1e-4f);
    EXPECT_NEAR(pa[2], 1.0f, 1e-5f);
    // One less than the tick count, because the last tick placed the ships before it raised the
    // count: after 60 ticks they stand where the path is at tick 59.
    EXPECT_NEAR((pa[0] + pb[0]) / 2, float(fw->tickCount - 1) * SimClock::tickLength(), 1e-3f);
}

TEST_F(TrajectoryTest, LookingAtATarget) {
    const float targetAt[3] = {5, 0, 100}, start[3] = {0, 0, 0};
    Entity* target = traveller("ship", targetAt);
    TrajectoryParams tp;
    tp.travelOrientation = LOOK_AT_TARGET;
    tp.lookTarget = target->getHandle();
    Entity* path = makePath(straight(false), tp);
    ASSERT_NE(path, nullptr);
    // The orientation comes from the target's place, so no orientation track is kept for this
    // mode.
    EXPECT_EQ(kind(path)->orientationTrack, nullptr);
    Entity* ship = traveller("ship", start);
    Entity* camera = traveller("camera", start);
    evaluateAt(kind(path), 75);
    for (Entity* e : {ship, camera}) {
        kind(path)->moveTraveler(e, nullptr, Quaternion());
        const Quaternion* q = e->getOrientation(1);
        float ahead[3] = {0, 0, 1};
        // Turns the +z axis by the entity's orientation. A ship faces its target along +z but a
        // camera looks along its own -z, so the expected sign flips for the camera.
        q->rotateVector(ahead);
        // The path stands at (5, 0, 0): the target lies straight along +z.
        const float sign = e == camera ? -1.0f : 1.0f;
        EXPECT_NEAR(ahead[2], sign, 1e-4f);
        EXPECT_NEAR(ahead[0], 0.0f, 1e-4f);
    }
    // After the tick the handle no longer leads to a living target. The traveller must then get
    // the identity orientation, whose w is 1.
    target->setState(Entity::DEAD);
    tick();
    kind(path)->moveTraveler(ship, nullptr, Quaternion());
    EXPECT_EQ(ship->getOrientation(1)->w, 1.0f);
}

TEST_F(TrajectoryTest, FilesThatHoldNoPathMakeNoEntity) {
    const char* const bad[] = {
        "",
        "no\n1\nno\n",
        "no\n1\nno\n1\n0\n0 0 0\n1 0 0 0\n0\n",                           // one key
        "no\n1\nno\n3\n0\n0 0 0\n1 0 0 0\n0\n10\n10 0 0\n1 0 0 0\n0\n",   // fewer than announced
        "no\n1\nno\n2\n5\n0 0 0\n1 0 0 0\n0\n1\n10 0 0\n1 0 0 0\n0\n",    // backwards in time
        "no\n1\nno\n2\n0\n0 0\n1 0 0 0\n0\n10\n10 0 0\n1 0 0 0\n0\n",     // two coordinates
        "no\n1\nno\n2\nnan\n0 0 0\n1 0 0 0\n0\n10\n10 0 0\n1 0 0 0\n0\n", // no time
        "no\n1\nno\n-4\n",
    };
    // A refused path must also give back the slot taken for it, so the slot count is compared as
    // well as the number of entities.
    const int before = world->getSlotCount();
    for (const char* text : bad)
        EXPECT_EQ(makePath(text), nullptr) << text;
    Group all;
    world->fillGroup(&all, nullptr);
    EXPECT_EQ(all.getSize(), 0);
    EXPECT_EQ(world->getSlotCount(), before);
    // A trajectory is never copied from a prototype and holds no state.
    Entity* path = makePath(straight(true));
    ASSERT_NE(path, nullptr);
    // Neither call may disturb the path: the loop flag read from the file is still set after both.
    EXPECT_EQ(kind(path)->clone(nullptr), nullptr);
    EXPECT_EQ(kind(path)->initInstance(nullptr), 0);
    EXPECT_TRUE(kind(path)->loop);
}
