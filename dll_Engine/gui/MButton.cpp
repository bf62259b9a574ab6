#include "gui/MButton.h"

#include "gui/MControlDescription.h"
#include "gui/MGraphicElement.h"

namespace MsGUI {

MButton::MButton() : MBaseControl() {
    m_Visible = 1;
}

MButton::MButton(MControlDescription* description) : MBaseControl(description) {
    m_State = BIT_CONTROL_STATE_NORMAL;
    UpdateRect();
    if (MGraphicElement* skin = GetSkin())
        skin->SetState(CONTROL_STATE_NORMAL);
    m_PressTimes.Reset();
}

MButton::MButton(const MButton* other) : MBaseControl(other) {
    UpdateRect();
}

void MButton::UpdateRect() {
    if (!m_pDescription)
        return;
    const MPoint translation = CalculateParentTranslation(nullptr);
    m_pDescription->m_Element.SetControlRect(m_pDescription->m_Rect, &translation);
    CalculateTextRect(nullptr);
}

void MButton::SetStickyState(int flag) {
    if (!m_pDescription || !m_pDescription->m_Sticky)
        return;
    m_StickyState = flag != 0;
    m_pDescription->m_Element.SetState(m_StickyState ? CONTROL_STATE_PRESSED : CONTROL_STATE_NORMAL);
}

void MButton::Draw() {
    if (!m_Visible)
        return;
    if (m_pDescription) {
        MGraphicElement& skin = m_pDescription->m_Element;
        if (!m_NoSkin && !m_pDescription->m_Transparent)
            skin.Draw(&m_PressTimes);
        if (m_ShowText && !skin.GetRenderFunction())
            DrawText();
    }
    MBaseControl::Draw();
}

} // namespace MsGUI
