/*
 * Computes distances, projections and intersections on float triples. linePlaneIntersection
 * carries the projections and plane distances. The ellipsoid tests turn the problem into the
 * ellipsoid's own axes and divide by the radii, which leaves a unit sphere, and the line test then
 * solves a quadratic. The segment tests take dist as the largest distance allowed and lower it on
 * a reported hit, so one dist can be passed through several shapes.
 */
#include "foundation/math/GeomRoutines.h"

#include "foundation/math/MathConst.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Transcendental.h"
#include "foundation/FloatBits.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const float EPS = MMath::EPSILON;

float dot3(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void sub3(float dst[3], const float a[3], const float b[3]) {
    dst[0] = a[0] - b[0];
    dst[1] = a[1] - b[1];
    dst[2] = a[2] - b[2];
}

void copy3(float dst[3], const float src[3]) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
}

// The conjugate undoes the turn of a unit quaternion. It changes its object, so a copy is used and
// q stays as it was.
void turnBy(const Quaternion& q, bool inverse, float v[3]) {
    Quaternion t = q;
    if (inverse)
        t.conjugate();
    t.rotateVector(v);
}

} // namespace

float absf(float x) {
    return std::fabs(x);
}

float vectorLength(const float v[3]) {
    float sum = v[0] * v[0];
    sum += v[1] * v[1];
    sum += v[2] * v[2];
    return (float)std::sqrt((double)sum);
}

float lengthSquared3(const float v[3]) {
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

void addVector3(float dst[3], const float a[3], const float b[3]) {
    dst[0] = a[0] + b[0];
    dst[1] = a[1] + b[1];
    dst[2] = a[2] + b[2];
}

void vectorAddScaled(float dst[3], const float a[3], const float b[3], float s) {
    dst[0] = a[0] + s * b[0];
    dst[1] = a[1] + s * b[1];
    dst[2] = a[2] + s * b[2];
}

void scaleVector3(float dst[3], const float src[3], float s) {
    dst[0] = s * src[0];
    dst[1] = s * src[1];
    dst[2] = s * src[2];
}

void normalizeVector3(float dst[3], const float src[3]) {
    const float len = vectorLength(src);
    if (len <= EPS)
        return;
    scaleVector3(dst, src, 1.0f / len);
}

void crossVector3(float dst[3], const float a[3], const float b[3]) {
    // Worked out in full before dst is written, so dst may be a or b.
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

float angleBetweenVectors(const float a[3], const float b[3]) {
    const float la = vectorLength(a), lb = vectorLength(b);
    if (la <= EPS || lb <= EPS)
        return 0;
    const float k = dot3(a, b) / (la * lb);
    // Rounding can carry the cosine slightly past 1 or -1, where acos has no answer.
    if (k >= 1.0f)
        return 0;
    if (k <= -1.0f)
        return MMath::PI_F;
    return MMath::acos(k);
}

float parseFloatBits(const char* text) {
    // 1065353216 gives 1.0. Parsing in 64 bits has room for patterns above 2147483647, those with
    // the sign bit set; a negative number wraps to the same bits.
    return FloatBits::toFloat((uint32_t)std::strtoll(text, nullptr, 10));
}

float pointToPointDistance(const float a[3], const float b[3]) {
    float d[3];
    sub3(d, a, b);
    return vectorLength(d);
}

float pointToPointDistance2(const float a[3], const float b[3]) {
    float d[3];
    sub3(d, a, b);
    return lengthSquared3(d);
}

float lineToPointDistance(const float start[3], const float dir[3], const float p[3]) {
    // This is the squared length, so a dir up to about 0.001 long counts as zero.
    const float d = dot3(dir, dir);
    if (d <= EPS)
        return 999999.0f;
    float sp[3];
    sub3(sp, p, start);
    // t counts in lengths of dir. With start at 0, dir (2, 0, 0) and p (4, 3, 0), t is 8 / 4 = 2
    // and the distance 3; for p (-4, 3, 0) t is held at 0 and the distance to the start is 5.
    float t = dot3(sp, dir) / d;
    if (t < 0)
        t = 0;
    float foot[3];
    vectorAddScaled(foot, start, dir, t);
    return pointToPointDistance(foot, p);
}

bool linePlaneIntersection(const float lp[3], const float ld[3], const float pp[3], const float n[3],
                           float out[3], float* outT) {
    const float a = dot3(ld, n);
    if (std::fabs(a) <= EPS)
        return false;
    float d[3];
    sub3(d, pp, lp);
    // The length of n cancels out, so it need not be a unit vector; t may be negative.
    const float t = dot3(d, n) / a;
    vectorAddScaled(out, lp, ld, t);
    if (outT)
        *outT = t;
    return true;
}

bool pointToLineProjection(const float p[3], const float lineStart[3], const float lineDir[3], float out[3]) {
    return linePlaneIntersection(lineStart, lineDir, p, lineDir, out, nullptr);
}

bool pointToPlaneProjection(const float p[3], const float planePoint[3], const float normal[3],
                            float out[3]) {
    return linePlaneIntersection(p, normal, planePoint, normal, out, nullptr);
}

float pointToPlaneDistance(const float p[3], const float planePoint[3], const float normal[3]) {
    float proj[3];
    if (!pointToPlaneProjection(p, planePoint, normal, proj))
        return 0;
    return pointToPointDistance(p, proj);
}

float pointToPlaneDistance2(const float p[3], const float planePoint[3], const float normal[3]) {
    float proj[3];
    if (!pointToPlaneProjection(p, planePoint, normal, proj))
        return 0;
    return pointToPointDistance2(p, proj);
}

int solveQuadraticEquation(float a, float b, float c, float* r1, float* r2) {
    if (std::fabs(a) <= EPS) {
        // Without a and b there is no root to give (the division would not
        // be a number).
        if (std::fabs(b) <= EPS)
            return 0;
        *r1 = -c / b;
        return 1;
    }
    const float d = b * b - 4 * a * c;
    if (d < 0)
        return 0;
    // A single root fills r1 and leaves r2 as the caller had it.
    if (d == 0) {
        *r1 = -b / (2 * a);
        return 1;
    }
    // r1 is the smaller root when a is positive: a = 1, b = -3, c = 2 gives 1 and 2.
    const float s = std::sqrt(d);
    *r1 = (-b - s) / (2 * a);
    *r2 = (s - b) / (2 * a);
    return 2;
}

bool sphereIntersectsSphere(const float c1[3], float r1, const float c2[3], float r2) {
    const float r = r1 + r2;
    return r * r >= pointToPointDistance2(c1, c2);
}

bool pointInsideSphere(const float p[3], const float c[3], float r) {
    return r * r >= pointToPointDistance2(p, c);
}

bool pointInsideEllipsoid(const float p[3], const float c[3], const Quaternion& q, float rx, float ry,
                          float rz) {
    float d[3];
    sub3(d, p, c);
    // Turn first, then divide, because the radii lie along the ellipsoid's own axes. None of them
    // may be zero.
    turnBy(q, true, d);
    d[0] /= rx;
    d[1] /= ry;
    d[2] /= rz;
    return lengthSquared3(d) < 1.0f;
}

bool lineEllipsoidIntersection(const float p0[3], const float* dir, const float c[3], const Quaternion& q,
                               float rx, float ry, float rz, float hit1[3], float hit2[3]) {
    float o[3], v[3] = {0, 0, 0};
    sub3(o, p0, c);
    if (dir)
        copy3(v, dir);
    turnBy(q, true, o);
    turnBy(q, true, v);
    const float r[3] = {rx, ry, rz};
    for (int i = 0; i < 3; ++i) {
        o[i] /= r[i];
        v[i] /= r[i];
    }
    float t1 = 0, t2 = 0;
    // A null dir leaves v zero, so the first two coefficients vanish and the answer is false.
    const int n = solveQuadraticEquation(dot3(v, v), 2 * dot3(v, o), dot3(o, o) - 1, &t1, &t2);
    if (n == 0)
        return false;
    vectorAddScaled(hit1, o, v, t1);
    if (n == 2)
        vectorAddScaled(hit2, o, v, t2);
    else
        copy3(hit2, hit1);
    // Undoes the mapping in reverse order: radii, turn, centre. t itself is the same in both
    // spaces.
    float* hits[2] = {hit1, hit2};
    for (float* h : hits) {
        for (int i = 0; i < 3; ++i)
            h[i] *= r[i];
        turnBy(q, false, h);
        addVector3(h, h, c);
    }
    return true;
}

bool lineSegmentIntersectsEllipsoid(const float p0[3], const float p1[3], const float c[3],
                                    const Quaternion& q, float rx, float ry, float rz, float* hit,
                                    float& dist) {
    float dir[3], h1[3], h2[3];
    // dir runs from p1 to p0, so the smaller root h1 is the crossing nearer p1, and it is tried
    // first.
    sub3(dir, p0, p1);
    if (!lineEllipsoidIntersection(p0, dir, c, q, rx, ry, rz, h1, h2))
        return false;
    const float* hs[2] = {h1, h2};
    for (const float* h : hs) {
        float a[3], b[3];
        sub3(a, p1, h);
        sub3(b, p0, h);
        // The vectors from h to the two ends point opposite ways when h lies between them; 0 puts
        // h at an end, which counts.
        if (dot3(a, b) <= 0) {
            // Without hit the answer is yes or no: dist is neither compared nor lowered.
            if (!hit)
                return true;
            const float e = pointToPointDistance(p0, h);
            if (e <= dist) {
                dist = e;
                copy3(hit, h);
                return true;
            }
            return false;
        }
    }
    return false;
}

bool directedLineSegmentIntersectSphere(const float p0[3], const float p1[3], const float c[3], float r,
                                        float* hit, float& dist) {
    if (pointInsideSphere(p1, c, r)) {
        const float e = pointToPointDistance(p0, p1);
        if (e <= dist) {
            dist = e;
            if (hit)
                copy3(hit, p1);
            return true;
        }
    }
    // A segment of no length has no direction to follow, so it stops here, after its end has been
    // tested.
    if (std::fabs(p0[0] - p1[0]) <= EPS && std::fabs(p0[1] - p1[1]) <= EPS && std::fabs(p0[2] - p1[2]) <= EPS)
        return false;
    if (pointInsideSphere(p0, c, r)) {
        dist = 0;
        if (hit)
            copy3(hit, p0);
        return true;
    }
    float seg[3], u[3], m[3];
    sub3(seg, p1, p0);
    copy3(u, seg);
    normalizeVector3(u, seg);
    sub3(m, c, p0);
    const float k = dot3(u, m);
    if (k < 0)
        return false;
    // h is the squared half chord. From (-5, 0, 0) towards a unit sphere at the origin, k is 5, h
    // is 1 - 25 + 25 = 1 and t is 4. A line that just grazes the sphere has h = 0 and counts as a
    // miss.
    const float h = r * r - dot3(m, m) + k * k;
    if (h <= 0)
        return false;
    const float t = k - std::sqrt(h);
    // The contact must not lie past p1 and must be nearer than dist, whereas the end test above
    // also accepts an equal distance.
    if (dot3(seg, seg) < t * t || !(t < dist))
        return false;
    dist = t;
    if (hit)
        vectorAddScaled(hit, p0, u, t);
    return true;
}
