#pragma once

class Entity;
class File;
class TickPhysicsObject;

// The creation record a SpecificEntity or AIScript factory of the class
// registry receives through SpecificEntity's creator. A kind builds itself
// from the definition file when given, else from the state file, else from
// extra; one that can do none of these answers null.
struct SpecificParams {
    Entity* entity = nullptr; // filled in by the creator
    File* stateFile = nullptr;
    File* definitionFile = nullptr;
    void* extra = nullptr; // kind-specific; null from the engine
};

// The creation record of an AIScript factory.
struct AIScriptParams {
    File* stateFile = nullptr; // set when restoring a world state text
    Entity* entity = nullptr;
    SpecificParams* params = nullptr; // null when restoring
    int zero = 0;
};

// The creation record of a PhysicsScript factory.
struct PhysicsScriptParams {
    File* stateFile = nullptr;
    Entity* entity = nullptr;
    TickPhysicsObject* physicsObject = nullptr; // the body's physics object it drives
};
