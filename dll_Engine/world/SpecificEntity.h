#pragma once

#include <cstdint>

class Entity;
class File;
class Group;
class TextBuffer;

// What kind of thing an entity is. The game module derives every entity kind
// from it (ships, planets, shots, ...), the engine its own (camera, light,
// trajectory, sequence), and registers each with the class registry; the
// entity creates its kind by class name and owns it. The engine calls the
// kind only at fixed points of the tick, so every machine calls it alike.
//
// The order of the virtual operations is part of the contract with the game
// module: keep it.
class SpecificEntity {
public:
    // Range events the default poll answers.
    enum { EVENT_ENTERED_RANGE = 81, EVENT_LEFT_RANGE = 82 };

    // The record a range poll's first argument points to.
    struct RangeQuery {
        int typeMask;
        float radius;
    };

    // The script's set of handles found by the previous range poll (the
    // poll's second argument). The script language installs these, since
    // its collections live above the world; without them the argument is a
    // Group.
    static void (*readRangeSet)(void* set, Group* out);
    static void (*writeRangeSet)(void* set, const Group& in);

    explicit SpecificEntity(Entity* owner) : entity(owner) {}

    // A copy of this kind for an instance spawned from the prototype.
    virtual SpecificEntity* clone(Entity* newEntity) = 0;
    // Negative: accepted (-2 from this default); 0 or more: the number of
    // the first offending parameter line.
    virtual int initInstance(const TextBuffer* instanceParams);
    virtual int checkInstanceParams(const TextBuffer* instanceParams, void* parameterList);
    virtual ~SpecificEntity();
    virtual bool saveState(File* file) = 0;
    virtual void formInstanceParams(TextBuffer* out);
    // The entity-specific events 81 and 82 (see pollRange); 0 otherwise.
    virtual int pollEvent(int eventId, void* a, void* b);
    // World phase 3, for live collidable entities with a body.
    virtual void detect();
    // World phase 2.
    virtual void moveSpecific();
    // World phase 4, before the AI script.
    virtual void update();
    // End of tick.
    virtual void advance();
    // The tag set whose tag links count for tag collision; -1 none.
    virtual int getCollisionTagSet();
    virtual void hook();
    // Every lookup of the prototype that holds this kind.
    virtual void touchPrototype();
    // The presentation's step of the tick, before the entity's effects show
    // it (Entity::present): what the kind shows, read from the rules' state.
    virtual void present();

    Entity* getEntity() const { return entity; }

    // The game's kinds this part is, one bit each, set by the constructors
    // of its classes: a cast to a kind on a hot path needs no run-time type
    // search.
    uint32_t kinds = 0;

protected:
    Entity* entity;

private:
    SpecificEntity(const SpecificEntity&) = delete;
    SpecificEntity& operator=(const SpecificEntity&) = delete;
};
