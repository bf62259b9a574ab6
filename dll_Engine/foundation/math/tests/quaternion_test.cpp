/*
 * Exercises Quaternion mostly with turns about z, where products, quotients and interpolations
 * reduce to arithmetic on a single angle. aboutZ builds the expected values and nearQ compares
 * them component by component. Where exact results matter, as for signed zeros and the text round
 * trip, the float bits are compared instead. The remaining cases cover degenerate input, parsing,
 * and turning +z towards a direction.
 */
#include "foundation/math/Quaternion.h"
#include "foundation/FloatBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Compares components, not turns, so q and -q count as different. A NaN component fails every
// comparison, and tol = 0 demands equal values, though 0 and -0 still match.
bool nearQ(const Quaternion& a, const Quaternion& b, float tol = 1e-5f) {
    return std::fabs(a.w - b.w) <= tol && std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol &&
           std::fabs(a.z - b.z) <= tol;
}

std::string show(const Quaternion& q) {
    char buf[Quaternion::STRING_SIZE];
    q.toString(buf);
    return buf;
}

// A unit quaternion holds half the angle: a quarter turn gives (0.7071, 0, 0, 0.7071), w first.
Quaternion aboutZ(float rad) {
    return Quaternion(std::cos(rad / 2), 0, 0, std::sin(rad / 2));
}

} // namespace

TEST(QuaternionTest, ConstructionAndBasicOperations) {
    EXPECT_TRUE(nearQ(Quaternion(), Quaternion(0.0f, 0.0f, 0.0f)));
    // Three floats form a rotation vector whose length is the angle: length pi gives w = cos(pi /
    // 2) = 0 and z = sin(pi / 2) = 1.
    const Quaternion half(0.0f, 0.0f, 3.1415927f);
    EXPECT_NEAR(0.0f, half.w, 1e-6f);
    EXPECT_NEAR(1.0f, half.z, 1e-6f);
    // A small rotation vector keeps s . (x, y, z).
    const Quaternion tiny(1e-7f, 0.0f, 0.0f);
    // The vector is not divided by its length here, so x is about 5e-15 and not the 5e-8 that a
    // unit axis would give.
    EXPECT_FLOAT_EQ(std::sin(5e-8f) * 1e-7f, tiny.x);
    // No turn: exactly the identity, each zero keeping its sign (lock-step
    // states compare bits).
    const Quaternion still(-0.0f, 0.0f, -0.0f);
    EXPECT_EQ(FloatBits::of(1.0f), FloatBits::of(still.w));
    EXPECT_EQ(FloatBits::of(-0.0f), FloatBits::of(still.x));
    EXPECT_EQ(FloatBits::of(0.0f), FloatBits::of(still.y));
    EXPECT_EQ(FloatBits::of(-0.0f), FloatBits::of(still.z));

    float v[4];
    // getValue writes x, y, z, w, so w lands in v[3], while the four-float constructor takes w
    // first.
    Quaternion().getValue(v);
    EXPECT_EQ(0.0f, v[0]);
    EXPECT_EQ(0.0f, v[2]);
    EXPECT_EQ(1.0f, v[3]);

    // i j = k.
    Quaternion i(0, 1, 0, 0);
    // The argument is the right-hand factor; the other order, j i, would give -k.
    i.mul(Quaternion(0, 0, 1, 0));
    EXPECT_TRUE(nearQ(Quaternion(0, 0, 0, 1), i));
    Quaternion d = aboutZ(1.0f);
    // Dividing by a turn takes it off again: 1.0 - 0.25 = 0.75 rad.
    d.div(aboutZ(0.25f));
    EXPECT_TRUE(nearQ(aboutZ(0.75f), d));

    // Degenerate values stay as they are.
    Quaternion zero(0, 0, 0, 0);
    // Both calls would otherwise divide by a zero norm. The check with tolerance 0 also rejects
    // NaN.
    zero.invert();
    zero.normalize();
    EXPECT_TRUE(nearQ(Quaternion(0, 0, 0, 0), zero, 0));
    Quaternion same(1, 2, 3, 4);
    // A divisor this close to zero is ignored, so the components are not scaled by 1e7.
    same.div(1e-7f);
    EXPECT_TRUE(nearQ(Quaternion(1, 2, 3, 4), same, 0));
    Quaternion inv(2, 0, 0, 0);
    // Inverting divides by the squared norm, 2 / 4 = 0.5; a bare conjugate would leave 2.
    inv.invert();
    EXPECT_FLOAT_EQ(0.5f, inv.w);

    float r[3] = {1, 0, 0};
    aboutZ(1.5707964f).rotateVector(r);
    EXPECT_NEAR(0.0f, r[0], 1e-6f);
    EXPECT_NEAR(1.0f, r[1], 1e-6f);
    float aa[4];
    aboutZ(1.0f).toAngleAndAxis(aa);
    EXPECT_NEAR(1.0f, aa[0], 1e-6f);
    EXPECT_NEAR(1.0f, aa[3], 1e-6f);
    Quaternion().toAngleAndAxis(aa);
    // A zero turn has no axis of its own; the y axis is given, so aa[2] is 1 after the angle in
    // aa[0].
    EXPECT_EQ(1.0f, aa[2]);
}

TEST(QuaternionTest, TextForms) {
    EXPECT_EQ("1.000000 0.000000 0.000000 0.000000", show(Quaternion()));

    // 1e-30 would be lost in the six-decimal form, so the round trip goes through toIntString, and
    // the flag true tells fromString to read that form.
    const Quaternion q(0.1f, -0.7f, 1e-30f, -3.3333333f);
    char buf[Quaternion::STRING_SIZE];
    q.toIntString(buf);
    Quaternion back(9, 9, 9, 9);
    char* rest = back.fromString(buf, true);
    ASSERT_NE(nullptr, rest);
    EXPECT_EQ(FloatBits::of(q.w), FloatBits::of(back.w));
    EXPECT_EQ(FloatBits::of(q.x), FloatBits::of(back.x));
    EXPECT_EQ(FloatBits::of(q.y), FloatBits::of(back.y));
    EXPECT_EQ(FloatBits::of(q.z), FloatBits::of(back.z));

    struct Case {
        const char* text;
        bool ok;
        Quaternion expected;
        const char* rest; // what follows the returned position, when within the text
    };
    // Brackets, commas and white space all separate numbers, and the returned position is after
    // the separator that ends the fourth one. Fewer than four numbers give null and leave the
    // quaternion at its old value, here the sevens.
    const Case cases[] = {
        {"(1, 0, 0, 0)", true, Quaternion(1, 0, 0, 0), ""},
        {"0.5 0.5\t0.5\n0.5 tail", true, Quaternion(0.5f, 0.5f, 0.5f, 0.5f), "tail"},
        {"1 2 3,4,5", true, Quaternion(1, 2, 3, 4), "5"},
        {"1 2 3", false, Quaternion(7, 7, 7, 7), nullptr},
        {"", false, Quaternion(7, 7, 7, 7), nullptr},
    };
    for (const Case& c : cases) {
        char text[64];
        std::strcpy(text, c.text);
        // The length is taken before parsing, so the bound below does not depend on what the call
        // leaves in the buffer.
        const size_t len = std::strlen(text);
        Quaternion r(7, 7, 7, 7);
        char* pos = r.fromString(text, false);
        EXPECT_EQ(c.ok, pos != nullptr) << c.text;
        EXPECT_TRUE(nearQ(c.expected, r, 0)) << c.text;
        // The position may lie beyond the terminator, where it must not be read as a string.
        if (c.ok && pos <= text + len) {
            EXPECT_STREQ(c.rest, pos) << c.text;
        }
    }
    // The fourth token ending the text: one past the end.
    char text[] = "1 2 3 4";
    Quaternion r;
    // sizeof counts the terminator: 7 characters + 1 = 8, so the result points behind the whole
    // array and must not be dereferenced.
    EXPECT_EQ(text + sizeof text, r.fromString(text, false));
}

TEST(QuaternionTest, Interpolation) {
    const Quaternion a = aboutZ(0), b = aboutZ(1.0f);
    EXPECT_TRUE(nearQ(aboutZ(0.5f), Quaternion(a, b, 0.5f, true)));
    EXPECT_TRUE(nearQ(a, Quaternion(a, b, 0, true)));
    EXPECT_TRUE(nearQ(b, Quaternion(a, b, 1, true)));
    // The shorter way round to -b is the way to b.
    Quaternion nb = b;
    nb.negate();
    EXPECT_TRUE(nearQ(aboutZ(0.5f), Quaternion(a, nb, 0.5f, true)));
    // Without the flag the path heads for -b itself and is at a turn of about 0.5 - pi = -2.64 rad
    // halfway, not at 0.5.
    EXPECT_FALSE(nearQ(aboutZ(0.5f), Quaternion(a, nb, 0.5f, false)));
    // Close together: the linear blend, normalised.
    const Quaternion c = aboutZ(0.01f);
    EXPECT_TRUE(nearQ(aboutZ(0.005f), Quaternion(a, c, 0.5f, true)));

    // Evenly spaced turns about one axis: the spline runs through them.
    const Quaternion q0 = aboutZ(0), q1 = aboutZ(0.5f), q2 = aboutZ(1.0f), q3 = aboutZ(1.5f);
    struct Case {
        float t, angle;
    };
    // The curve runs from the second key at t = 0 to the third at t = 1, the outer two only
    // shaping it: 0.5 + 0.25 * 0.5 = 0.625.
    for (const Case& k : {Case{0, 0.5f}, Case{0.5f, 0.75f}, Case{1, 1.0f}, Case{0.25f, 0.625f}})
        EXPECT_TRUE(nearQ(aboutZ(k.angle), Quaternion(q0, q1, q2, q3, k.t), 1e-4f)) << k.t;
    // A sign flip among the keys changes nothing.
    Quaternion f2 = q2;
    f2.negate();
    EXPECT_TRUE(nearQ(aboutZ(0.75f), Quaternion(q0, q1, f2, q3, 0.5f), 1e-4f));

    float l[3];
    const Quaternion u = aboutZ(1.2f);
    // Three floats cannot carry the norm as well, so the round trip is made with a unit
    // quaternion.
    u.log(l);
    Quaternion e;
    e.exp(l);
    EXPECT_TRUE(nearQ(u, e));
}

TEST(QuaternionTest, FromDirection) {
    // dirTurns is where +z must end up and upTurns where +y must. up may be null: then +z takes
    // the direct way to dir, which for +y carries the old +y to -z.
    struct Case {
        float dir[3];
        const float* up;
        float dirTurns[3], upTurns[3];
    };
    static const float upZ[3] = {0, 0, 1}, upY[3] = {0, 1, 0}, upNegY[3] = {0, -1, 0};
    // Directions of length 2 and 5 show that dir need not be normalised. In the row with dir (0,
    // 0, -2), up is parallel to dir and cannot fix the roll.
    const Case cases[] = {
        {{1, 0, 0}, upZ, {1, 0, 0}, {0, 0, 1}},      {{1, 0, 0}, upY, {1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, upNegY, {1, 0, 0}, {0, -1, 0}},  {{0, 0, -2}, upZ, {0, 0, -1}, {0, 1, 0}},
        {{0, 5, 0}, nullptr, {0, 1, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        Quaternion q;
        q.fromDirection(c.dir, c.up);
        EXPECT_NEAR(1.0f, q.norm(), 1e-5f);
        float z[3] = {0, 0, 1}, y[3] = {0, 1, 0};
        q.rotateVector(z);
        q.rotateVector(y);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(c.dirTurns[i], z[i], 1e-5f) << i;
            EXPECT_NEAR(c.upTurns[i], y[i], 1e-5f) << i;
        }
    }
    Quaternion back;
    const float dir[3] = {0, 0, -1};
    back.fromDirection(dir, upZ);
    // +z and -z have no single shortest turn between them, so the half turn about y is expected: w
    // first, that is (0, 0, 1, 0).
    EXPECT_TRUE(nearQ(Quaternion(0, 0, 1, 0), back));
}

TEST(QuaternionTest, SetPrecission) {
    Quaternion q(1.0f, 1e-7f, 0.3f, -0.3f);
    q.setPrecission();
    EXPECT_EQ(0.0f, q.x);
    // The two lowest mantissa bits are cleared, which moves both signs towards zero. 1.0f has
    // those bits clear already and stays exact, while the tiny x becomes 0.
    EXPECT_EQ(FloatBits::of(0.3f) & ~3u, FloatBits::of(q.y));
    EXPECT_EQ(FloatBits::of(-0.3f) & ~3u, FloatBits::of(q.z));
    EXPECT_EQ(1.0f, q.w);
}
