#pragma once

#include "world/Group.h"

// The behaviour script of a ship. Least form: the group of units that the
// ship behaviour keeps across ships; the ship behaviour fills in the rest.
class ShipScript {
public:
    // Kept across ships for the whole match; a new match starts it empty.
    static Group& globalGroup();
};
