#pragma once

#include "world/PhysicsScript.h"

// The ship's flight models, made by class name (Ship::setFlightModel picks
// them by number: 0 "Thrust_Heading", 1 "Attached_Detached", 2
// "Speed_Heading"). Least form: each holds the ship in its current pose;
// steering comes with the flight models themselves.

// The next tick's pose of the object is its current one, at rest.
void holdPose(TickPhysicsObject* object);

// What the least models share: their create function, clone and advance.
template <class Model> class PoseHolder : public PhysicsScript {
public:
    // The create function registered under the model's class name.
    static void* create(void* physicsScriptParams);
    using PhysicsScript::PhysicsScript;
    PhysicsScript* clone(Entity* newEntity, TickPhysicsObject* object) override {
        return new Model(newEntity, object);
    }
    void advance() override { holdPose(physicsObject); }
};

// The free flight model every ship gets by default.
class Thrust_Heading : public PoseHolder<Thrust_Heading> {
public:
    using PoseHolder::PoseHolder;
};

// Holds a ship on its carrier and releases it.
class Attached_Detached : public PoseHolder<Attached_Detached> {
public:
    using PoseHolder::PoseHolder;
};

// Glides a ship to a pose with a final heading.
class Speed_Heading : public PoseHolder<Speed_Heading> {
public:
    using PoseHolder::PoseHolder;
};
