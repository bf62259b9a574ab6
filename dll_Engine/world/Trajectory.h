#pragma once

#include "foundation/Handle.h"
#include "foundation/math/Quaternion.h"
#include "world/SpecificEntity.h"

#include <cstdint>

class CubicKeyTrack;
class OrientationTrack;
struct TrajectoryParams;

// A key-frame path through the world that other entities follow: cut-scene
// and scripted flights. It is an entity of its own; its travellers keep a
// handle to it, and while it resolves their move places them on the path
// every tick instead of their physics.
//
// The path comes from a ".trj" file: the loop flag, the time scale of the
// tracks, the uniform-segments flag, the key count, then per key its time,
// position, orientation (w x y z) and one number. Positions run on a cubic
// track, orientations on a spherical one; the path's time runs from the tick
// of its creation, in ticks, so every machine places travellers alike.
class Trajectory : public SpecificEntity {
public:
    // The registry's create function: a SpecificParams whose extra is a
    // TrajectoryParams. Null when the file cannot be read.
    static void* create(void* specificParams);

    Trajectory(Entity* owner, const TrajectoryParams& params);
    // Reads the path; false (nothing built) for a file that cannot be opened
    // or does not hold a path of at least two keys in increasing time.
    bool read(const char* path);

    SpecificEntity* clone(Entity* newEntity) override;
    int initInstance(const TextBuffer* params) override;
    ~Trajectory() override;
    bool saveState(File* file) override;
    void formInstanceParams(TextBuffer* out) override;
    // The evaluation; once a tick.
    void update() override;

    // Places a traveller for this tick (its current physics record).
    void moveTraveler(Entity* traveller, const float* trajectoryOffset,
                      const Quaternion& trajectoryOrientation);

    bool loop;
    int32_t startTick;
    float startTime;
    float endTime;
    float duration;
    bool singleTraveler;
    int32_t travelPosition;
    int32_t travelOrientation;
    Handle relativeLocation;
    Handle lookTarget;
    CubicKeyTrack* positionTrack;
    OrientationTrack* orientationTrack;
    CubicKeyTrack* valueTrack;
    int32_t lastTick;
    float relativePosition[3];
    Quaternion relativeOrientation;
    float trackPosition[3];
    Quaternion trackOrientation;
    float position[3];
    Quaternion orientation;

private:
    void readRelativePose();
    void evaluateAt(float pathTime);

    // Where a path of no duration places its travellers: its last key.
    float endPosition[3];
    Quaternion endOrientation;
};
