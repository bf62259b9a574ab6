/*
 * Finds the segment for a time and leaves its polynomial to the derived class. setKeys must come
 * first; it stores the key times and has the derived class compute each segment from two
 * neighbouring keys. A query subtracts the start offset, looks up the segment, and then evaluates
 * it or extrapolates, normalising the result if asked. Queries change the remembered segment, so
 * even a lookup modifies the track.
 */
#include "graphics/anim/KeyTrack.h"

#include "graphics/anim/Key.h"
#include "graphics/anim/KeyList.h"

#include <cmath>

KeyTrack::KeyTrack(float startOffset, int startKind, int endKind, float timeScale, bool normalisedParam,
                   bool normaliseResult)
    : startOffset(startOffset), timeScale(timeScale), normalisedParam(normalisedParam),
      normaliseResult(normaliseResult), startKind(startKind), endKind(endKind) {}

void KeyTrack::setKeys(const KeyList& keys) {
    const int n = keys.getNumKeys();
    // keyCount starts at -1, so the first call allocates even for an empty list. With an unchanged
    // count the storage is reused and only its contents are replaced.
    if (n != keyCount) {
        keyCount = n;
        keyTimes.assign(n, 0.0f);
        allocateSegments(n > 1 ? n - 1 : 0);
        segmentIndex = 0;
    }
    for (int i = 0; i < n; ++i)
        keyTimes[i] = keys.keys[i]->time;
    for (int c = 0; c < 3; ++c)
        onlyValue[c] = n > 0 ? keys.keys[0]->value[c] : 0.0f;
    for (int i = 0; i + 1 < n; ++i)
        computeSegment(i, *keys.keys[i], *keys.keys[i + 1]);
}

int KeyTrack::findSegment(float x) {
    const int n = keyCount;
    if (n < 2)
        return segmentIndex = 0;
    const float* t = keyTimes.data();
    int i = segmentIndex;
    if (i < 0 || i > n - 2)
        i = 0;
    // With keys at 0, 1, 2, 3 and segment 1 remembered, 1.5 stays, 2.5 moves on to segment 2, and
    // 0.5 falls through to the scan. A time exactly on an inner key belongs to the segment that
    // starts there.
    if (!(i != 0 && t[i] > x)) {
        // The test for the last segment also keeps t[i + 2] below within the array.
        if (i == n - 2 || x < t[i + 1])
            return segmentIndex = i;
        if (x < t[i + 2])
            return segmentIndex = i + 1;
    }
    for (int j = 1; j <= n - 2; ++j)
        if (x < t[j])
            return segmentIndex = j - 1;
    // Times past the last key get the last segment, and times before the first get segment 0;
    // evaluate relies on both.
    return segmentIndex = n - 2;
}

double KeyTrack::parameterOf(int i, float x) const {
    if (!normalisedParam)
        return (double)x * timeScale;
    const float length = keyTimes[i + 1] - keyTimes[i];
    // Keys at 2 and 6 put time 3 at 0.25, before scaling.
    const double u = length != 0.0f ? (double)(x - keyTimes[i]) / length : 0.0;
    return u * timeScale;
}

bool KeyTrack::evaluate(float time, float* out) {
    const int n = keyCount;
    if (n <= 0)
        return false;
    bool result = true;
    if (n == 1) {
        for (int c = 0; c < 3; ++c)
            out[c] = onlyValue[c];
    } else {
        const float x = time - startOffset;
        const int i = findSegment(x);
        // Strict comparisons leave the boundary keys themselves to the segment. With two keys
        // segment 0 is both first and last, so both ends are tested.
        if (i == 0 && x < keyTimes[0])
            result = extrapolate(false, x, out);
        else if (i == n - 2 && x > keyTimes[n - 1])
            result = extrapolate(true, x, out);
        else
            evaluateSegment(i, parameterOf(i, x), out);
    }
    if (result && normaliseResult) {
        const float l2 = out[0] * out[0] + out[1] * out[1] + out[2] * out[2];
        // A vector this close to zero has no usable direction and is left as it is.
        if (std::fabs(l2) > 1e-6f) {
            const float l = std::sqrt(l2);
            for (int c = 0; c < 3; ++c)
                out[c] /= l;
        }
    }
    return result;
}

bool KeyTrack::extrapolate(bool atEnd, float x, float* out) {
    const int segment = atEnd ? keyCount - 2 : 0;
    const float k = atEnd ? keyTimes[keyCount - 1] : keyTimes[0];
    // The boundary key's place in its segment's own parameter.
    const double at = parameterOf(segment, k);
    switch (atEnd ? endKind : startKind) {
    case EXTRAPOLATE_HOLD:
        evaluateSegment(segment, at, out);
        return true;
    case EXTRAPOLATE_SLOPE: {
        float s[3];
        evaluateSegment(segment, at, out);
        segmentSlope(segment, at, s);
        for (int c = 0; c < 3; ++c)
            out[c] += (x - k) * s[c];
        return true;
    }
    default:
        return false;
    }
}
