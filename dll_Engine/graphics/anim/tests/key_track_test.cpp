/*
 * Checks how key-frame tracks are read from text and evaluated: interpolation, tangents, values
 * outside the keys, Euler rotations, deep copies and rejected input. Many tests send a short text
 * through the fixture's read, which has AnimTrack parse it, and compare evaluate's output with
 * values worked out by hand. The others build key lists in code to reach options such as even
 * spacing or the extrapolation kinds. In those, flags are set and keys added before
 * computeTangents, and the track is made from the finished list.
 */
#include "graphics/anim/AnimTrack.h"
#include "graphics/anim/CubicKey.h"
#include "graphics/anim/CubicKeyList.h"
#include "graphics/anim/CubicKeyTrack.h"
#include "graphics/anim/KeyList.h"
#include "graphics/anim/KeyTrack.h"
#include "graphics/anim/LinearKeyTrack.h"

#include "foundation/File.h"
#include "foundation/math/MathConst.h"
#include "foundation/math/Quaternion.h"

#include "SimFramework.h"
#include "TrackText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// Holds a SimFramework of its own for each test, because read goes through a file in the run tree.
class KeyTracks : public ::testing::Test {
protected:
    SimFramework sim;
    // Returns null when the text is rejected, which the failure tests rely on. Each call writes
    // the same data/track.txt again, so tracks held side by side must not depend on the file after
    // reading.
    std::unique_ptr<AnimTrack> read(const std::string& text, bool rotation = false) {
        return std::unique_ptr<AnimTrack>(trackFromText(sim, text, rotation));
    }
};

// Two cubic keys 0 -> 1 over one second with the given in and out words.
std::string cubicPair(const char* out0, const char* in1) {
    // The outer words, in of the first key and out of the last, are AS_OTHER, so only the two
    // words facing the segment vary.
    return std::string("CUBIC\n2\nfalse\n0 0 0 0 AS_OTHER ") + out0 + "\n1 1 0 0 " + in1 + " AS_OTHER\n";
}

// The expected cubic values are Hermite sums for 0 to 1 over one second. At 0.25, SLOW has both
// slopes 0 and gives 3t^2 - 2t^3 = 0.15625. FAST has slopes of 3 and adds 3 * (0.140625 -
// 0.046875) = 0.28125, which makes 0.4375. With NOT_USED at the end the value follows the out
// slope alone: 0.9 * 3 = 2.7 after FAST, and 0 after SLOW.
TEST_F(KeyTracks, EveryInterpolationKindOnATableOfTimes) {
    struct Case {
        const char* what;
        std::string text;
        float time;
        float x;
    } cases[] = {
        {"linear inside", "LINEAR\n2\nfalse\n0 0 0 0\n2 2 0 0\n", 0.5f, 0.5f},
        {"linear second segment", "LINEAR\n3\nfalse\n0 0 0 0\n1 1 0 0\n2 5 0 0\n", 1.5f, 3.0f},
        {"cubic LINEAR", cubicPair("LINEAR", "LINEAR"), 0.25f, 0.25f},
        {"cubic SLOW eases", cubicPair("SLOW", "SLOW"), 0.25f, 0.15625f},
        {"cubic FAST", cubicPair("FAST", "FAST"), 0.25f, 0.4375f},
        {"cubic EXPLICIT", cubicPair("1 0 0", "1 0 0"), 0.25f, 0.25f},
        {"cubic AS_OTHER ends", cubicPair("AS_OTHER", "AS_OTHER"), 0.25f, 0.25f},
        {"cubic NOT_USED ray", cubicPair("FAST", "NOT_USED"), 0.9f, 2.7f},
        {"cubic NOT_USED step", cubicPair("SLOW", "NOT_USED"), 0.9f, 0.0f},
        {"cubic at a key", cubicPair("FAST", "SLOW"), 1.0f, 1.0f},
        {"cubic hold after", cubicPair("FAST", "FAST"), 9.0f, 1.0f},
    };
    for (const Case& c : cases) {
        auto track = read(c.text);
        ASSERT_TRUE(track) << c.what;
        // No row expects -9, so an evaluate that returns true without writing a result still
        // fails.
        float out[3] = {-9, -9, -9};
        EXPECT_TRUE(track->evaluate(c.time, out)) << c.what;
        EXPECT_NEAR(out[0], c.x, 1e-5f) << c.what;
    }
}

TEST_F(KeyTracks, LinearTrackHoldsItsEndValues) {
    auto track = read("LINEAR\n2\nfalse\n0 0 0 0\n2 2 4 6\n");
    ASSERT_TRUE(track);
    struct Case {
        float t, x, y, z;
    } cases[] = {{1, 1, 2, 3}, {-1, 0, 0, 0}, {5, 2, 4, 6}, {2, 2, 4, 6}};
    for (const Case& c : cases) {
        float out[3];
        ASSERT_TRUE(track->evaluate(c.t, out));
        EXPECT_FLOAT_EQ(out[0], c.x) << c.t;
        EXPECT_FLOAT_EQ(out[1], c.y) << c.t;
        EXPECT_FLOAT_EQ(out[2], c.z) << c.t;
    }
}

// The limit of 0.2 seconds is itself still early: a first key at 0.5 turns two keys into three,
// while one at 0.2 leaves two.
TEST_F(KeyTracks, AFirstKeyLaterThanAFifthOfASecondGetsACopyAtZero) {
    auto late = read("LINEAR\n2\nfalse\n0.5 1 1 1\n1.0 3 3 3\n");
    ASSERT_EQ(late->getKeyList()->getNumKeys(), 3);
    EXPECT_EQ(late->getKeyList()->keys[0]->time, 0.0f);
    float out[3];
    late->evaluate(0.25f, out);
    EXPECT_EQ(out[0], 1.0f); // flat from 0 to the first real key
    auto early = read("LINEAR\n2\nfalse\n0.2 1 1 1\n1.0 3 3 3\n");
    EXPECT_EQ(early->getKeyList()->getNumKeys(), 2);
    auto cubic = read("CUBIC\n2\nfalse\n0.5 1 0 0 SLOW 2 0 0\n1 3 0 0 SLOW SLOW\n");
    // The copy also takes over the cubic data. The first key's words are SLOW for in and the
    // explicit vector 2 0 0 for out, so the copy must show EXPLICIT and 2.
    const CubicKey* copy = dynamic_cast<const CubicKey*>(cubic->getKeyList()->keys[0]);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->outKind, EXPLICIT);
    EXPECT_EQ(copy->outTangent[0], 2.0f);
}

// Slope of the x component at t by a small step forward.
float slopeAt(AnimTrack& track, float t) {
    // Small enough to stay near the tangent at t, yet large enough for float differences. The
    // tests start at 2 - 1e-3 so that the second sample falls on the last key and not in the held
    // part beyond it.
    const float h = 1e-3f;
    float a[3], b[3];
    track.evaluate(t, a);
    track.evaluate(t + h, b);
    return (b[0] - a[0]) / h;
}

// The tracks rise by 10 in two seconds, an average slope of 5, yet FAST still gives 3. Only the
// sign follows the values, so the falling track starts at -3.
TEST_F(KeyTracks, SlowEasesAndFastIsThreePerSecondWhateverTheValues) {
    auto slow = read("CUBIC\n2\nfalse\n0 0 0 0 SLOW SLOW\n2 10 0 0 SLOW SLOW\n");
    EXPECT_NEAR(slopeAt(*slow, 0), 0.0f, 0.05f);
    EXPECT_NEAR(slopeAt(*slow, 2 - 1e-3f), 0.0f, 0.05f);
    auto up = read("CUBIC\n2\nfalse\n0 0 0 0 FAST FAST\n2 10 0 0 FAST FAST\n");
    EXPECT_NEAR(slopeAt(*up, 0), 3.0f, 0.05f);
    EXPECT_NEAR(slopeAt(*up, 2 - 1e-3f), 3.0f, 0.05f);
    auto down = read("CUBIC\n2\nfalse\n0 10 0 0 FAST FAST\n2 0 0 0 FAST FAST\n");
    EXPECT_NEAR(slopeAt(*down, 0), -3.0f, 0.05f);
}

std::unique_ptr<CubicKeyList> cubicList(std::initializer_list<std::pair<float, float>> keys, bool loop) {
    std::unique_ptr<CubicKeyList> list(new CubicKeyList());
    // The flag has to be set before computeTangents, which treats the end keys differently in a
    // closed list.
    list->loop = loop;
    for (auto& k : keys) {
        const float v[3] = {k.second, 0, 0};
        list->add(new CubicKey(k.first, v, AS_OTHER, AS_OTHER));
    }
    list->computeTangents();
    return list;
}

TEST_F(KeyTracks, SmoothTangentsAreCentralDifferencesAndWrapInAClosedList) {
    // The middle key takes (5 - 0) / (3 - 0) = 5/3 on both sides. The end keys have one neighbour
    // and use the plain slopes (1 - 0) / 1 = 1 and (5 - 1) / 2 = 2.
    auto open = cubicList({{0, 0}, {1, 1}, {3, 5}}, false);
    EXPECT_FLOAT_EQ(open->getCubicKey(1)->inTangent[0], 5.0f / 3);
    EXPECT_FLOAT_EQ(open->getCubicKey(1)->outTangent[0], 5.0f / 3);
    EXPECT_FLOAT_EQ(open->getCubicKey(0)->outTangent[0], 1.0f);
    EXPECT_FLOAT_EQ(open->getCubicKey(2)->inTangent[0], 2.0f);

    auto closed = cubicList({{0, 0}, {1, 1}, {3, 5}, {4, 2}}, true);
    // (second - last but one) / ((t1 - t0) + (tL - tL'))
    const float wrap = (1.0f - 5.0f) / (1.0f + 1.0f);
    // The first and last key count as one point of the loop, so both get the same tangent, here
    // -2, although their values 0 and 2 differ.
    for (int k : {0, 3}) {
        EXPECT_FLOAT_EQ(closed->getCubicKey(k)->inTangent[0], wrap) << k;
        EXPECT_FLOAT_EQ(closed->getCubicKey(k)->outTangent[0], wrap) << k;
    }

    // cubicList has already computed tangents from the real times, which give (5 - 0) / 5 = 1, so
    // they must be computed again once evenSpacing is set. The divisor is then two intervals
    // instead of five seconds.
    auto even = cubicList({{0, 0}, {1, 1}, {5, 5}}, false);
    even->evenSpacing = true;
    even->computeTangents();
    EXPECT_FLOAT_EQ(even->getCubicKey(1)->inTangent[0], 2.5f); // (5 - 0) / 2
}

TEST_F(KeyTracks, EulerTracksTurnXFirstThenYThenZ) {
    const float h = MMath::PI_F / 2;
    auto z = read(
        "EULER_LINEAR\n2\nfalse\n0 0 0 " + std::to_string(h) + "\n1 0 0 " + std::to_string(h) + "\n", true);
    ASSERT_TRUE(z);
    float q[4];
    ASSERT_TRUE(z->evaluate(0.5f, q));
    // A quarter turn about z takes the x axis to the y axis. Both keys hold the same angle, so the
    // time of 0.5 does not matter.
    float v[3] = {1, 0, 0};
    Quaternion(q[0], q[1], q[2], q[3]).rotateVector(v);
    EXPECT_NEAR(v[0], 0.0f, 1e-5f);
    EXPECT_NEAR(v[1], 1.0f, 1e-5f);

    auto xy =
        read("EULER_CUBIC\n1\nfalse\n0 " + std::to_string(h) + " " + std::to_string(h) + " 0 LINEAR LINEAR\n",
             true);
    ASSERT_TRUE(xy);
    ASSERT_TRUE(xy->evaluate(3.0f, q));
    // The y axis tells the orders apart: turning about y first would leave it in place, and the
    // turn about x would then end on z instead of x.
    float u[3] = {0, 1, 0};
    Quaternion(q[0], q[1], q[2], q[3]).rotateVector(u);
    EXPECT_NEAR(u[0], 1.0f, 1e-5f); // y -> z about x, then z -> x about y
    EXPECT_NEAR(u[1], 0.0f, 1e-5f);
    EXPECT_NEAR(u[2], 0.0f, 1e-5f);

    // The two readers accept different headers: a plain LINEAR is no rotation track and an
    // EULER_LINEAR is no vector track.
    EXPECT_FALSE(read("LINEAR\n1\nfalse\n0 0 0 0\n", true));
    EXPECT_FALSE(read("EULER_LINEAR\n1\nfalse\n0 0 0 0\n", false));
}

// The track remembers its last segment, so evaluate depends on earlier calls. The sweep goes
// forward through the middles of all ten segments, then 0.25 lies behind the remembered segment 9
// and must lead back to segment 2.
TEST_F(KeyTracks, SegmentLookupMovesForwardAndRescansBackwards) {
    KeyList list;
    for (int i = 0; i <= 10; ++i) {
        const float v[3] = {(float)i, 0, 0};
        list.add(new Key(i * 0.1f, v));
    }
    LinearKeyTrack track(list);
    float out[3];
    for (int i = 0; i < 10; ++i) {
        track.evaluate(i * 0.1f + 0.05f, out);
        EXPECT_EQ(track.getSegmentIndex(), i);
        EXPECT_NEAR(out[0], i + 0.5f, 1e-4f);
    }
    track.evaluate(0.25f, out);
    EXPECT_EQ(track.getSegmentIndex(), 2);
    EXPECT_NEAR(out[0], 2.5f, 1e-4f);
    track.evaluate(0.75f, out); // a jump forward scans too
    EXPECT_EQ(track.getSegmentIndex(), 7);
}

TEST_F(KeyTracks, ExtrapolationKinds) {
    CubicKeyList list;
    const float v0[3] = {0, 0, 0}, v1[3] = {1, 0, 0};
    CubicKey* first = new CubicKey(0, v0, EXPLICIT, LINEAR);
    // Differs from the segment's slope of 1, so that TANGENT and SLOPE give different results
    // before the first key: at -1 TANGENT yields 0 - 1 * 2 = -2. Being EXPLICIT, the value must
    // survive computeTangents.
    first->inTangent[0] = 2;
    list.add(first);
    list.add(new CubicKey(1, v1, LINEAR, EXPLICIT));
    list.computeTangents();
    struct Case {
        int kind;
        float time;
        bool result;
        float x;
    } cases[] = {
        {EXTRAPOLATE_HOLD, -5, true, 0},
        {EXTRAPOLATE_HOLD, 5, true, 1},
        {EXTRAPOLATE_SLOPE, 3, true, 3},
        {EXTRAPOLATE_SLOPE, -2, true, -2},
        {EXTRAPOLATE_TANGENT, -1, true, -2},
        {EXTRAPOLATE_CURVE, 2, true, 2},
        {7, 2, false, 42},
    };
    for (const Case& c : cases) {
        CubicKeyTrack track(list, 0, c.kind, c.kind);
        // The kind 7 row expects false and an untouched output, which the 42 makes visible.
        float out[3] = {42, 42, 42};
        EXPECT_EQ(track.evaluate(c.time, out), c.result) << c.kind << " " << c.time;
        EXPECT_NEAR(out[0], c.x, 1e-5f) << c.kind << " " << c.time;
    }
    LinearKeyTrack linear(list, 0, EXPLICIT, EXTRAPOLATE_TANGENT);
    float out[3];
    EXPECT_FALSE(linear.evaluate(5, out)); // tangents are cubic only
}

TEST_F(KeyTracks, NormalisedTrackHoldsItsLastValueBeyondItsEnd) {
    // A trajectory: keys per interval, each segment's parameter 0 to 1.
    CubicKeyList list;
    // Tangents then count per interval, as a parameter from 0 to 1 needs: the middle key gets (10
    // - 0) / 2 = 5, where the real times would give 0.5.
    list.evenSpacing = true;
    for (int i = 0; i < 3; ++i) {
        const float v[3] = {5.0f * i, 0, 0};
        list.add(new CubicKey(10.0f * i, v, AS_OTHER, AS_OTHER));
    }
    list.computeTangents();
    CubicKeyTrack track(list, 0, EXTRAPOLATE_HOLD, EXTRAPOLATE_HOLD, 1.0f, true, false);
    float out[3];
    ASSERT_TRUE(track.evaluate(25, out));
    EXPECT_NEAR(out[0], 10.0f, 1e-5f);
    ASSERT_TRUE(track.evaluate(-3, out));
    EXPECT_NEAR(out[0], 0.0f, 1e-5f);
    // Time 15 lies halfway through the second segment, between 5 and 10, hence 7.5.
    ASSERT_TRUE(track.evaluate(15, out));
    EXPECT_NEAR(out[0], 7.5f, 1e-5f);
}

TEST_F(KeyTracks, NormalisedResultHasUnitLength) {
    KeyList list;
    const float a[3] = {3, 4, 0}, b[3] = {0, 0, 0};
    list.add(new Key(0, a));
    list.add(new Key(1, b));
    // The last argument asks for unit length: (3, 4, 0) has length 5, so x becomes 0.6. The zero
    // key would divide by zero without its own case.
    LinearKeyTrack track(list, 0, 1, 1, 1, false, true);
    float out[3];
    track.evaluate(0, out);
    EXPECT_FLOAT_EQ(out[0], 0.6f);
    track.evaluate(1, out); // a zero vector stays as it is
    EXPECT_EQ(out[0], 0.0f);
}

TEST_F(KeyTracks, BadHeadersEmptyListsAndSingleKeys) {
    sim.tree().write("data/track.txt", "WOBBLY\nnext line\n");
    {
        // The inner block ends the use of this file before the reads below write the same path
        // again.
        File f("../data/track.txt", File::READ, File::TEXT);
        EXPECT_EQ(AnimTrack::readVectorTrack(&f), nullptr);
        EXPECT_STREQ(f.getLine(), "next line"); // nothing more was read
    }
    EXPECT_FALSE(read("LINEAR\n0\nfalse\n"));
    EXPECT_FALSE(read("LINEAR\n-3\nfalse\n"));
    EXPECT_FALSE(read("CUBIC\n3\nfalse\n0 0 0 0 SLOW SLOW\n")); // cut short
    EXPECT_FALSE(read("LINEAR\n"));
    // The keyword is matched without regard to case. A single key has no segment, so its value
    // must hold before, at and after its time.
    auto one = read("linear\n1\nfalse\n0.1 7 8 9\n");
    ASSERT_TRUE(one);
    for (float t : {-4.0f, 0.1f, 30.0f}) {
        float out[3];
        ASSERT_TRUE(one->evaluate(t, out));
        EXPECT_EQ(out[2], 9.0f);
    }
}

// The last two keys share time 1, so their segment has no length, and both the interpolation and
// the tangents could divide zero by zero. The times lie before, on and after that point. Only the
// absence of NaN is required, not which of the two values wins.
TEST_F(KeyTracks, KeysSharingATimeGiveNoNaN) {
    auto track =
        read("CUBIC\n3\nfalse\n0 0 0 0 LINEAR LINEAR\n1 1 0 0 LINEAR LINEAR\n1 2 0 0 LINEAR LINEAR\n");
    auto linear = read("LINEAR\n3\nfalse\n0 0 0 0\n1 1 0 0\n1 2 0 0\n");
    for (AnimTrack* t : {track.get(), linear.get()})
        for (float time : {0.5f, 1.0f, 2.0f}) {
            float out[3];
            t->evaluate(time, out);
            EXPECT_FALSE(std::isnan(out[0])) << time;
        }
}

TEST_F(KeyTracks, CloneIsDeepAndResetRestoresTheFirstKey) {
    auto track = read("CUBIC\n2\nfalse\n0 0 0 0 LINEAR LINEAR\n1 2 0 0 LINEAR LINEAR\n");
    std::unique_ptr<AnimTrack> copy(track->clone());
    const float big[3] = {10, 0, 0};
    // Only the original is changed. The copy must still end at 2, which shows that the two share
    // no keys.
    track->setLastValue(big);
    float a[3], b[3];
    track->evaluate(1, a);
    copy->evaluate(1, b);
    EXPECT_FLOAT_EQ(a[0], 10.0f);
    EXPECT_FLOAT_EQ(b[0], 2.0f);

    track->setFirstValue(big);
    track->evaluate(0, a);
    EXPECT_FLOAT_EQ(a[0], 10.0f);
    track->resetFirstKey();
    track->evaluate(0, a);
    EXPECT_FLOAT_EQ(a[0], 0.0f);
    track->evaluate(0.5f, a);
    EXPECT_FLOAT_EQ(a[0], 5.0f); // the cubic list recomputed its LINEAR tangents

    // Takes the other track's value at time 1.0, which is 2 in the unchanged copy, as this track's
    // first value.
    track->setFirstValueFrom(copy.get(), 1.0f);
    track->evaluate(0, a);
    EXPECT_FLOAT_EQ(a[0], 2.0f);
}

TEST_F(KeyTracks, KeysReadGoToTheLogNotStandardOutput) {
    // The capture spans just the read, so anything the parser prints is caught. The same numbers
    // must then be in the log, with six decimals and two spaces after the time.
    testing::internal::CaptureStdout();
    auto track = read("LINEAR\n2\nfalse\n0 1 2 3\n0.5 4 5 6\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(track);
    const std::string log = sim.log();
    EXPECT_NE(log.find("0.000000  1.000000 2.000000 3.000000"), std::string::npos) << log;
    EXPECT_NE(log.find("0.500000  4.000000 5.000000 6.000000"), std::string::npos) << log;
}

} // namespace
