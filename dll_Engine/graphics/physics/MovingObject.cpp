/*
 * Stores a pose with its motion and steps it over a time dt. The set() overloads replace the whole
 * state and normalise the orientation, while each update method changes only the fields it
 * concerns. Linear updates derive the position from the velocity just written, and angular ones
 * write the rotation first and then call turnBy(), which reads it.
 */
#include "graphics/physics/MovingObject.h"

namespace {

void copy3(float* dst, const float* src) {
    for (int i = 0; i < 3; ++i)
        dst[i] = src ? src[i] : 0.0f;
}

Quaternion fromArray(const float* q) {
    return q ? Quaternion(q[0], q[1], q[2], q[3]) : Quaternion();
}

} // namespace

MovingObject::MovingObject() {
    copy3(position, nullptr);
    copy3(velocity, nullptr);
    copy3(rotation, nullptr);
}

MovingObject::MovingObject(const float* p, const float* v, const float* q, const float* w) {
    set(p, v, q, w);
}

void MovingObject::set(const MovingObject& other) {
    *this = other;
    orientation.normalize();
}

void MovingObject::set(const float* p, const float* v, const float* q, const float* w) {
    // Passing the address of a Quaternion selects the other overload; a null q has become the
    // identity by then.
    const Quaternion o = fromArray(q);
    set(p, v, &o, w);
}

void MovingObject::set(const float* p, const float* v, const Quaternion* q, const float* w) {
    copy3(position, p);
    copy3(velocity, v);
    orientation = *q;
    orientation.normalize();
    copy3(rotation, w);
}

void MovingObject::getOrientation(float* out) const {
    orientation.toAngleAndAxis(out);
}

void MovingObject::positionUpdate(const float* p) {
    copy3(position, p);
}

void MovingObject::velocityUpdate(const float* v, float dt, const MovingObject* base) {
    const float bp[3] = {(base ? base : this)->position[0], (base ? base : this)->position[1],
                         (base ? base : this)->position[2]};
    copy3(velocity, v);
    for (int i = 0; i < 3; ++i)
        position[i] = bp[i] + dt * velocity[i];
}

void MovingObject::accelerationUpdate(const float* a, float dt, const MovingObject* base) {
    // The copy holds the base values still while this object is written, also when the base is
    // this object. From velocity 0, an acceleration of 2 over dt 0.5 gives velocity 1 and moves
    // the position by 0.5.
    const MovingObject b = base ? *base : *this;
    for (int i = 0; i < 3; ++i) {
        velocity[i] = b.velocity[i] + dt * (a ? a[i] : 0.0f);
        position[i] = b.position[i] + dt * velocity[i];
    }
}

void MovingObject::orientationUpdate(const float* angleAndAxis) {
    if (!angleAndAxis) {
        orientation.reset();
        return;
    }
    orientation.fromAngleAndAxis(angleAndAxis);
}

void MovingObject::orientationUpdate(const Quaternion& q) {
    // Stored as given: unlike set(), this doesn't normalise.
    orientation = q;
}

// Uses the rotation already stored here, not the base's, so callers update it first. A rotation of
// (0, 0, 2) over dt 0.5 turns by 1 radian about z.
void MovingObject::turnBy(float dt, const MovingObject& base) {
    Quaternion turn(dt * rotation[0], dt * rotation[1], dt * rotation[2]);
    orientation = turn.mul(base.orientation);
}

void MovingObject::rotationUpdate(const float* w, float dt, const MovingObject* base) {
    const MovingObject b = base ? *base : *this;
    copy3(rotation, w);
    turnBy(dt, b);
}

void MovingObject::rotAccelerationUpdate(const float* alpha, float dt, const MovingObject* base) {
    const MovingObject b = base ? *base : *this;
    for (int i = 0; i < 3; ++i)
        rotation[i] = b.rotation[i] + dt * (alpha ? alpha[i] : 0.0f);
    turnBy(dt, b);
}
