#pragma once

#include "foundation/Handle.h"

#include <cstdint>

class Tag;

// A docking place, waypoint, harvesting place, birth place or pipe end of a
// ship's body; NextIn and NextOut are indices into the ship's docking table.
struct DockingTag {
    enum Kind { DOCKING = 6, WAYPOINT = 7, HARVESTING = 8, BIRTH = 9, PIPAK_START = 10, PIPAK_END = 11 };
    enum Location { INNER = 0, OUTER = 1 };
    enum { GARAGE = -1, STORAGE = -2, REQUEST_SIZE = 20 };
    Tag* tag = nullptr;
    bool active = true;
    int32_t kind = -1;
    int32_t location = OUTER;
    int32_t nextIn = -1;
    int32_t nextOut = -1;
    int32_t activatesOn = 0;
    char dockingRequest[REQUEST_SIZE] = {};
    bool hasDockingRequest = false;
    bool waitForDockingRequest = false;
    char launchRequest[REQUEST_SIZE] = {};
    bool hasLaunchRequest = false;
    bool waitForLaunchRequest = false;
    Handle occupant;
};
