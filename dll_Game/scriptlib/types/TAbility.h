#pragma once

#include "scriptlib/types/TShipAttribute.h"

// Script type Ability: the six abilities, values 0 to 5.
class TAbility : public TShipAttribute {
public:
    void initEnumeration(const char* text) override;
};
