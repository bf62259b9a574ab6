/*
 * Turns yaw and pitch into an orientation and axes for a free camera. rotUpdate writes the next
 * angles from the current ones, advance moves the angle ring and the pose records on together, and
 * the readers pick a tick or blend two. rotUpdate has to run before every advance, even with zero
 * rates, because the slot that becomes next still holds the oldest angles.
 */
#include "view/FreeCamera.h"

#include "graphics/physics/SimClock.h"
#include "world/World.h"

#include <cmath>

namespace {
const float HALF_PI = 1.5707964f;
const float ZERO[3] = {0.0f, 0.0f, 0.0f};

// With both angles 0, right is (0,0,1), up is (0,1,0) and back is (-1,0,0), so the camera looks
// along +X.
void axesFromAngles(float y, float p, float* right, float* up, float* back) {
    if (right) {
        right[0] = std::cos(y + HALF_PI);
        right[1] = 0.0f;
        right[2] = std::sin(y + HALF_PI);
    }
    if (up) {
        up[0] = std::cos(p + HALF_PI) * std::cos(y);
        up[1] = std::sin(p + HALF_PI);
        up[2] = std::cos(p + HALF_PI) * std::sin(y);
    }
    if (back) {
        back[0] = -(std::cos(p) * std::cos(y));
        back[1] = -std::sin(p);
        back[2] = -(std::cos(p) * std::sin(y));
    }
}
} // namespace

FreeCamera::FreeCamera(float f, const float* position, float y, float p)
    : ringIndex(0), fov(f), focused(false) {
    const Quaternion identity;
    set(position ? position : ZERO, ZERO, &identity, ZERO, 1.0f);
    for (int i = 0; i < 3; ++i) {
        yaw[i] = y;
        pitch[i] = p;
    }
}

void FreeCamera::rotUpdate(float yawRate, float pitchRate) {
    const float dt = SimClock::tickLength();
    yaw[slot(2)] = yaw[slot(1)] + yawRate * dt;
    float p = pitch[slot(1)] + pitchRate * dt;
    // The limit is 0.01 short of a quarter turn, so the view never becomes vertical.
    if (p > PITCH_LIMIT)
        p = PITCH_LIMIT;
    if (p < -PITCH_LIMIT)
        p = -PITCH_LIMIT;
    pitch[slot(2)] = p;
}

void FreeCamera::advance() {
    // From index 0 to 1, slot 1 becomes previous, slot 2 current and slot 0 next.
    ringIndex = (ringIndex + 1) % 3;
    TickPhysicsObject::advance();
    World* w = World::current();
    Handle h = focusTarget;
    if (!w || !w->getEntity(h))
        focused = false;
}

void FreeCamera::getAngles(float* y, float* p, int tick) const {
    // Adding 3 keeps the index valid for negative ticks: tick -1 at ring index 0 gives slot 2.
    const int s = ((tick % 3) + 3 + ringIndex) % 3;
    if (y)
        *y = yaw[s];
    if (p)
        *p = pitch[s];
}

void FreeCamera::interpAngles(float* y, float* p) const {
    const float t = SimClock::timeInTick();
    // A plain blend is enough because rotUpdate does not wrap yaw, so there is no jump of a full
    // turn between slots.
    if (y)
        *y = (1 - t) * yaw[slot(0)] + t * yaw[slot(1)];
    if (p)
        *p = (1 - t) * pitch[slot(0)] + t * pitch[slot(1)];
}

Quaternion FreeCamera::interpOrientation() const {
    float y, p;
    interpAngles(&y, &p);
    // The extra quarter turn takes the camera's -Z to +X at yaw 0, which matches axesFromAngles.
    const float a[4] = {-y - HALF_PI, 0, 1, 0};
    const float b[4] = {p, 1, 0, 0};
    Quaternion qa, qb;
    qa.fromAngleAndAxis(a);
    qb.fromAngleAndAxis(b);
    return qa.mul(qb);
}

void FreeCamera::getCoordSystem(float* right, float* up, float* back, int tick) const {
    float y, p;
    getAngles(&y, &p, tick);
    axesFromAngles(y, p, right, up, back);
}

void FreeCamera::interpCoordSystem(float* right, float* up, float* back) const {
    float y, p;
    interpAngles(&y, &p);
    axesFromAngles(y, p, right, up, back);
}
