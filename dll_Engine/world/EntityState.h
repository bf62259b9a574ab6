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
};
