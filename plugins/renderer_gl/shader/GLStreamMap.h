#pragma once

#include "graphics/shader/PassDef.h"

// Feeds interleaved float vertices to the arrays a stream map names: its
// elements lie one after another in each vertex, in the map's order.
// Register 0 is the position, 2 the normal, 3 the colour, 8 to 15 the texture
// coordinates of units 0 to 7; every other register is a generic attribute.
namespace glstreams {

// stride: floats per vertex. With an array buffer bound, vertices is the
// offset into it (null for its start).
void bind(const StreamMapDef& map, const float* vertices, int stride);
void unbind(const StreamMapDef& map);

} // namespace glstreams
