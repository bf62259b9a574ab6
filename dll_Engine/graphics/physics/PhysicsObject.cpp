/*
 * Adds a mass to the moving object and turns forces at arms into motion. resolveForces() splits
 * each force at its arm, sums pushes and torques, and then steps velocity, position and rotation
 * from the base before turnBy() applies the new rotation. The mass must not be 0, because both
 * sums are divided by it.
 */
#include "graphics/physics/PhysicsObject.h"

#include "foundation/math/GeomRoutines.h"
#include "foundation/math/MathConst.h"

PhysicsObject::PhysicsObject() : mass(1.0f) {}

PhysicsObject::PhysicsObject(const float* p, const float* v, const float* q, const float* w, float m)
    : mass(m) {
    MovingObject::set(p, v, q, w);
}

void PhysicsObject::set(const PhysicsObject& other) {
    MovingObject::set(other);
    mass = other.mass;
}

void PhysicsObject::set(const float* p, const float* v, const Quaternion* q, const float* w, float m) {
    MovingObject::set(p, v, q, w);
    mass = m;
}

void PhysicsObject::set(const float* p, const float* v, const float* q, const float* w, float m) {
    MovingObject::set(p, v, q, w);
    mass = m;
}

void PhysicsObject::resolveForces(int count, const float (*arms)[3], const float (*forces)[3], float dt,
                                  const MovingObject* base) {
    const MovingObject b = base ? *base : *this;
    float linear[3] = {0.0f, 0.0f, 0.0f};
    float torque[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < count; ++i) {
        float a[3] = {0.0f, 0.0f, 0.0f};
        float f[3] = {0.0f, 0.0f, 0.0f};
        for (int k = 0; k < 3; ++k) {
            a[k] = arms ? arms[i][k] : 0.0f;
            f[k] = forces ? forces[i][k] : 0.0f;
        }
        // Arms and forces are turned by this object's own orientation, even when a different base
        // supplies the starting motion.
        orientation.rotateVector(a);
        orientation.rotateVector(f);
        const float len = vectorLength(a);
        // An arm too short to split along pushes the centre with all of its
        // force and turns nothing.
        float p[3] = {f[0], f[1], f[2]};
        if (len > MMath::EPSILON) {
            const float u[3] = {a[0] / len, a[1] / len, a[2] / len};
            const float along = u[0] * f[0] + u[1] * f[1] + u[2] * f[2];
            scaleVector3(p, u, along);
        }
        // What is left of the force is perpendicular to the arm and only turns the object.
        // Unrotated, an arm (2, 0, 0) with force (3, 4, 0) pushes the centre with (3, 0, 0) and
        // leaves (0, 4, 0), a torque of 8 about z.
        const float q[3] = {f[0] - p[0], f[1] - p[1], f[2] - p[2]};
        float t[3];
        crossVector3(t, a, q);
        for (int k = 0; k < 3; ++k) {
            linear[k] += p[k];
            torque[k] += t[k];
        }
    }
    for (int k = 0; k < 3; ++k) {
        velocity[k] = b.velocity[k] + dt * (linear[k] / mass);
        position[k] = b.position[k] + dt * velocity[k];
        rotation[k] = b.rotation[k] + dt * (torque[k] / mass);
    }
    turnBy(dt, b);
}
