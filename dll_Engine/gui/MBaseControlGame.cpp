/*
 * Adds a tooltip placed relative to the mouse, passed on by id; null adds nothing.
 */
#include "gui/MBaseControl.h"

namespace MsGUI {

void MBaseControl::AddToolTip(MBaseControl* tooltip, const MPoint& offset, float popupTime) {
    if (!tooltip)
        return;
    AddToolTip(tooltip->GetID(), nullptr, &offset, TOOLTIP_POSITION_REL_MOUSE, popupTime);
}

} // namespace MsGUI
