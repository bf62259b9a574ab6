#pragma once

#include "scriptlib/types/TWeapon.h"

// Script type WeaponTargetingEntity: a weapon aimed at an entity. Least form; its value operations and
// elements are the base's until the script library fills them in.
class TWeaponTargetingEntity : public TWeapon {};
