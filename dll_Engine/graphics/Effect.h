#pragma once

#include "graphics/Bounds.h"

#include <cstdint>

class Camera;
class Entity;
class ParticleMesh;
struct CarriedParams;

// A visual or game effect attached to an entity (the game module's effect
// carriers, particles on a ship). The entity owns its effects: it numbers
// them, steps them for the rules in its kind step (simulate) and deletes
// the ones that report FINISHED. What they show (move, advance) is the
// presentation's: the world's presentation pass runs it after the tick's
// phases, only where someone watches, and it never changes the state the
// rules read.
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
    // The rules' per-tick step, in the entity's kind step: only what the
    // simulation reads of the effect (when it has ended).
    virtual void simulate() {}
    // The presentation's per-tick step (particles spawn, move and age),
    // then its end-of-tick step.
    virtual void move() {}
    virtual void advance() {}
    // Asks the effect to finish; it stays attached until it does.
    virtual void shutDown() {}
    // The tick a stopped effect ends at for the rules; -1 when it ends at
    // once or was not stopped.
    virtual int32_t endTick() const { return -1; }
    // When a stopped effect ends, from its values alone: at the first step
    // after the stop once the tick agedBy has come, else steps steps later
    // (Entity::fadeEndOf); false for an effect that ends at its stop.
    virtual bool fadeRule(int32_t& /*agedBy*/, int32_t& /*steps*/) const { return false; }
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
    // The game's kinds this effect is, one bit each, set by the constructors
    // of its classes: a cast to a kind on a hot path needs no run-time type
    // search.
    uint32_t kinds = 0;

private:
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;
};
