// The carrier, rate and glide flight models: their advances, the launch
// facing along the Z axis, the saved blocks with and without our lines.
#include "FlightFixture.h"

#include "foundation/NamedValueLine.h"
#include "graphics/body/Bone.h"
#include "graphics/body/Tag.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using MMath::MQuat;
using MMath::MVector3;

// Drives the carrier, rate and glide flight models on single ships and reads the outcome from the
// body's motion records. The carrier tests call a model's advance directly, so the new motion is
// read from record 2; the rate and glide tests go through step and read record 1. The save tests
// write a model to text, read that text back onto a second ship, and compare fields, the text
// written again or the flight that follows. Each model's saved text is also tried without some of
// its lines, or with bad ones, to fix the defaults.
const float ORIGIN[3] = {0.0f, 0.0f, 0.0f};

// Turns the unit Z axis by the orientation: a ship's nose points along +Z when it is not rotated.
MVector3 forwardOf(const Quaternion& q) {
    float v[3] = {0.0f, 0.0f, 1.0f};
    q.rotateVector(v);
    return MVector3(v);
}

TEST(FlightHelpersTest, SignAndBits) {
    EXPECT_EQ(floatSign(-0.5f), -1.0f);
    EXPECT_EQ(floatSign(0.0f), 0.0f);
    // Negative zero compares equal to zero, so this line fixes only that the result is no -1.
    EXPECT_EQ(floatSign(-0.0f), 0.0f);
    EXPECT_EQ(floatSign(3.0f), 1.0f);
    // The decimal integer is taken as the bit pattern of a float, so a saved value comes back
    // exactly. 1065353216 is 0x3F800000, which is 1.0.
    EXPECT_EQ(atoiAsFloat("1065353216"), 1.0f);
    EXPECT_EQ(atoiAsFloat("-1082130432"), -1.0f);
    // 3212836864 is -1082130432 plus 2 to the 32nd, so both spell 0xBF800000; a parser limited to
    // the signed range would fail here.
    EXPECT_EQ(atoiAsFloat("3212836864"), -1.0f) << "the unsigned form names the same bits";
    EXPECT_EQ(atoiAsFloat("junk"), 0.0f);
    // Starts at 7 so that a component the parser leaves unwritten shows in the comparison.
    float v[3] = {7, 7, 7};
    EXPECT_NE(parseVector3(v, "1065353216 -1082130432 0 rest", true), nullptr);
    EXPECT_EQ(MVector3(v), MVector3(1, -1, 0));
    // A line with fewer than three numbers gives null, which tells the caller that the vector is
    // incomplete.
    EXPECT_EQ(parseVector3(v, "1065353216", true), nullptr);
}

class AttachedTest : public FlightTest {};

TEST_F(AttachedTest, RidesTheCarrierThenLaunchesAndDrifts) {
    const float carrierAt[3] = {100, 5, 0}, carrierV[3] = {2, 0, 1};
    Entity* carrier = ship(carrierAt, carrierV, nullptr);
    Entity* e = ship(ORIGIN, nullptr, "Attached_Detached");
    Attached_Detached* m = model<Attached_Detached>(e);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->attached, 1);
    EXPECT_EQ(m->mode, 0);
    // A new model counts as attached before it has a carrier, so the attached flag alone does not
    // say that there is something to ride.
    EXPECT_FALSE(m->isCarrierAlive());
    m->attach(carrier->getHandle(), nullptr);
    EXPECT_TRUE(m->isCarrierAlive());
    // A quarter turn about Y. The carrier itself is not turned, so the rider's nose moves from +Z
    // to +X by the local orientation alone.
    const Quaternion turned(0.70710677f, 0.0f, 0.70710677f, 0.0f);
    m->setLocalOrientation(&turned);
    m->advance();
    // The first advance with a living carrier takes the mode from 0 to 1.
    EXPECT_EQ(m->mode, 1);
    EXPECT_EQ(MVector3(record(e, 2)->position),
              MVector3(carrier->getBody()->getPhysicsObject(0)->getRecord(2)->position));
    EXPECT_EQ(MVector3(record(e, 2)->velocity), MVector3(carrierV));
    EXPECT_NEAR(forwardOf(record(e, 2)->orientation).x, 1.0f, 1e-6f);

    // On a tag of the carrier's body.
    Tag* front = carrier->getBody()->getBones().at(0)->getTag(0);
    ASSERT_NE(front, nullptr);
    m->attach(carrier->getHandle(), front);
    m->advance();
    float tagAt[3];
    front->transform(tagAt, nullptr, 2);
    EXPECT_EQ(MVector3(record(e, 2)->position), MVector3(tagAt));

    const MVector3 out(0, 0, 30);
    const MVector3 tiny(0, 1e-7f, 0);
    // The stored direction has unit length: (0, 0, 30) becomes (0, 0, 1). The second call must
    // leave it as it is, since a length of 1e-7 gives no usable direction.
    m->launch(&out);
    m->launch(&tiny);
    EXPECT_EQ(m->launchDirection, MVector3(0, 0, 1)) << "a direction too short is ignored";
    EXPECT_EQ(m->mode, 2);

    // The carrier dies: the ship drifts on with the carrier's last velocity.
    body(e)->advance();
    // No entity has this handle, so the model meets a lost carrier although the real one still
    // lives.
    m->attach(Handle(-1, carrier->getHandle().getId() + 1000), front); // gone
    EXPECT_FALSE(m->isCarrierAlive());
    const MVector3 before(record(e, 1)->position);
    m->advance();
    // The advance drops the dead handle but keeps the velocity it last took from the carrier, (2,
    // 0, 1), and moves the ship by that velocity times one tick.
    EXPECT_TRUE(m->carrier.isDummy());
    EXPECT_EQ(MVector3(record(e, 2)->velocity), MVector3(carrierV));
    const MVector3 drift = before + MVector3(carrierV) * fw->tickLength;
    EXPECT_EQ(MVector3(record(e, 2)->position), drift);
    EXPECT_EQ(m->mode, 2) << "still launched";
}

TEST_F(AttachedTest, ALaunchAlongTheZAxisHasAFacing) {
    // Two directions parallel to Z, one sideways and one diagonal. The lengths differ on purpose
    // of the check: (0, 0.5, -0.5) is 0.7071 long and must come out as (0, 0.7071, -0.7071).
    struct Case {
        MVector3 direction;
        MVector3 forward;
    } cases[] = {{{0, 0, 5}, {0, 0, 1}},
                 {{0, 0, -5}, {0, 0, -1}},
                 {{3, 0, 0}, {1, 0, 0}},
                 {{0, 0.5f, -0.5f}, {0, 0.70710677f, -0.70710677f}}};
    for (const Case& c : cases) {
        Entity* e = ship(ORIGIN, nullptr, "Attached_Detached");
        Attached_Detached* m = model<Attached_Detached>(e);
        // No carrier was attached here: the launch direction alone must give the ship its facing
        // within one advance.
        m->launch(&c.direction);
        m->advance();
        const Quaternion& q = record(e, 2)->orientation;
        EXPECT_FALSE(std::isnan(q.w) || std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z));
        EXPECT_NEAR(q.norm(), 1.0f, 1e-5f);
        const MVector3 f = forwardOf(q);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(f[i], c.forward[i], 1e-5f) << c.direction.z;
        e->setState(Entity::DEAD);
    }
}

TEST_F(AttachedTest, SavedBlockKeepsTheLaunch) {
    Entity* carrier = ship(ORIGIN, nullptr, nullptr);
    Entity* e = ship(ORIGIN, nullptr, "Attached_Detached");
    Attached_Detached* m = model<Attached_Detached>(e);
    m->attach(carrier->getHandle(), nullptr);
    const MVector3 out(1, 0, 1);
    // A half turn about Y, whose only component that is not zero is y; it is looked for again
    // after reading back.
    const Quaternion q(0.0f, 0.0f, 1.0f, 0.0f);
    m->setLocalOrientation(&q);
    m->launch(&out);
    const std::string text = saved(m);
    // Position 0 means that the carrier line comes first in the block, and it holds the handle's
    // id without its index.
    EXPECT_EQ(text.find("\t\thCarrier " + std::to_string(carrier->getHandle().getId()) + "\n"), 0u);
    EXPECT_NE(text.find("\t\tvDir "), std::string::npos);

    Entity* copy = ship(ORIGIN, nullptr, nullptr);
    Attached_Detached* back = dynamic_cast<Attached_Detached*>(readBack(copy, "Attached_Detached", text));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->mode, 2) << "a launched ship stays launched";
    EXPECT_EQ(back->launchDirection, m->launchDirection);
    EXPECT_EQ(back->localOrientation.y, 1.0f);
    EXPECT_TRUE(back->isCarrierAlive());
    EXPECT_EQ(saved(back), text);

    // The saved state's own lines alone: attached to its carrier again.
    const std::string plain =
        "\t\thCarrier " + std::to_string(carrier->getHandle().getId()) + "\n\t\tvDir 0 0 1065353216\n\t}\n";
    // A direction in the block does not make the ship launched: without the added lines the mode
    // is 0, and the next advance finds the carrier and goes to 1.
    back = dynamic_cast<Attached_Detached*>(readBack(copy, "Attached_Detached", plain));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->mode, 0);
    back->advance();
    EXPECT_EQ(back->mode, 1);
    EXPECT_EQ(back->attached, 1);
    // A clone starts again at mode 0 though its source has reached 1. The caller owns it and
    // deletes it.
    PhysicsScript* twin = back->clone(e, body(e));
    EXPECT_EQ(dynamic_cast<Attached_Detached*>(twin)->mode, 0);
    delete twin;
}

TEST_F(AttachedTest, SavedBlockKeepsTheCarrierTag) {
    const float carrierAt[3] = {40, 0, 0};
    Entity* carrier = ship(carrierAt, nullptr, nullptr);
    Tag* front = carrier->getBody()->getBones().at(0)->getTag(0);
    ASSERT_NE(front, nullptr);
    Entity* e = ship(ORIGIN, nullptr, "Attached_Detached");
    Attached_Detached* m = model<Attached_Detached>(e);
    m->attach(carrier->getHandle(), front);
    const std::string text = saved(m);
    EXPECT_NE(text.find("\t\tcarrierTag 0 0\n"), std::string::npos);

    Entity* copy = ship(ORIGIN, nullptr, nullptr);
    Attached_Detached* back = dynamic_cast<Attached_Detached*>(readBack(copy, "Attached_Detached", text));
    ASSERT_NE(back, nullptr);
    // Until the first advance the tag is known only by its saved numbers, and saving in that state
    // must write them again unchanged.
    EXPECT_EQ(saved(back), text) << "kept until the carrier is there";
    back->advance();
    EXPECT_EQ(back->carrierTag, front) << "found on the carrier's body";
    float tagAt[3];
    front->transform(tagAt, nullptr, 2);
    EXPECT_EQ(MVector3(record(copy, 2)->position), MVector3(tagAt))
        << "rides the tag, not the carrier's middle";

    // A tag the carrier does not have leaves the ship on the carrier itself.
    std::string missing = text;
    // 14 is the length of the text "carrierTag 0 0" being replaced.
    missing.replace(missing.find("carrierTag 0 0"), 14, "carrierTag 7 3");
    back = dynamic_cast<Attached_Detached*>(readBack(copy, "Attached_Detached", missing));
    back->advance();
    EXPECT_EQ(back->carrierTag, nullptr);
    EXPECT_EQ(MVector3(record(copy, 2)->position), MVector3(carrierAt));
    // A negative index, a word that is no number, and a number beyond 32 bits: each leaves the
    // bone at -1, meaning no tag.
    for (const char* bad : {"carrierTag -1 0", "carrierTag x", "carrierTag 99999999999 0"}) {
        std::string broken = text;
        broken.replace(broken.find("carrierTag 0 0"), 14, bad);
        back = dynamic_cast<Attached_Detached*>(readBack(copy, "Attached_Detached", broken));
        EXPECT_EQ(back->carrierTagBone, -1) << bad;
    }
}

class RollPitchYawTest : public FlightTest {};

TEST_F(RollPitchYawTest, RatesHalveTowardTheirCommands) {
    Entity* e = ship(ORIGIN, nullptr, "RollPitchYaw");
    RollPitchYaw* m = model<RollPitchYaw>(e);
    ASSERT_NE(m, nullptr);
    m->setFullYaw(0.2f);
    m->setFullPitch(-0.4f);
    m->setThrottle(3.0f);
    // Each tick closes half the gap to the command of 0.2: 0, 0.1, 0.15, 0.175, 0.1875. Pitch runs
    // the same way toward -0.4 and stands at -0.375 after four ticks.
    const float yaws[] = {0.1f, 0.15f, 0.175f, 0.1875f};
    MVector3 v;
    for (float expected : yaws) {
        step(e);
        EXPECT_FLOAT_EQ(m->yaw, expected);
        // The nose is read after the step, so the expected velocity grows along the heading
        // already turned in this tick, not the one before it.
        const MVector3 nose = forwardOf(record(e, 1)->orientation);
        v += nose * (fw->tickLength * 3.0f);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(record(e, 1)->velocity[i], v[i], 1e-5f);
    }
    EXPECT_FLOAT_EQ(m->pitch, -0.375f);
    EXPECT_EQ(m->roll, 0.0f);

    const std::string text = saved(m);
    Entity* copy = ship(ORIGIN, nullptr, nullptr);
    RollPitchYaw* back = dynamic_cast<RollPitchYaw*>(readBack(copy, "RollPitchYaw", text));
    ASSERT_NE(back, nullptr);
    // Compares seven floats in a row from throttle on, so the order of the members in the class
    // decides what is covered.
    const float* a = &m->throttle;
    const float* b = &back->throttle;
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(sameBits(a[i], b[i])) << i;
    EXPECT_EQ(back->attached, 0);
}

class SpeedHeadingTest : public FlightTest {};

TEST_F(SpeedHeadingTest, GlidesByDistanceOrByTurn) {
    Entity* e = ship(ORIGIN, nullptr, "Speed_Heading");
    Speed_Heading* m = model<Speed_Heading>(e);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->currentHeading, MVector3(0, 0, 1));
    step(e);
    EXPECT_EQ(MVector3(record(e, 1)->position), MVector3()) << "idle before a glide";

    const MVector3 point(30, 0, 40), ahead(0, 0, 1);
    // The last argument is the share of the glide already done; a negative one starts at zero, and
    // 0.5 further down starts halfway.
    m->glideTo(&point, &ahead, -1.0f);
    EXPECT_FLOAT_EQ(m->duration, 5.0f) << "50 units at 10 a second";
    EXPECT_EQ(m->elapsed, 0.0f);
    const int ticks = int(std::ceil(5.0f / fw->tickLength));
    step(e, ticks / 2);
    m->glideTo(&point, &ahead, 0.0f);
    EXPECT_GT(m->elapsed, 2.0f) << "the same point does not restart the glide";
    // Runs well past the end: elapsed stops at the duration and the ship rests exactly on the
    // point.
    step(e, ticks);
    EXPECT_EQ(MVector3(record(e, 1)->position), point);
    EXPECT_EQ(m->elapsed, m->duration);

    // Turning only: |q1.q2 - 1| seconds.
    const MVector3 aside(1, 0, 0), there(30, 0, 40.0001f);
    m->glideTo(&there, &aside, 0.5f);
    MQuat facing;
    facing.FromDirection(MVector3(1, 0, 0), MVector3(0, 1, 0));
    EXPECT_FLOAT_EQ(m->duration, std::fabs(facing.Dot(m->startOrientation) - 1.0f));
    EXPECT_FLOAT_EQ(m->elapsed, 0.5f * m->duration);

    // A vertical final heading faces +Z.
    const MVector3 up(0, 1, 0), far(0, 0, 500);
    m->glideTo(&far, &up, 0.0f);
    EXPECT_EQ(m->targetOrientation, MQuat());
}

TEST_F(SpeedHeadingTest, SharedSlotsAndTheSavedBlock) {
    Entity* e = ship(ORIGIN, nullptr, "Speed_Heading");
    Speed_Heading* m = model<Speed_Heading>(e);
    const MVector3 right(10, 0, 0);
    m->setTargetPoint(&right);
    EXPECT_EQ(m->targetHeading, MVector3(1, 0, 0));
    EXPECT_FLOAT_EQ(m->getHeadingErrorDegrees(), 90.0f);
    // Avoiding writes the same target heading as aiming does, reversed, so the later call wins.
    m->setAvoidPoint(&right);
    EXPECT_EQ(m->targetHeading, MVector3(-1, 0, 0));
    // Zero agility becomes 0.5, so the ship can still turn.
    m->setAgility(0);
    EXPECT_EQ(m->agility, 0.5f);
    m->setAgility(4);
    m->setSpeed(7.5f);
    MVector3 h;
    // The current heading is still +Z because no step has run since the target was set.
    m->getHeading(&h);
    EXPECT_EQ(h, MVector3(0, 0, 1));

    const MVector3 point(0, 0, 100), ahead(1, 0, 1);
    m->glideTo(&point, &ahead, 0.25f);
    step(e, 3);
    const std::string text = saved(m);
    Entity* copy = ship(ORIGIN, nullptr, nullptr);
    // Both ships need the same motion records before the model is read back, or the two flights
    // would differ from the first tick.
    body(copy)->set(body(e));
    Speed_Heading* back = dynamic_cast<Speed_Heading*>(readBack(copy, "Speed_Heading", text));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(saved(back), text);
    EXPECT_TRUE(sameBits(back->elapsed, m->elapsed) && sameBits(back->duration, m->duration));
    for (int i = 0; i < 40; ++i) {
        step(e);
        step(copy);
        // Compares the whole motion record byte for byte, so a saved value that lost even one bit
        // would show, at the first tick where it matters.
        ASSERT_EQ(std::memcmp(record(e, 1), record(copy, 1), sizeof(MovingObject)), 0)
            << "glides on alike " << i;
    }

    // The saved state's own lines alone: no glide.
    const std::string plain = "\t\tspeed 1065353216\n\t\tcurrentHeading 0 0 1065353216\n"
                              "\t\ttargetHeading 1065353216 0 0\n\t\tagility 1084227584\n\t}\n";
    back = dynamic_cast<Speed_Heading*>(readBack(copy, "Speed_Heading", plain));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->speed, 1.0f);
    EXPECT_EQ(back->agility, 5.0f);
    EXPECT_EQ(back->targetHeading, MVector3(1, 0, 0));
    // A duration of zero means that no glide is under way.
    EXPECT_EQ(back->duration, 0.0f);
}

} // namespace
