// Least bodies of the GUI services the game flow calls.
#include "gui/MCursor.h"
#include "gui/MEventDispatcher.h"

MsGUI::MEventDispatcher gEventDispatcher;
MsGUI::MCursor* globalCursor = nullptr;
