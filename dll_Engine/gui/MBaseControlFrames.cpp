// What every control kind inherits beyond its own input and drawing:
// scrolling frames, child layouts, tooltip records and draw stamps.
#include "gui/MBaseControl.h"
#include "gui/MControlDescription.h"
#include "gui/MDrawInfo.h"
#include "gui/MGUIInterface.h"
#include "gui/MToolTip.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace MsGUI {

// ---- scrolling frames ---------------------------------------------------------------

MBaseControl* MBaseControl::ScrollFrame() {
    // Looks no further than the direct parent. A non-null result has a description, so ScrollDown
    // and ScrollUp read m_pDescription without a test.
    if (m_pDescription && m_pDescription->m_ScrollAllowed)
        return this;
    if (m_pParent && m_pParent->m_pDescription && m_pParent->m_pDescription->m_ScrollAllowed)
        return m_pParent;
    return nullptr;
}

void MBaseControl::ScrollDown(int n) {
    MBaseControl* frame = ScrollFrame();
    if (!frame)
        return;
    const int maxY = frame->m_pDescription->m_ScrollRange.bottom;
    // The sign of n is dropped: the method alone gives the direction. With offset 90, n of -20 and
    // bottom 100, the sum 110 is cut to 100.
    frame->m_ScrollOffset.y = std::min(frame->m_ScrollOffset.y + std::abs(n), maxY);
}

void MBaseControl::ScrollUp(int n) {
    MBaseControl* frame = ScrollFrame();
    if (!frame)
        return;
    const int minY = frame->m_pDescription->m_ScrollRange.top;
    frame->m_ScrollOffset.y = std::max(frame->m_ScrollOffset.y - std::abs(n), minY);
}

void MBaseControl::SetScrollMaximum(int maxY) {
    if (!m_pDescription)
        return;
    // Content shorter than the frame gives a negative value, such as 80 - 100 = -20, which becomes
    // 0: nothing to scroll.
    maxY = std::max(0, maxY);
    MRectangle& range = m_pDescription->m_ScrollRange;
    // An unchanged maximum raises no event, so repeating a layout with the same result stays
    // silent.
    if (range.bottom == maxY)
        return;
    range.bottom = maxY;
    CallEvent(CONTROL_EVENT_SCROLL_RANGE_CHANGED, -1);
}

// Takes the lowest child edge as the content height. Children ending at 150 and 320 in a frame 200
// high give a range of 320 and a maximum offset of 120.
void MBaseControl::CalculateFrameScrollOffset() {
    int content = 0;
    for (MBaseControl* child : m_Childs)
        content = std::max(content, child->GetPositionY() + child->GetHeight());
    m_VerticalScrollRange = (float)content;
    SetScrollMaximum(content - GetHeight());
}

// ---- child layout --------------------------------------------------------------------

void MBaseControl::SortChild(MSORTTYPE type, int gap) {
    switch (type) {
    case SORT_VERTICAL_LIST:
        VerticalListSortType(gap);
        break;
    case SORT_HORIZONTAL_LIST:
        HorizontalListSortType(gap);
        break;
    case SORT_FLEET_PANEL:
        FleetPanelSortType(gap);
        break;
    default:
        break;
    }
}

void MBaseControl::VerticalListSortType(int gap) {
    int y = 0;
    // Walking a copy keeps the iterator valid if a move leads to a change of m_Childs. The other
    // two layouts do the same.
    for (MBaseControl* child : std::list<MBaseControl*>(m_Childs)) {
        child->MoveTo(0, y);
        y += child->GetHeight() + gap;
    }
    // y still holds the gap after the last child: three children of 20 with gap 5 give 75, not 70.
    m_VerticalScrollRange = (float)y;
    SetScrollMaximum(y - GetHeight());
}

void MBaseControl::HorizontalListSortType(int gap) {
    int x = 0;
    for (MBaseControl* child : std::list<MBaseControl*>(m_Childs)) {
        child->MoveTo(x, 0);
        x += child->GetWidth() + gap;
    }
}

// Stacks the children against the right edge. With heights of 20, gap 5 and draw data 3, 3, 7 they
// land at 10, 35 and 70, and the content ends at 90, without a trailing gap.
void MBaseControl::FleetPanelSortType(int gap) {
    // Children of one fleet share draw data [0]; the first of each fleet is
    // marked in [1] and set 10 units apart from the fleet above.
    float group = -1.0f;
    int y = 0;
    int bottom = 0;
    for (MBaseControl* child : std::list<MBaseControl*>(m_Childs)) {
        const float value = child->GetDrawData(0);
        // A child with 0 or less gets no mark and leaves group alone, so 3, 0, 3 counts as one
        // fleet with a single mark.
        if (value > 0 && value != group) {
            child->SetDrawData(1.0f, 1);
            y += 10;
            group = value;
        } else {
            child->SetDrawData(0.0f, 1);
        }
        child->MoveTo(GetWidth() - child->GetWidth(), y);
        bottom = y + child->GetHeight();
        y = bottom + gap;
    }
    m_VerticalScrollRange = (float)bottom;
    SetScrollMaximum(bottom - GetHeight());
}

// ---- tooltips --------------------------------------------------------------------------

void MBaseControl::AddToolTip(int tipId, const MRectangle* area, const MPoint* offset, ToolTipPos kind,
                              float popupTime) {
    // The control owns the record until ClearToolTips deletes it. Without an area the whole owner
    // is hot.
    MToolTip* t = new MToolTip;
    t->owner = this;
    t->tooltipId = tipId;
    t->popupTime = popupTime;
    if (area)
        t->area = *area;
    else
        t->useOwnerArea = 1;
    if (offset)
        t->offset = *offset;
    t->position = kind;
    m_ToolTips.push_back(t);
}

void MBaseControl::ClearToolTips() {
    for (MToolTip* t : m_ToolTips)
        delete t;
    m_ToolTips.clear();
}

int MBaseControl::GetToolTip(const MPoint& screenPoint, float dt) {
    const MPoint p = CalculateRelativePoint(screenPoint) - GetPosition();
    // The first tip that is due ends the search, so later tips and the parents gain no time in
    // that call. With none due, the parents are asked in turn; the root answers -1.
    for (MToolTip* t : std::list<MToolTip*>(m_ToolTips)) {
        const int id = t->Test(p, dt);
        if (id >= 0)
            return id;
    }
    return m_pParent ? m_pParent->GetToolTip(screenPoint, dt) : -1;
}

int MToolTip::Test(const MPoint& point, float dt) {
    MRectangle hot = area;
    if (useOwnerArea) {
        // The point is relative to the owner, so the owner's rectangle has to start at the origin.
        hot = owner->GetDimension();
        hot.SetPosition(0, 0);
    }
    // Time counts only while the point rests inside. With popupTime 0.5 and dt 0.2 the timer runs
    // 0.2, 0.4, 0.6, and the tip is due on the third still call. A move at 0.4 starts again from
    // 0, but after 0.6 only leaving the area resets it.
    const bool inside = hot.PointInRect(&point);
    if (inside && point == lastPoint)
        timer += dt;
    else if (timer <= popupTime)
        timer = 0.0f;
    if (!inside)
        timer = 0.0f;
    lastPoint = point;
    if (timer <= popupTime)
        return -1;
    // The id comes from a script: the control may never have existed.
    MBaseControl* tip = MGUIInterface::Instance()->GetControl(tooltipId);
    if (!tip)
        return tooltipId;
    const MPoint ownerAt = owner->CalculateParentTranslation(nullptr) + owner->GetPosition();
    MPoint at;
    switch (position) {
    case MBaseControl::TOOLTIP_POSITION_ABSOLUTE:
        at = offset;
        break;
    case MBaseControl::TOOLTIP_POSITION_REL_MOUSE:
        at = point + ownerAt + offset;
        break;
    case MBaseControl::TOOLTIP_POSITION_REL_CONTROL:
        at = ownerAt + offset;
        break;
    default:
        break;
    }
    at.x = std::max(at.x, 0);
    at.y = std::max(at.y, 0);
    // Pushed inside the GUI space.
    if (at.x + tip->GetWidth() > MGUIInterface::GUI_WIDTH)
        at.x = MGUIInterface::GUI_WIDTH - tip->GetWidth();
    if (at.y + tip->GetHeight() > MGUIInterface::GUI_HEIGHT)
        at.y = MGUIInterface::GUI_HEIGHT - tip->GetHeight();
    tip->SetPosition(at.x, at.y);
    return tooltipId;
}

// ---- draw stamps -----------------------------------------------------------------------

void MBaseControl::Draw(const MDrawInfo& stamp) {
    m_DrawStamps.push_back(new MDrawInfo(stamp));
}

void MBaseControl::ClearDrawElements() {
    for (MDrawInfo* d : m_DrawStamps)
        delete d;
    m_DrawStamps.clear();
}

void MBaseControl::DrawStamps() {
    if (m_DrawStamps.empty())
        return;
    const float opacity = GetOpacity();
    // Copies: a template's drawing may change this control's stamps.
    std::vector<MDrawInfo> stamps;
    for (const MDrawInfo* d : m_DrawStamps)
        stamps.push_back(*d);
    // Passing this as the holder lets MDrawInfo::Draw refuse a template that contains this
    // control.
    for (const MDrawInfo& d : stamps)
        d.Draw(opacity, this);
}

void MBaseControl::DrawAtPosition(const MPoint& point) {
    const MPoint back = GetPosition();
    MoveTo(point.x, point.y);
    Draw();
    MoveTo(back.x, back.y);
}

MDrawInfo::MDrawInfo(const MPoint& position, MBaseControl* control, const MColor&)
    : m_Position(position), m_Scale(0.0f, 0.0f) {
    SetControl(control);
}

// Keeps the id, not the pointer: GetControl looks the template up anew for each draw, so no stale
// pointer is held.
void MDrawInfo::SetControl(MBaseControl* control) {
    m_TemplateID = control ? control->GetID() : -1;
}

MBaseControl* MDrawInfo::GetControl() const {
    MGUIInterface* g = MGUIInterface::Existing();
    return g && m_TemplateID >= 0 ? g->GetControl(m_TemplateID) : nullptr;
}

// Borrows the template itself instead of a copy: saves its state, dresses it with the stamp's,
// draws it and puts everything back. A return added between these steps would leave the template
// changed and events switched off.
void MDrawInfo::Draw(float opacity, const MBaseControl* holder) const {
    MBaseControl* t = GetControl();
    // The holder inside its own template would draw itself without end; so
    // would a template whose own stamps lead back to one being drawn.
    static std::vector<const MBaseControl*> drawing;
    // If T stamps U and U stamps T, the inner call finds T in the list and stops. All stamps share
    // the list, so push and pop must stay paired.
    if (!t || (holder && t->IsInSubtree(holder)) ||
        std::find(drawing.begin(), drawing.end(), t) != drawing.end())
        return;
    MGUIInterface* g = MGUIInterface::Instance();
    // A nested stamp reads 0 here and leaves events off, so they come back only when the outermost
    // one ends.
    const int eventsWereOn = g->GuiEventEnabled();
    g->DisableGuiEvents();

    const MPoint position = t->GetPosition();
    const int visible = t->GetVisible();
    const MMath::MVector2 scale = t->GetScale();
    const float ownOpacity = t->GetOpacity();
    MDrawData data;
    t->GetDrawData(data);
    Handle tag;
    t->GetTag(tag);

    t->SetOpacity(opacity);
    t->SetDrawData(m_DrawData);
    t->SetPosition(m_Position.x, m_Position.y);
    t->SetTag(m_Tag);
    t->SetVisible(1);
    t->SetScale(m_Scale);
    drawing.push_back(t);
    t->Draw();
    drawing.pop_back();
    t->SetVisible(visible);
    t->SetPosition(position.x, position.y);
    t->SetTag(tag);
    t->SetDrawData(data);
    t->SetScale(scale);
    t->SetOpacity(ownOpacity);

    // A script's "mDisableGuiEvents" stays in force.
    if (eventsWereOn)
        g->EnableGuiEvents();
}

} // namespace MsGUI
