/*
 * Toggles a tick on click and draws it with a box and caption. A click sets m_Checked first and
 * raises script events after; SetCheckedState changes it from code, with or without an event. Draw
 * turns the state into the glyph's colour or leaves the glyph out. The glyph belongs to the check
 * box: made during construction, placed by UpdateRect along with the skin and deleted in the
 * destructor.
 */
#include "gui/MCheckBox.h"

#include "gui/KindParts.h"
#include "gui/MButton.h"
#include "gui/MControlDescription.h"
#include "gui/MGUIInterface.h"
#include "gui/MGraphicElement.h"

namespace MsGUI {

MCheckBox::MCheckBox(MControlDescription* description) : MBaseControl(description) {
    m_State = BIT_CONTROL_STATE_NORMAL;
    // Goes before UpdateRect, which places the glyph and skips a null one.
    MakeGlyph();
    m_Checked = CB_UNCHECKED;
    UpdateRect();
    if (MGraphicElement* skin = GetSkin())
        skin->SetState(CONTROL_STATE_NORMAL);
}

// The tick is not taken over: a copy starts at CB_UNCHECKED. It makes its own glyph, because each
// destructor deletes the one it holds.
MCheckBox::MCheckBox(const MCheckBox* other) : MBaseControl(other) {
    m_State = BIT_CONTROL_STATE_NORMAL;
    MakeGlyph();
    UpdateRect();
}

MCheckBox::~MCheckBox() {
    delete m_pGlyph;
}

void MCheckBox::MakeGlyph() {
    if (!m_pDescription)
        return;
    // Overwrites the pointer without a delete, so this may run only once per object.
    m_pGlyph = MakeKindElement(*m_pDescription, MRectangle());
}

void MCheckBox::UpdateRect() {
    if (!m_pDescription)
        return;
    PlaceSkin(*this);
    if (m_pGlyph)
        m_pGlyph->SetControlRect(m_pDescription->m_Rect, nullptr);
    const MRectangle wide = Unwrapped(m_pDescription->m_Rect);
    CalculateTextRect(&wide);
}

int MCheckBox::ContainsPoint(const MPoint* screenPoint) {
    // The box is tested first, then the caption's rectangle, so a point on the text counts as a
    // hit too.
    if (MBaseControl::ContainsPoint(screenPoint))
        return 1;
    if (!screenPoint || !m_pDescription)
        return 0;
    const MPoint p = CalculateRelativePoint(*screenPoint);
    return m_pDescription->m_TextSettings.m_TextRect.PointInRect(&p) ? 1 : 0;
}

void MCheckBox::SetCheckedState(int state, int notify) {
    // Setting the same state again raises nothing, even with notify.
    if (state == m_Checked)
        return;
    m_Checked = state;
    if (notify)
        CallEvent(CONTROL_EVENT_CHANGED, -1);
}

void MCheckBox::HandleEvent(CONTROL_EVENTS event, const MPoint* point) {
    MGUIInterface* g = MGUIInterface::Instance();
    MGraphicElement* skin = GetSkin();
    switch (event) {
    case CONTROL_EVENT_LEFT_DOWN:
        g->SetTabFocus(this);
        m_State = (m_State & ~BIT_CONTROL_STATE_OVER) | BIT_CONTROL_STATE_LPRESSED;
        if (skin)
            skin->SetState(CONTROL_STATE_PRESSED);
        break;
    case CONTROL_EVENT_LEFT_UP_OUTSIDE:
        m_State = BIT_CONTROL_STATE_NORMAL;
        if (skin)
            skin->SetState(CONTROL_STATE_NORMAL);
        break;
    // A three-state box goes from CB_UNCHECKED to CB_FOURTH, then to CB_THIRD and back to
    // CB_FOURTH; clicks never return it to CB_CHECKED or CB_UNCHECKED.
    case CONTROL_EVENT_CLICK:
    case CONTROL_EVENT_DOUBLE_CLICK: {
        // Three-state boxes go 3, 2, 3, 2: "just switched on", then the other.
        if (m_pDescription && m_pDescription->m_ThreeState)
            m_Checked = (m_Checked == CB_CHECKED || m_Checked == CB_FOURTH) ? CB_THIRD : CB_FOURTH;
        else
            m_Checked = m_Checked == CB_CHECKED ? CB_UNCHECKED : CB_CHECKED;
        m_State = (m_State & ~BIT_CONTROL_STATE_LPRESSED) | BIT_CONTROL_STATE_OVER;
        bool handled = false;
        // With Shift and Ctrl both held, both handlers can run, and one non-zero answer is enough
        // to hold back CLICK and CHANGED. The new m_Checked stays either way.
        if (g->IsShift() && HasHandler(CONTROL_EVENT_SHIFT_CLICK))
            handled = CallEvent(CONTROL_EVENT_SHIFT_CLICK, -1) != 0;
        if (g->IsCtrl() && HasHandler(CONTROL_EVENT_CTRL_CLICK))
            handled = CallEvent(CONTROL_EVENT_CTRL_CLICK, -1) != 0 || handled;
        if (!handled) {
            CallEvent(CONTROL_EVENT_CLICK, -1);
            CallEvent(CONTROL_EVENT_CHANGED, -1);
            if (skin)
                skin->SetState(CONTROL_STATE_OVER);
        }
        break;
    }
    case CONTROL_EVENT_MOUSE_ENTER:
        m_State |= BIT_CONTROL_STATE_OVER;
        if (skin)
            skin->SetState(CONTROL_STATE_OVER);
        CallEvent(CONTROL_EVENT_MOUSE_ENTER, -1);
        break;
    case CONTROL_EVENT_MOUSE_LEAVE:
        m_State &= ~BIT_CONTROL_STATE_OVER;
        if (skin)
            skin->SetState(CONTROL_STATE_NORMAL);
        CallEvent(CONTROL_EVENT_MOUSE_LEAVE, -1);
        break;
    default:
        break;
    }
    MBaseControl::HandleEvent(event, point);
}

void MCheckBox::Draw() {
    if (!m_Visible)
        return;
    if (m_pDescription) {
        // CB_CHECKED shows the glyph in opaque white, CB_FOURTH in grey with alpha 0.7;
        // CB_UNCHECKED and CB_THIRD both show none.
        if (m_pGlyph && (m_Checked == CB_CHECKED || m_Checked == CB_FOURTH)) {
            m_pGlyph->m_Color =
                m_Checked == CB_CHECKED ? MColor(1.0f, 1.0f, 1.0f, 1.0f) : MColor(0.5f, 0.5f, 0.5f, 0.7f);
            // The glyph is an element apart from the skin, so it has to be given the skin's
            // current opacity to fade with it.
            m_pGlyph->SetCurrentOpacity(m_pDescription->m_Element.GetCurrOpacity());
            m_pGlyph->Draw();
        }
        m_pDescription->m_Element.Draw();
        if (m_ShowText)
            DrawText();
        MButton::DrawCoolDownOverlay(this);
    }
    MBaseControl::Draw();
}

} // namespace MsGUI
