#pragma once

#include "foundation/TRecycled.h"
#include "graphics/physics/MovingObject.h"

// A moving object with a mass; the records of a tick-physics object.
class PhysicsObject : public TRecycled<PhysicsObject, MovingObject> {
public:
    PhysicsObject();
    PhysicsObject(const PhysicsObject& other) = default;
    PhysicsObject& operator=(const PhysicsObject& other) = default;
    PhysicsObject(const float* position, const float* velocity, const float* orientation,
                  const float* rotation, float mass);

    using MovingObject::set;
    void set(const PhysicsObject& other);
    void set(const float* position, const float* velocity, const Quaternion* orientation,
             const float* rotation, float mass);
    void set(const float* position, const float* velocity, const float* orientation, const float* rotation,
             float mass);
    float getMass() const { return mass; }

    // Integrates count forces, each applied at an arm relative to the centre
    // (both in object space; null arrays read as zeros) over dt from base
    // (this object when null). The mass stands in for the moment of inertia.
    void resolveForces(int count, const float (*arms)[3], const float (*forces)[3], float dt,
                       const MovingObject* base);

    static const char* getClassName() { return "Physics.PhysicsObject"; }

    float mass;
};
