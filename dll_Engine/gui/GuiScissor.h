#pragma once

#include "gui/MRectangle.h"

namespace MsGUI {

// A rectangle of the 1280 x 1024 GUI space (y down) as a scissor box of
// window pixels (y up), for the current draw sink's window.
MRectangle GuiToWindowBox(const MRectangle& guiRect);
// Scissor test on for the GUI rectangle, or off.
void ScissorGuiRect(const MRectangle& guiRect);
void ScissorOff();

} // namespace MsGUI
