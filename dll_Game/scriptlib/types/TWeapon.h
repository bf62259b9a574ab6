#pragma once

#include "scriptlib/types/TShipAttribute.h"

// Script type Weapon: a weapon definition. Least form; its value operations and
// elements are the base's until the script library fills them in.
class TWeapon : public TShipAttribute {};
