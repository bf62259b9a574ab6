#pragma once

// Particle emitters and their particles.
//
// A Burst is an emitter read from a definition of 61 named parameters. The
// game module's effects give it a CarriedParams context, then once per tick
// ask it to spawn (advance: the new particles land in the burst's particles
// and infos lists, which the owner takes over) and, after rotating each
// particle's three states (Particle::advance), to move and expire them
// (update). The owner draws the particles through the ParticleMesh.
//
// Carrier particles become weapon shots, so all of this is simulation: every
// random number comes from the framework's Random in a fixed order and all
// arithmetic is float, so that every machine computes the same bits. An
// emitter that is only looked at (its particles depend on what the camera
// shows) draws from a generator of its own inside a RandomScope.

#include "foundation/Field.h"
#include "foundation/TRecycled.h"
#include "graphics/particles/CarriedParams.h"
#include "graphics/particles/ParticleInfo.h"

#include <cstdint>
#include <vector>

class Bounds;
class Entity;
class File;
class Particle;
class Quaternion;
class Random;

class Burst : public TRecycled<Burst> {
public:
    // The parameters, in the order of fieldNames.
    enum FieldId {
        GEOMETRY,
        SPAWN_TIME,
        SPAWN_FREQ,
        DELAY,
        PROBABILITY,
        SRC_LOCATION,
        DST_LOCATION,
        TAGS_TYPE,
        FIRE_DIRECTION,
        INVERT_FIRE_DIRECTION,
        SPREAD,
        SPREAD_FADING,
        DISTANCE_CUTOFF,
        SPAWN_DISTANCE,
        DISTANCE_RELATIVE,
        DISTANCE_REL_POWER,
        ELEVATION,
        INHERIT_VELOCITY,
        FIRE_SPEED,
        FIRE_SPEED_RELATIVE,
        FIRE_SPEED_REL_POWER,
        FIRE_ANGLE,
        SIZE_RELATIVE,
        SIZE_REL_POWER,
        SIZE,
        FULL_OPACITY,
        BLEND_MODE,
        COLOR,
        COLOR_R,
        COLOR_G,
        COLOR_B,
        Z_OFFSET,
        LIFETIME,
        DIETIME,
        TRANSLATION_METHOD,
        ACCELERATION,
        HOMING_DISTANCE_RANGE,
        HOMING_ANGLE_RANGE,
        HOMING_ACCURACY,
        ORBIT_SPEED,
        ORBIT_AXIS_TYPE,
        FACING,
        INVERT_FACING,
        UP_VECTOR,
        INVERT_UP_VECTOR,
        START_ANGLE,
        ROT_SPEED,
        ROT_ACCELERATION,
        SCALING,
        STRETCH,
        LENGTH,
        LENGTHEN_SPEED,
        DISTANCE_SCALING,
        FADE_IN_MOMENT,
        FULL_OPACITY_MOMENT,
        FADE_OUT_MOMENT,
        FADING,
        TEX_SPEED,
        TEX_SIZE,
        TEX_NUM_FRAMES,
        TEX_NUM_VARIANTS,
        NUM_FIELDS
    };
    enum Location {
        NO_LOCATION = -1,
        PARENT_ENTITY = 0,
        PARENT_TAG,
        PARENT_POINT,
        TARGET_ENTITY,
        TARGET_TAG,
        TARGET_POINT,
        PARENT_TAGS,
        TARGET_TAGS
    };
    enum Direction {
        INHERITED_DIRECTION = 0,
        RANDOM_DIRECTION,
        TO_CAMERA,
        TO_TARGET_ENTITY,
        TO_TARGET_TAG,
        ALONG_VELOCITY,
        PARENT_FORWARD,
        PARENT_TAG_Z,
        TARGET_FORWARD,
        TARGET_TAG_Z,
        WORLD_UP,
        TO_PARENT_ENTITY,
        TO_PARENT_TAG,
        NO_DIRECTION = 13
    };
    enum State { NEW = 0, RUNNING = 1, FINISHED = 2 };
    enum UpdateMode { MOVE_ONLY = 0, MOVE_AND_LOOKS = 1 };
    enum RemovalMode { KEEP_ALL = 0, REMOVE_DYING = 1 };

    // The delays table holds one start delay per source; sources beyond it
    // never spawn.
    static constexpr int MAX_SOURCES = 100;
    static constexpr int ERROR_TEXT_SIZE = 100;
    // The most particles one source spawns in a tick.
    static constexpr int MAX_SPAWN = 10000;
    static const char* const fieldNames[NUM_FIELDS + 1];

    Burst();
    Burst(const Burst&) = default;
    Burst& operator=(const Burst&) = default;
    virtual ~Burst();

    static const char* getClassName() { return "Physics.Burst"; }

    // Every parameter to its default, the burst new.
    void init();
    // init, then the definition's lines; the moments are put in order and
    // the delays drawn. The number of parameter lines read.
    int load(File* file, LoadType type);

    // Spawns this tick's particles into particles and infos (emptied first).
    // lastPerSource, when given, receives the last particle of each source
    // that spawned (MAX_SOURCES entries).
    void advance(Particle** lastPerSource);
    // No more spawning; the particles fade out within dietime.
    void stop(int count, Particle** particles, ParticleInfo* infos);
    // Moves the particles one tick and, unless removal is KEEP_ALL, deletes
    // the dying ones and closes the gaps; the number removed. removedPerSource
    // (sourceCount entries) counts the removals of each source.
    int update(int count, Particle** particles, ParticleInfo* infos, UpdateMode mode, RemovalMode removal,
               bool killOrphans, int sourceCount, int* removedPerSource, Particle** unused, Bounds* bounds);

    // ---- locations and directions, shared with the particles ----
    static Entity* getEntity(int kind, const CarriedParams& params);
    static float getScalingFactor(int kind, float power, const CarriedParams& params);
    static bool getPosition(int kind, int state, const CarriedParams& params, float* out, int tagIndex);
    static bool getOrientation(int kind, int state, const CarriedParams& params, Quaternion* out,
                               int tagIndex);
    static void getVelocity(int kind, int state, const CarriedParams& params, float* out);
    static bool getDirection(int kind, bool invert, int state, const CarriedParams& params,
                             const float* position, const float* velocity, float* out, int tagIndex);

    // The generator emitters and particles draw from now.
    static Random& random();
    // While it lives, emitters and particles draw from the given generator.
    class RandomScope {
    public:
        explicit RandomScope(Random* generator);
        ~RandomScope();
        RandomScope(const RandomScope&) = delete;
        RandomScope& operator=(const RandomScope&) = delete;

    private:
        Random* saved;
    };

    // A sample of a range parameter: base, or base plus a draw within the
    // spread with the two lowest bits cleared.
    static float sample(const Field& field);
    // v with its two lowest bits cleared, 0 for a magnitude up to 0.000001:
    // nearly equal values compare equal on every machine.
    static float coarse(float v);
    // The levelled values.
    int intValue(int id) const { return fields[id].integer.value; }
    float floatValue(int id) const { return fields[id].real.value; }
    float rangeBase(int id) const { return fields[id].range.valueMin; }
    float rangeSpread(int id) const { return fields[id].range.valueMax; }
    float rangeLimit(int id) const { return rangeBase(id) + rangeSpread(id); }
    int flagsValue(int id) const { return fields[id].flags; }
    bool yesNo(int id) const { return fields[id].yesNo; }
    float sampleOf(int id) const { return sample(fields[id]); }

    int32_t state;
    float spawnCarry;
    int32_t variantCounter;
    int32_t appliedLevel;
    float delays[MAX_SOURCES];
    float elapsed;
    CarriedParams params;
    Field fields[NUM_FIELDS];
    std::vector<Particle*> particles;
    std::vector<ParticleInfo> infos;
    int32_t sourceCount;
    bool tagSources;
    float maxLocRadius;
    char errorText[ERROR_TEXT_SIZE];
    int32_t ownerWord;
    uint8_t ownerData[256];
    // Scales "spawnFreq": how strongly a looked-at emitter emits.
    float spawnScale = 1.0f;

private:
    bool spatialParamsValid() const;
    void computeMaxLocRadius();
    int countSources() const;
    bool sourceMaySpawn(int source) const;
};
