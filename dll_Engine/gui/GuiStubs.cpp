// Least bodies of the GUI services the game flow calls.
#include "gui/MEventDispatcher.h"
#include "gui/MGUIInterface.h"

MsGUI::MEventDispatcher gEventDispatcher;

namespace MsGUI {

MGUIInterface* MGUIInterface::Instance() {
    static MGUIInterface gui;
    return &gui;
}

} // namespace MsGUI
