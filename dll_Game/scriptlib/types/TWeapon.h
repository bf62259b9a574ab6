#pragma once

#include "scriptlib/types/TShipAttribute.h"

// Script type Weapon: the ".wpn" files of the data and the world, present
// ones first, with the weapon table beside them.
class TWeapon : public TShipAttribute {
public:
    void initEnumeration(const char* text) override;
};
