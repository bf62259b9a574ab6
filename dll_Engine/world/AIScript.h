#pragma once

struct AIReply;
struct AIRequest;
class Entity;
class File;

// How an entity behaves: the game module's behaviour classes (ship
// behaviour, the computer player) derive from it and register with the class
// registry. The entity calls start once in its first behave phase, then think
// in every behave phase after its kind's update. The order of the virtual
// operations is part of the contract with the game module: keep it.
class AIScript {
public:
    explicit AIScript(Entity* owner) : entity(owner) {}

    virtual AIScript* clone(Entity* newEntity) = 0;
    virtual ~AIScript() {}
    virtual void start() {}
    virtual void think() {}
    virtual bool save(File*) { return true; }
    // The game module's requests between scripts, answered at once; reply may
    // be null. True when the request was taken. The engine never calls it.
    virtual bool handleRequest(AIRequest*, AIReply*) { return false; }

    Entity* getEntity() const { return entity; }

protected:
    Entity* entity;

private:
    AIScript(const AIScript&) = delete;
    AIScript& operator=(const AIScript&) = delete;
};
