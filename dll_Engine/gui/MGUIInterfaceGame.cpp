/*
 * Holds the main screen control as an id, -1 for none, resolved through GetControl on each read.
 */
#include "gui/MBaseControl.h"
#include "gui/MGUIInterface.h"

namespace MsGUI {

void MGUIInterface::SetMainScreenControl(MBaseControl* c) {
    m_MainScreenID = c ? c->GetID() : -1;
}

MBaseControl* MGUIInterface::GetMainScreenControl() {
    return m_MainScreenID < 0 ? nullptr : GetControl(m_MainScreenID);
}

} // namespace MsGUI
