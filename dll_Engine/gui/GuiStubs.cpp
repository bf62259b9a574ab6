// Least bodies of the GUI services the game flow calls.
#include "gui/MGUIInterface.h"

namespace MsGUI {

MGUIInterface* MGUIInterface::Instance() {
    static MGUIInterface gui;
    return &gui;
}

} // namespace MsGUI
