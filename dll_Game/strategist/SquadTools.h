#pragma once

// What the squad steps read of a ship, in one place.
#include "foundation/Handle.h"

#include <cstdint>

class Entity;
class Ship;
class Weapon;

namespace squadtools {

enum Order : int32_t {
    NONE = -1,
    ATTACK = 0,
    STOP = 1,
    MOVE_TO_LOCATION = 5,
    SLOW_MOVE = 11,
    GUARD_ENTITY = 12,
    FIRE_SPECIAL_AT_ENTITY = 15,
    FIRE_SPECIAL_AT_LOCATION = 16,
    FIRE_SPECIAL_NO_TARGET = 17,
    HARVEST = 19,
    INVADE = 26,
    DOCK = 28
};

int32_t orderOf(const Ship* s);
bool firesSpecial(int32_t code);
// The destination of a move order the ship runs; false for other orders.
bool destinationOf(const Ship* s, float out[3]);
// Present weapons of a "weaponType" (-1 any).
int weaponCount(const Ship* s, int weaponType);
// A present, cooled weapon of type 2 the ship's heat allows; null otherwise.
const Weapon* usableSpecial(const Ship* s, int slot);
float hitRatio(const Ship* s);
bool projectilesAt(const Ship* s);
float speedOf(Entity* e);
float distanceSq(Entity* a, Entity* b);
int slots();

} // namespace squadtools
