#include "gui/MImage.h"

#include "gui/MControlDescription.h"
#include "gui/MGraphicElement.h"

namespace MsGUI {

MImage::MImage(MControlDescription* description) : MBaseControl(description) {
    UpdateRect();
}

MImage::MImage(const MImage* other) : MBaseControl(other) {
    UpdateRect();
}

void MImage::UpdateRect() {
    if (!m_pDescription)
        return;
    const MPoint translation = CalculateParentTranslation(nullptr);
    m_pDescription->m_Element.SetControlRect(m_pDescription->m_Rect, &translation);
}

void MImage::Draw() {
    if (!m_Visible || !m_pDescription)
        return;
    if (!m_pDescription->m_Transparent)
        m_pDescription->m_Element.Draw();
    MBaseControl::Draw();
}

} // namespace MsGUI
