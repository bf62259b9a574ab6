#pragma once

#include "scriptlib/types/TWeapon.h"

// Script type WeaponAutofireCapable: a weapon that may fire by itself; the unit orders pass its values on, so
// it builds no elements.
class TWeaponAutofireCapable : public TWeapon {
public:
    void initEnumeration(const char*) override {}
};
