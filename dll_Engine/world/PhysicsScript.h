#pragma once

class Entity;
class File;
class TickPhysicsObject;

// How an entity flies: the game module's flight models derive from it. In
// the entity's move step its advance integrates the motion into the body's
// next state in place of the default motion. The game module adds its
// steering operations after these; the engine calls none of them. The order
// of the virtual operations is part of the contract: keep it.
class PhysicsScript {
public:
    PhysicsScript(Entity* owner, TickPhysicsObject* object) : entity(owner), physicsObject(object) {}

    virtual PhysicsScript* clone(Entity* newEntity, TickPhysicsObject* object) = 0;
    virtual ~PhysicsScript() {}
    virtual void advance() = 0;
    virtual bool save(File*) { return true; }
    virtual void display() {}

    Entity* getEntity() const { return entity; }
    TickPhysicsObject* getPhysicsObject() const { return physicsObject; }

protected:
    Entity* entity;
    TickPhysicsObject* physicsObject;

private:
    PhysicsScript(const PhysicsScript&) = delete;
    PhysicsScript& operator=(const PhysicsScript&) = delete;
};
