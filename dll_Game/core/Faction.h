#pragma once

#include "core/DNA.h"

#include <cstdint>

// A faction a party may play: its starting blood, maintenance limit, gene
// pool and blueprints, read from "<folder>/starting_resources.txt".
struct Faction {
    enum { NAME_SIZE = 50 };

    char name[NAME_SIZE] = {};
    // Read from the world's own folder rather than the shared one.
    bool local = false;
    int32_t initialBloodAmount = 0;
    int32_t startMaintenanceLimit = 0;
    DNA initialGenePool;
    DNA initialGeneBlueprints;
};
