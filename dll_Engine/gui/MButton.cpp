/*
 * Runs a push button from mouse events to drawing. HandleEvent turns events into bits in m_State,
 * a look on the skin and script events; Draw later shows that look, and RestLook picks the one to
 * fall back to from the sticky flag. Skin and settings live in the description, which a hand-built
 * button makes for itself. UpdateRect fits skin and caption to the rectangle and does nothing
 * until a description is set.
 */
#include "gui/MButton.h"

#include "gui/KindParts.h"
#include "gui/MControlDescription.h"
#include "gui/MGUIInterface.h"
#include "gui/MGraphicElement.h"

namespace MsGUI {

namespace {

// The keys of the one in-game button that shows a cool-down.
bool hasCoolDownKeys(const MGuiKey& k) {
    // All three keys must match; two equal ones are not enough.
    return k.primary == 1057755 && k.secondary == 565486 && k.third == 522364;
}

} // namespace

MButton::MButton() : MBaseControl() {}

MButton::MButton(MControlDescription* description) : MBaseControl(description) {
    m_State = BIT_CONTROL_STATE_NORMAL;
    // Inside the constructor this is MButton's own UpdateRect; an override in a derived kind does
    // not run yet.
    UpdateRect();
    if (MGraphicElement* skin = GetSkin())
        skin->SetState(CONTROL_STATE_NORMAL);
    m_PressTimes.Reset();
}

MButton::MButton(const MButton* other) : MBaseControl(other) {
    if (other) {
        // These two belong to MButton, so the base constructor cannot copy them.
        m_NoSkin = other->m_NoSkin;
        m_StickyState = other->m_StickyState;
    }
    UpdateRect();
}

MButton::MButton(const MString& caption, ResourceHandle<Font> font, float fontSize, MColor* textColour,
                 MRectangle* rectangle, MGraphicElement* skin)
    : MBaseControl() {
    MControlDescription* d = new MControlDescription();
    d->DefaultControl();
    d->m_TextSettings.m_Font = font;
    // DefaultControl has already filled in a colour and MRectangle(0, 0, 100, 100), which stand
    // when the pointers are null.
    if (textColour)
        d->m_TextSettings.m_Color = *textColour;
    if (rectangle)
        d->m_Rect = *rectangle;
    d->m_TextSettings.m_Size = fontSize;
    d->m_Caption = caption;
    d->m_Type = 3;
    d->m_ParentID = 0;
    if (skin)
        d->m_Element = *skin;
    else
        m_NoSkin = 1;
    // Has to be set before the UpdateRect call below, which returns at once without a description.
    m_pDescription = d;
    m_State = BIT_CONTROL_STATE_NORMAL;
    m_Visible = 1;
    m_Enabled = 1;
    m_CanHaveFocus = 0;
    m_TickAccumulator = 0.0f;
    // Comes after the skin is copied in, so the owner is this button whatever the copied skin
    // carried.
    d->m_Element.SetOwner(this);
    UpdateRect();
}

void MButton::UpdateRect() {
    if (!m_pDescription)
        return;
    PlaceSkin(*this);
    CalculateTextRect(nullptr);
}

int MButton::ContainsDragPoint(MPoint* point) {
    return point ? ContainsPoint(point) : 0;
}

void MButton::SetStickyState(int flag) {
    // On a button that is not sticky, the call changes neither flag nor look.
    if (!m_pDescription || !m_pDescription->m_Sticky)
        return;
    m_StickyState = flag != 0;
    m_pDescription->m_Element.SetState(m_StickyState ? CONTROL_STATE_PRESSED : CONTROL_STATE_NORMAL);
}

void MButton::RestLook() {
    if (MGraphicElement* skin = GetSkin())
        skin->SetState(m_StickyState ? CONTROL_STATE_PRESSED : CONTROL_STATE_NORMAL);
}

void MButton::HandleEvent(CONTROL_EVENTS event, const MPoint* point) {
    MGUIInterface* g = MGUIInterface::Instance();
    MGraphicElement* skin = GetSkin();
    const int dragType = m_pDescription ? m_pDescription->m_DragType : 0;
    switch (event) {
    case CONTROL_EVENT_LEFT_DOWN:
        // Pressing drops the over bit and a release sets plain normal, so the next move inside
        // raises MOUSE_ENTER again.
        m_State = (m_State & ~BIT_CONTROL_STATE_OVER) | BIT_CONTROL_STATE_LPRESSED;
        if (skin)
            skin->SetState(CONTROL_STATE_PRESSED);
        CallEvent(CONTROL_EVENT_LEFT_DOWN, -1);
        g->SetTabFocus(this);
        // For types 1 to 3 the bit set here makes each later mouse move call Drag, until a release
        // resets m_State.
        if (dragType >= 1 && dragType <= 3) {
            m_State |= BIT_CONTROL_STATE_DRAG;
            SetDragOffset(point);
        } else if (dragType == 4) {
            g->StartDragControl(this, point, 0);
        }
        break;
    case CONTROL_EVENT_LEFT_UP_OUTSIDE:
        m_State = BIT_CONTROL_STATE_NORMAL;
        RestLook();
        CallEvent(CONTROL_EVENT_LEFT_UP_OUTSIDE, -1);
        break;
    case CONTROL_EVENT_CLICK:
        m_State = BIT_CONTROL_STATE_NORMAL;
        // Toggled before RestLook and the script event, so the look and a handler asking
        // GetStickyState both get the new value.
        if (m_pDescription && m_pDescription->m_Sticky)
            m_StickyState = !m_StickyState;
        RestLook();
        CallModifiedEvent(CONTROL_EVENT_CLICK, CONTROL_EVENT_SHIFT_CLICK, CONTROL_EVENT_CTRL_CLICK, -1);
        break;
    case CONTROL_EVENT_DOUBLE_CLICK:
        m_State = BIT_CONTROL_STATE_NORMAL;
        RestLook();
        CallEvent(CONTROL_EVENT_DOUBLE_CLICK, -1);
        break;
    case CONTROL_EVENT_RIGHT_DOWN:
        m_State = (m_State & ~BIT_CONTROL_STATE_OVER) | BIT_CONTROL_STATE_RPRESSED;
        CallEvent(CONTROL_EVENT_RIGHT_DOWN, -1);
        if (dragType == 4) {
            g->StartDragControl(this, point, 1);
            m_State |= BIT_CONTROL_STATE_DRAG;
        }
        break;
    case CONTROL_EVENT_RIGHT_UP_OUTSIDE:
    case CONTROL_EVENT_RIGHT_CLICK:
        m_State = BIT_CONTROL_STATE_NORMAL;
        CallEvent(event, -1);
        break;
    case CONTROL_EVENT_MOUSE_MOVE: {
        const bool inside = point && ContainsPoint(point);
        const unsigned busy =
            BIT_CONTROL_STATE_LPRESSED | BIT_CONTROL_STATE_RPRESSED | BIT_CONTROL_STATE_DRAG;
        // The over bit remembers that enter was raised, so further moves inside stay silent. While
        // a mouse button is held or a drag runs, no enter is raised here.
        if (inside && !(m_State & busy)) {
            if (!(m_State & BIT_CONTROL_STATE_OVER)) {
                m_State |= BIT_CONTROL_STATE_OVER;
                // A toggled sticky button keeps its pressed look under the mouse.
                if (skin && !m_StickyState)
                    skin->SetState(CONTROL_STATE_OVER);
                CallEvent(CONTROL_EVENT_MOUSE_ENTER, -1);
            }
        } else if ((m_State & BIT_CONTROL_STATE_OVER) &&
                   !(m_State & (BIT_CONTROL_STATE_LPRESSED | BIT_CONTROL_STATE_DRAG))) {
            m_State &= ~BIT_CONTROL_STATE_OVER;
            RestLook();
            CallEvent(CONTROL_EVENT_MOUSE_LEAVE, -1);
        }
        if (m_State & BIT_CONTROL_STATE_DRAG)
            Drag(point);
        break;
    }
    case CONTROL_EVENT_MOUSE_ENTER:
        if (point && ContainsPoint(point)) {
            m_State |= BIT_CONTROL_STATE_OVER;
            if (skin && !m_StickyState)
                skin->SetState(CONTROL_STATE_OVER);
            CallEvent(CONTROL_EVENT_MOUSE_ENTER, -1);
        }
        break;
    case CONTROL_EVENT_MOUSE_LEAVE:
        m_State &= ~BIT_CONTROL_STATE_OVER;
        RestLook();
        CallEvent(CONTROL_EVENT_MOUSE_LEAVE, -1);
        break;
    default:
        break;
    }
    // The base class gets every event too, after the button has set its state and called its
    // handlers.
    MBaseControl::HandleEvent(event, point);
}

// Static and open to any control, so MCheckBox::Draw can share it; a control without a skin is
// passed over.
void MButton::DrawCoolDownOverlay(MBaseControl* control) {
    MGraphicElement* skin = control->GetSkin();
    if (!skin || !hasCoolDownKeys(control->GetKeys()))
        return;
    const float fraction = control->GetDrawData(3);
    if (fraction > 0.0f)
        skin->DrawCoolDown(fraction, MColor(0.0f, 0.87890625f, 0.953125f, 0.2f));
}

void MButton::Draw() {
    if (!m_Visible)
        return;
    if (m_pDescription) {
        MGraphicElement& skin = m_pDescription->m_Element;
        if (!m_NoSkin && !m_pDescription->m_Transparent)
            skin.Draw(&m_PressTimes);
        DrawCoolDownOverlay(this);
        // A skin with a render function suppresses the caption, even when m_ShowText is set.
        if (m_ShowText && !skin.GetRenderFunction())
            DrawText();
    }
    MBaseControl::Draw();
}

} // namespace MsGUI
