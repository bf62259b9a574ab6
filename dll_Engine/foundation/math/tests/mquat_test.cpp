#include "foundation/math/MMatrix.h"
#include "foundation/math/MQuat.h"
#include "MathTestUtil.h"

using namespace MMath;

namespace {
MQuat about(float deg, const MVector3& axis) {
    return MQuat().FromDegAngleAndAxis(deg, axis, 1);
}
} // namespace

TEST(MQuatTest, NormalizeCases) {
    struct Case {
        MQuat in, out;
        int result;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 1}, 0},
        {{0, 0, 0, 0.9999999f}, {0, 0, 0, 0.9999999f}, 1},
        {{0, 0, 0, 2}, {0, 0, 0, 1}, 1},
        {{0, 3, 0, 4}, {0, 0.6f, 0, 0.8f}, 1},
    };
    for (const Case& c : cases) {
        MQuat q = c.in;
        EXPECT_EQ(c.result, q.Normalize()) << c.in;
        EXPECT_TRUE(nearQ(c.out, q, 1e-7f)) << c.in;
    }
}

TEST(MQuatTest, MatrixRoundTripAndXform) {
    const MQuat cases[] = {
        MQuat(),
        about(90, {0, 0, 1}),
        about(180, {1, 0, 0}),
        about(180, {0, 1, 0}),
        about(180, {0, 0, 1}),
        about(200, {1, -2, 0.5f}),
        about(33, {3, 1, 2}),
    };
    const MVector3 v(0.3f, -1.2f, 2.0f);
    for (const MQuat& q : cases) {
        MMatrix m;
        q.ToMatrix(m);
        EXPECT_TRUE(sameTurn(q, MQuat().FromMatrix(m))) << q;
        EXPECT_TRUE(near3(v * m, q.Xform(v))) << q;
        EXPECT_TRUE(near3(v, q.InvXform(q.Xform(v)))) << q;
    }
    // ToMatrix leaves the fourth components of the first three rows alone.
    MMatrix m;
    m.m[0][3] = 5;
    MQuat().ToMatrix(m);
    EXPECT_EQ(5.0f, m.m[0][3]);
}

TEST(MQuatTest, ProductsAnglesAndEuler) {
    const MQuat qz = about(90, {0, 0, 1});
    EXPECT_TRUE(near3(MVector3(0, 1, 0), qz.Xform(MVector3(1, 0, 0))));
    EXPECT_TRUE(near3(MVector3(0, 0, 1), qz.Axis()));
    EXPECT_NEAR(90.0f, qz.DegAngle(), 1e-4f);
    EXPECT_NEAR(1.5707964f, qz.RadAngle(), 1e-6f);
    EXPECT_EQ(MVector3(0, 1, 0), MQuat().Axis());

    // a (x) b turns by b first.
    const MQuat qx = about(90, {1, 0, 0});
    MQuat ab;
    ab.Mult(qz, qx);
    EXPECT_TRUE(near3(qz.Xform(qx.Xform(MVector3(0, 1, 0))), ab.Xform(MVector3(0, 1, 0))));
    MQuat pre = qx, post = qx;
    pre.Mult(qz, 1);
    post.Mult(qz, 2);
    EXPECT_TRUE(nearQ(ab, pre));
    MQuat expectPost;
    expectPost.Mult(qx, qz);
    EXPECT_TRUE(nearQ(expectPost, post));

    // Euler: a about z, b about y, c about x, x acting first.
    MQuat e = MQuat().FromEulerDeg(30, 40, 50);
    MQuat expect = about(30, {0, 0, 1});
    expect.Postmult(about(40, {0, 1, 0}));
    expect.Postmult(about(50, {1, 0, 0}));
    EXPECT_TRUE(nearQ(expect, e));

    // Storage orders of the two quaternion classes.
    const Quaternion old = MQuat(1, 2, 3, 4);
    EXPECT_EQ(4.0f, old.w);
    EXPECT_EQ(1.0f, old.x);
    EXPECT_EQ(MQuat(1, 2, 3, 4), MQuat(old));

    // Derivative under a body-frame turn about z at 2 rad/s.
    MQuat d;
    d.Deriv(MQuat(), MVector3(0, 0, 2));
    EXPECT_TRUE(nearQ(MQuat(0, 0, 1, 0), d));
}

TEST(MQuatTest, Slerp) {
    const MQuat a = about(0, {0, 0, 1}), b = about(90, {0, 0, 1});
    struct Case {
        float t;
        MQuat expected;
    };
    const Case cases[] = {
        {-1, a}, {0, a}, {0.5f, about(45, {0, 0, 1})}, {1, b}, {2, b},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(nearQ(c.expected, MQuat().Slerp(a, b, c.t))) << c.t;

    // a against -a: the negated copy of a equals b, so the result is b, the
    // same turn as a.
    const MQuat q = about(70, {1, 2, 3});
    const MQuat r = MQuat().Slerp(q, -q, 0.5f);
    EXPECT_TRUE(nearQ(-q, r));
    // Near each other: the linear blend.
    const MQuat c = about(10, {0, 1, 0});
    EXPECT_TRUE(nearQ(about(5, {0, 1, 0}), MQuat().Slerp(MQuat(), c, 0.5f), 1e-4f));
}

TEST(MQuatTest, FromDirection) {
    struct Case {
        MVector3 dir, up, upTurnsTo;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 0, 1}},
        {{1, 0, 0}, {0, 1, 0}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {1, 0, 0}},
        {{0, 3, 4}, {0, 1, 0}, {0, 0.8f, -0.6f}},
        // The turned +y opposite the wanted up: a half roll about dir.
        {{1, 0, 0}, {0, -1, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        const MQuat q = MQuat().FromDirection(c.dir, c.up);
        EXPECT_NEAR(1.0f, q.GetMagnitude(), 1e-5f) << c.dir;
        EXPECT_TRUE(near3(c.dir.Normalized(), q.Xform(MVector3(0, 0, 1)))) << c.dir;
        EXPECT_TRUE(near3(c.upTurnsTo, q.Xform(MVector3(0, 1, 0)))) << c.dir << " up " << c.up;
    }
    // Straight back: the half turn about y whatever up is.
    const MQuat back = MQuat().FromDirection(MVector3(0, 0, -1), MVector3(1, 0, 0));
    EXPECT_TRUE(nearQ(MQuat(0, 1, 0, 0), back));
    EXPECT_EQ(MQuat(), MQuat().FromDirection(MVector3(0, 0, 5), MVector3(1, 0, 0)));
    EXPECT_EQ(MQuat(), MQuat().FromDirection(MVector3(0, 0, 0)));
}
