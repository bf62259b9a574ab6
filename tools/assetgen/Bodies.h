#pragma once

#include "Output.h"

// The meshes and bodies: three ship hulls with a turret bone and tags for
// weapon mounts and engine glow, a planet, an asteroid and a shot, each a
// folder of ".body", ".skel", ".phys", ".graph", ".anim", ".gobj" and
// ".geomb"; the default skeleton, physics and graphics that body files
// name with "default"; and the six text meshes of the sky box.
namespace bodies {

void writeAll(Output& out);

} // namespace bodies
