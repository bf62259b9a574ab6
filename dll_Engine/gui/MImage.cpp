/*
 * Gives a picture control its press, drag, clip and scroll behaviour. HandleEvent keeps the
 * pressed and drag bits in m_State, raises the matching control event and then passes the event to
 * the base. A left press starts a drag when the description has a nonzero drag type, and later
 * mouse moves carry it on while the drag bit stands. Draw nests its steps: scissor on, skin,
 * scroll translation, base drawing, then the translation and scissor are undone in reverse order.
 */
#include "gui/MImage.h"

#include "gui/GuiPass.h"
#include "gui/GuiScissor.h"
#include "gui/KindParts.h"
#include "gui/MControlDescription.h"
#include "gui/MGUIInterface.h"
#include "gui/MGraphicElement.h"

namespace MsGUI {

MImage::MImage(MControlDescription* description) : MBaseControl(description) {
    UpdateRect();
}

MImage::MImage(const MImage* other) : MBaseControl(other) {
    UpdateRect();
}

void MImage::UpdateRect() {
    if (m_pDescription)
        PlaceSkin(*this);
}

int MImage::ContainsDragPoint(const MPoint* point) {
    if (!point || !m_pDescription)
        return 0;
    const MPoint p = CalculateRelativePoint(*point);
    return m_pDescription->m_Rect.PointInRect(&p) ? 1 : 0;
}

void MImage::HandleEvent(CONTROL_EVENTS event, const MPoint* point) {
    switch (event) {
    case CONTROL_EVENT_LEFT_DOWN:
        m_State |= BIT_CONTROL_STATE_LPRESSED;
        CallEvent(CONTROL_EVENT_LEFT_DOWN, -1);
        MGUIInterface::Instance()->SetTabFocus(this);
        if (m_pDescription && m_pDescription->m_DragType != 0) {
            m_State |= BIT_CONTROL_STATE_DRAG;
            BringControlToFront();
            SetDragOffset(point);
        }
        break;
    case CONTROL_EVENT_LEFT_UP_OUTSIDE:
        // Replaces the whole state instead of masking one bit, so a drag and a held right press
        // end here too.
        m_State = BIT_CONTROL_STATE_NORMAL;
        CallModifiedEvent(CONTROL_EVENT_LEFT_UP_OUTSIDE, CONTROL_EVENT_SHIFT_LEFT_UP_OUTSIDE,
                          CONTROL_EVENT_CTRL_LEFT_UP_OUTSIDE, -1);
        break;
    case CONTROL_EVENT_CLICK:
        m_State &= ~(BIT_CONTROL_STATE_LPRESSED | BIT_CONTROL_STATE_DRAG);
        CallModifiedEvent(CONTROL_EVENT_CLICK, CONTROL_EVENT_SHIFT_CLICK, CONTROL_EVENT_CTRL_CLICK, -1);
        break;
    case CONTROL_EVENT_DOUBLE_CLICK:
    case CONTROL_EVENT_RIGHT_UP_OUTSIDE:
    case CONTROL_EVENT_RIGHT_DOUBLE_CLICK:
        m_State = BIT_CONTROL_STATE_NORMAL;
        CallEvent(event, -1);
        break;
    case CONTROL_EVENT_RIGHT_DOWN:
        m_State |= BIT_CONTROL_STATE_RPRESSED;
        CallEvent(event, -1);
        break;
    case CONTROL_EVENT_RIGHT_CLICK:
        m_State &= ~BIT_CONTROL_STATE_RPRESSED;
        CallEvent(event, -1);
        break;
    case CONTROL_EVENT_MOUSE_MOVE:
        // The drag moves the control before the event is raised, so a handler sees the new
        // position.
        if (m_State & BIT_CONTROL_STATE_DRAG)
            Drag(point);
        CallEvent(CONTROL_EVENT_MOUSE_MOVE, -1);
        break;
    default:
        break;
    }
    MBaseControl::HandleEvent(event, point);
}

void MImage::Draw() {
    if (!m_Visible || !m_pDescription)
        return;
    const bool clips = m_pDescription->m_Clipping != 0;
    if (clips) {
        MRectangle r = m_pDescription->m_Rect;
        const MPoint t = CalculateParentTranslation(nullptr);
        // m_Rect is in the parent's frame, so the parent translation has to be added before it can
        // serve as a scissor rectangle.
        r.MoveRect(t.x, t.y);
        ScissorGuiRect(r);
    }
    if (!m_pDescription->m_Transparent)
        m_pDescription->m_Element.Draw();
    // A scrolling frame shows its content moved by the scroll offset.
    const bool scrolls = m_pDescription->m_ScrollAllowed != 0;
    GuiPass* pass = GuiPass::current();
    // GL space counts up, so the signs differ: a scroll offset of (10, 20) shifts the content by
    // (-10, 20), left and up. The skin is drawn before this and stays put.
    if (scrolls)
        pass->pushTranslation((float)-m_ScrollOffset.x, (float)m_ScrollOffset.y);
    MBaseControl::Draw();
    if (scrolls)
        pass->popTranslation();
    if (clips)
        ScissorOff();
}

} // namespace MsGUI
