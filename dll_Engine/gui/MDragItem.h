#pragma once

#include "gui/MControlEvents.h"
#include "gui/MPoint.h"

namespace MsGUI {

class MBaseControl;

// One control being dragged by the mouse.
struct MDragItem {
    // Left and top of the control's rectangle when the drag began.
    MPoint startPosition;
    // First the control's absolute position, then the last pointer position.
    MPoint currentPosition;
    // Pointer position minus the control's absolute position at the start.
    MPoint grabOffset;
    // Seconds since the drag began.
    float elapsed = 0.0f;
    MBaseControl* control = nullptr;
    // Raised when the drag ends as a click.
    CONTROL_EVENTS clickEvent = CONTROL_EVENT_CLICK;
};

} // namespace MsGUI
