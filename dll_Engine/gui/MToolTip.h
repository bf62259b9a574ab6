#pragma once

#include "gui/MBaseControl.h"
#include "gui/MPoint.h"
#include "gui/MRectangle.h"

namespace MsGUI {

// One tooltip a control carries: the control shown as the tooltip once the
// mouse has rested over the hot area for the popup time, and where it goes.
struct MToolTip {
    MBaseControl* owner = nullptr;
    int tooltipId = -1;
    // The probe point of the previous test, relative to the owner.
    MPoint lastPoint;
    // Seconds the mouse has rested.
    float timer = 0.0f;
    float popupTime = 0.0f;
    // Relative to the owner's top-left.
    MRectangle area;
    // No area was given: the owner's own rectangle moved to (0, 0).
    int useOwnerArea = 0;
    MPoint offset;
    MBaseControl::ToolTipPos position = MBaseControl::TOOLTIP_POSITION_ABSOLUTE;

    // The tooltip id when it is due at the point (relative to the owner),
    // else -1; a due tooltip control that exists is moved to its place.
    int Test(const MPoint& point, float dt);
};

} // namespace MsGUI
