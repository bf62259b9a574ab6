#pragma once

#include "world/SpecificEntity.h"

class Entity;
class File;

// A quake source: it shakes the camera of whoever stands within its radius,
// less as it ages and with the distance. Least form: what the camera reads;
// the weapon effects that make quakers fill in the rest.
class Quaker : public SpecificEntity {
public:
    // The create function registered under "Quaker".
    static void* create(void* specificParams);
    // The quaker of an entity of type 0x800, else null.
    static Quaker* of(Entity* e);

    explicit Quaker(Entity* owner) : SpecificEntity(owner) {}
    SpecificEntity* clone(Entity* newEntity) override;
    bool saveState(File*) override { return true; }

    // Degrees of shake at the centre while new.
    float strength = 1.0f;
    // Seconds.
    float lifetime = 3.0f;
    float radius = 100.0f;
    // Seconds since it began.
    float age = 0.0f;
};
