#pragma once

#include "foundation/TRecycled.h"

class AnimTrack;
class Quaternion;

// The animated offset of one bone (or physics sector): up to three tracks
// (translation, rotation, scale; owned, each may be null) and a clock.
//
// The clock counts ticks and the time is derived from that count, so it
// never drifts from the number of ticks played however long it runs.
class BoneAnimation : public TRecycled<BoneAnimation> {
public:
    // Takes the tracks.
    BoneAnimation(AnimTrack* translation, AnimTrack* rotation, AnimTrack* scale);
    // Copies time and speed, clones the tracks.
    BoneAnimation(const BoneAnimation& other);
    BoneAnimation& operator=(const BoneAnimation&) = delete;
    ~BoneAnimation();

    // The tracks restore their first keys (when the bone starts it).
    void reset();
    // Adds the offset at the current time to the local pose (p += q t,
    // q := q r, s := s c), then one tick passes.
    void evaluate(float* p, Quaternion* q, float* s);
    // Blends from source at weight w (seconds since the fade began, one
    // second long) into the local pose; both clocks advance one tick. True
    // when the fade is done (no source, or w >= 1).
    bool crossFade(BoneAnimation* source, float w, float* p, Quaternion* q, float* s);

    float getTime() const { return time; }
    int getTicks() const { return ticks; }
    // Restarts the clock at 0.
    void resetTime();
    // The clock as a saved match had it.
    void restoreClock(int tickCount, float at) {
        ticks = tickCount;
        time = at;
    }
    AnimTrack* getTranslationTrack() const { return translation; }
    AnimTrack* getRotationTrack() const { return rotation; }
    AnimTrack* getScaleTrack() const { return scale; }

    static const char* getClassName() { return "Physics.BoneAnimation"; }

private:
    // Track values at the current time, defaults where a track gives nothing.
    void sample(float* t, Quaternion* r, float* c);
    void step();

    float time = 0.0f;
    float speed = 1.0f;
    // Ticks since the last restart; the time derives from it.
    int ticks = 0;
    AnimTrack* translation;
    AnimTrack* rotation;
    AnimTrack* scale;
};
