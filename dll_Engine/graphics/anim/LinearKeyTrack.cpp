/*
 * Stores each segment as slope and intercept, so that evaluating it takes one multiplication and
 * one addition per component. The base class chooses the segment and handles times outside the
 * keys, using the slope given here when it extrapolates along it.
 */
#include "graphics/anim/LinearKeyTrack.h"

#include "graphics/anim/Key.h"
#include "graphics/anim/KeyList.h"

#include <cstddef>

LinearKeyTrack::LinearKeyTrack(const KeyList& keys, float startOffset, int startKind, int endKind,
                               float timeScale, bool normalisedParam, bool normaliseResult)
    : KeyTrack(startOffset, startKind, endKind, timeScale, normalisedParam, normaliseResult) {
    setKeys(keys);
}

void LinearKeyTrack::allocateSegments(int count) {
    lines.assign((std::size_t)count * 6, 0.0);
}

void LinearKeyTrack::computeSegment(int i, const Key& k0, const Key& k1) {
    double* l = &lines[(std::size_t)i * 6];
    const double dt = (double)k1.time - k0.time;
    for (int c = 0; c < 3; ++c) {
        const double v = k0.value[c], u = k1.value[c];
        // Keys sharing one time: the segment holds the later value.
        l[c] = dt != 0.0 ? (u - v) / dt : 0.0;
        // The intercept is the line's value at time 0, not at the first key: values 10 at 1 s and
        // 20 at 3 s give slope 5 and intercept 5, hence 15 at 2 s.
        l[3 + c] = dt != 0.0 ? v - k0.time * l[c] : u;
    }
}

void LinearKeyTrack::evaluateSegment(int i, double x, float* out) const {
    const double* l = &lines[(std::size_t)i * 6];
    for (int c = 0; c < 3; ++c)
        out[c] = (float)(l[c] * x + l[3 + c]);
}

void LinearKeyTrack::segmentSlope(int i, double, float* out) const {
    const double* l = &lines[(std::size_t)i * 6];
    for (int c = 0; c < 3; ++c)
        out[c] = (float)l[c];
}
