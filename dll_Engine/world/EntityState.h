#pragma once

class Entity;
class File;

// The entity state block of the world state text: an entity's handle id,
// kind bits, player, collision type, avoidance radius, what each player sees
// of it, its pending messages and its components, each component by the
// class name it was made by and followed by its own lines. Floats travel as
// their bit patterns, so a state read back is the same state. The body is
// not written: it comes from the prototype.
class EntityState {
public:
    static bool save(const Entity& e, File* file);
    // Reads a block from its "entity {" line to its closing "}"; null, with
    // nothing left allocated, when it does not read or a component cannot be
    // made.
    static Entity* load(File* file);
    // The behaviour's block alone, as the entity block holds it: a match save
    // keeps it beside the entities its set file places again.
    static bool saveAIScript(const Entity& e, File* file);
    // Reads such a block and gives the entity the behaviour it names in place
    // of its own; false, the entity's own behaviour kept, when it does not
    // read.
    static bool loadAIScript(Entity* e, File* file);
    // The flight model's block and then the behaviour's: what a unit's next
    // ticks compute from beyond what a set file places again.
    static bool saveBehaviour(const Entity& e, File* file);
    static bool loadBehaviour(Entity* e, File* file);
    // True once the entity's first behave phase started its behaviour.
    static bool behaviourStarted(const Entity& e);
    // Starts the behaviour now, as the first behave phase would have: a
    // loaded behaviour that had started takes back its state before any
    // other entity's next phase reads it.
    static void startBehaviour(Entity* e);
};
