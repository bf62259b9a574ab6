/*
 * Checks planes kept as a normal and a distance d, where a point p lies on the plane when normal ·
 * p equals d. Planes are built from three points, from four numbers, or from a normal and d, and
 * then measured, shifted, flipped and intersected with rays and other planes. Expected values come
 * from axis-aligned planes, so each can be worked out by hand. The last test covers two line
 * helpers that use no plane.
 */
#include "foundation/math/MGeometry.h"
#include "foundation/math/MPlane.h"
#include "MathTestUtil.h"

using namespace MMath;

TEST(PlaneTest, ThreePointsAndDistances) {
    MPlane p;
    // The order of the points fixes the side the normal faces: it is (third - first) x (second -
    // first), here (0, 0, 1) x (1, 0, 0) = (0, 1, 0).
    EXPECT_EQ(1, p.Init(MVector3(0, 2, 0), MVector3(1, 2, 0), MVector3(0, 2, 1)));
    EXPECT_TRUE(near3(MVector3(0, 1, 0), p.normal));
    EXPECT_FLOAT_EQ(2.0f, p.d);
    EXPECT_FLOAT_EQ(3.0f, p.Dist(MVector3(7, 5, 7)));
    EXPECT_FLOAT_EQ(-3.0f, p.Dist(MVector3(7, -1, 7)));
    EXPECT_TRUE(near3(MVector3(7, 2, 7), p.Project(MVector3(7, 5, 7))));

    struct Tol {
        float y, expected;
    };
    // With a tolerance of 1 the distance shrinks towards zero by 1 and is 0 inside the band: y = 5
    // is 3 away and gives 2, y = 2.5 is 0.5 away and gives 0.
    for (const Tol& t : {Tol{5, 2}, Tol{-1, -2}, Tol{2.5f, 0}, Tol{1.5f, 0}})
        EXPECT_FLOAT_EQ(t.expected, p.Dist(MVector3(0, t.y, 0), 1)) << t.y;

    // Collinear points: the raw cross product stays, d is unchanged.
    MPlane q(MVector3(9, 9, 9), 4);
    EXPECT_EQ(0, q.Init(MVector3(0, 0, 0), MVector3(1, 1, 1), MVector3(2, 2, 2)));
    EXPECT_EQ(MVector3(0, 0, 0), q.normal);
    EXPECT_EQ(4.0f, q.d);

    // The four numbers are read as x, y, z, w of ax + by + cz + w = 0, so d is -w: -3 becomes 3.
    EXPECT_EQ(1, q.Init(MVector4(0, 0, 1, -3)));
    EXPECT_EQ(3.0f, q.d);
    // Adding a vector moves the plane by the vector's part along the normal: 3 + 2 = 5, and 3 - 2
    // = 1 for the subtraction.
    EXPECT_FLOAT_EQ(5.0f, (q + MVector3(0, 0, 2)).d);
    EXPECT_FLOAT_EQ(1.0f, (q - MVector3(0, 0, 2)).d);
    EXPECT_EQ(MVector3(0, 0, -1), (-q).normal);
}

TEST(PlaneTest, RayIntersection) {
    const MPlane p(MVector3(0, 1, 0), 2);
    struct Case {
        MVector3 origin, dir;
        int result;
        MVector3 out;
    };
    // A miss must leave the output alone, which this unlikely start value makes visible.
    const MVector3 untouched(-7, -7, -7);
    // The last ray comes from behind with a direction of length 2: t = (2 - -2) / 2 = 2 and y = -2
    // + 2 * 2 = 2, so directions need not be unit length.
    const Case cases[] = {
        {{1, 5, 1}, {0, -1, 0}, 1, {1, 2, 1}}, {{1, 5, 1}, {0, 1, 0}, 0, untouched}, // pointing away
        {{1, 5, 1}, {1, 0, 0}, 0, untouched},                                        // parallel
        {{3, 2, 3}, {0, -1, 0}, 1, {3, 2, 3}},                                       // starting on the plane
        {{0, -2, 0}, {0, 2, 0}, 1, {0, 2, 0}},
    };
    for (const Case& c : cases) {
        MVector3 out = untouched;
        EXPECT_EQ(c.result, p.Intersect(c.origin, c.dir, out)) << c.origin << c.dir;
        EXPECT_TRUE(near3(c.out, out)) << c.origin << c.dir;
    }
}

TEST(PlaneTest, TwoPlanesAndAxes) {
    const MPlane a(MVector3(1, 0, 0), 2), b(MVector3(0, 1, 0), 3);
    MVector3 out;
    EXPECT_EQ(1, a.Intersect(b, out));
    EXPECT_TRUE(near3(MVector3(2, 3, 0), out));
    // Parallel planes share no line, so the call reports 0.
    EXPECT_EQ(0, a.Intersect(MPlane(MVector3(1, 0, 0), 5), out));

    const MPlane tilted(MVector3(0.6f, 0.8f, 0), 0);
    MVector3 u, v;
    tilted.Find2PlaneAxis(u, v);
    EXPECT_TRUE(near3(MVector3(0, 0, 1), u));
    EXPECT_NEAR(0.0f, u.Dot(tilted.normal), 1e-6f);
    EXPECT_NEAR(0.0f, v.Dot(tilted.normal), 1e-6f);
    EXPECT_NEAR(0.0f, v.Dot(u), 1e-6f);
    EXPECT_NEAR(1.0f, v.Length(), 1e-6f);
}

TEST(PlaneTest, GeometryHelpers) {
    // Distance from the line measured in x-y; the result lies towards b.
    EXPECT_TRUE(near3(MVector3(3, 0, 0), MGeometry::ProjectPointOnLine(MVector3(3, 4, 0), MVector3(0, 0, 0),
                                                                       MVector3(10, 0, 0))));
    // This point projects 3 behind the first end, yet the expected result is 3 in front of it:
    // only the length of the offset counts.
    EXPECT_TRUE(near3(MVector3(3, 0, 0), MGeometry::ProjectPointOnLine(MVector3(-3, 4, 0), MVector3(0, 0, 0),
                                                                       MVector3(10, 0, 0))));
    EXPECT_TRUE(near3(MVector3(0, 0, 0), MGeometry::ProjectPointOnLine(MVector3(0, 0, 0), MVector3(0, 0, 0),
                                                                       MVector3(1, 1, 0))));
    EXPECT_FLOAT_EQ(0.0f,
                    MGeometry::CosOfAngleBetweenTwoLines(MVector3(), MVector3(1, 0, 0), MVector3(0, 2, 0)));
    EXPECT_FLOAT_EQ(-1.0f,
                    MGeometry::CosOfAngleBetweenTwoLines(MVector3(), MVector3(1, 0, 0), MVector3(-3, 0, 0)));
    // With two points equal one line has no direction; the cosine is then 0 instead of the result
    // of dividing by a zero length.
    EXPECT_FLOAT_EQ(0.0f, MGeometry::CosOfAngleBetweenTwoLines(MVector3(), MVector3(), MVector3(-3, 0, 0)));
}
