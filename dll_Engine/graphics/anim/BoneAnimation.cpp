/*
 * Plays the translation, rotation and scale channels of one animation on top of a pose the caller
 * passes in. sample reads the channels at the current time, compose applies them to the pose and
 * step moves the clock. Sampling comes before stepping, so the first evaluation after resetTime
 * shows time 0.
 */
#include "graphics/anim/BoneAnimation.h"

#include "foundation/math/MQuat.h"
#include "foundation/math/Quaternion.h"
#include "graphics/anim/AnimTrack.h"
#include "graphics/anim/BoneAnimInfo.h"
#include "graphics/physics/SimClock.h"

#include <initializer_list>

namespace {

void compose(const float* t, const Quaternion& r, const float* c, float* p, Quaternion* q, float* s) {
    float offset[3] = {t[0], t[1], t[2]};
    // The offset is turned by the incoming rotation, so this must come before q takes in r.
    q->rotateVector(offset);
    for (int i = 0; i < 3; ++i) {
        p[i] += offset[i];
        s[i] *= c[i];
    }
    q->mul(r);
}

} // namespace

BoneAnimation::BoneAnimation(AnimTrack* translation, AnimTrack* rotation, AnimTrack* scale)
    : translation(translation), rotation(rotation), scale(scale) {}

// Clones the tracks, since each animation deletes its own.
BoneAnimation::BoneAnimation(const BoneAnimation& other)
    : TRecycled(), time(other.time), speed(other.speed), ticks(other.ticks),
      translation(other.translation ? other.translation->clone() : nullptr),
      rotation(other.rotation ? other.rotation->clone() : nullptr),
      scale(other.scale ? other.scale->clone() : nullptr) {}

BoneAnimation::~BoneAnimation() {
    delete translation;
    delete rotation;
    delete scale;
}

// Restores first keys but leaves the clock alone; resetTime handles that.
void BoneAnimation::reset() {
    for (AnimTrack* track : {translation, rotation, scale})
        if (track)
            track->resetFirstKey();
}

void BoneAnimation::resetTime() {
    ticks = 0;
    time = 0.0f;
}

void BoneAnimation::step() {
    ++ticks;
    // Computed from the tick count, not summed, so rounding errors do not build up. A changed
    // speed rescales the time already played.
    time = (float)((double)ticks * SimClock::tickLength() * speed);
}

void BoneAnimation::sample(float* t, Quaternion* r, float* c) {
    // A missing track, or one with no value, leaves these neutral values: no offset, no turn,
    // scale 1.
    for (int i = 0; i < 3; ++i) {
        t[i] = 0.0f;
        c[i] = 1.0f;
    }
    r->reset();
    if (translation)
        translation->evaluate(time, t);
    float q[4];
    if (rotation && rotation->evaluate(time, q))
        r->setValue(q[0], q[1], q[2], q[3]);
    if (scale)
        scale->evaluate(time, c);
}

void BoneAnimation::evaluate(float* p, Quaternion* q, float* s) {
    float t[3], c[3];
    Quaternion r;
    sample(t, &r, c);
    compose(t, r, c, p, q, s);
    step();
}

// w is this animation's share: at 0.25, offsets of 4 in source and 8 here give 5. True means the
// fade is complete.
bool BoneAnimation::crossFade(BoneAnimation* source, float w, float* p, Quaternion* q, float* s) {
    if (!source) {
        evaluate(p, q, s);
        return true;
    }
    float tS[3], cS[3], tA[3], cA[3];
    Quaternion rS, rA;
    source->sample(tS, &rS, cS);
    sample(tA, &rA, cA);
    if (w <= 0.0f) {
        compose(tS, rS, cS, p, q, s);
    } else if (w >= 1.0f) {
        compose(tA, rA, cA, p, q, s);
    } else {
        float t[3], c[3];
        for (int i = 0; i < 3; ++i) {
            t[i] = (1 - w) * tS[i] + w * tA[i];
            c[i] = (1 - w) * cS[i] + w * cA[i];
        }
        MMath::MQuat r;
        r.Slerp(MMath::MQuat(rS), MMath::MQuat(rA), w);
        compose(t, Quaternion(r), c, p, q, s);
    }
    // Both clocks advance whatever the weight, so the two stay in step during the fade.
    source->step();
    step();
    return w >= 1.0f;
}

BoneAnimInfo::~BoneAnimInfo() {
    delete animation;
}
