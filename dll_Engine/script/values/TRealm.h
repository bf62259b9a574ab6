#pragma once

#include "script/values/TResource.h"

// The realms of "../data/realms.txt": one element a line, numbered by line.
class TRealm : public TResource {
public:
    void initEnumeration(const char* text) override;
};
