#pragma once

#include "scriptlib/types/TWeapon.h"

// Script type WeaponTargetless: a weapon fired without a target. Least form; its value operations and
// elements are the base's until the script library fills them in.
class TWeaponTargetless : public TWeapon {};
