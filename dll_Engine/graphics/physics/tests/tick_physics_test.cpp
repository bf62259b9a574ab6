/*
 * Checks how update operations build the next pose record, how advance() rotates the three
 * records, how drawing interpolates between them, and how they go to text and back. The pose code
 * takes its tick length and time in tick from the SimFramework of the fixture, so tests set the
 * time there before interpolating. Expected constants rest on a tick of 1/15: a speed of 15 moves
 * a pose by 1 each tick. Comparisons with memcmp demand equal bits, while EXPECT_NEAR allows for
 * rounding.
 */
#include "graphics/physics/PhysicsObject.h"
#include "graphics/physics/TickPhysicsObject.h"

#include "foundation/math/MathConst.h"

#include "SimFramework.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

const float ZERO[3] = {0, 0, 0};

class TickPhysics : public ::testing::Test {
protected:
    SimFramework sim;
    float dt() { return sim.fw().tickLength; }
};

TEST_F(TickPhysics, VelocityUpdateMovesTheNextRecordOneTickAlong) {
    const float p[3] = {1, 2, 3};
    TickPhysicsObject o;
    // The cast picks the float overload of set, since a bare nullptr would fit the Quaternion one
    // as well; a null orientation stands for the identity.
    o.set(p, ZERO, (const float*)nullptr, ZERO, 1);
    const float v[3] = {15, 0, 0};
    o.velocityUpdate(v);
    float next[3], current[3], velocity[3];
    o.getPosition(next, 2);
    o.getPosition(current, 1);
    o.getVelocity(velocity, 2);
    EXPECT_NEAR(next[0] - current[0], 1.0f, 1e-5f);
    EXPECT_EQ(next[1], 2.0f);
    EXPECT_EQ(velocity[0], 15.0f);
    // The current record is the base, not the next record written before.
    o.velocityUpdate(v);
    // Still 1 + 15/15 = 2; stepping from the next record written before would give 3.
    o.getPosition(next, 2);
    EXPECT_NEAR(next[0], 2.0f, 1e-5f);
}

TEST_F(TickPhysics, AccelerationStepsThePositionWithTheNewVelocity) {
    const float v0[3] = {1, 0, 0};
    TickPhysicsObject o;
    o.set(ZERO, v0, (const float*)nullptr, ZERO, 1);
    const float a[3] = {15, 0, 0};
    o.accelerationUpdate(a);
    float p[3], v[3];
    o.getPosition(p, 2);
    o.getVelocity(v, 2);
    EXPECT_FLOAT_EQ(v[0], 1 + dt() * 15);
    // v[0] is already 1 + 15/15 = 2, so the step is 2/15; the old velocity would give 1/15.
    EXPECT_FLOAT_EQ(p[0], dt() * v[0]);
}

TEST_F(TickPhysics, RotationUpdateTurnsByRateTimesTick) {
    TickPhysicsObject o;
    const float w[3] = {0, MMath::PI_F, 0};
    o.rotationUpdate(w);
    float aa[4];
    o.getRecord(2)->getOrientation(aa);
    // A rate of pi over a tick of 1/15 is pi/15, or 12 degrees; aa holds the angle in radians and
    // then the axis, so aa[2] is its y component.
    EXPECT_NEAR(aa[0], 12.0f * MMath::PI_F / 180, 1e-5f);
    EXPECT_NEAR(aa[2], 1.0f, 1e-5f);
    float r[3];
    o.getRotation(r, 2);
    EXPECT_EQ(r[1], MMath::PI_F);
    // Rotations compose after the base: two ticks from a turned base make 24 degrees.
    o.advance();
    o.rotationUpdate(w);
    o.getRecord(2)->getOrientation(aa);
    EXPECT_NEAR(aa[0], 24.0f * MMath::PI_F / 180, 1e-5f);
}

TEST_F(TickPhysics, SetThenAdvanceInterpolatesToThePlacedPose) {
    const float p[3] = {4, 5, 6};
    TickPhysicsObject o;
    const Quaternion q(0.5f, 0.5f, 0.5f, 0.5f);
    o.set(p, ZERO, &q, ZERO, 1);
    o.advance();
    for (float t : {0.0f, 0.3f, 1.0f}) {
        sim.fw().timeInTick = t;
        float out[3];
        o.interpPosition(out);
        // Both ends hold the same pose, so blending must return p to the bit at each t, not just
        // something close.
        EXPECT_EQ(std::memcmp(out, p, sizeof p), 0) << t;
        const Quaternion r = o.interpOrientation();
        EXPECT_NEAR(r.w, 0.5f, 1e-6f);
    }
}

TEST_F(TickPhysics, InterpolatesFromPreviousToCurrentByTimeInTick) {
    TickPhysicsObject o;
    const float ten[3] = {10, 0, 0};
    // positionUpdate takes the new position itself, not an offset.
    o.positionUpdate(ten);
    o.advance(); // previous 0, current 10
    struct Case {
        float t, x;
    } cases[] = {{0, 0}, {0.25f, 2.5f}, {0.5f, 5}, {1, 10}};
    for (const Case& c : cases) {
        sim.fw().timeInTick = c.t;
        float out[3];
        o.interpPosition(out);
        EXPECT_FLOAT_EQ(out[0], c.x) << c.t;
    }
}

TEST_F(TickPhysics, InterpolatedOrientationInDegreesRecordOrientationInRadians) {
    TickPhysicsObject o;
    const float half[4] = {MMath::PI_F / 2, 0, 0, 1};
    o.orientationUpdate(half);
    o.advance();
    sim.fw().timeInTick = 0.5f;
    float deg[4], rad[4];
    o.interpOrientation(deg);
    o.getRecord(1)->getOrientation(rad);
    // The previous record is the identity and the current one a quarter turn about z, so half the
    // tick gives 45 degrees.
    EXPECT_NEAR(deg[0], 45.0f, 1e-4f);
    EXPECT_NEAR(rad[0], MMath::PI_F / 2, 1e-6f);
    const Quaternion s = o.interpOrientation();
    float aa[4];
    s.toAngleAndAxis(aa);
    EXPECT_NEAR(aa[0], MMath::PI_F / 4, 1e-5f);
    EXPECT_NEAR(aa[3], 1.0f, 1e-5f);
}

TEST_F(TickPhysics, AdvanceRotatesRecordsWithoutAllocating) {
    TickPhysicsObject o;
    PhysicsObject* previous = o.getRecord(0);
    PhysicsObject* current = o.getRecord(1);
    PhysicsObject* next = o.getRecord(2);
    const float p[3] = {1, 0, 0};
    o.positionUpdate(p);
    o.advance();
    // The numbers move on to other storage, so a pointer kept over an advance() names a different
    // record afterwards; the old previous record is reused as next.
    EXPECT_EQ(o.getRecord(0), current);
    EXPECT_EQ(o.getRecord(1), next);
    EXPECT_EQ(o.getRecord(2), previous);
    float out[3];
    o.getPosition(out, 2);
    EXPECT_EQ(out[0], 1.0f); // the next record starts as a copy of the new current
}

TEST_F(TickPhysics, RecordNumbersOutsideTheThreeAreRefused) {
    const float p[3] = {1, 2, 3};
    TickPhysicsObject o;
    o.set(p, p, (const float*)nullptr, p, 1);
    const float half[4] = {1, 0, 1, 0};
    o.getRecord(1)->orientationUpdate(half);
    float out[3] = {7, 7, 7};
    o.getPosition(out, 3);
    o.getVelocity(out, -1);
    o.getRotation(out, 3);
    EXPECT_EQ(out[0], 7.0f);
    // Compared by address, as getOrientation returns a reference into the record; 7 falls back to
    // the current record instead of being refused.
    EXPECT_EQ(&o.getOrientation(7), &o.getRecord(1)->orientation);
    EXPECT_EQ(&o.getOrientation(0), &o.getRecord(0)->orientation);
}

TEST_F(TickPhysics, ConstructorPutsTheNextRecordOneTickAhead) {
    const float p[3] = {0, 0, 0}, v[3] = {0, 15, 0};
    TickPhysicsObject o(p, v, nullptr, nullptr, 2);
    float next[3];
    o.getPosition(next, 2);
    EXPECT_NEAR(next[1], 1.0f, 1e-5f);
    EXPECT_EQ(o.getMass(0), 2.0f);
}

// A state whose floats use every bit: velocities, a turned orientation that
// is not exactly of unit length, a mass that is no round number.
TickPhysicsObject* churned() {
    const float p[3] = {1.1f, -2.7f, 1e-7f}, v[3] = {0.3f, 9.1f, -4.4f}, w[3] = {0.2f, 0.7f, -1.3f};
    TickPhysicsObject* o = new TickPhysicsObject(p, v, nullptr, w, 3.3f);
    // Seven rounds of multiplying turns together let rounding build up in the orientation, which
    // the round-trip test needs.
    for (int i = 0; i < 7; ++i) {
        o->velocityUpdate(v);
        o->rotationUpdate(w);
        o->advance();
    }
    return o;
}

TEST_F(TickPhysics, IntegerStateTextRoundTripsBitForBit) {
    std::unique_ptr<TickPhysicsObject> o(churned());
    // The fixture matters only if normalising would move a bit.
    bool anyOff = false;
    for (int r = 0; r < 2; ++r) {
        Quaternion q = o->getRecord(r)->orientation;
        const Quaternion before = q;
        q.normalize();
        anyOff |= std::memcmp(&q, &before, sizeof q) != 0;
    }
    EXPECT_TRUE(anyOff);
    char first[TickPhysicsObject::SAVE_SIZE], second[TickPhysicsObject::SAVE_SIZE];
    o->save(first, true, false);
    const std::string text = first;
    ASSERT_EQ(text.rfind("\tphysicsState ", 0), 0u);
    // The constructor wants the numbers alone, so the keyword that save writes first is skipped.
    TickPhysicsObject back(text.c_str() + std::strlen("\tphysicsState "), true);
    back.save(second, true, false);
    EXPECT_STREQ(first, second);
    for (int r = 0; r < 2; ++r) {
        const PhysicsObject& a = *o->getRecord(r);
        const PhysicsObject& b = *back.getRecord(r);
        EXPECT_EQ(std::memcmp(a.position, b.position, sizeof a.position), 0);
        // Holds only if reading the integer form leaves the orientation unnormalised, as anyOff
        // showed that normalising would change it.
        EXPECT_EQ(std::memcmp(&a.orientation, &b.orientation, sizeof a.orientation), 0);
        EXPECT_EQ(std::memcmp(&a.mass, &b.mass, sizeof a.mass), 0);
    }
    // The next record reads back as a copy of the current one.
    EXPECT_EQ(std::memcmp(back.getRecord(2)->position, back.getRecord(1)->position, 12), 0);
}

TEST_F(TickPhysics, FloatStateTextLayout) {
    const float p[3] = {1, 2, 3}, v[3] = {0.5f, 0, 0};
    TickPhysicsObject o;
    o.set(p, v, (const float*)nullptr, ZERO, 1);
    const float n[3] = {9, 9, 9};
    o.positionUpdate(n);
    char out[TickPhysicsObject::SAVE_SIZE];
    o.save(out, false, true);
    // Each record is 14 numbers: position, velocity, orientation with w first and six decimals,
    // rotation, mass. Two records make the 28 that the text constructor reads. The next record,
    // added by withNext, differs here only in its position.
    EXPECT_STREQ(out, "\tphysicsState 1.00 2.00 3.00  0.50 0.00 0.00  1.000000 0.000000 0.000000 0.000000  "
                      "0.00 0.00 0.00  1.00    1.00 2.00 3.00  0.50 0.00 0.00  1.000000 0.000000 0.000000 "
                      "0.000000  0.00 0.00 0.00  1.00  9.00 9.00 9.00  0.50 0.00 0.00  1.000000 0.000000 "
                      "0.000000 0.000000  0.00 0.00 0.00  1.00");
    o.save(out, false, false);
    EXPECT_EQ(std::string(out).substr(std::string(out).size() - 6), "1.00  ");
}

TEST_F(TickPhysics, DecimalStateTextSplitsAtPunctuationAndNormalises) {
    // Brackets, commas and the line break only separate numbers, and words after the 28th number
    // are ignored. The orientations (2 0 0 0) and (0 0 0 3) come out at unit length, as w = 1 and
    // z = 1.
    TickPhysicsObject o("(1, 2, 3) (0 0 0) (2 0 0 0) (0 0 0) 5\n"
                        "4 5 6, 1 1 1, 0 0 0 3, 0 0 0, 6 extra words",
                        false);
    float p[3];
    o.getPosition(p, 0);
    EXPECT_EQ(p[2], 3.0f);
    EXPECT_EQ(o.getOrientation(0).w, 1.0f);
    EXPECT_EQ(o.getOrientation(1).z, 1.0f);
    EXPECT_EQ(o.getMass(1), 6.0f);
    o.getPosition(p, 2);
    EXPECT_EQ(p[0], 4.0f);
}

TEST_F(TickPhysics, ShortOrEmptyStateTextGivesARestingIdentityPose) {
    // With integerForm true, "1 2" gives bit patterns for x and y of the position; the absent
    // orientation reads as four zeros, which have no direction to normalise, and so becomes the
    // identity.
    for (const char* text : {"", "1 2", "garbage ((,,))"}) {
        TickPhysicsObject o(text, true);
        EXPECT_EQ(o.getOrientation(1).w, 1.0f) << text;
        EXPECT_EQ(o.getOrientation(1).x, 0.0f) << text;
    }
}

TEST_F(TickPhysics, ForcesAlongTheArmPushAndAcrossItTurn) {
    TickPhysicsObject o;
    const float arms[2][3] = {{1, 0, 0}, {1, 0, 0}};
    const float forces[2][3] = {{2, 0, 0}, {0, 3, 0}};
    // The first force lies along its arm and goes wholly into velocity; the second is at right
    // angles and only turns, so v[1] stays 0 although a force points along y.
    o.resolveForces(2, arms, forces);
    float v[3], w[3];
    o.getVelocity(v, 2);
    o.getRotation(w, 2);
    EXPECT_FLOAT_EQ(v[0], dt() * 2);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_FLOAT_EQ(w[2], dt() * 3); // (1,0,0) x (0,3,0)
    EXPECT_EQ(w[0], 0.0f);
}

// The rotation at a tick's end is put off until the records are next used:
// a pose read only now and then must hold what one read after every advance
// holds, records and all.
TEST_F(TickPhysics, AdvancesReadLateGiveTheRecordsOfEachAdvance) {
    // eager is read after each advance() and so settles one rotation at a time; late lets them
    // pile up in owed until a write or a comparison.
    TickPhysicsObject eager, late;
    const auto same = [&](int step) {
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(0, std::memcmp(eager.getRecord(r), late.getRecord(r), sizeof(PhysicsObject)))
                << step << " " << r;
            // The slot order must agree too, not just the contents, so each record's offset from
            // record 0 is compared within its own object.
            EXPECT_EQ(eager.getRecord(r) - eager.getRecord(0), late.getRecord(r) - late.getRecord(0)) << step;
        }
    };
    for (int step = 0; step < 20; ++step) {
        const float p[3] = {float(step), float(step * step), 1.0f / float(step + 1)};
        const float v[3] = {float(step % 3), 0.5f, -float(step)};
        // Some ticks write the next record, some do not; some advance twice.
        for (TickPhysicsObject* o : {&eager, &late}) {
            if (step % 5 != 2) {
                o->positionUpdate(p);
                o->velocityUpdate(v);
            }
            if (step % 4 == 1) {
                const float w[3] = {0.1f, 0, 0};
                o->rotationUpdate(w);
            }
        }
        // Steps 3, 10 and 17 advance three times, so late owes three rotations at once, past the
        // two after which all records are alike.
        const int advances = step % 7 == 3 ? 3 : 1;
        for (int a = 0; a < advances; ++a) {
            eager.advance();
            float out[3];
            eager.getPosition(out, 1);
            late.advance();
        }
        // Comparing settles late as well, so it happens only at every third step to leave
        // rotations owed in between.
        if (step % 3 == 0)
            same(step);
    }
    same(100);
    // A copy and a save see the records as advanced too.
    eager.advance();
    late.advance();
    // late still owes a rotation when it is copied; withNext puts all three records into the
    // compared texts.
    TickPhysicsObject copy(late);
    char a[TickPhysicsObject::SAVE_SIZE], b[TickPhysicsObject::SAVE_SIZE];
    eager.save(a, true, true);
    copy.save(b, true, true);
    EXPECT_STREQ(a, b);
}

} // namespace
