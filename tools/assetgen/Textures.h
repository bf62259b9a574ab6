#pragma once

#include "Output.h"

// The procedural textures: ship hulls, planet, asteroid, shot, engine glow,
// particles, cursors, dust, and the sky box faces and billboards of the
// first background.
namespace textures {

void writeAll(Output& out);

} // namespace textures
