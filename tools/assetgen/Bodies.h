#pragma once

#include "Output.h"

// The meshes and bodies: ship hulls with a turret bone and tags for weapon
// mounts, engine glow and lights, and organs of the game's organ table on
// bones of their own (an artillery that grows, a blood tank that swells, a
// mothership's bay and a laboratory's garages that open), a planet, an asteroid and a shot, each a
// folder of ".body", ".skel", ".phys", ".graph", ".anim", ".gobj" and
// ".geomb"; the default skeleton, physics and graphics that body files
// name with "default"; and the six text meshes of the sky box.
namespace bodies {

void writeAll(Output& out);

} // namespace bodies
