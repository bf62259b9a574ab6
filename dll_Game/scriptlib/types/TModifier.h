#pragma once

#include "scriptlib/types/TShipAttribute.h"

// Script type Modifier: a modifier definition. Least form; its value operations and
// elements are the base's until the script library fills them in.
class TModifier : public TShipAttribute {};
