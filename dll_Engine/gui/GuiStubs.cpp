// Least bodies of the GUI services the game flow calls.
#include "gui/MCursor.h"
#include "gui/MEventDispatcher.h"
#include "gui/MGUIInterface.h"

MsGUI::MEventDispatcher gEventDispatcher;
MsGUI::MCursor* globalCursor = nullptr;

namespace MsGUI {

MGUIInterface* MGUIInterface::Instance() {
    static MGUIInterface gui;
    return &gui;
}

} // namespace MsGUI
