#pragma once

#include "Output.h"

// The art of the start-up and the menus: the splash bitmap, the window
// icon, the loading picture, the announcement background and the menu
// frame.
namespace interfaceart {
void writeAll(Output& out);
} // namespace interfaceart
