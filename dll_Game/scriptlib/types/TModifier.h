#pragma once

#include "scriptlib/types/TShipAttribute.h"

// Script type Modifier: the ".mdf" files of the data and the world, present
// ones first, with the modifier table beside them.
class TModifier : public TShipAttribute {
public:
    void initEnumeration(const char* text) override;
};
