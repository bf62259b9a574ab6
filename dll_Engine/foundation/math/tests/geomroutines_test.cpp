/*
 * Pins the results of the geometry routines on inputs small enough to work out by hand, with most
 * of the weight on boundaries: touching surfaces, zero vectors, parallel lines and contacts beyond
 * the distance limit. Tables drive the quadratic and segment-sphere tests, while the others call
 * the routines directly. Outputs are often filled with a marker value before a call, so that a
 * routine which must leave them alone on failure is caught if it writes.
 */
#include "foundation/math/GeomRoutines.h"
#include "foundation/math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The component index in the message tells which of the three differed, since the arrays
// themselves are not printed.
void expect3(const float* expected, const float* actual, float tol = 1e-5f) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(expected[i], actual[i], tol) << "component " << i;
}

} // namespace

TEST(GeomRoutinesTest, SolveQuadratic) {
    struct Case {
        float a, b, c;
        int roots;
        float r1, r2;
    };
    // The order of two roots fits (-b - sqrt(disc)) / 2a first: for 1, -3, 2 that is (3 - 1) / 2 =
    // 1, but for -1, 3, -2 it is (-3 - 1) / -2 = 2. With a = 0 the equation is linear, 2x - 4 = 0,
    // and gives one root. A double root is counted once.
    const Case cases[] = {
        {1, -3, 2, 2, 1, 2}, {0, 2, -4, 1, 2, 0},  {1, 0, 1, 0, 0, 0},
        {1, -2, 1, 1, 1, 0}, {-1, 3, -2, 2, 2, 1}, // r1 is the smaller root only for a > 0
        {0, 0, 1, 0, 0, 0},                        // no equation left
    };
    for (const Case& c : cases) {
        float r1 = -99, r2 = -99;
        EXPECT_EQ(c.roots, solveQuadraticEquation(c.a, c.b, c.c, &r1, &r2))
            << c.a << " " << c.b << " " << c.c;
        // Only roots that exist are compared; the zeros filling the table for absent ones are not
        // expectations.
        if (c.roots >= 1) {
            EXPECT_FLOAT_EQ(c.r1, r1);
        }
        if (c.roots == 2) {
            EXPECT_FLOAT_EQ(c.r2, r2);
        }
    }
}

TEST(GeomRoutinesTest, InsideTestsAtTheSurface) {
    // The surface point lies exactly 2 from the centre along x, which equals both the sphere's
    // radius and the ellipsoid's long one. The sphere test counts it as inside, the ellipsoid test
    // does not.
    const float c[3] = {1, 1, 1}, surface[3] = {3, 1, 1}, inside[3] = {2.9f, 1, 1};
    EXPECT_TRUE(pointInsideSphere(surface, c, 2));
    EXPECT_FALSE(pointInsideEllipsoid(surface, c, Quaternion(), 2, 1, 1));
    EXPECT_TRUE(pointInsideEllipsoid(inside, c, Quaternion(), 2, 1, 1));
    // Turned a quarter about z, the long axis runs along y.
    const Quaternion qz(std::cos(0.7853982f), 0, 0, std::sin(0.7853982f));
    const float alongY[3] = {1, 2.9f, 1};
    EXPECT_TRUE(pointInsideEllipsoid(alongY, c, qz, 2, 1, 1));
    // After the turn the x direction has radius 1, so an offset of 1.9 that was inside before is
    // now outside.
    EXPECT_FALSE(pointInsideEllipsoid(inside, c, qz, 2, 1, 1));

    const float far[3] = {4, 1, 1};
    // The centres are 3 apart: radii 1 + 2 just touch and count as intersecting, 1 + 1.9 fall
    // short.
    EXPECT_TRUE(sphereIntersectsSphere(c, 1, far, 2));
    EXPECT_FALSE(sphereIntersectsSphere(c, 1, far, 1.9f));
}

TEST(GeomRoutinesTest, SegmentAgainstSphere) {
    const float c[3] = {0, 0, 0};
    struct Case {
        const char* name;
        float p0[3], p1[3];
        float distIn;
        bool result;
        float hit[3], dist;
    };
    // The sphere has radius 1 at the origin. A segment that starts inside hits at its start with
    // distance 0; one that ends inside reports its end point, 5.5 away, and not the entry at x =
    // -1. A crossing reports the entry, 5 - 1 = 4 away. In the failing rows hit stays 9, 9, 9 and
    // dist keeps its input value.
    const Case cases[] = {
        {"starts inside", {0.5f, 0, 0}, {5, 0, 0}, 100, true, {0.5f, 0, 0}, 0},
        {"ends inside, entering earlier", {-5, 0, 0}, {0.5f, 0, 0}, 100, true, {0.5f, 0, 0}, 5.5f},
        {"ends inside beyond dist, starts outside", {-5, 0, 0}, {0.5f, 0, 0}, 3, false, {9, 9, 9}, 3},
        {"crossing", {-5, 0, 0}, {5, 0, 0}, 100, true, {-1, 0, 0}, 4},
        {"contact beyond dist", {-5, 0, 0}, {5, 0, 0}, 3.5f, false, {9, 9, 9}, 3.5f},
        {"stops short", {-5, 0, 0}, {-2, 0, 0}, 100, false, {9, 9, 9}, 100},
        {"centre behind", {2, 0, 0}, {5, 0, 0}, 100, false, {9, 9, 9}, 100},
        {"misses", {-5, 2, 0}, {5, 2, 0}, 100, false, {9, 9, 9}, 100},
        {"a point outside", {3, 0, 0}, {3, 0, 0}, 100, false, {9, 9, 9}, 100},
    };
    for (const Case& k : cases) {
        float hit[3] = {9, 9, 9};
        // dist goes in as the farthest contact accepted and comes out as the distance of the
        // contact found.
        float dist = k.distIn;
        EXPECT_EQ(k.result, directedLineSegmentIntersectSphere(k.p0, k.p1, c, 1, hit, dist)) << k.name;
        EXPECT_FLOAT_EQ(k.dist, dist) << k.name;
        expect3(k.hit, hit);
    }
}

TEST(GeomRoutinesTest, LinesAndEllipsoids) {
    const float start[3] = {0, 0, 0}, dirX[3] = {2, 0, 0}, zero[3] = {0, 0, 0};
    const float side[3] = {3, 4, 0}, behind[3] = {-3, 4, 0};
    // A zero direction defines no line, and the routine answers with this fixed large value.
    EXPECT_FLOAT_EQ(999999.0f, lineToPointDistance(start, zero, side));
    // The direction has length 2, yet the distance is the true 4, so callers need not normalize
    // it.
    EXPECT_FLOAT_EQ(4.0f, lineToPointDistance(start, dirX, side));
    // The line begins at start: a point behind it is measured to start itself, sqrt(9 + 16) = 5,
    // not to the extended line, which would give 4.
    EXPECT_FLOAT_EQ(5.0f, lineToPointDistance(start, dirX, behind));

    const float n[3] = {0, 1, 0}, pp[3] = {0, 2, 0}, lp[3] = {1, 5, 1}, up[3] = {0, 1, 0};
    float out[3] = {7, 7, 7}, t = 0;
    EXPECT_TRUE(linePlaneIntersection(lp, up, pp, n, out, &t));
    // From y = 5 to the plane y = 2 along (0, 1, 0) takes t = 2 - 5 = -3.
    EXPECT_FLOAT_EQ(-3.0f, t); // the whole line counts
    const float onPlane[3] = {1, 2, 1};
    expect3(onPlane, out);
    EXPECT_FALSE(linePlaneIntersection(lp, dirX, pp, n, out, &t));
    EXPECT_FLOAT_EQ(3.0f, pointToPlaneDistance(lp, pp, n));
    EXPECT_FLOAT_EQ(9.0f, pointToPlaneDistance2(lp, pp, n));

    // Ellipsoid with radii 2, 1, 1 at the origin, turned a quarter about z.
    const Quaternion qz(std::cos(0.7853982f), 0, 0, std::sin(0.7853982f));
    const float c[3] = {0, 0, 0}, p0[3] = {0, -5, 0}, dirY[3] = {0, 1, 0};
    float h1[3], h2[3];
    // The turn lays the radius of 2 along y, so the line meets the surface at y = -2 and y = 2. h1
    // gets the point met first along the direction.
    ASSERT_TRUE(lineEllipsoidIntersection(p0, dirY, c, qz, 2, 1, 1, h1, h2));
    const float top[3] = {0, 2, 0}, bottom[3] = {0, -2, 0};
    expect3(bottom, h1);
    expect3(top, h2);
    const float offLine[3] = {0, 0, 5};
    // The line runs at z = 5, far outside the radius of 1 there.
    EXPECT_FALSE(lineEllipsoidIntersection(offLine, dirY, c, qz, 2, 1, 1, h1, h2));
    EXPECT_FALSE(lineEllipsoidIntersection(p0, nullptr, c, qz, 2, 1, 1, h1, h2));

    // Along the segment from p0 to p1 the first point looked at is the far
    // contact; it is taken when no farther than dist.
    const float s0[3] = {0, -5, 0}, s1[3] = {0, 5, 0};
    float hit[3] = {9, 9, 9}, dist = 100;
    EXPECT_TRUE(lineSegmentIntersectsEllipsoid(s0, s1, c, qz, 2, 1, 1, hit, dist));
    EXPECT_FLOAT_EQ(7.0f, dist);
    expect3(top, hit);
    // The far contact is 7 away, past this limit of 5. The next call has the same limit but passes
    // no hit pointer, and succeeds.
    dist = 5;
    EXPECT_FALSE(lineSegmentIntersectsEllipsoid(s0, s1, c, qz, 2, 1, 1, hit, dist));
    EXPECT_TRUE(lineSegmentIntersectsEllipsoid(s0, s1, c, qz, 2, 1, 1, nullptr, dist));
    const float short1[3] = {0, -4, 0};
    // The segment stops at y = -4, before the surface at y = -2.
    EXPECT_FALSE(lineSegmentIntersectsEllipsoid(s0, short1, c, qz, 2, 1, 1, hit, dist));
}

TEST(GeomRoutinesTest, SmallRoutines) {
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, negX[3] = {-2, 0, 0}, zero[3] = {0, 0, 0};
    float out[3];
    crossVector3(out, x, y);
    const float z[3] = {0, 0, 1};
    expect3(z, out);
    EXPECT_FLOAT_EQ(1.5707964f, angleBetweenVectors(x, y));
    // The second vector has length 2, so the lengths must be divided out before the arc cosine.
    EXPECT_FLOAT_EQ(3.1415927f, angleBetweenVectors(x, negX));
    // A zero vector has no direction; the angle is 0 by convention, not NaN.
    EXPECT_FLOAT_EQ(0.0f, angleBetweenVectors(x, zero));
    float kept[3] = {5, 5, 5};
    // Normalizing a zero vector leaves the destination as it was.
    normalizeVector3(kept, zero);
    const float five[3] = {5, 5, 5};
    expect3(five, kept);
    normalizeVector3(kept, negX);
    const float unitNegX[3] = {-1, 0, 0};
    expect3(unitNegX, kept);
    // The text is the decimal form of a signed 32-bit integer whose bits are the float's:
    // -1082130432 is 0xBF800000, which is -1.0f.
    EXPECT_EQ(-1.0f, parseFloatBits("-1082130432"));
    EXPECT_EQ(0.5f, parseFloatBits("1056964608"));
    float sum[3];
    vectorAddScaled(sum, x, y, 3);
    const float expected[3] = {1, 3, 0};
    expect3(expected, sum);
    const float p345[3] = {3, 4, 0};
    EXPECT_FLOAT_EQ(5.0f, pointToPointDistance(zero, p345));
    EXPECT_FLOAT_EQ(25.0f, pointToPointDistance2(zero, p345));
}
