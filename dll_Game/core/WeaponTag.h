#pragma once

#include "foundation/Handle.h"

#include <cstdint>

class Tag;

// A weapon mount of a ship's body.
struct WeaponTag {
    enum { ORGAN_SIZE = 100 };
    Tag* tag = nullptr;
    int32_t activatesOn = 0;
    char organ[ORGAN_SIZE] = {};
    int32_t bone = -1;
    // 0 SmallProjectile, 1 BigProjectile, 2 Beam, 3 All.
    int32_t carrier = -1;
    // 0 Firepower, 1 Artillery, 2 Disabler, 3 Booster, 4 Force.
    int32_t category = -1;
    bool free = true;
    // Off while the organ that carries it has not grown far enough.
    bool active = true;
    Handle user;
};
