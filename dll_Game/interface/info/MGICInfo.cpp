/*
 * Ties an item to its GUI button by id alone, so each access looks the button up again and copes
 * with its absence.
 */
#include "interface/info/MGICInfo.h"

#include "gui/MBaseControl.h"
#include "gui/MGUIInterface.h"

namespace MsGUI {

MBaseControl* MGICInfo::GetControl() const {
    MGUIInterface* gui = MGUIInterface::Existing();
    return gui && controlId >= 0 ? gui->GetControl(controlId) : nullptr;
}

void MGICInfo::SetControl(MBaseControl* control) {
    controlId = control ? control->GetID() : -1;
    flags &= ~NEEDS_BUTTON;
}

void MGICInfo::ReleaseControl() {
    if (MBaseControl* c = GetControl()) {
        c->ClearChilds();
        c->ClearDrawElements();
        MGUIInterface::Existing()->RemoveControl(controlId);
    }
    // Forgetting the id makes a second release do nothing.
    controlId = -1;
}

} // namespace MsGUI
