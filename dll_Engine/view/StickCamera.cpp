/*
 * Holds a camera at a set angle and distance from a followed point, and slides that point from one
 * entity to another. The angles and the distance sit in the camera, while what is followed sits in
 * a separately allocated tracker; without a tracker the point is the origin. attachTo records a
 * switch, update moves it along, and the two getters read the outcome. During a switch they read
 * the eased point that update last stored.
 */
#include "view/StickCamera.h"

#include "foundation/engineAlloc.h"
#include "world/Entity.h"

#include <cmath>
#include <new>

namespace {
void positionOf(const Entity* e, float* out) {
    if (e) {
        e->interpPosition(out);
    } else {
        out[0] = out[1] = out[2] = 0.0f;
    }
}
} // namespace

// Polar and distance get usable values before set runs, because set leaves them alone when its
// arguments are out of range.
StickCamera::StickCamera(float, const Entity* target, float a, float p, float d)
    : azimuth(a), polar(1.5707964f), distance(1.0f), tracker(nullptr) {
    set(a, p, d);
    void* block = engineAlloc(int(sizeof(Tracker)));
    if (block) {
        tracker = new (block) Tracker();
        tracker->transitioning = 0;
        tracker->current = target;
        tracker->next = nullptr;
        tracker->duration = 0.0f;
        tracker->elapsed = 0.0f;
        for (int i = 0; i < 3; ++i)
            tracker->start[i] = tracker->eased[i] = 0.0f;
    }
}

StickCamera::~StickCamera() {
    if (tracker)
        engineFree(tracker);
}

void StickCamera::set(float a, float p, float d) {
    azimuth = a;
    // Excluding 0 and PI keeps sin(polar) above zero, and a positive distance keeps the offset
    // from vanishing; getTransformation divides by its length.
    if (p > 0 && p < PI)
        polar = p;
    if (d > 0)
        distance = d;
}

void StickCamera::get(float* a, float* p, float* d) const {
    if (a)
        *a = azimuth;
    if (p)
        *p = polar;
    if (d)
        *d = distance;
}

void StickCamera::attachTo(const Entity* entity, float duration) {
    if (!tracker)
        return;
    if (duration < 0) {
        tracker->current = entity;
        return;
    }
    // A switch made during another one starts from the eased point, so the view does not jump back
    // to the old entity.
    if (!tracker->transitioning)
        positionOf(tracker->current, tracker->start);
    else
        for (int i = 0; i < 3; ++i)
            tracker->start[i] = tracker->eased[i];
    tracker->next = entity;
    tracker->elapsed = 0.0f;
    tracker->duration = duration;
    tracker->transitioning = 1;
}

// The point is eased before elapsed grows, so the first call still gives the start. With duration
// 1 and dt 0.5 the calls use k = 0, about 0.618 and 1, and the fourth makes the next entity
// current.
void StickCamera::update(float dt) {
    if (!tracker || !tracker->transitioning)
        return;
    if (tracker->elapsed > tracker->duration) {
        tracker->current = tracker->next;
        tracker->transitioning = 0;
        return;
    }
    // A zero duration is at its end from the start.
    const float k =
        tracker->duration > 0 ? std::sqrt(2.0f * tracker->elapsed / tracker->duration + 0.25f) - 0.5f : 1.0f;
    float target[3];
    positionOf(tracker->next, target);
    for (int i = 0; i < 3; ++i)
        tracker->eased[i] = (1 - k) * tracker->start[i] + k * target[i];
    tracker->elapsed += dt;
}

void StickCamera::getTargetPosition(float* out) const {
    if (tracker && tracker->transitioning) {
        for (int i = 0; i < 3; ++i)
            out[i] = tracker->eased[i];
    } else {
        positionOf(tracker ? tracker->current : nullptr, out);
    }
}

void StickCamera::getTransformation(float* position, Quaternion* orientation) const {
    float t[3];
    getTargetPosition(t);
    const float offset[3] = {distance * std::sin(polar) * std::cos(azimuth), distance * std::cos(polar),
                             distance * std::sin(polar) * std::sin(azimuth)};
    if (position)
        for (int i = 0; i < 3; ++i)
            position[i] = t[i] + offset[i];
    if (!orientation)
        return;
    const float len = std::sqrt(offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2]);
    const float n[3] = {offset[0] / len, offset[1] / len, offset[2] / len};
    const float u = std::sqrt(n[0] * n[0] + n[1] * n[1]);
    float c = -n[2];
    // Rounding can push c just past 1 or -1, where acos would give not a number.
    if (c > 1)
        c = 1;
    if (c < -1)
        c = -1;
    float in[4] = {std::acos(c) + PI, 0, 1, 0};
    // With the offset along Z, u is near 0 and the division would fail, so the Y axis set above
    // stays.
    if (u > 1e-6f) {
        in[1] = n[1] / u;
        in[2] = n[0] / u;
    }
    orientation->fromAngleAndAxis(in);
}
