#pragma once

#include "core/SpecificKinds.h"
#include "world/SpecificEntity.h"

class File;

// A quake source: a short-lived area whose radius grows over its lifetime
// (the camera shakes within it, less as it ages); quaker entries of effect
// definitions spawn one from the prototype "quaker".
class Quaker : public SpecificEntity {
public:
    // The create function registered under "Quaker".
    static void* create(void* specificParams);
    // The quaker of an entity of type 0x800, else null.
    static Quaker* of(Entity* e);

    explicit Quaker(Entity* owner) : SpecificEntity(owner) { kinds |= SpecificKinds::QUAKER; }
    SpecificEntity* clone(Entity* newEntity) override;
    int initInstance(const TextBuffer* instanceParams) override;
    bool saveState(File*) override { return true; }
    void formInstanceParams(TextBuffer* out) override;
    void update() override;
    void touchPrototype() override;

    float strength = 1.0f;
    // Seconds.
    float lifetime = 3.0f;
    float radius = 100.0f;
    // Radius growth per second.
    float scaling = 0.0f;
    // Seconds since it began.
    float age = 0.0f;
};
