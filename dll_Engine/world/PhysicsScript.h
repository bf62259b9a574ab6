#pragma once

#include "foundation/Handle.h"
#include "foundation/math/MQuat.h"
#include "foundation/math/MVector3.h"

#include <cstdint>

class Entity;
class File;
class TickPhysicsObject;

// How an entity flies: the game module's flight models derive from it. In
// the entity's move step its advance integrates the motion into the body's
// next state in place of the default motion. The game module adds its
// steering operations after these; the engine calls none of them, and a model
// that has no use for one keeps the empty form. The order of the virtual
// operations is part of the contract: keep it.
class PhysicsScript {
public:
    PhysicsScript(Entity* owner, TickPhysicsObject* object) : entity(owner), physicsObject(object) {}

    virtual PhysicsScript* clone(Entity* newEntity, TickPhysicsObject* object) = 0;
    virtual ~PhysicsScript() {}
    virtual void advance() = 0;
    virtual bool save(File*) { return true; }
    virtual void display() {}

    // The steering operations the ship behaviour drives.
    virtual void reset() {}
    virtual void setTargetPoint(const MMath::MVector3*) {}
    virtual void setAvoidPoint(const MMath::MVector3*) {}
    virtual void thrust(float, const MMath::MVector3*) {}
    virtual void setAgility(int) {}
    virtual float getHeadingErrorDegrees() { return 0.0f; }
    // Leaves out unwritten unless the model knows its heading.
    virtual void getHeading(MMath::MVector3*) {}
    // Kept for the layout; nothing calls it.
    virtual float spareQuery(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0.0f; }
    virtual float getSignedHeadingError() { return 0.0f; }
    virtual float getThrustFactor() { return 0.0f; }
    virtual void matchVelocity(Handle) {}
    virtual void setPose(MMath::MVector3, MMath::MQuat) {}
    virtual void setTurnFactor(float) {}
    virtual float getTopSpeed() { return 0.0f; }

    Entity* getEntity() const { return entity; }
    TickPhysicsObject* getPhysicsObject() const { return physicsObject; }

    // Non-zero while the model holds the ship on something (a carrier); the
    // ship behaviour steers only a free model.
    int32_t attached = 0;
    // The game's flight model kinds this model is, one bit each, set by
    // their constructors: a cast to one on a hot path needs no run-time
    // type search.
    uint32_t kinds = 0;

protected:
    Entity* entity;
    TickPhysicsObject* physicsObject;

private:
    PhysicsScript(const PhysicsScript&) = delete;
    PhysicsScript& operator=(const PhysicsScript&) = delete;
};
