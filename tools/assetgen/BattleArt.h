#pragma once

#include "Output.h"

// The art of the battle screen's map and ground: the move cursor's rings,
// the minimap's station symbol and signal icons, and the minimap frame whose
// alpha marks where the map draws.
namespace battleart {
void writeAll(Output& out);
} // namespace battleart
