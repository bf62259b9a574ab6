/*
 * Keeps a value, an item count and a visible count in step with a thumb on a track. UpdateRect
 * derives the track from the declared rectangle and the arrows' sizes, then places thumb and
 * arrows on it, so the parts must be made first. Setters and steps go from value to thumb position
 * through Clamp and PlaceThumb; dragging goes the other way. HandleEvent turns presses, moves and
 * clicks into one or the other.
 */
#include "gui/MScroller.h"

#include "gui/MButton.h"
#include "gui/MControlDescription.h"
#include "gui/MGUIInterface.h"
#include "gui/MGraphicElement.h"

#include <cmath>
#include <cstdint>

namespace MsGUI {

// Starts at value 0 with one item visible and takes the count from the description's drag range,
// or 0 without a description. The parts come before UpdateRect because the track depends on the
// arrows' sizes.
MScroller::MScroller(MControlDescription* description) : MBaseControl(description) {
    m_Count = m_pDescription ? m_pDescription->m_DragRange : 0;
    m_Visible_ = 1;
    m_Value = 0;
    MakeParts();
    UpdateRect();
}

// Copies the numbers but builds its own parts, since each scroller deletes its parts; a null
// source keeps the members' initial values.
MScroller::MScroller(const MScroller* other) : MBaseControl(other) {
    if (other) {
        m_Count = other->m_Count;
        m_Visible_ = other->m_Visible_;
        m_Value = other->m_Value;
    }
    MakeParts();
    UpdateRect();
}

MScroller::~MScroller() {
    delete m_pThumb;
    delete m_pDecrease;
    delete m_pIncrease;
}

// Works on a private copy of the template, so clearing the parent id does not alter the template
// itself. Null when the lookup finds none.
MButton* MScroller::MakePart(int templateId) {
    MControlDescription* t = MGUIInterface::Instance()->GetControlDescription(templateId);
    if (!t)
        return nullptr;
    MControlDescription* copy = new MControlDescription(*t);
    // The parts have no parent: they live in the scroller's parent's frame.
    copy->m_ParentID = 0;
    return new MButton(copy);
}

void MScroller::MakeParts() {
    if (!m_pDescription || m_pDescription->m_AdditionalIDs.empty())
        return;
    const std::vector<int>& ids = m_pDescription->m_AdditionalIDs;
    m_pThumb = MakePart(ids[0]);
    if (m_pThumb) {
        m_pThumb->SetDragType(m_pDescription->m_DragType);
        // Remembered now, because PlaceThumb may later overwrite the thumb's length and still
        // needs a lower limit.
        m_MinThumbLength = IsVertical() ? m_pThumb->GetHeight() : m_pThumb->GetWidth();
    }
    if (GetType() == 6 && ids.size() == 3) {
        m_pDecrease = MakePart(ids[1]);
        m_pIncrease = MakePart(ids[2]);
        // One arrow alone has no place.
        if (!m_pDecrease || !m_pIncrease) {
            delete m_pDecrease;
            delete m_pIncrease;
            m_pDecrease = m_pIncrease = nullptr;
        }
    }
}

bool MScroller::IsVertical() const {
    return m_pDescription && m_pDescription->m_DragType == 2;
}

MPoint MScroller::PartPoint(const MPoint& screenPoint) const {
    return CalculateRelativePoint(screenPoint);
}

void MScroller::UpdateRect() {
    if (!m_pDescription)
        return;
    m_Track = m_pDescription->m_Rect;
    if (GetType() == 6 && m_pDecrease && m_pIncrease) {
        if (IsVertical()) {
            const int inc = m_pIncrease->GetHeight();
            // A rectangle from 100 to 300 with arrows 20 high leaves a track from 120 to 280.
            m_Track.top += inc;
            m_Track.bottom -= m_pDecrease->GetHeight();
        } else {
            const int inc = m_pIncrease->GetWidth();
            m_Track.left += inc;
            m_Track.right -= m_pDecrease->GetWidth();
        }
    }
    m_pDescription->m_Element.SetControlRect(m_Track, nullptr);
    PlaceThumb();
    PlaceButtons();
}

// Puts the thumb at the fraction value / (count - visible) of its free travel. With a track of 160
// starting at 120, count 50, visible 10 and a proportional thumb, the length is 160 * 10 / 50 = 32
// and the travel 120 to 248, so value 20 places it at 120 + 64 = 184.
void MScroller::PlaceThumb() {
    if (!m_pThumb || !m_pDescription)
        return;
    const int type = m_pDescription->m_DragType;
    if (type != 1 && type != 2)
        return;
    const bool vertical = type == 2;
    const int trackLength = vertical ? m_Track.GetHeight() : m_Track.GetWidth();
    int length = vertical ? m_pThumb->GetHeight() : m_pThumb->GetWidth();
    if (vertical && m_pDescription->m_PropButton) {
        // 64 bits: tall lists count their pixels.
        length = m_Count > m_Visible_ ? (int)((int64_t)trackLength * m_Visible_ / m_Count) : trackLength;
        if (length < m_MinThumbLength)
            length = m_MinThumbLength;
    }
    MRectangle r = m_pThumb->GetDimension();
    const int start = vertical ? m_Track.top : m_Track.left;
    m_TrackMin = start;
    m_TrackMax = start + trackLength - length;
    int at = m_TrackMin;
    // When all items fit there is nothing to scroll: the thumb stays at the start and a division
    // by zero is avoided.
    if (m_Count > m_Visible_)
        at = m_TrackMin + (int)std::trunc((double)m_Value / (double)((int64_t)m_Count - m_Visible_) *
                                          (double)(m_TrackMax - m_TrackMin));
    if (vertical) {
        const int w = r.GetWidth();
        r.SetRect(m_Track.GetCenterX() - w / 2, at, w, length);
    } else {
        const int h = r.GetHeight();
        r.SetRect(at, m_Track.GetCenterY() - h / 2, length, h);
    }
    m_pThumb->GetDimension() = r;
    m_pThumb->UpdateRect();
}

// Sets the arrows just outside the track's ends, centred across it: increase at the top or left,
// decrease at the bottom or right. Needs an up-to-date m_Track.
void MScroller::PlaceButtons() {
    if (!m_pDecrease || !m_pIncrease)
        return;
    MRectangle inc = m_pIncrease->GetDimension();
    MRectangle dec = m_pDecrease->GetDimension();
    if (IsVertical()) {
        inc.SetRect(m_Track.GetCenterX() - inc.GetWidth() / 2, m_Track.top - inc.GetHeight(), inc.GetWidth(),
                    inc.GetHeight());
        dec.SetRect(m_Track.GetCenterX() - dec.GetWidth() / 2, m_Track.bottom, dec.GetWidth(),
                    dec.GetHeight());
    } else {
        inc.SetRect(m_Track.left - inc.GetWidth(), m_Track.GetCenterY() - inc.GetHeight() / 2, inc.GetWidth(),
                    inc.GetHeight());
        dec.SetRect(m_Track.right, m_Track.GetCenterY() - dec.GetHeight() / 2, dec.GetWidth(),
                    dec.GetHeight());
    }
    m_pIncrease->GetDimension() = inc;
    m_pDecrease->GetDimension() = dec;
    m_pIncrease->UpdateRect();
    m_pDecrease->UpdateRect();
}

// The highest value is count - visible: 50 items with 10 visible allow 0 to 40, and 0 alone when
// all fit. The subtraction is done in 64 bits so that it cannot overflow.
void MScroller::Clamp() {
    const int64_t top = (int64_t)m_Count - m_Visible_;
    const int most = top > 0 ? (int)top : 0;
    m_Value = m_Value < 0 ? 0 : m_Value > most ? most : m_Value;
}

// Raises the event even when the clamped value is the same as before.
void MScroller::SetValue(int v) {
    m_Value = v;
    Clamp();
    PlaceThumb();
    CallEvent(CONTROL_EVENT_CHANGED, -1);
}

// A shorter list can leave the value past its new limit, so Clamp has to run before PlaceThumb.
void MScroller::SetItemsCount(int n) {
    m_Count = n > 0 ? n : 0;
    Clamp();
    PlaceThumb();
    CallEvent(CONTROL_EVENT_CHANGED, -1);
}

void MScroller::SetItemsVisibleCount(int n) {
    m_Visible_ = n > 0 ? n : 0;
    Clamp();
    PlaceThumb();
    CallEvent(CONTROL_EVENT_CHANGED, -1);
}

// Adds in 64 bits and cuts at the int limit, so a huge step lands on the last position instead of
// wrapping round.
void MScroller::StepDown(int n) {
    SetValue((int)std::min<int64_t>((int64_t)m_Value + n, INT32_MAX));
}

void MScroller::StepUp(int n) {
    SetValue((int)std::max<int64_t>((int64_t)m_Value - n, INT32_MIN));
}

// m_Visible is the control's visibility flag, not the item count m_Visible_. The parts are tested
// too, so a hit on one counts even where the base test fails.
int MScroller::ContainsPoint(const MPoint* screenPoint) {
    if (!screenPoint || !m_Visible || !m_Enabled)
        return 0;
    if (MBaseControl::ContainsPoint(screenPoint))
        return 1;
    MPoint p = PartPoint(*screenPoint);
    for (MButton* part : {m_pThumb, m_pDecrease, m_pIncrease})
        if (part && part->GetDimension().PointInRect(&p))
            return 1;
    return 0;
}

int MScroller::ContainsDragPoint(const MPoint* point) {
    (void)point;
    // The thumb's base answer, which is 0.
    return 0;
}

void MScroller::SetDragOffset(const MPoint* screenPoint) {
    if (m_pThumb && screenPoint) {
        const MPoint p = PartPoint(*screenPoint);
        m_pThumb->SetDragOffset(&p);
    }
}

// Inverse of PlaceThumb: the thumb moves, is held within the track, and the value is read from
// where it ends. With travel 120 to 248 and 40 steps, position 184 gives 64 / 128 * 40 = 20. The
// thumb keeps its pixel position rather than jumping to the one its truncated value stands for.
// The caller raises the event.
void MScroller::Drag(const MPoint* screenPoint) {
    if (!m_pThumb || !screenPoint || !m_pDescription)
        return;
    const MPoint p = PartPoint(*screenPoint);
    m_pThumb->Drag(&p);
    MRectangle& r = m_pThumb->GetDimension();
    const bool vertical = IsVertical();
    int at = vertical ? r.top : r.left;
    at = at < m_TrackMin ? m_TrackMin : at > m_TrackMax ? m_TrackMax : at;
    if (vertical)
        r.SetPositionY(at);
    else
        r.SetPositionX(at);
    if (m_Visible_ < m_Count && m_TrackMax > m_TrackMin)
        m_Value = (int)std::trunc((double)(at - m_TrackMin) / (double)(m_TrackMax - m_TrackMin) *
                                  (double)((int64_t)m_Count - m_Visible_));
    m_pThumb->UpdateRect();
}

void MScroller::HandleEvent(CONTROL_EVENTS event, const MPoint* point) {
    if (!m_Visible)
        return;
    MGraphicElement* skin = GetSkin();
    switch (event) {
    case CONTROL_EVENT_LEFT_DOWN:
        m_State |= BIT_CONTROL_STATE_LPRESSED;
        if (m_pThumb && point) {
            MPoint p = PartPoint(*point);
            // The drag bit set here is what mouse moves check; a press beside the thumb leaves it
            // unset.
            if (m_pThumb->GetDimension().PointInRect(&p)) {
                m_State |= BIT_CONTROL_STATE_DRAG;
                SetDragOffset(point);
            }
        }
        break;
    case CONTROL_EVENT_LEFT_UP_OUTSIDE:
        m_State &= ~(BIT_CONTROL_STATE_LPRESSED | BIT_CONTROL_STATE_DRAG);
        break;
    case CONTROL_EVENT_CLICK:
        m_State &= ~(BIT_CONTROL_STATE_LPRESSED | BIT_CONTROL_STATE_DRAG);
        if (point && m_pIncrease && m_pDecrease) {
            MPoint p = PartPoint(*point);
            if (m_pIncrease->GetDimension().PointInRect(&p))
                StepDown(1);
            if (m_pDecrease->GetDimension().PointInRect(&p))
                StepUp(1);
        }
        break;
    case CONTROL_EVENT_MOUSE_MOVE:
        if (m_State & BIT_CONTROL_STATE_DRAG) {
            Drag(point);
            CallEvent(CONTROL_EVENT_CHANGED, -1);
        }
        break;
    case CONTROL_EVENT_MOUSE_ENTER:
        m_State |= BIT_CONTROL_STATE_OVER;
        if (skin)
            skin->SetState(CONTROL_STATE_OVER);
        break;
    case CONTROL_EVENT_MOUSE_LEAVE:
        m_State &= ~BIT_CONTROL_STATE_OVER;
        if (skin)
            skin->SetState(CONTROL_STATE_NORMAL);
        break;
    default:
        break;
    }
    // The base gets the event after the scroller has updated its own state; a hidden scroller
    // passes nothing on.
    MBaseControl::HandleEvent(event, point);
}

// The parts have no parent to pass visibility down to them, so it is forwarded here, as opacity is
// below.
void MScroller::SetVisible(int flag) {
    MBaseControl::SetVisible(flag);
    for (MButton* part : {m_pDecrease, m_pIncrease, m_pThumb})
        if (part)
            part->SetVisible(flag);
}

void MScroller::SetCurrentOpacity(float inherited) {
    MBaseControl::SetCurrentOpacity(inherited);
    for (MButton* part : {m_pThumb, m_pDecrease, m_pIncrease})
        if (part)
            part->SetCurrentOpacity(inherited);
}

void MScroller::Draw() {
    if (!m_Visible || !m_pDescription)
        return;
    // The skin goes first so that the thumb and arrows appear on top of it.
    m_pDescription->m_Element.Draw();
    for (MButton* part : {m_pThumb, m_pDecrease, m_pIncrease})
        if (part)
            part->Draw();
    MBaseControl::Draw();
}

} // namespace MsGUI
