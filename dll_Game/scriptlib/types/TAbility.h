#pragma once

#include "scriptlib/types/TShipAttribute.h"

// Script type Ability: one of the six abilities. Least form; its value operations and
// elements are the base's until the script library fills them in.
class TAbility : public TShipAttribute {};
