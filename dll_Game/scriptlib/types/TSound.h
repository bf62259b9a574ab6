#pragma once

#include "script/values/TReference.h"

// Script type Sound: the ".ogg" files of the data and the world, in the
// order they are found.
class TSound : public TReference {
public:
    void initEnumeration(const char* text) override;
};
