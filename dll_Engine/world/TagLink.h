#pragma once

#include "foundation/Handle.h"

#include <cstdint>

class Tag;

// A body tag that takes part in tag collision and in the common tag radius.
// It counts when enabled and its tag set equals the one the entity's kind
// answers (SpecificEntity::getCollisionTagSet).
struct TagLink {
    Tag* tag = nullptr;
    int32_t tagSet = -1;
    int32_t reserved = 0;
    int32_t enabled = 1;
    Handle handle;
};
