#pragma once

#include "scriptlib/types/TWeapon.h"

// Script type WeaponTargetingLocation: a weapon aimed at a place; the unit orders pass its values on, so it
// builds no elements.
class TWeaponTargetingLocation : public TWeapon {
public:
    void initEnumeration(const char*) override {}
};
