#pragma once

#include "scriptlib/types/TWeapon.h"

// Script type WeaponTargetingEntity: a weapon aimed at an entity; the unit orders pass its values on, so it
// builds no elements.
class TWeaponTargetingEntity : public TWeapon {
public:
    void initEnumeration(const char*) override {}
};
