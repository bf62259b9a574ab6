#pragma once

#include "scriptlib/types/TWeapon.h"

// Script type WeaponAutofireCapable: a weapon that may fire by itself. Least form; its value operations and
// elements are the base's until the script library fills them in.
class TWeaponAutofireCapable : public TWeapon {};
