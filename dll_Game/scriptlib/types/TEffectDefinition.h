#pragma once

#include "script/values/TReference.h"

// Script type EffectDefinition: the ".eff" files of the data and the world,
// present ones first, with the effect-definition table beside them.
class TEffectDefinition : public TReference {
public:
    void initEnumeration(const char* text) override;
};
