#pragma once

#include "scriptlib/types/TWeapon.h"

// Script type WeaponTargetless: a weapon fired without a target; the unit orders pass its values on, so it
// builds no elements.
class TWeaponTargetless : public TWeapon {
public:
    void initEnumeration(const char*) override {}
};
