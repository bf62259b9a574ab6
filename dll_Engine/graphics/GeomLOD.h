#pragma once

#include "graphics/GeometryData.h"
#include "graphics/ResourceHandle.h"

// One lower level of detail of a graphics object: its geometry and how many
// of the main geometry's indices it keeps (0 when it did not load).
struct GeomLOD {
    float indexRatio = 0.0f;
    ResourceHandle<GeometryData> geometry;
};
