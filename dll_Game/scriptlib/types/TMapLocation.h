#pragma once

#include "script/values/TReference.h"

// Script type MapLocation: a map location of the current world, one ".ml"
// file under the world's "locations" folder, with ids in "maplocations".
class TMapLocation : public TReference {
public:
    void initEnumeration(const char* text) override;
};
