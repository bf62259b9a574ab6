#pragma once

#include "gui/MControlEvents.h"

namespace MsGUI {

// An event broadcast to every control (MGUIInterface::RaiseEvent): each
// control raises the control event it names.
class MIEvent {
public:
    virtual ~MIEvent() = default;
    // The control event to raise; a number outside the event map raises nothing.
    virtual CONTROL_EVENTS GetEvent() = 0;
};

} // namespace MsGUI
