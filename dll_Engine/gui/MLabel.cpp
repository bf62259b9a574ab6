#include "gui/MLabel.h"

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

void MLabel::Draw() {
    if (!m_Visible)
        return;
    if (m_ShowText)
        DrawText();
    MBaseControl::Draw();
}

} // namespace MsGUI
