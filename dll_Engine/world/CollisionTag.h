#pragma once

#include <cstdint>

class Tag;

// A volume on a body tag from which an entity's detail collision skin is
// built: a box with corners -size and +size around the tag when shape is
// BOX, an ellipsoid with radii size otherwise. The collision volumes reach
// the tag's pose through the hooks the world installs.
struct CollisionTag {
    enum { BOX = 1 };
    Tag* tag = nullptr;
    int32_t reserved = 0;
    bool enabled = true;
    float sx = 1.0f;
    float sy = 1.0f;
    float sz = 1.0f;
    int32_t shape = 0;
};
