#pragma once

#include "gui/MGUIInterface.h"

namespace MsGUI {

// Switches GUI events off for a scope and restores what they were, so a
// screen that turned them off keeps them off.
class GuiEventsOff {
public:
    GuiEventsOff() : gui(MGUIInterface::Existing()) {
        if (gui) {
            wasEnabled = gui->GuiEventEnabled() != 0;
            gui->DisableGuiEvents();
        }
    }
    ~GuiEventsOff() {
        if (gui && gui == MGUIInterface::Existing() && wasEnabled)
            gui->EnableGuiEvents();
    }
    GuiEventsOff(const GuiEventsOff&) = delete;
    GuiEventsOff& operator=(const GuiEventsOff&) = delete;

private:
    MGUIInterface* gui;
    bool wasEnabled = false;
};

} // namespace MsGUI
