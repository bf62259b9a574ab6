#pragma once

#include "script/values/TEnum.h"

// An enumeration without files (every listed element counts as present),
// written by symbol like TEnum; it builds no elements of its own.
class TResource : public TEnum {
public:
    void initEnumeration(const char*) override {}
};
