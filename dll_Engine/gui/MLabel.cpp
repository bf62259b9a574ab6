/*
 * Shows a caption: UpdateRect has the text rectangle worked out anew, Draw puts the text out
 * before the base's drawing and leaves out the skin, and a left press takes the tab focus.
 */
#include "gui/MLabel.h"

#include "gui/MGUIInterface.h"

namespace MsGUI {

MLabel::MLabel(MControlDescription* description) : MBaseControl(description) {
    m_Visible = 1;
    UpdateRect();
}

MLabel::MLabel(const MLabel* other) : MBaseControl(other) {
    UpdateRect();
}

void MLabel::UpdateRect() {
    CalculateTextRect(nullptr);
}

void MLabel::HandleEvent(CONTROL_EVENTS event, const MPoint* point) {
    if (event == CONTROL_EVENT_LEFT_DOWN)
        MGUIInterface::Instance()->SetTabFocus(this);
    MBaseControl::HandleEvent(event, point);
}

void MLabel::Draw() {
    if (!m_Visible)
        return;
    if (m_ShowText)
        DrawText();
    MBaseControl::Draw();
}

} // namespace MsGUI
