/*
 * Checks the vector types against results worked out by hand: cross products, normalising,
 * lengths, component-wise operations and conversions. The tests share no state; each builds its
 * own vectors, and the table-driven ones stream the input so that a failing row can be told apart.
 * Exact comparison serves where the result must be exact or the vector untouched, and a tolerance
 * where a division rounds.
 */
#include "foundation/math/MVector2.h"
#include "foundation/math/MVector3.h"
#include "foundation/math/MVector4.h"
#include "MathTestUtil.h"

using namespace MMath;

TEST(VectorTest, CrossIsTheReversedConventionalProduct) {
    struct Case {
        MVector3 a, b, expected;
    };
    // The last row shows the sign: the conventional product of (1, 2, 3) and (4, 5, 6) is (-3, 6,
    // -3), and the expected result is its negative, which is b x a.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},
        {{1, 2, 3}, {4, 5, 6}, {3, -6, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.a.Cross(c.b)) << c.a << " x " << c.b;

    // Component i is v[i+1] this[i+2] - v[i+2] this[i+1], indices modulo 4.
    const MVector4 a(1, 2, 3, 4), b(5, 6, 7, 8);
    const MVector4 r = a.Cross(b);
    // The fourth component wraps round to indices 0 and 1: 5 * 2 - 6 * 1 = 4. So w takes part
    // here, although the lengths and Dot below ignore it.
    EXPECT_EQ(MVector4(6 * 3 - 7 * 2, 7 * 4 - 8 * 3, 8 * 1 - 5 * 4, 5 * 2 - 6 * 1), r);
}

TEST(VectorTest, NormalizeAndTinyVectors) {
    MVector4 v4(3, 4, 0, 2);
    EXPECT_EQ(1, v4.Normalize());
    // The length comes from x, y and z alone (5), but w is divided by it too: 2 / 5 = 0.4.
    EXPECT_TRUE(near4(MVector4(0.6f, 0.8f, 0, 0.4f), v4, 1e-7f));

    MVector3 v3(0, 3, 4);
    EXPECT_EQ(1, v3.Normalize());
    EXPECT_TRUE(near3(MVector3(0, 0.6f, 0.8f), v3, 1e-7f));

    // Length 1e-7: Normalize refuses and leaves it, Normalized gives zero (w 1).
    MVector2 t2(1e-7f, 0);
    MVector3 t3(0, 1e-7f, 0);
    MVector4 t4(0, 0, 1e-7f, 5);
    EXPECT_EQ(0, t2.Normalize());
    EXPECT_EQ(0, t3.Normalize());
    EXPECT_EQ(0, t4.Normalize());
    EXPECT_EQ(MVector2(1e-7f, 0), t2);
    EXPECT_EQ(MVector3(0, 1e-7f, 0), t3);
    EXPECT_EQ(MVector4(0, 0, 1e-7f, 5), t4);
    EXPECT_EQ(MVector2(0, 0), t2.Normalized());
    EXPECT_EQ(MVector3(0, 0, 0), t3.Normalized());
    EXPECT_EQ(MVector4(0, 0, 0, 1), t4.Normalized());
}

TEST(VectorTest, LengthsAndMagnitude) {
    struct Case {
        MVector3 v;
        float length, magnitude;
    };
    // Magnitude is no synonym for Length: length 4 gives 1/4 and 7 gives 1/7, while 0.5 stays 0.5
    // and does not become 2.
    const Case cases[] = {
        {{0, 4, 0}, 4, 0.25f},
        {{0, 0.5f, 0}, 0.5f, 0.5f},
        {{1, 0, 0}, 1, 1},
        {{2, 3, 6}, 7, 1.0f / 7},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.length, c.v.Length()) << c.v;
        EXPECT_FLOAT_EQ(c.magnitude, c.v.Magnitude()) << c.v;
        EXPECT_FLOAT_EQ(c.length, MVector4(c.v).Length()) << c.v;
    }
    EXPECT_FLOAT_EQ(0.25f, MVector2(0, 4).Magnitude());
    // The three arguments choose the axes: without z, 9 + 16 gives 5; with all three, 9 + 16 + 144
    // gives 13.
    EXPECT_FLOAT_EQ(5.0f, MVector3(3, 4, 12).Length(1, 1, 0));
    EXPECT_FLOAT_EQ(13.0f, MVector4(3, 4, 12, 100).Length(1, 1, 1));
    // MVector4 measures x, y, z only.
    EXPECT_FLOAT_EQ(25.0f, MVector4(3, 4, 0, 9).LengthSqr());
    EXPECT_FLOAT_EQ(5.0f, MVector4(0, 0, 0, 1).Distance(MVector4(3, 4, 0, 7)));
    // 1 * 3 + 2 * 4 = 11; with w counted it would be 60.
    EXPECT_FLOAT_EQ(11.0f, MVector4(1, 2, 0, 7).Dot(MVector4(3, 4, 0, 7)));
}

TEST(VectorTest, ComponentOperations) {
    // A zero component stays zero instead of becoming infinite.
    EXPECT_EQ(MVector3(0.5f, 0, -0.25f), MVector3(2, 0, -4).Inverted());
    EXPECT_EQ(MVector3(2, 0, 4), MVector3(-2, 0, -4).GetAbs());
    MVector3 s(1, 2, 3);
    s.Scale(MVector3(2, 3, 4));
    EXPECT_EQ(MVector3(2, 6, 12), s);
    EXPECT_EQ(MVector2(2, 1), MVector2(1, 2).Swap());
    EXPECT_EQ(MVector2(3, 8), MVector2(1, 2) * MVector2(3, 4));
    EXPECT_TRUE(MVector2(1, 2) < MVector2(2, 3));
    // An equal y is enough to make this false, where a lexicographic order would answer true.
    EXPECT_FALSE(MVector2(1, 3) < MVector2(2, 3));

    // Conversions: w dropped, or w = 1.
    EXPECT_EQ(MVector3(1, 2, 3), MVector3(MVector4(1, 2, 3, 9)));
    EXPECT_EQ(MVector4(1, 2, 3, 1), MVector4(MVector3(1, 2, 3)));
    MVector4 v(0, 0, 0, 7);
    // Set from three components also resets w, from 7 to 1.
    v.Set(MVector3(4, 5, 6));
    EXPECT_EQ(MVector4(4, 5, 6, 1), v);
    EXPECT_EQ(MVector4(0, 0, 0, 1), MVector4());
    MVector2 uv;
    // U(3) stores the value and returns it; X then reads the same component.
    EXPECT_EQ(3.0f, uv.U(3));
    EXPECT_EQ(3.0f, uv.X());
    const float arr[4] = {1, 2, 3, 4};
    EXPECT_EQ(MVector4(1, 2, 3, 4), MVector4(arr));
    EXPECT_EQ(3.0f, ((const float*)MVector4(arr))[2]);
}
