#pragma once

#include "foundation/Handle.h"
#include "world/SpecificEntity.h"

#include <cstdint>

class Entity;
class File;

// A solid body of the world: planet, asteroid or moon. Least form: what the
// entity filters read; the world entities fill in the rest.
class Solid : public SpecificEntity {
public:
    // Materials, as the ships have them.
    enum Material : int32_t { ORGANID = 1, METAL = 2, STONE = 3, ICE = 4 };

    // The create function registered under "Solid".
    static void* create(void* specificParams);
    // The solid of an entity of type 512, else null.
    static Solid* of(Entity* e);

    explicit Solid(Entity* owner) : SpecificEntity(owner) {}
    SpecificEntity* clone(Entity* newEntity) override;
    // The game's kinds save nothing of their own.
    bool saveState(File*) override { return true; }

    bool planet = false;
    int32_t material = STONE;
    // The ship being carved out of this solid; the null handle when none.
    Handle carvingShip;
    // The solid's scale, and the share of it a carving still leaves.
    float baseScale = 1.0f;
    float sizeFactor = 1.0f;

    bool isPlanet() const { return planet; }
};
