#pragma once

#include "foundation/Handle.h"

#include <cstdint>

// Where a trajectory's travellers are placed.
enum TravelPosition {
    ABSOLUTE_LOCATION = 0,
    KEEP_RELATIVE_TO_ENTITY = 1,
    KEEP_RELATIVE_TO_ENTITY_POSITION = 2,
    START_AT_EACH_TRAVELER = 3,
};

// How a trajectory's travellers are turned.
enum TravelOrientation {
    LINEAR_INTERPOLATION = 0,
    SMOOTH_INTERPOLATION = 1,
    LOOK_AT_TARGET = 2,
    LOOK_DOWN_TRACK = 3,
};

// The creation record of a Trajectory, passed as the extra pointer of its
// SpecificParams.
struct TrajectoryParams {
    static constexpr int PATH_SIZE = 300;
    char path[PATH_SIZE] = {0};
    bool singleTraveler = true;
    int32_t travelPosition = ABSOLUTE_LOCATION;
    int32_t travelOrientation = LINEAR_INTERPOLATION;
    Handle relativeLocation;
    Handle lookTarget;
};
