#pragma once

#include "foundation/math/Quaternion.h"

// A pose with its motion: position, velocity, orientation and rotation (an
// angular velocity as a rotation vector, radians per second). Null input
// vectors read as zeros, a null orientation as the identity.
//
// The update operations write this object from a base (another object, or
// this one when the base is null) over a step dt; rotations compose as
// R(dt * rotation) * base orientation, so the base orientation turns first.
class MovingObject {
public:
    MovingObject();
    MovingObject(const MovingObject& other) = default;
    MovingObject& operator=(const MovingObject& other) = default;
    // orientation is w, x, y, z and is normalised.
    MovingObject(const float* position, const float* velocity, const float* orientation,
                 const float* rotation);

    void set(const MovingObject& other);
    void set(const float* position, const float* velocity, const float* orientation, const float* rotation);
    // orientation must not be null.
    void set(const float* position, const float* velocity, const Quaternion* orientation,
             const float* rotation);

    void getPosition(float* out) const { copyOut(out, position); }
    void getVelocity(float* out) const { copyOut(out, velocity); }
    void getRotation(float* out) const { copyOut(out, rotation); }
    const Quaternion& getOrientation() const { return orientation; }
    // out[0] the angle in radians, out[1..3] the unit axis.
    void getOrientation(float* out) const;

    void positionUpdate(const float* p);
    void velocityUpdate(const float* v, float dt, const MovingObject* base);
    // Semi-implicit: the position steps with the new velocity.
    void accelerationUpdate(const float* a, float dt, const MovingObject* base);
    // angleAndAxis: the angle in radians, then the axis.
    void orientationUpdate(const float* angleAndAxis);
    void orientationUpdate(const Quaternion& q);
    void rotationUpdate(const float* w, float dt, const MovingObject* base);
    void rotAccelerationUpdate(const float* alpha, float dt, const MovingObject* base);

    float position[3];
    float velocity[3];
    Quaternion orientation;
    float rotation[3];

protected:
    static void copyOut(float* out, const float* in) {
        for (int i = 0; i < 3; ++i)
            out[i] = in[i];
    }
    // orientation := R(dt * rotation) * base orientation.
    void turnBy(float dt, const MovingObject& base);
};
