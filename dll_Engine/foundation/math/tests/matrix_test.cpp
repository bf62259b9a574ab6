/*
 * Fixes the conventions of MMatrix by example: which way each rotation turns, which factor of a
 * product acts first, how elements lie in memory and what the projection builders produce. Basis
 * vectors and the position are stored as rows, so a translation sits in m[3]. Expected values are
 * worked out by hand or come from a second route to the same matrix, such as an axis against a
 * quaternion. Code that builds transforms depends on these signs and orders, so a changed
 * expectation here means changed behaviour for callers.
 */
#include "foundation/math/MMatrix.h"
#include "MathTestUtil.h"

using namespace MMath;

namespace {

// A tol of 0 turns this into an exact comparison, used where a matrix must be left untouched or
// two routes must agree to the last bit.
bool nearM(const MMatrix& a, const MMatrix& b, float tol = 1e-5f) {
    for (int n = 0; n < 16; ++n)
        if (std::fabs(a[n] - b[n]) > tol)
            return false;
    return true;
}

// Starts from the identity, so the mode argument makes no difference to the result.
MMatrix rotated(float a, float b, float c) {
    MMatrix m;
    m.Rotate(a, b, c, 0);
    return m;
}

} // namespace

TEST(MatrixTest, TransformsPointsRowsAsBasis) {
    struct Case {
        const char* name;
        MMatrix m;
        MVector3 in, out;
    };
    MMatrix translate;
    translate.Translate(10, 0, 0, 0);
    MMatrix rotY = rotated(90, 0, 0);
    MMatrix rotX = rotated(0, 90, 0);
    MMatrix rotZ = rotated(0, 0, 90);
    MMatrix scale;
    scale.SetScale(2, 3, 4, 0);
    MMatrix axisY;
    // The axis has length 5, yet the expected result keeps unit length, so Rotate has to normalize
    // the axis itself.
    axisY.Rotate(90, MVector3(0, 5, 0), 0);
    MMatrix axisX;
    axisX.Rotate(90, MVector3(1, 0, 0), 0);
    MMatrix quat;
    quat.Rotate(MQuat().FromDegAngleAndAxis(90, MVector3(0, 0, 1), 0), 0);
    // Angle a follows the right-hand rule about y, while b and c turn the opposite way about x and
    // z: b = 90 sends y to -z, where the axis form about x sends it to +z.
    const Case cases[] = {
        {"translate", translate, {1, 2, 3}, {11, 2, 3}},
        {"rotate a about y", rotY, {0, 0, 1}, {1, 0, 0}},
        {"rotate b is -b about x", rotX, {0, 1, 0}, {0, 0, -1}},
        {"rotate c is -c about z", rotZ, {1, 0, 0}, {0, -1, 0}},
        {"scale", scale, {1, 1, 1}, {2, 3, 4}},
        {"axis y, right-handed", axisY, {0, 0, 1}, {1, 0, 0}},
        {"axis x, right-handed", axisX, {0, 1, 0}, {0, 0, 1}},
        {"quaternion about z", quat, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        // The operand order of a vector and a matrix carries no meaning: v * m, m * v and v *= m
        // must all give the same point, with no transpose in one of them.
        EXPECT_TRUE(near3(c.out, c.in * c.m)) << c.name;
        EXPECT_TRUE(near3(c.out, c.m * c.in)) << c.name;
        MVector3 v = c.in;
        v *= c.m;
        EXPECT_TRUE(near3(c.out, v)) << c.name;
    }
}

TEST(MatrixTest, ProductAppliesRightOperandFirst) {
    MMatrix a;
    a.Translate(10, 0, 0, 0);
    const MMatrix b = rotated(90, 0, 0);
    // Rotated first (z onto x), then translated.
    EXPECT_TRUE(near3(MVector3(11, 0, 0), MVector3(0, 0, 1) * (a * b)));
    // Here the translation acts first: (0, 0, 1) moves to (10, 0, 1), then the quarter turn about
    // y sends z to x and x to -z, giving (1, 0, -10).
    EXPECT_TRUE(near3(MVector3(1, 0, -10), MVector3(0, 0, 1) * (b * a)));

    // Mode 0: the new matrix acts first; any other mode: it acts last.
    MMatrix post = a, pre = a;
    post.Rotate(90, 0, 0, 0);
    pre.Rotate(90, 0, 0, 7);
    EXPECT_TRUE(nearM(a * b, post));
    EXPECT_TRUE(nearM(b * a, pre));

    // The three angles: the z turn acts first, then x, then y.
    const MMatrix all = rotated(30, 40, 50);
    // The rightmost factor acts first, so this product spells out the order z, x, y.
    EXPECT_TRUE(nearM(rotated(30, 0, 0) * rotated(0, 40, 0) * rotated(0, 0, 50), all));
    // The quaternion and axis forms agree.
    MMatrix viaAxis, viaQuat;
    viaAxis.Rotate(37, MVector3(1, 2, 3), 0);
    viaQuat.Rotate(MQuat().FromDegAngleAndAxis(37, MVector3(1, 2, 3), 1), 0);
    EXPECT_TRUE(nearM(viaAxis, viaQuat));
}

TEST(MatrixTest, InvertAndSingular) {
    // Rotation, translation and an uneven scale together make sure that a shortcut valid only for
    // pure rotations, such as transposing, would fail here.
    MMatrix m = rotated(30, 40, 50);
    m.Translate(1, -2, 3, 1);
    m.SetScale(2, 0.5f, 3, 0);
    MMatrix inv = m;
    inv.Invert();
    EXPECT_TRUE(nearM(MMatrix(), m * inv));
    EXPECT_TRUE(nearM(MMatrix(), inv * m));

    // A zero scale on y makes the determinant 0. Invert must then leave the matrix exactly as it
    // was, and it returns nothing checked here that would tell the caller.
    MMatrix singular;
    singular.SetScale(1, 0, 1, 0);
    const MMatrix before = singular;
    singular.Invert();
    EXPECT_TRUE(nearM(before, singular, 0));
}

TEST(MatrixTest, LayoutAccessors) {
    // Each element holds its own flat index, so an expected value shows directly where it was read
    // from: 6 is m[1][2], as 1 * 4 + 2.
    float p[16];
    for (int i = 0; i < 16; ++i)
        p[i] = (float)i;
    MMatrix m(p);
    EXPECT_EQ(6.0f, m[6]);
    EXPECT_EQ(m.m[1][2], m[6]);
    EXPECT_EQ(m.m[2][1], m(1, 2)); // conventional row 1, column 2
    EXPECT_EQ(MVector4(4, 5, 6, 7), m.Row(1));
    EXPECT_EQ(MVector4(1, 5, 9, 13), m.Column(1));
    // A row or column index outside 0 to 3 yields (0, 0, 0, 1) instead of reading past the array.
    EXPECT_EQ(MVector4(0, 0, 0, 1), m.Row(4));
    EXPECT_EQ(MVector4(0, 0, 0, 1), m.Column(-1));
    MMatrix t;
    t.InitFromTransposed(p);
    EXPECT_EQ(m.Column(2), t.Row(2));
    MMatrix tt = m;
    tt.Transpose();
    EXPECT_TRUE(nearM(t, tt, 0));

    MMatrix s;
    s.SetRight(MVector3(1, 2, 3));
    EXPECT_EQ(MVector4(1, 2, 3, 1), s.Row(0));
    s.SetPosition(MVector4(1, 2, 3, 4));
    // The four-component form stores w as given, here 4, and does not force it to 1.
    EXPECT_EQ(MVector4(1, 2, 3, 4), s.GetPosition());
    MMatrix b;
    // The first three vectors become columns, so row 0 collects their x values 1, 4, 7. The fourth
    // is not transposed: it fills row 3, with w set to 1.
    b.InitFromTransposed(MVector3(1, 2, 3), MVector3(4, 5, 6), MVector3(7, 8, 9), MVector3(10, 11, 12));
    EXPECT_EQ(MVector4(1, 4, 7, 0), b.Row(0));
    EXPECT_EQ(MVector4(3, 6, 9, 0), b.Row(2));
    EXPECT_EQ(MVector4(10, 11, 12, 1), b.Row(3));
}

TEST(MatrixTest, LookAtPerspectiveOrtho) {
    MMatrix look;
    // Looking from x = 1 to x = 6 makes the forward direction +x, which lands in row 2. Row 0 is
    // up cross forward, (0, 0, -1), and row 3 holds the eye itself, not its negated projection as
    // in a view matrix.
    look.SetLookAt(MVector3(1, 2, 3), MVector3(6, 2, 3), MVector3(0, 1, 0));
    EXPECT_TRUE(near4(MVector4(0, 0, -1, 0), look.Row(0)));
    EXPECT_TRUE(near4(MVector4(0, 1, 0, 0), look.Row(1)));
    EXPECT_TRUE(near4(MVector4(1, 0, 0, 0), look.Row(2)));
    EXPECT_TRUE(near4(MVector4(1, 2, 3, 1), look.Row(3)));
    // The eye from the current position.
    MMatrix look2;
    look2.SetPosition(1, 2, 3);
    look2.SetLookAt(MVector3(6, 2, 3), MVector3(0, 1, 0));
    EXPECT_TRUE(nearM(look, look2, 0));

    MMatrix inf;
    // A far distance of -1 selects the infinite projection, the limit of the finite one: m[2][2]
    // tends to -1 and m[3][2] to -2 * near = -2.
    inf.SetPerspective(-1, 1, -1, 1, 1, -1);
    EXPECT_EQ(1.0f, inf.m[0][0]);
    EXPECT_EQ(-1.0f, inf.m[2][2]);
    EXPECT_EQ(-2.0f, inf.m[3][2]);
    EXPECT_EQ(-1.0f, inf.m[2][3]);
    EXPECT_EQ(0.0f, inf.m[3][3]);
    MMatrix fin;
    // With near 1 and far 3, m[2][2] is -(3 + 1) / (3 - 1) = -2 and m[3][2] is -2 * 3 * 1 / (3 -
    // 1) = -3.
    fin.SetPerspective(-1, 1, -1, 1, 1, 3);
    EXPECT_EQ(-2.0f, fin.m[2][2]);
    EXPECT_EQ(-3.0f, fin.m[3][2]);
    MMatrix fov;
    // The 90 degrees are the vertical angle: 1 / tan(45) = 1 goes to m[1][1], and dividing by the
    // aspect of 2 gives 0.5 for m[0][0].
    fov.SetPerspective(90, 2, 1, 3);
    EXPECT_NEAR(0.5f, fov.m[0][0], 1e-6f);
    EXPECT_NEAR(1.0f, fov.m[1][1], 1e-6f);

    // Left equals right, so the width to divide by is 0; the matrix must keep its former contents.
    MMatrix same = look;
    same.SetPerspective(1, 1, -1, 1, 1, 10);
    EXPECT_TRUE(nearM(look, same, 0));

    MMatrix ortho;
    // The box 0..4 by 0..2 maps to -1..1, giving scales 2 / 4 and 2 / 2 and offsets of -1. Depth
    // runs along -z: z = -1 maps to 1 - 2 = -1 and z = -3 to 3 - 2 = 1.
    ortho.SetOrtho(0, 4, 0, 2, 1, 3);
    EXPECT_EQ(0.5f, ortho.m[0][0]);
    EXPECT_EQ(1.0f, ortho.m[1][1]);
    EXPECT_EQ(-1.0f, ortho.m[2][2]);
    EXPECT_EQ(-1.0f, ortho.m[3][0]);
    EXPECT_EQ(-1.0f, ortho.m[3][1]);
    EXPECT_EQ(-2.0f, ortho.m[3][2]);
    EXPECT_EQ(1.0f, ortho.m[3][3]);
}
