#pragma once

// Routines on plain float triples (x, y, z): distances, projections,
// intersections and sphere tests. They keep no state.

class Quaternion;

float absf(float x);
float vectorLength(const float v[3]);
float lengthSquared3(const float v[3]);
void addVector3(float dst[3], const float a[3], const float b[3]);
// dst = a + s b
void vectorAddScaled(float dst[3], const float a[3], const float b[3], float s);
void scaleVector3(float dst[3], const float src[3], float s);
// dst is left unchanged when src is no longer than 1e-6.
void normalizeVector3(float dst[3], const float src[3]);
// The conventional right-handed a x b.
void crossVector3(float dst[3], const float a[3], const float b[3]);
// Radians; 0 when either vector is no longer than 1e-6.
float angleBetweenVectors(const float a[3], const float b[3]);
// The float whose bit pattern is the decimal integer in text.
float parseFloatBits(const char* text);

float pointToPointDistance(const float a[3], const float b[3]);
float pointToPointDistance2(const float a[3], const float b[3]);
// Distance from p to the ray start + t dir, t >= 0; 999999.0 for a zero dir.
float lineToPointDistance(const float start[3], const float dir[3], const float p[3]);
// Where the whole line meets the plane; false (out untouched) when parallel.
bool linePlaneIntersection(const float linePoint[3], const float lineDir[3], const float planePoint[3],
                           const float normal[3], float out[3], float* outT);
bool pointToLineProjection(const float p[3], const float lineStart[3], const float lineDir[3], float out[3]);
bool pointToPlaneProjection(const float p[3], const float planePoint[3], const float normal[3], float out[3]);
// 0 for a degenerate normal.
float pointToPlaneDistance(const float p[3], const float planePoint[3], const float normal[3]);
float pointToPlaneDistance2(const float p[3], const float planePoint[3], const float normal[3]);
// The number of real roots of a t^2 + b t + c = 0 in r1, r2. With a and b
// both near zero there is no usable root and the answer is 0.
int solveQuadraticEquation(float a, float b, float c, float* r1, float* r2);
// Touching counts.
bool sphereIntersectsSphere(const float c1[3], float r1, const float c2[3], float r2);
// The surface counts as inside.
bool pointInsideSphere(const float p[3], const float c[3], float r);
// The surface counts as outside.
bool pointInsideEllipsoid(const float p[3], const float c[3], const Quaternion& q, float rx, float ry,
                          float rz);
// The two points where the line through p0 along dir (null: zero) meets the
// ellipsoid; with one root both are the same point.
bool lineEllipsoidIntersection(const float p0[3], const float* dir, const float c[3], const Quaternion& q,
                               float rx, float ry, float rz, float hit1[3], float hit2[3]);
// A contact on the segment p0-p1 no farther from p0 than dist; lowers dist.
bool lineSegmentIntersectsEllipsoid(const float p0[3], const float p1[3], const float c[3],
                                    const Quaternion& q, float rx, float ry, float rz, float* hit,
                                    float& dist);
// The first contact of the segment from p0 to p1 with the sphere, for a caller
// that keeps the nearest contact in dist.
bool directedLineSegmentIntersectSphere(const float p0[3], const float p1[3], const float c[3], float r,
                                        float* hit, float& dist);
