#pragma once

// Key-frame tracks: a key list turned into a continuous function of time
// with three components.
//
// A KeyTrack keeps the key times and one polynomial per segment and
// component, precomputed in double precision by setKeys. evaluate finds the
// segment (the index of the last query is kept, so times that move forward
// cost one or two comparisons), evaluates it inside the key range and
// extrapolates before the first and after the last key by the start and end
// kinds (ExtrapolationKind). The trajectories of the world model and the
// animation tracks share this code.

#include <vector>

class Key;
class KeyList;

// What a track gives outside its key range.
enum ExtrapolationKind {
    EXTRAPOLATE_HOLD = 1,    // the boundary key's value
    EXTRAPOLATE_SLOPE = 2,   // along the boundary segment's slope
    EXTRAPOLATE_TANGENT = 3, // along the stored boundary tangent (cubic only)
    EXTRAPOLATE_CURVE = 4,   // the boundary segment's polynomial (cubic only)
};

class KeyTrack {
public:
    KeyTrack(float startOffset, int startKind, int endKind, float timeScale, bool normalisedParam,
             bool normaliseResult);
    KeyTrack(const KeyTrack& other) = default;
    KeyTrack& operator=(const KeyTrack&) = delete;
    virtual ~KeyTrack() = default;

    // The value at time into out[3]; false (out unchanged) when the track
    // has no keys or the extrapolation kind gives nothing.
    virtual bool evaluate(float time, float* out);
    virtual KeyTrack* clone() const = 0;

    // (Re)builds key times and segments from the list.
    void setKeys(const KeyList& keys);
    // The segment of time x (after the start offset), kept for the next query.
    int findSegment(float x);

    int getSegmentIndex() const { return segmentIndex; }
    int getNumKeys() const { return keyCount; }
    float getKeyTime(int i) const { return keyTimes[i]; }

protected:
    virtual void allocateSegments(int count) = 0;
    virtual void computeSegment(int i, const Key& k0, const Key& k1) = 0;
    // Value and slope of segment i at parameter x.
    virtual void evaluateSegment(int i, double x, float* out) const = 0;
    virtual void segmentSlope(int i, double x, float* out) const = 0;
    virtual bool extrapolate(bool atEnd, float x, float* out);
    // The parameter of segment i at the (offset) time x.
    double parameterOf(int i, float x) const;

    float startOffset;
    int segmentIndex = 0;
    int keyCount = -1;
    float timeScale;
    bool normalisedParam;
    bool normaliseResult;
    std::vector<float> keyTimes;
    int startKind;
    int endKind;
    // The value of a track of one key.
    float onlyValue[3] = {0.0f, 0.0f, 0.0f};
};
