/*
 * Builds one cubic polynomial per segment and component from the values and tangents of
 * neighbouring keys, and evaluates it for the base class. The base class picks the segment and
 * converts time to the segment's parameter; the coefficients are computed for that same parameter,
 * so the two must agree. Beyond the key range the tangent and curve kinds are handled here and the
 * others by the base class.
 */
#include "graphics/anim/CubicKeyTrack.h"

#include "graphics/anim/CubicKey.h"
#include "graphics/anim/CubicKeyList.h"

#include <cstddef>

CubicKeyTrack::CubicKeyTrack(const CubicKeyList& keys, float startOffset, int startKind, int endKind,
                             float timeScale, bool normalisedParam, bool normaliseResult)
    : KeyTrack(startOffset, startKind, endKind, timeScale, normalisedParam, normaliseResult) {
    const int n = keys.getNumKeys();
    const CubicKey* first = keys.getCubicKey(0);
    const CubicKey* last = keys.getCubicKey(n - 1);
    for (int c = 0; c < 3; ++c) {
        if (startKind == EXTRAPOLATE_TANGENT && first)
            startTangent[c] = first->inTangent[c];
        if (endKind == EXTRAPOLATE_TANGENT && last)
            endTangent[c] = last->outTangent[c];
    }
    // This has to run in this constructor's body: setKeys calls virtual methods that are still
    // pure while the base constructor runs.
    setKeys(keys);
}

void CubicKeyTrack::allocateSegments(int count) {
    coefficients.assign((std::size_t)count * 12, 0.0);
}

void CubicKeyTrack::computeSegment(int i, const Key& k0, const Key& k1) {
    const CubicKey* a = dynamic_cast<const CubicKey*>(&k0);
    const CubicKey* b = dynamic_cast<const CubicKey*>(&k1);
    const double scale = timeScale;
    // The segment's parameter runs from m to o and has length d. Keys at 2 s and 5 s with scale 1
    // give m = 2, o = 5, d = 3; normalised they give 0, 1, 1.
    const double d = normalisedParam ? scale : ((double)k1.time - k0.time) * scale;
    const double m = normalisedParam ? 0.0 : (double)k0.time * scale;
    const double o = normalisedParam ? scale : (double)k1.time * scale;
    double* s = &coefficients[(std::size_t)i * 12];
    for (int c = 0; c < 3; ++c, s += 4) {
        const double v = k0.value[c], u = k1.value[c];
        const double A = a ? a->outTangent[c] : 0.0;
        const double B = b ? b->inTangent[c] : 0.0;
        if (b && b->inKind == NOT_USED) {
            s[3] = s[2] = 0.0;
            s[1] = A;
            s[0] = v - m * A;
        } else if (d == 0.0) {
            // Keys sharing one time: the segment holds the later value.
            s[3] = s[2] = s[1] = 0.0;
            s[0] = u;
        } else {
            // The order matters, as each coefficient uses those found before it. With m = 0, o = d
            // = 1, values 0 and 1 and flat tangents, this gives -2, 3, 0, 0, which is 3x² - 2x³.
            s[3] = (d * (A + B) + 2.0 * (v - u)) / (d * d * d);
            s[2] = (B - A - 3.0 * d * (m + o) * s[3]) / (2.0 * d);
            s[1] = A - m * (3.0 * m * s[3] + 2.0 * s[2]);
            s[0] = v - m * (m * (m * s[3] + s[2]) + s[1]);
        }
    }
}

void CubicKeyTrack::evaluateSegment(int i, double x, float* out) const {
    const double* s = &coefficients[(std::size_t)i * 12];
    for (int c = 0; c < 3; ++c, s += 4)
        out[c] = (float)(((s[3] * x + s[2]) * x + s[1]) * x + s[0]);
}

void CubicKeyTrack::segmentSlope(int i, double x, float* out) const {
    const double* s = &coefficients[(std::size_t)i * 12];
    for (int c = 0; c < 3; ++c, s += 4)
        out[c] = (float)((3.0 * s[3] * x + 2.0 * s[2]) * x + s[1]);
}

bool CubicKeyTrack::extrapolate(bool atEnd, float x, float* out) {
    const int kind = atEnd ? endKind : startKind;
    const int segment = atEnd ? keyCount - 2 : 0;
    if (kind == EXTRAPOLATE_TANGENT) {
        const float k = atEnd ? keyTimes[keyCount - 1] : keyTimes[0];
        const float* tangent = atEnd ? endTangent : startTangent;
        // The line starts from the segment's own value at the boundary, so it also joins on to a
        // ray that ignores the last key's value.
        evaluateSegment(segment, parameterOf(segment, k), out);
        for (int c = 0; c < 3; ++c)
            out[c] += (x - k) * tangent[c];
        return true;
    }
    if (kind == EXTRAPOLATE_CURVE) {
        // The parameter lies outside the segment here, so the polynomial simply runs on.
        evaluateSegment(segment, parameterOf(segment, x), out);
        return true;
    }
    return KeyTrack::extrapolate(atEnd, x, out);
}
