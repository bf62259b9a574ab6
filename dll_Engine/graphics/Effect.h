#pragma once

#include "graphics/Bounds.h"

#include <cstdint>

class Camera;
class Entity;
class ParticleMesh;
struct CarriedParams;

// A visual or game effect attached to an entity (the game module's effect
// carriers, particles on a ship). The entity owns its effects: it numbers
// them, moves them in its kind step, advances them at the end of the tick
// and deletes the ones that report FINISHED.
//
// Least form: the fields and virtual operations the entity calls; the
// graphics subsystem and the game module fill in the effects themselves. The
// order of the virtual operations is part of the contract: keep it.
class Effect {
public:
    enum { RUNNING = 0, FINISHED = 2 };

    Effect() = default;
    virtual ~Effect() {}
    // A running copy of this prototype for owner in a firing context; null
    // when the effect has nothing to show there. Not called by the entity.
    virtual Effect* clone(Entity*, const CarriedParams*) { return nullptr; }
    // The per-tick step, in the entity's kind step.
    virtual void move() {}
    // The end-of-tick step.
    virtual void advance() {}
    // Asks the effect to finish; it stays attached until it does.
    virtual void shutDown() {}
    // Writes the effect's quads; called only when drawn is set.
    virtual void draw(Camera*, ParticleMesh*) {}
    // Sets drawn for this frame from the camera's position; the scene asks
    // every effect of a shown entity once a frame, before drawing.
    virtual void isVisible(const float* /*cameraPosition*/) {}

    Entity* owner = nullptr;
    int32_t number = 0;
    int32_t state = RUNNING;
    bool objective = false;
    Bounds bounds;
    int32_t texture = -1;
    bool drawn = true;
    // The level a ship's drive puts on its engine effects: NO_ENGINE for
    // every other effect, ENGINE_IDLE while the ship drifts or rests (the
    // engine emits nothing), ENGINE_THRUST while it pushes.
    enum { NO_ENGINE = 0, ENGINE_IDLE = 1, ENGINE_THRUST = 2 };
    int32_t engineLevel = NO_ENGINE;

private:
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;
};
