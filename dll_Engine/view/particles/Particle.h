#pragma once

#include "foundation/TRecycled.h"
#include "foundation/math/Quaternion.h"
#include "graphics/particles/CarriedParams.h"
#include "graphics/particles/ParticleInfo.h"
#include "graphics/particles/ParticleState.h"

#include <cstdint>

class Bounds;
class Burst;

// One element spawned by a Burst: its own copy of the context and of the
// parameters it needs, and three states (previous, current, next tick) that
// drawing interpolates. The owner rotates the states every tick (advance)
// and has Burst::update write the next one. The location and direction
// functions are chosen by kind at spawn and called through the Burst's
// shared functions, so a copy is a plain copy.
class Particle : public TRecycled<Particle> {
public:
    enum Translation { STRAIGHT = 0, HOMING = 1, POINT_BOUND = 2 };

    Particle();
    Particle(const Particle& other);
    Particle& operator=(const Particle& other);
    ~Particle() = default;

    static const char* getClassName() { return "Physics.Particle"; }

    // Sets the fixed parameters, position, velocity, orientation, size and
    // opacity of a new particle of burst at source, in that order.
    void spawn(Burst& burst, int source, float speedFactor, float distanceFactor, float sizeFactor);
    // state 1 reads the sources' current tick, 2 their next.
    void update(int state, bool skipLooks, ParticleInfo& info);
    // previous <- current <- next <- previous, then next = current.
    void advance();
    void addToBounds(Bounds* bounds) const;

    void updateSize(const ParticleInfo& info);
    void updateTexCoords(const ParticleInfo& info);
    void updateOpacity(const ParticleInfo& info);
    void updateOrientation(int state);
    void follow(const float* target, const float* targetVelocity);
    void updateTranslation_STRAIGHT(int state, const ParticleInfo& info);
    void updateTranslation_HOMING(int state, const ParticleInfo& info);
    void updateTranslation_POINT_BOUND(int state, const ParticleInfo& info);
    // By translationMethod; every location and direction goes through the
    // Burst's shared functions, so translate and updateTranslation agree.
    void translate(int state, const ParticleInfo& info);
    void updateTranslation(int state, const ParticleInfo& info) { translate(state, info); }

    // The kinds the location and direction functions are chosen by.
    int destinationKind() const;
    int fireDirectionFunctionKind() const;
    float speedFactor() const;
    float sizeFactor() const;

    CarriedParams params;
    int32_t geometry = 0, srcLocation = -1, sourceIndex = 0;
    float spawnOffset[3] = {0, 0, 0};
    float localVelocity[3] = {0, 0, 0};
    float fireDirection[3] = {0, 0, 0};
    int32_t dstLocation = -1, fireDirectionKind = 0;
    float dietime = 0;
    int32_t translationMethod = STRAIGHT;
    float fireSpeedRelative = 0, fireSpeedRelPower = 1;
    float acceleration = 0;
    float homingDistanceRange = 0, homingAngleRange = 0, homingAccuracy = 0;
    float orbitSpeed = 0;
    int32_t orbitAxisType = 0;
    float orbitAxis[3] = {0, 1, 0};
    float zOffset = 0;
    int32_t facingKind = 2;
    float facingDirection[3] = {0, 0, 1};
    bool invertFacing = false;
    int32_t upKind = 10;
    bool invertUp = false;
    float upDirection[3] = {0, 1, 0};
    float rotSpeed = 0, rotAcceleration = 0;
    int32_t sizeRelative = 0;
    float sizeRelPower = 1;
    float scaling = 0;
    int32_t stretch = 0;
    float lengthenSpeed = 0;
    float distanceScaling = 0;
    float fullOpacity = 1, fadeInMoment = 0, fullOpacityMoment = 0, fadeOutMoment = 0, fading = 0;
    int32_t color = 0;
    float colorR = 1, colorG = 1, colorB = 1;
    float texSpeed = 0, texSize = 1;
    int32_t texNumFrames = 1, texNumVariants = 1;
    float texVariant = 0;
    ParticleState* previous;
    ParticleState* current;
    ParticleState* next;
    ParticleState spawnState;
    ParticleState states[3];
    bool lengthReached = false;
    float orbitOffset[3] = {0, 0, 0};
    float speed = 0;
    bool alive = true;
    float spinAngle = 0;
    float orbitPhase = 0;

private:
    void pointStatesAtOwnRecords(const Particle& other);
    // What spawn takes first: the fixed parameters and their samples.
    void spawnOpening(Burst& burst, int source);
};
