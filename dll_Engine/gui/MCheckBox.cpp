#include "gui/MCheckBox.h"

namespace MsGUI {

MCheckBox::MCheckBox(MControlDescription* description) : MBaseControl(description) {
    m_State = BIT_CONTROL_STATE_NORMAL;
}

MCheckBox::MCheckBox(const MCheckBox* other) : MBaseControl(other) {}

void MCheckBox::SetCheckedState(int state, int notify) {
    if (state == m_Checked)
        return;
    m_Checked = state;
    if (notify)
        CallEvent(CONTROL_EVENT_CHANGED, -1);
}

} // namespace MsGUI
