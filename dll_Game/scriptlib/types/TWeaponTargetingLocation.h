#pragma once

#include "scriptlib/types/TWeapon.h"

// Script type WeaponTargetingLocation: a weapon aimed at a place. Least form; its value operations and
// elements are the base's until the script library fills them in.
class TWeaponTargetingLocation : public TWeapon {};
