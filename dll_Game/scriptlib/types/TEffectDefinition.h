#pragma once

#include "script/values/TReference.h"

// Script type EffectDefinition: an effect definition file. Least form; its value operations and
// elements are the base's until the script library fills them in.
class TEffectDefinition : public TReference {};
