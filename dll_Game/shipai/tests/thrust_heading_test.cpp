// The PID controller and the default flight model in both regimes: turning,
// drag, stopping, the speed cap, the one-tick requests, the thrust factor
// and the saved block.
#include "FlightFixture.h"

#include "world/TickDriver.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using MMath::MQuat;
using MMath::MVector3;

TEST(PidControllerTest, SamplesDerivativeIntegralAndOutput) {
    PidController pid(2.0f, 0.5f, 3.0f);
    pid.reset();
    EXPECT_EQ(pid.output(), 0.0f) << "empty";
    pid.addSample(0.4f, 0.1f);
    EXPECT_EQ(pid.derivative(), 0.0f) << "one sample";
    EXPECT_FLOAT_EQ(pid.output(), 0.5f * 0.04f + 2.0f * 0.4f);
    // A step this short would make the quotient explode, so the derivative answers a fixed 999999
    // instead of 0.2 / 0.001.
    pid.addSample(0.6f, 0.001f);
    EXPECT_EQ(pid.derivative(), 999999.0f) << "a step of 0.001 or less";
    pid.addSample(1.0f, 0.5f);
    EXPECT_FLOAT_EQ(pid.derivative(), (1.0f - 0.6f) / 0.5f);
    EXPECT_FLOAT_EQ(pid.output(), 3.0f * 0.8f + 0.5f * pid.integral + 2.0f * 1.0f);

    // Eleven samples: the first has left the window and the integral.
    PidController ring(1.0f, 1.0f, 1.0f);
    // The window has ten slots. The eleventh sample overwrites slot 0, which puts newest at 0 and
    // previous at 9, and its share replaces that of sample 1: the integral is 0.25 * 65 = 16.25,
    // not 0.25 * 66.
    ring.reset();
    for (int i = 1; i <= 11; ++i)
        ring.addSample(float(i), 0.25f);
    EXPECT_EQ(ring.count, 10);
    EXPECT_EQ(ring.newest, 0);
    EXPECT_EQ(ring.previous, 9);
    EXPECT_FLOAT_EQ(ring.integral, 0.25f * (2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11));
    EXPECT_FLOAT_EQ(ring.derivative(), 1.0f / 0.25f);

    char text[PidController::TEXT_SIZE];
    ring.saveText(text, sizeof text);
    PidController back(1.0f, 1.0f, 1.0f);
    ASSERT_TRUE(back.readText(text));
    // Compared as raw bytes, because a value that merely prints the same would let a reloaded ship
    // drift away from the one that was saved.
    EXPECT_EQ(std::memcmp(back.values, ring.values, sizeof ring.values), 0);
    EXPECT_TRUE(sameBits(back.integral, ring.integral));
    EXPECT_EQ(back.newest, 0);
    const char* const broken[] = {"", "1 2 3", "12 0 10 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
                                  "0 -1 5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"};
    // The refusals run on the controller that already holds the ten good samples, so a text
    // applied halfway before being refused would show up in count.
    for (const char* b : broken)
        EXPECT_FALSE(back.readText(b)) << b;
    EXPECT_EQ(back.count, 10) << "a refused text changes nothing";
}

// The tests read motion from the body's records: 0 is the state before, 1 the current one, 2 the
// one a tick writes. After a bare advance() the result is in record 2, read by next(); after
// step() it is read from record 1.
class ThrustHeadingTest : public FlightTest {
protected:
    Entity* flier(const float* at = nullptr, const float* velocity = nullptr) {
        static const float origin[3] = {0.0f, 0.0f, 0.0f};
        Entity* e = ship(at ? at : origin, velocity);
        return e;
    }
    Thrust_Heading* th(Entity* e) { return model<Thrust_Heading>(e); }
    // The speed the current record moves at, and the one before it.
    void setMotion(Entity* e, const MVector3& v, const MVector3& before) {
        vectorCopyOrZero(record(e, 1)->velocity, v.Ptr());
        vectorCopyOrZero(record(e, 0)->velocity, before.Ptr());
    }
    MVector3 next(Entity* e) { return MVector3(record(e, 2)->velocity); }
};

TEST_F(ThrustHeadingTest, ConstructionAndResetValues) {
    withPlayArea();
    Entity* e = flier();
    Thrust_Heading* m = th(e);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->attached, 0);
    EXPECT_EQ(m->firstTick, 1);
    EXPECT_EQ(m->topSpeed, 80.0f);
    EXPECT_EQ(m->turnFactor, 1.0f);
    EXPECT_FLOAT_EQ(m->maxTurnRate, 3.14159265f);
    EXPECT_EQ(m->maxYawAcceleration, 0.2f);
    EXPECT_EQ(m->yawPid.kP, 2.7f);
    EXPECT_EQ(m->yawPid.count, 0);
    EXPECT_EQ(m->heading, MVector3(0, 0, 1));
    EXPECT_EQ(m->getTopSpeed(), 80.0f);
    // An agility of 0 ends up as 1, while 7 is taken as it is.
    m->setAgility(0);
    EXPECT_EQ(m->agility, 1.0f);
    m->setAgility(7);
    EXPECT_EQ(m->agility, 7.0f);
    m->setDesiredSpeed(500.0f);
    EXPECT_EQ(m->speedKick, 80.0f) << "at most the top speed";
    m->setDesiredSpeed(20.0f);
    EXPECT_EQ(m->speedKick, 20.0f);
}

// Each case starts 90 degrees off its target and must be below 70 after 30 ticks. The turn is
// about the vertical axis only, so the other two spin components have to stay exactly zero.
TEST_F(ThrustHeadingTest, TurnsTowardATargetWithinItsTurnRate) {
    withPlayArea();
    struct Case {
        float radius, turnFactor;
    } cases[] = {{30.0f, 1.0f}, {300.0f, 1.0f}, {300.0f, 0.5f}, {3000.0f, 2.0f}};
    for (const Case& c : cases) {
        Entity* e = flier();
        Thrust_Heading* m = th(e);
        m->setTurnFactor(c.turnFactor);
        const MVector3 target(c.radius, 0.0f, 0.0f);
        m->setTargetPoint(&target);
        EXPECT_EQ(m->hasTargetPoint, 1);
        EXPECT_FLOAT_EQ(m->getHeadingErrorDegrees(), 90.0f);
        EXPECT_GT(m->getSignedHeadingError(), 0.0f) << "+X is on the positive side of +Z";
        float before = 90.0f;
        for (int i = 0; i < 30; ++i) {
            step(e);
            // The direction to the target is worked out at the call, so it is given again after
            // each step to follow the pose the ship has reached.
            m->setTargetPoint(&target);
            const float spin = record(e, 1)->rotation[1];
            EXPECT_LE(std::fabs(spin), m->maxTurnRate);
            EXPECT_GE(spin, 0.0f);
            EXPECT_EQ(record(e, 1)->rotation[0], 0.0f);
            EXPECT_EQ(record(e, 1)->rotation[2], 0.0f);
        }
        const float after = m->getHeadingErrorDegrees();
        EXPECT_LT(after, before - 20.0f) << c.radius << " " << c.turnFactor;
        const double r = 1.0; // the body's radius, clamped to at least 1
        // The rate shrinks with the radius. A radius of 1 takes 3.0916 / 60 = 0.0515 from pi and
        // leaves 3.0901, which the turn factor then scales: 1.5450 at 0.5 and 6.1801 at 2. A
        // radius of 60 would leave 0.05.
        EXPECT_EQ(m->maxTurnRate, float((3.141592653589793 - r / 60.0 * 3.0915926535897933) * c.turnFactor));
        // The next case places its ship at the same origin, so this one is retired first.
        e->setState(Entity::DEAD);
    }
}

TEST_F(ThrustHeadingTest, DragRemovesItsShareAlongEachAxis) {
    withPlayArea();
    struct Case {
        MVector3 v, expected;
    } cases[] = {
        {{10, 0, 0}, {5, 0, 0}},     // sideways: half
        {{0, 0, 10}, {0, 0, 9.9f}},  // ahead: one per cent
        {{0, 10, 0}, {0, 7.5f, 0}},  // up: a quarter
        {{0, 0, -10}, {0, 0, -9.9f}} // backwards too
    };
    for (const Case& c : cases) {
        Entity* e = flier();
        // Equal velocities in both records mean no acceleration, and the ship faces +Z, so world
        // axes and ship axes coincide and each case shows the drag of one axis alone.
        setMotion(e, c.v, c.v);
        e->getPhysicsScript()->advance();
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(next(e)[i], c.expected[i], 1e-5f) << i;
        e->setState(Entity::DEAD);
    }
}

TEST_F(ThrustHeadingTest, SlowShipsStopAndHorizontalSpeedIsCapped) {
    withPlayArea();
    Entity* slow = flier();
    // A speed of 0.5 in both records counts as coasting, and the tick sets the velocity to exactly
    // zero rather than letting drag shrink it forever.
    setMotion(slow, MVector3(0.5f, 0, 0), MVector3(0.5f, 0, 0));
    slow->getPhysicsScript()->advance();
    EXPECT_EQ(next(slow), MVector3()) << "slow and not speeding up";

    Entity* starting = flier();
    // The same 0.5 after a standstill is a start. If it were stopped too, a ship could not get
    // away from rest under a weak push.
    setMotion(starting, MVector3(0, 0, 0.5f), MVector3());
    starting->getPhysicsScript()->advance();
    EXPECT_GT(next(starting).z, 0.0f) << "slow but speeding up";

    Entity* fast = flier();
    // Drag alone would leave 100 * 0.99 = 99 ahead, so the cap is what brings it to 80. The
    // vertical 30 loses only its quarter and becomes 22.5.
    setMotion(fast, MVector3(0, 30, 100), MVector3(0, 30, 100));
    fast->getPhysicsScript()->advance();
    const MVector3 v = next(fast);
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), 80.0f, 1e-4f);
    EXPECT_NEAR(v.y, 22.5f, 1e-4f) << "vertical speed is not capped";

    Entity* still = flier();
    step(still, 5);
    EXPECT_EQ(MVector3(record(still, 1)->position), MVector3()) << "no thrust, no motion";
}

TEST_F(ThrustHeadingTest, ThrustAddsUpWithinOneTick) {
    withPlayArea();
    Entity* e = flier();
    Thrust_Heading* m = th(e);
    const MVector3 side(2, 0, 0);
    // Without a direction the thrust goes along the heading, here +Z. The direction given next has
    // length 2 but adds 30, not 60, because only where it points counts.
    m->thrust(30.0f, nullptr);
    m->thrust(30.0f, &side);
    EXPECT_EQ(m->thrustAccumulator, MVector3(30, 0, 30));
    e->getPhysicsScript()->advance();
    EXPECT_EQ(m->thrustAccumulator, MVector3()) << "consumed by the tick";
    EXPECT_GT(next(e).z, 0.0f);
}

TEST_F(ThrustHeadingTest, SetPoseLeavesAllThreeStatesAtThePose) {
    withPlayArea();
    const float at[3] = {1, 2, 3}, v[3] = {5, 0, 5};
    Entity* e = flier(at, v);
    Thrust_Heading* m = th(e);
    const MQuat q(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    // The ship already moves at (5, 0, 5) and gets thrust in the same tick. The requested pose
    // overrides both: velocity ends at zero and the thrust is discarded, not kept for the
    // following tick.
    m->setPose(MVector3(100, 0, -50), q);
    m->thrust(50.0f, nullptr);
    e->getPhysicsScript()->advance();
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(MVector3(record(e, r)->position), MVector3(100, 0, -50)) << r;
        EXPECT_EQ(MVector3(record(e, r)->velocity), MVector3()) << r;
        EXPECT_EQ(MQuat(record(e, r)->orientation), q) << r;
    }
    float drawn[3];
    // Halfway through a tick the drawn position is blended between records. Had only one of them
    // been moved, the ship would appear to slide across the map to its new place.
    fw->timeInTick = 0.5f;
    body(e)->interpPosition(drawn);
    EXPECT_EQ(MVector3(drawn), MVector3(100, 0, -50));
    EXPECT_FALSE(m->poseRequested);
    EXPECT_EQ(m->thrustAccumulator, MVector3());
}

TEST_F(ThrustHeadingTest, MatchVelocityAndTheSpeedKick) {
    withPlayArea();
    const float at[3] = {0, 0, 0}, v[3] = {0, 0, 12}, other[3] = {50, 0, 0}, otherV[3] = {3, 0, 4};
    Entity* e = flier(at, v);
    Entity* escort = flier(other, otherV);
    Thrust_Heading* m = th(e);
    m->matchVelocity(Handle::dummy());
    EXPECT_FALSE(m->velocityMatchPending) << "nobody to match";
    m->matchVelocity(escort->getHandle());
    ASSERT_TRUE(m->velocityMatchPending);
    e->getPhysicsScript()->advance();
    // The escort's velocity is taken over exactly. Drag applied on top would have turned (3, 0, 4)
    // into (1.5, 0, 3.96).
    EXPECT_EQ(next(e), MVector3(3, 0, 4));
    EXPECT_FALSE(m->velocityMatchPending);

    Entity* resting = flier();
    Thrust_Heading* r = th(resting);
    // A kick needs a direction of travel, so it stays pending through the ticks at rest. Once the
    // ship moves at 2 it is added before drag: (2 + 40) * 0.99 = 41.58, and the request is
    // cleared.
    r->setDesiredSpeed(40.0f);
    step(resting, 3);
    EXPECT_EQ(r->speedKick, 40.0f) << "pending while at rest";
    setMotion(resting, MVector3(0, 0, 2), MVector3(0, 0, 2));
    resting->getPhysicsScript()->advance();
    EXPECT_EQ(r->speedKick, 0.0f);
    EXPECT_NEAR(next(resting).z, 42.0f * 0.99f, 1e-3f);
}

TEST_F(ThrustHeadingTest, ATargetStraightAboveIsNoTarget) {
    withPlayArea();
    Entity* e = flier();
    Thrust_Heading* m = th(e);
    const MVector3 aside(10, 0, 0), above(0, 50, 0);
    m->setTargetPoint(&aside);
    ASSERT_EQ(m->hasTargetPoint, 1);
    // Steering here is horizontal, and a point straight above has no horizontal direction. The
    // earlier target is dropped as well, and the wanted direction falls back to the heading.
    m->setTargetPoint(&above);
    EXPECT_EQ(m->hasTargetPoint, 0);
    EXPECT_EQ(m->targetDirection, m->heading);
    // Avoiding steers directly away from the point: one at +X gives the direction -X.
    m->setAvoidPoint(&aside);
    EXPECT_EQ(m->targetDirection, MVector3(-1, 0, 0));
    m->setTargetPoint(nullptr);
    EXPECT_EQ(m->hasTargetPoint, 0);
    // The first tick without a target keeps the heading.
    m->targetDirection = MVector3(1, 0, 0);
    step(e);
    EXPECT_EQ(m->targetDirection, MVector3(0, 0, 1));
}

// The factor falls from 1 at rest to 0.5 at 40 of 80, and is 0 without a top speed. It is not
// limited to 1: a turn factor of 0.5 doubles it to 2.
TEST_F(ThrustHeadingTest, ThrustFactor) {
    withPlayArea();
    struct Case {
        const char* name;
        MVector3 velocity;
        MVector3 target;
        float topSpeed, turnFactor, expected;
    } cases[] = {
        {"at rest, far", {}, {0, 0, 1000}, 80, 1, 1.0f},
        {"at rest, half the turn factor", {}, {0, 0, 1000}, 80, 0.5f, 2.0f},
        {"half speed toward it", {0, 0, 40}, {0, 0, 1000}, 80, 1, 0.5f},
        {"no top speed", {}, {0, 0, 1000}, 0, 1, 0.0f},
        // near: slack leaves the turning term; aligned is capped at 1
        {"half speed, close", {0, 0, 40}, {0, 0, 100}, 80, 1, 0.5f},
    };
    for (const Case& c : cases) {
        Entity* e = flier();
        Thrust_Heading* m = th(e);
        // Only the current record is written and no tick runs, so the factor depends on the
        // present velocity and not on acceleration.
        vectorCopyOrZero(record(e, 1)->velocity, c.velocity.Ptr());
        m->setTargetPoint(&c.target);
        m->topSpeed = c.topSpeed;
        m->setTurnFactor(c.turnFactor);
        EXPECT_FLOAT_EQ(m->getThrustFactor(), c.expected) << c.name;
        e->setState(Entity::DEAD);
    }
    Entity* e = flier();
    EXPECT_EQ(th(e)->getThrustFactor(), 1.0f) << "no target point";
}

TEST_F(ThrustHeadingTest, PlainRegimeTurnsWithAPersistentThrottle) {
    // No play area is set up here, and that alone selects the other regime. The assertion guards
    // this, as the expectations below would not hold in the collision regime.
    ASSERT_FALSE(world->IsCollisionInfoAvailable());
    struct Case {
        // One target lies to the side, one needs pitch, which the collision regime never uses, and
        // one is exactly behind, where no single turning axis is given by the two directions.
        MVector3 target;
    } cases[] = {{{10, 0, 0}}, {{0, 10, 10}}, {{0, 0, -10}}};
    for (const Case& c : cases) {
        Entity* e = flier();
        Thrust_Heading* m = th(e);
        m->setTargetPoint(&c.target);
        ASSERT_TRUE(m->targetHeadingSet);
        const float before = m->getHeadingErrorDegrees();
        m->thrust(6.0f, nullptr);
        // The limit is relative because the starting errors differ: 180 degrees for the target
        // behind has to fall below 135.
        step(e, 60);
        EXPECT_LT(m->getHeadingErrorDegrees(), before * 0.75f) << c.target.x << c.target.y << c.target.z;
        e->setState(Entity::DEAD);
    }
    // The throttle stays in force; damping 0.998 a tick.
    Entity* e = flier();
    Thrust_Heading* m = th(e);
    m->thrust(6.0f, nullptr);
    step(e);
    const float dt = fw->tickLength;
    EXPECT_FLOAT_EQ(record(e, 1)->velocity[2], dt * 6.0f * 0.998f);
    step(e);
    // Thrust was requested once, yet the second tick adds dt * 6 again. Each tick adds first and
    // damps afterwards, so the first tick's share is damped twice by now.
    EXPECT_FLOAT_EQ(record(e, 1)->velocity[2], (dt * 6.0f * 0.998f + dt * 6.0f) * 0.998f);
    // Requests of the collision regime wait.
    m->setPose(MVector3(9, 9, 9), MQuat());
    m->setDesiredSpeed(10.0f);
    step(e);
    EXPECT_TRUE(m->poseRequested);
    EXPECT_EQ(m->speedKick, 10.0f);
    m->setTargetPoint(nullptr);
    EXPECT_FALSE(m->targetHeadingSet);
}

TEST_F(ThrustHeadingTest, SavedBlockReadsBackBitForBit) {
    withPlayArea();
    const float v[3] = {0, 0, 20};
    Entity* e = flier(nullptr, v);
    Thrust_Heading* m = th(e);
    const MVector3 target(300, 0, 100);
    m->setTargetPoint(&target);
    m->thrust(35.0f, nullptr);
    m->setTurnFactor(0.75f);
    m->topSpeed = 55.5f;
    // Values such as 1.2345 have no exact binary form, so a block that rounded them would fail the
    // bit comparison later on.
    m->throttle = 1.2345f;
    m->agility = 3.0f;
    m->currentHeading = MVector3(0.1f, 0.2f, 0.97467943f);
    step(e, 4);
    // Requested after the last step, so the block is saved with a kick and a thrust still pending,
    // and both have to survive the reading.
    m->setDesiredSpeed(30.0f);
    m->thrust(10.0f, nullptr);
    const std::string text = saved(m);
    EXPECT_NE(text.find("\t\tthrottle "), std::string::npos);
    EXPECT_NE(text.find("\t\tcurrentHeading "), std::string::npos);

    Entity* copy = flier(nullptr, v);
    // The block holds the model's own fields, not the motion records. These are copied separately,
    // otherwise the two ships would start the flight below from different states.
    body(copy)->set(body(e));
    Thrust_Heading* back = dynamic_cast<Thrust_Heading*>(readBack(copy, "Thrust_Heading", text));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(saved(back), text) << "every field, our lines included";
    EXPECT_TRUE(back->poseRequested == m->poseRequested && back->firstTick == m->firstTick &&
                back->hasTargetPoint == 1 && back->yawPid.count == m->yawPid.count);
    EXPECT_TRUE(sameBits(back->speedKick, 30.0f));
    EXPECT_EQ(back->thrustAccumulator, m->thrustAccumulator);
    // Both fly on alike.
    for (int i = 0; i < 20; ++i) {
        m->setTargetPoint(&target);
        back->setTargetPoint(&target);
        step(e);
        step(copy);
        // Whole records are compared after every tick, so a lost controller sample or a pending
        // request would surface at the tick where it first matters.
        ASSERT_EQ(std::memcmp(record(e, 1), record(copy, 1), sizeof(MovingObject)), 0) << i;
    }

    // The saved state's four lines alone: those four, the rest from reset.
    const std::string plain = "\t\tTHROTTLE 1065353216\n\t\tcurrentheading 0 0 1065353216\n"
                              "\t\ttargetHeading 1065353216 0 0\n\t\tagility 1084227584\n"
                              "\t\tsomethingElse 1 2 3\n\n\t}\n";
    // Floats are written as the integers of their bit patterns: 1065353216 is 1.0 and 1084227584
    // is 5.0. Keys match without regard to case, unknown keys are skipped, and the brace ends the
    // block.
    Thrust_Heading* old = dynamic_cast<Thrust_Heading*>(readBack(copy, "Thrust_Heading", plain));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->throttle, 1.0f);
    EXPECT_EQ(old->targetHeading, MVector3(1, 0, 0));
    EXPECT_EQ(old->agility, 5.0f);
    EXPECT_EQ(old->topSpeed, 80.0f);
    EXPECT_EQ(old->firstTick, 1);
    EXPECT_EQ(old->yawPid.count, 0);
}

TEST_F(ThrustHeadingTest, ABlockWithoutItsEndReadsToTheFileEnd) {
    Entity* e = flier();
    // The text has no closing brace, one key without a number and a controller line that is too
    // short. None of them fails the load; the affected fields keep their reset values.
    tree.write("data/cut.txt", "\t\tthrottle 1065353216\n\t\tagility\n\t\tyawPid 3 4\n");
    File in("../data/cut.txt", File::READ, File::TEXT);
    ASSERT_TRUE(e->setPhysicsScript(0, "Thrust_Heading", &in));
    Thrust_Heading* m = th(e);
    EXPECT_EQ(m->throttle, 1.0f);
    EXPECT_EQ(m->agility, 1.0f) << "a key without its number keeps the value";
    EXPECT_EQ(m->yawPid.count, 0);
    EXPECT_EQ(in.getLine(), nullptr);
}

TEST_F(ThrustHeadingTest, CloneStartsFresh) {
    withPlayArea();
    Entity* e = flier();
    Thrust_Heading* m = th(e);
    m->thrust(10.0f, nullptr);
    m->topSpeed = 12.0f;
    m->thrustDirectionSet = true;
    step(e, 2);
    Entity* other = flier();
    // The clone is bound to the other ship and its body but takes over none of the changed
    // settings. It is not installed on that ship, so the test deletes it itself.
    PhysicsScript* c = m->clone(other, body(other));
    Thrust_Heading* copy = dynamic_cast<Thrust_Heading*>(c);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getEntity(), other);
    EXPECT_EQ(copy->topSpeed, 80.0f);
    EXPECT_EQ(copy->firstTick, 1);
    EXPECT_FALSE(copy->thrustDirectionSet);
    EXPECT_EQ(copy->yawPid.count, 0);
    delete c;
}

TEST_F(ThrustHeadingTest, TheSameFlightTwiceGivesTheSamePoses) {
    auto fly = [this]() {
        // Both runs must begin from the same world, since anything left over from the first could
        // change the second.
        resetWorld();
        withPlayArea();
        std::vector<float> poses;
        Entity* ships[3];
        for (int i = 0; i < 3; ++i) {
            const float at[3] = {float(i) * 40.0f, 0.0f, 0.0f};
            ships[i] = flier(at);
        }
        for (int t = 0; t < 60; ++t) {
            for (int i = 0; i < 3; ++i) {
                // The ships start 40 apart, but their goals lie 30 apart in reverse order (200,
                // 170, 140), so their paths cross before they arrive.
                const MVector3 goal(200.0f - 30.0f * float(i), 0.0f, 150.0f);
                Thrust_Heading* m = th(ships[i]);
                m->setTargetPoint(&goal);
                // The tick consumes the thrust, so it has to be requested anew each time round.
                m->thrust(40.0f * m->getThrustFactor(), nullptr);
            }
            TickDriver::tick();
            for (Entity* s : ships) {
                const PhysicsObject* r = record(s, 1);
                poses.insert(poses.end(), r->position, r->position + 3);
                // Reads four floats in a row starting at w, so it depends on w being the
                // quaternion's first member.
                poses.insert(poses.end(), &r->orientation.w, &r->orientation.w + 4);
            }
        }
        return poses;
    };
    const std::vector<float> first = fly(), second = fly();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    EXPECT_NE(first[first.size() - 7], first[0]) << "they flew";
}

} // namespace
