/*
 * Keeps a scrolling table of rows that own their cell buttons, with an optional header and a
 * scroller counting in pixels. Rows are all laid out at one origin, the top of the padded
 * rectangle; drawing and hit tests stack them from m_Top by adding up heights, less the part
 * scrolled away. m_TotalHeight has to follow each change of a row or header height and reach the
 * scroller through UpdateScrollerCounts. m_Top, m_Selected and m_Event are iterators into the row
 * list, end() meaning none, and are reset before their row is freed.
 */
#include "gui/MListBox.h"

#include "foundation/LineTokens.h"
#include "foundation/TextBuffer.h"
#include "gui/GuiPass.h"
#include "gui/GuiScissor.h"
#include "gui/KindParts.h"
#include "gui/MButton.h"
#include "gui/MControlDescription.h"
#include "gui/MGUIInterface.h"
#include "gui/MGraphicElement.h"
#include "gui/MScroller.h"

#include <algorithm>
#include <cmath>

namespace MsGUI {

namespace {

// Pixels between the list's right edge and the scroller. UpdateRect, SetSize and GetWidth all
// count it, so the three have to agree.
constexpr int SCROLLER_GAP = 10;
constexpr float ROW_TOOLTIP_TIME = 2.0f;

// Gives sorting a text that is never null: a cell index outside the row and an unset caption both
// read as empty.
const char* captionOf(const MListRow* row, int cell) {
    if (cell < 0 || cell >= (int)row->cells.size())
        return "";
    const char* s = row->cells[(size_t)cell]->GetText().GetString();
    return s ? s : "";
}

} // namespace

MListRow::~MListRow() {
    for (MBaseControl* c : cells)
        delete c;
}

MListBox::MListBox(MControlDescription* description) : MBaseControl(description) {
    // Set ahead of the early return, so a list without a description still has iterators that can
    // be compared with end().
    m_Top = m_Selected = m_Event = m_Rows.end();
    if (!m_pDescription)
        return;
    m_pHighlight = MakeKindElement(*m_pDescription, MRectangle(0, 0, 16, 16));
    if (!m_pDescription->m_AdditionalIDs.empty()) {
        if (MControlDescription* t =
                MGUIInterface::Instance()->GetControlDescription(m_pDescription->m_AdditionalIDs.front())) {
            // The changes below go into a copy, so the registered template keeps its own drag
            // type, parent and type.
            MControlDescription* copy = new MControlDescription(*t);
            copy->m_DragType = 2;
            copy->m_DragRange = 0;
            copy->m_ParentID = 0;
            if (copy->m_Type != 5 && copy->m_Type != 6)
                copy->m_Type = 5;
            m_pScroller = new MScroller(copy);
        }
    }
    UpdateRect();
    // The description's width covers list and scroller together. At 300 with a scroller 20 wide,
    // SetSize leaves the list 300 - (20 + 10) = 270.
    SetSize(m_pDescription->m_Rect.GetWidth(), m_pDescription->m_Rect.GetHeight());
}

// Builds a new list from a copy of the description; rows, header and selection are not taken over.
MListBox::MListBox(const MListBox* other)
    : MListBox(other ? new MControlDescription(*other->m_pDescription) : nullptr) {}

MListBox::~MListBox() {
    // Has to come before the scroller is deleted, because Clear still resets the scroller's counts
    // and value.
    Clear();
    delete m_pScroller;
    delete m_pHighlight;
}

// ---- geometry ------------------------------------------------------------------------

void MListBox::UpdateRect() {
    if (!m_pDescription)
        return;
    const MRectangle& r = m_pDescription->m_Rect;
    PlaceSkin(*this);
    m_InnerRect = PaddedRect(*m_pDescription);
    if (m_pScroller) {
        MRectangle& s = m_pScroller->GetDimension();
        // The scroller keeps its own width but follows the list's right edge, top and height.
        s.SetRect(r.right + SCROLLER_GAP, r.top, s.GetWidth(), r.GetHeight());
        m_pScroller->UpdateRect();
    }
    const MPoint at = r.GetPosition();
    // Cells hold positions in the same frame as the list, so a moved list has to carry them along:
    // from (100, 50) to (120, 45) each cell moves by (20, -5). The first call has no earlier
    // position to compare with and moves nothing.
    if (m_Placed && !(at == m_LastPosition))
        MoveCells(at.x - m_LastPosition.x, at.y - m_LastPosition.y);
    m_LastPosition = at;
    m_Placed = true;
}

void MListBox::MoveCells(int dx, int dy) {
    // Row origin and cell rectangles shift together, and each cell then updates whatever depends
    // on its rectangle. The header is not in m_Rows and needs its own call.
    auto move = [dx, dy](MListRow* row) {
        row->x += dx;
        row->y += dy;
        for (MBaseControl* c : row->cells) {
            c->GetDimension().MoveRect(dx, dy);
            c->UpdateRect();
        }
    };
    for (MListRow* row : m_Rows)
        move(row);
    if (m_pHeader)
        move(m_pHeader);
}

// Takes the full width including the scroller and its gap, the counterpart of GetWidth. Rows are
// laid out again afterwards because a new width can wrap their captions differently.
void MListBox::SetSize(int width, int height) {
    if (!m_pDescription)
        return;
    if (m_pScroller)
        width -= m_pScroller->GetWidth() + SCROLLER_GAP;
    MBaseControl::SetSize(width, height);
    for (MListRow* row : m_Rows) {
        const int before = row->height;
        LayoutRow(row);
        // Adding the difference keeps m_TotalHeight equal to the sum of the row heights plus the
        // header. Icon rows are left alone by LayoutRow and add 0.
        m_TotalHeight += row->height - before;
    }
    if (m_pHeader) {
        const int before = m_pHeader->height;
        LayoutRow(m_pHeader);
        m_TotalHeight += m_pHeader->height - before;
        m_HeaderHeight = m_pHeader->height;
    }
    UpdateScrollerCounts();
    RefreshTop();
}

int MListBox::GetWidth() {
    return MBaseControl::GetWidth() + (m_pScroller ? m_pScroller->GetWidth() + SCROLLER_GAP : 0);
}

bool MListBox::ScrollerContains(const MPoint* screenPoint) const {
    if (!m_pScroller || !screenPoint)
        return false;
    // The scroller has no parent: it reads points in the list's parent's frame.
    const MPoint p = CalculateRelativePoint(*screenPoint);
    return m_pScroller->ContainsPoint(&p) != 0;
}

int MListBox::ContainsPoint(const MPoint* screenPoint) {
    if (!screenPoint || !m_pDescription)
        return 0;
    const MPoint p = CalculateRelativePoint(*screenPoint);
    // The scroller lies outside the list's rectangle and would get no pointer without the second
    // test. The gap between the two belongs to neither.
    return m_pDescription->m_Rect.PointInRect(&p) || ScrollerContains(screenPoint) ? 1 : 0;
}

void MListBox::SetVisible(int flag) {
    MBaseControl::SetVisible(flag);
    if (m_pScroller)
        m_pScroller->SetVisible(flag);
}

void MListBox::SetCurrentOpacity(float inherited) {
    MBaseControl::SetCurrentOpacity(inherited);
    if (m_pScroller)
        m_pScroller->SetCurrentOpacity(inherited);
    if (m_pHighlight)
        m_pHighlight->SetCurrentOpacity(inherited);
}

// ---- rows ------------------------------------------------------------------------------

MColumnDescription MListBox::ColumnFormat(int i, bool header) const {
    // An index without a column keeps the default format. The stored width is a percentage of the
    // inner width and is returned in pixels, cut to a whole number: 33 of 200 gives 66, so three
    // such columns fill 198.
    MColumnDescription f;
    if (m_pDescription && i >= 0 && i < (int)m_pDescription->m_Columns.size())
        f = m_pDescription->m_Columns[(size_t)i];
    if (header) {
        // The header's alignments are copied over the row's, so BuildTextRow can read the same two
        // fields for both kinds of row.
        f.RowVAlign = f.HeaderVAlign;
        f.RowHAlign = f.HeaderHAlign;
    }
    f.Width = (int)std::trunc((double)m_InnerRect.GetWidth() * f.Width / 100.0);
    return f;
}

MListRow* MListBox::BuildTextRow(const char* const* values, int count, const MColor& textColour,
                                 int tooltipId, bool header) {
    // Works in two passes: the first wraps each visible caption to find the row height, the second
    // builds the cells with it. The description must exist, which AppendRow and SetHeader check
    // before calling.
    MTextDisplaySettings& ts = m_pDescription->m_TextSettings;
    const Font* font = ts.GetFont();
    int lines = 0;
    for (int i = 0; i < count; ++i) {
        const MColumnDescription f = ColumnFormat(i, header);
        if (!f.Visible || !font)
            continue;
        TextBuffer buffer;
        buffer.setLineSize(f.Width);
        buffer.setFontSize(ts.m_Size);
        buffer.fromFormattedString(values[i] ? values[i] : "", font);
        // The caption with the most lines sets the height: captions of 1 and 3 lines at text size
        // 12 give a row of 36. Without a font no line is counted and the height is 0.
        lines = std::max(lines, buffer.getNumLines());
    }
    MListRow* row = new MListRow;
    row->x = m_InnerRect.left;
    row->y = m_InnerRect.top;
    row->height = (int)std::trunc((float)lines * ts.m_Size);
    MColor listColour = ts.m_Color;
    for (int i = 0; i < count; ++i) {
        const MColumnDescription f = ColumnFormat(i, header);
        if (f.Visible) {
            // row->width doubles as the running left edge: it grows by each visible column, so the
            // next cell starts where the last one ended.
            MRectangle rect(m_InnerRect.left + row->width, m_InnerRect.top, f.Width, row->height);
            MButton* cell = new MButton(MString(values[i] ? values[i] : ""), ts.m_Font, (float)(int)ts.m_Size,
                                        &listColour, &rect, nullptr);
            cell->SetTextAligment((TEXT_ALIGMENT)f.RowHAlign, (TEXT_ALIGMENT)f.RowVAlign);
            cell->SetTextPadding(m_pDescription->m_CellPadding);
            cell->SetTextColor(textColour);
            cell->UpdateRect();
            if (tooltipId > 0) {
                const MPoint offset(0, 0);
                cell->AddToolTip(tooltipId, nullptr, &offset, TOOLTIP_POSITION_REL_MOUSE, ROW_TOOLTIP_TIME);
            }
            row->cells.push_back(cell);
            row->width += f.Width;
            row->sortDirections.push_back(0);
        }
        // Values are kept for hidden columns too, while cells exist for visible ones alone. With
        // column 0 hidden, cells[0] shows values[1], so a cell index must not be used on values.
        row->values.emplace_back(values[i] ? values[i] : "");
    }
    return row;
}

void MListBox::AddRow(MListRow* row) {
    // Rows come fresh from the builders: never one already listed.
    if (!row)
        return;
    // From here the list owns the row; Clear, Remove or RemoveSelected frees it.
    m_Rows.push_back(row);
    m_TotalHeight += row->height;
    // The first row of an empty list becomes both top and selection, and the change is announced
    // as if the user had picked it.
    if (m_Rows.size() == 1) {
        m_Top = m_Selected = m_Rows.begin();
        CallEvent(CONTROL_EVENT_CHANGED, -1);
    }
    UpdateScrollerCounts();
}

void MListBox::AppendRow(const char* const* values, int count, const MColor& textColour, int tooltipId) {
    // A count of 0 is let through and gives a row with no cells and no height; a null entry among
    // the values reads as an empty text.
    if (!m_pDescription || !values || count < 0)
        return;
    AddRow(BuildTextRow(values, count, textColour, tooltipId, false));
}

void MListBox::AppendButton(int templateId, const char* caption) {
    if (!m_pDescription)
        return;
    MControlDescription* t = MGUIInterface::Instance()->GetControlDescription(templateId);
    // Templates of a type other than 3 are refused, since the copy is turned into an MButton.
    if (!t || t->m_Type != 3)
        return;
    MControlDescription* copy = new MControlDescription(*t);
    copy->m_ParentID = 0;
    copy->m_Rect.SetPosition(m_InnerRect.left, m_InnerRect.top);
    MButton* button = new MButton(copy);
    button->SetVisible(1);
    if (caption)
        button->SetText(MString(caption));
    // Two buttons count as the same when caption and textures all agree. Two unset captions are
    // accepted as equal whatever Equal answers for them.
    auto same = [button](MBaseControl* other) {
        if (!button->GetText().Equal(other->GetText()) &&
            (button->GetText().GetString() || other->GetText().GetString()))
            return false;
        if (button->GetTextureNumber() != other->GetTextureNumber())
            return false;
        for (int i = 0; i < button->GetTextureNumber(); ++i)
            if (!(button->GetTexture(i) == other->GetTexture(i)))
                return false;
        return true;
    };
    for (MListRow* row : m_Rows)
        if (row->icons && !row->cells.empty() && same(row->cells.front())) {
            // An equal button joins the existing icon row instead of opening a new one. The row's
            // height stays, so neither m_TotalHeight nor the scroller needs an update.
            row->cells.push_back(button);
            row->sortDirections.push_back(0);
            SpreadIcons(row);
            return;
        }
    MListRow* row = new MListRow;
    row->icons = true;
    row->cells.push_back(button);
    row->sortDirections.push_back(0);
    row->x = button->GetPositionX();
    row->y = button->GetPositionY();
    row->width = button->GetWidth();
    row->height = button->GetHeight();
    AddRow(row);
}

void MListBox::SpreadIcons(MListRow* row) {
    if (row->cells.empty())
        return;
    MBaseControl* first = row->cells.front();
    const int n = (int)row->cells.size();
    // Icons stand at most 30 pixels apart and overlap when they run short of room. With an inner
    // width of 200 and icons 32 wide, 4 icons get min(168 / 4, 30) = 30, while 8 get 21 and the
    // last ends at 7 * 21 + 32 = 179.
    const int step = std::min((m_InnerRect.GetWidth() - first->GetWidth()) / n, 30);
    const int left = first->GetPositionX();
    for (int k = 1; k < n; ++k) {
        MBaseControl* b = row->cells[(size_t)k];
        b->GetDimension().SetPosition(left + k * step, first->GetPositionY());
        b->UpdateRect();
    }
    row->width = (n - 1) * step;
}

void MListBox::LayoutRow(MListRow* row) {
    // Icon rows have no columns to follow; SpreadIcons places them.
    if (!row || row->icons || row->cells.empty())
        return;
    std::vector<int> widths;
    for (int i = 0; i < (int)m_pDescription->m_Columns.size(); ++i) {
        // Hidden columns are skipped so that widths lines up with cells index by index. The pixel
        // widths come from m_InnerRect, which has to hold the new size already.
        const MColumnDescription f = ColumnFormat(i, row == m_pHeader);
        if (f.Visible)
            widths.push_back(f.Width);
    }
    int x = row->cells.front()->GetPositionX();
    const int y = row->cells.front()->GetPositionY();
    int tallest = 0;
    row->width = 0;
    for (size_t i = 0; i < row->cells.size(); ++i) {
        MBaseControl* c = row->cells[i];
        // A cell beyond the described columns keeps the width it has.
        const int w = i < widths.size() ? widths[i] : c->GetWidth();
        c->GetDimension().SetRect(x, y, w, row->height);
        c->UpdateRect();
        // Read after UpdateRect, because the text rectangle depends on the width just set. The
        // tallest text decides the row height, and a second pass gives it to all cells so they
        // stay level.
        tallest = std::max(tallest, c->GetTextRect().GetHeight());
        x += w;
        row->width += w;
    }
    if (tallest != row->height) {
        row->height = tallest;
        for (MBaseControl* c : row->cells) {
            c->GetDimension().SetHeight(tallest);
            c->UpdateRect();
        }
    }
}

void MListBox::SetHeader(const char* const* values, int count) {
    if (!m_pDescription || !values || count < 0)
        return;
    if (m_pHeader) {
        // The old header's height has to leave the total before the header is freed. The new one
        // is added below, since the header counts as scrolled content.
        m_TotalHeight -= m_pHeader->height;
        delete m_pHeader;
        m_pHeader = nullptr;
    }
    m_pHeader = BuildTextRow(values, count, MColor(1, 1, 1, 1), 0, true);
    m_HeaderHeight = m_pHeader->height;
    m_TotalHeight += m_HeaderHeight;
    UpdateScrollerCounts();
}

void MListBox::Unlink(RowList::iterator row) {
    // Has to run while the row is still in the list: once erased, its iterator can no longer be
    // compared. Iterators to other rows stay valid, as a list erase touches just its own element.
    if (m_Top == row)
        m_Top = m_Rows.end();
    if (m_Selected == row)
        m_Selected = m_Rows.end();
    if (m_Event == row)
        m_Event = m_Rows.end();
}

void MListBox::Clear() {
    for (MListRow* row : m_Rows)
        delete row;
    m_Rows.clear();
    delete m_pHeader;
    m_pHeader = nullptr;
    // These pointers lead into the strings of the rows just freed.
    m_ValuePointers.clear();
    m_TotalHeight = m_TopOffset = m_HeaderHeight = 0;
    // Reset after the rows are gone, with no changed event raised, unlike the removal of a
    // selected row.
    m_Top = m_Selected = m_Event = m_Rows.end();
    if (m_pScroller) {
        m_pScroller->SetItemsVisibleCount(1);
        m_pScroller->SetItemsCount(1);
        m_pScroller->SetValue(0);
    }
}

void MListBox::Remove(int id) {
    bool selectionLost = false;
    // Goes through the whole list, as several rows may carry the same id. The iterator advances
    // either by ++ or by what erase returns, never both.
    for (auto it = m_Rows.begin(); it != m_Rows.end();) {
        if ((*it)->id != id) {
            ++it;
            continue;
        }
        selectionLost |= it == m_Selected;
        // The event and top rows are cleared with it, never left pointing
        // at a freed row.
        Unlink(it);
        m_TotalHeight -= (*it)->height;
        delete *it;
        it = m_Rows.erase(it);
    }
    m_ValuePointers.clear();
    UpdateScrollerCounts();
    SetTopByPixel(0);
    // Raised once, after all removals, so a handler finds the list complete and the selection
    // empty.
    if (selectionLost)
        CallEvent(CONTROL_EVENT_CHANGED, -1);
}

void MListBox::RemoveSelected() {
    if (m_Selected == m_Rows.end())
        return;
    RowList::iterator gone = m_Selected;
    // Taken before the erase; it stays valid because a list erase leaves other elements in place.
    RowList::iterator next = std::next(gone);
    const bool wasTop = gone == m_Top;
    Unlink(gone);
    m_TotalHeight -= (*gone)->height;
    delete *gone;
    m_Rows.erase(gone);
    m_ValuePointers.clear();
    // The selection passes to the following row, or to the new last row when the end was removed.
    // In A, B, C, removing B selects C and removing C selects B; an emptied list has no selection.
    m_Selected = next != m_Rows.end() ? next : (m_Rows.empty() ? m_Rows.end() : std::prev(m_Rows.end()));
    // Unlink has cleared m_Top in this case, so it needs a row again before the list is drawn.
    if (wasTop)
        m_Top = m_Selected;
    UpdateScrollerCounts();
    RefreshTop();
    CallEvent(CONTROL_EVENT_CHANGED, -1);
}

int MListBox::SetSelection(const MString& keyText) {
    if (!m_pDescription || !keyText.GetString())
        return 0;
    int key = -1;
    // The first column marked as key decides. Its index applies to values, not cells, so a hidden
    // key column works too.
    for (size_t i = 0; i < m_pDescription->m_Columns.size() && key < 0; ++i)
        if (m_pDescription->m_Columns[i].Key)
            key = (int)i;
    if (key < 0)
        return 0;
    for (auto it = m_Rows.begin(); it != m_Rows.end(); ++it) {
        const std::vector<MString>& v = (*it)->values;
        if (key < (int)v.size() && v[(size_t)key].Equal(keyText)) {
            // The first matching row wins, and the changed event is raised even if that row was
            // already selected. Without a match the selection stays as it was.
            m_Selected = it;
            CallEvent(CONTROL_EVENT_CHANGED, -1);
            return 1;
        }
    }
    return 0;
}

int MListBox::ValuesOf(RowList::iterator row, char**& values, int& count) {
    if (row == m_Rows.end())
        return 0;
    // One buffer serves both GetSelectedItem and GetEventItem, so the pointers handed out last
    // until the next call of either or until rows are removed. When there is no row, 0 is returned
    // and the outputs stay untouched.
    m_ValuePointers.clear();
    static char empty[1] = {0};
    for (MString& v : (*row)->values)
        m_ValuePointers.push_back(v.GetString() ? const_cast<char*>(v.GetString()) : empty);
    values = m_ValuePointers.data();
    count = (int)m_ValuePointers.size();
    return 1;
}

int MListBox::GetSelectedItem(char**& values, int& count) {
    return ValuesOf(m_Selected, values, count);
}

int MListBox::GetEventItem(char**& values, int& count) {
    return ValuesOf(m_Event, values, count);
}

std::vector<std::string> MListBox::GetRow(int i) const {
    std::vector<std::string> out;
    if (i < 0 || i >= (int)m_Rows.size())
        return out;
    // Returns copies, which outlive later changes to the list. Reaching row i walks the list from
    // its start.
    for (const MString& v : (*std::next(m_Rows.begin(), i))->values)
        out.push_back(v.GetString() ? v.GetString() : "");
    return out;
}

int MListBox::indexOf(RowList::const_iterator it) const {
    if (it == m_Rows.end())
        return -1;
    return (int)std::distance(m_Rows.begin(), it);
}

void MListBox::SetLastItem() {
    if (m_pScroller)
        m_pScroller->SetValue(99999999);
    RefreshTop();
}

void MListBox::SortByColumn(int cell, int storedDirection) {
    // Each sort flips the stored direction: 0 or -1 becomes 1, which sorts descending, and 1
    // becomes -1, ascending. So the first click on a fresh header puts Z before A.
    const int direction = storedDirection == 1 ? -1 : 1;
    // A row without the cell sorts as an empty caption, which keeps the
    // order strict and weak.
    m_Rows.sort([cell, direction](const MListRow* a, const MListRow* b) {
        // Captions compare as text without regard to case, so ascending order has "10" before "9".
        // The sort relinks the list's nodes, so the selection stays on its row wherever that
        // lands.
        const int c = LineTokens::compareNoCase(captionOf(a, cell), captionOf(b, cell));
        return direction == -1 ? c < 0 : c > 0;
    });
    if (m_pHeader && cell >= 0 && cell < (int)m_pHeader->sortDirections.size())
        m_pHeader->sortDirections[(size_t)cell] = direction;
    RefreshTop();
}

// ---- the scroller -----------------------------------------------------------------------

int MListBox::ScrollValue() const {
    return m_pScroller ? m_pScroller->GetValue() : 0;
}

void MListBox::UpdateScrollerCounts() {
    if (!m_pScroller)
        return;
    // Both counts are pixels, and the total includes the header. With an inner height of 200, a
    // header of 20 and rows of 300, the surplus is 320 - 200 = 120, just what the rows lack in
    // their own 180.
    m_pScroller->SetItemsVisibleCount(m_InnerRect.GetHeight());
    m_pScroller->SetItemsCount(m_TotalHeight);
}

void MListBox::SetTopByPixel(int p) {
    int start = 0;
    m_Top = m_Rows.begin();
    m_TopOffset = 0;
    for (auto it = m_Rows.begin(); it != m_Rows.end(); ++it) {
        const int h = (*it)->height;
        // Finds the row covering pixel p and remembers where it starts. With heights 20, 30 and
        // 20, p = 35 falls in the second row (20 to 50), so m_TopOffset is 20 and 15 pixels of
        // that row are scrolled away.
        if (start <= p && p < start + h) {
            m_Top = it;
            m_TopOffset = start;
            return;
        }
        start += h;
    }
    // Past every row: the first stays on top, the offset ends as the total.
    m_TopOffset = m_Rows.empty() ? 0 : start;
}

void MListBox::SetScrollerPosition(int p) {
    if (!m_pScroller)
        return;
    m_pScroller->SetValue(p);
    UpdateScrollerCounts();
    RefreshTop();
}

int MListBox::GetScrollerPosition() const {
    return ScrollValue();
}

void MListBox::HideScroller() {
    if (m_pScroller)
        m_pScroller->SetVisible(0);
}

void MListBox::ShowScroller() {
    if (m_pScroller)
        m_pScroller->SetVisible(1);
}

int MListBox::IsScrollerShown() const {
    return m_pScroller ? m_pScroller->GetVisible() : 0;
}

void MListBox::ScrollControl(int delta) {
    if (m_pScroller) {
        // A positive delta moves towards the start, a tenth of a pixel per unit: value 50 with
        // delta 120 gives 50 - 12 = 38.
        m_pScroller->SetValue((int)std::trunc((double)m_pScroller->GetValue() - delta * 0.1));
        RefreshTop();
    }
    MBaseControl::ScrollControl(delta);
}

// ---- input -------------------------------------------------------------------------------

MListBox::RowList::iterator MListBox::RowAt(const MPoint& p, int* cellOut) {
    if (!m_InnerRect.PointInRect(&p))
        return m_Rows.end();
    // Distance from the inner top to where the top row appears. A header of 20, m_TopOffset 20 and
    // scroll value 35 give 20 + (20 - 35) = 5.
    int shift = m_HeaderHeight + (m_TopOffset - ScrollValue());
    const int limit = m_InnerRect.GetHeight();
    int accumulated = 0;
    for (auto it = m_Top; it != m_Rows.end() && accumulated <= limit; ++it) {
        // Cells keep the rectangle of the common origin, so the point is moved up by the shift
        // instead of the row being moved down.
        const MPoint q(p.x, p.y - shift);
        int hit = -1;
        for (size_t i = 0; i < (*it)->cells.size(); ++i)
            if ((*it)->cells[i]->GetDimension().PointInRect(&q))
                hit = (int)i;
        if (hit >= 0) {
            if (cellOut)
                *cellOut = hit;
            return it;
        }
        shift += (*it)->height;
        accumulated += (*it)->height;
    }
    return m_Rows.end();
}

int MListBox::HeaderCellAt(const MPoint& p) const {
    if (!m_pHeader)
        return -1;
    // No shift is applied, because scrolling does not move the header.
    for (size_t i = 0; i < m_pHeader->cells.size(); ++i)
        if (m_pHeader->cells[i]->GetDimension().PointInRect(&p))
            return (int)i;
    return -1;
}

void MListBox::HandleEvent(CONTROL_EVENTS event, const MPoint* point) {
    const MPoint p = point ? CalculateRelativePoint(*point) : MPoint(-1, -1);
    RowList::iterator hit = point ? RowAt(p) : m_Rows.end();
    // The event row is renewed by a press and while a button is held. It becomes end() when the
    // pointer is on no row, and GetEventItem then returns 0.
    if (event == CONTROL_EVENT_LEFT_DOWN || event == CONTROL_EVENT_RIGHT_DOWN ||
        (m_State & (BIT_CONTROL_STATE_LPRESSED | BIT_CONTROL_STATE_RPRESSED)))
        m_Event = hit;
    const bool onScroller = ScrollerContains(point);
    switch (event) {
    case CONTROL_EVENT_LEFT_DOWN:
        MGUIInterface::Instance()->SetTabFocus(this);
        // A press on the scroller takes the focus but must not change the selection or mark the
        // list as pressed.
        if (onScroller)
            break;
        m_State |= BIT_CONTROL_STATE_LPRESSED;
        // The header is tested first, because a partly scrolled row can lie beneath it and would
        // otherwise be selected by a click meant for sorting.
        if (int cell = HeaderCellAt(p); cell >= 0)
            SortByColumn(cell, m_pHeader->sortDirections[(size_t)cell]);
        else if (hit != m_Rows.end()) {
            m_Selected = hit;
            CallEvent(CONTROL_EVENT_CHANGED, -1);
        }
        break;
    case CONTROL_EVENT_LEFT_UP_OUTSIDE:
        m_State &= ~BIT_CONTROL_STATE_LPRESSED;
        break;
    case CONTROL_EVENT_CLICK:
        m_State &= ~BIT_CONTROL_STATE_LPRESSED;
        CallEvent(CONTROL_EVENT_CLICK, -1);
        break;
    case CONTROL_EVENT_DOUBLE_CLICK:
        m_State &= ~BIT_CONTROL_STATE_LPRESSED;
        if (hit != m_Rows.end())
            CallEvent(CONTROL_EVENT_DOUBLE_CLICK, -1);
        break;
    case CONTROL_EVENT_RIGHT_DOWN:
        if (!onScroller) {
            m_State |= BIT_CONTROL_STATE_RPRESSED;
            CallEvent(event, -1);
        }
        break;
    case CONTROL_EVENT_RIGHT_UP_OUTSIDE:
    case CONTROL_EVENT_RIGHT_CLICK:
    case CONTROL_EVENT_RIGHT_DOUBLE_CLICK:
        if (!onScroller) {
            m_State &= ~BIT_CONTROL_STATE_RPRESSED;
            CallEvent(event, -1);
        }
        break;
    case CONTROL_EVENT_MOUSE_MOVE:
        // With the left button held, the selection follows the pointer from row to row, except
        // while the scroller itself is being held.
        if ((m_State & BIT_CONTROL_STATE_LPRESSED) &&
            !(m_pScroller && m_pScroller->IsState(BIT_CONTROL_STATE_LPRESSED)) && hit != m_Rows.end()) {
            m_Selected = hit;
            CallEvent(CONTROL_EVENT_CHANGED, -1);
        }
        break;
    default:
        break;
    }
    // A left press reaches the scroller just when it hits it; other events go there regardless, so
    // that it sees moves and releases after the pointer has left it.
    if (m_pScroller && (event != CONTROL_EVENT_LEFT_DOWN || onScroller)) {
        const int before = m_pScroller->GetValue();
        // The scroller reads points in the list's parent's frame.
        m_pScroller->HandleEvent(event, point ? &p : nullptr);
        if (m_pScroller->GetValue() != before)
            RefreshTop();
    }
    // The rows stacked from the top one, each cell given the point in the
    // frame its row was laid out in.
    if (point) {
        // Worked out again, since the scroller may have changed its value and the top row above.
        int shift = m_HeaderHeight + (m_TopOffset - ScrollValue());
        const int limit = m_InnerRect.GetHeight();
        int accumulated = 0;
        for (auto it = m_Top; it != m_Rows.end() && accumulated <= limit; ++it) {
            const MPoint q(p.x, p.y - shift);
            std::vector<MBaseControl*>& cells = (*it)->cells;
            int topmost = -1;
            // Searches from the last cell, because icons can overlap and later ones are drawn on
            // top. That cell gets the event itself; the others in the row get a release outside,
            // so none of them stays pressed.
            for (int i = (int)cells.size() - 1; i >= 0 && topmost < 0; --i)
                if (cells[(size_t)i]->ContainsPoint(&q))
                    topmost = i;
            for (int i = 0; i < (int)cells.size(); ++i)
                cells[(size_t)i]->HandleEvent(i == topmost ? event : CONTROL_EVENT_LEFT_UP_OUTSIDE, &q);
            shift += (*it)->height;
            accumulated += (*it)->height;
        }
    }
    MBaseControl::HandleEvent(event, point);
}

int MListBox::GetToolTip(const MPoint& screenPoint, float dt) {
    const MPoint p = CalculateRelativePoint(screenPoint);
    RowList::iterator row = RowAt(p);
    if (row != m_Rows.end())
        for (MBaseControl* cell : (*row)->cells) {
            // The cell's own corner: the whole row counts as hovered.
            const int id = cell->GetToolTip(cell->GetPosition(), dt);
            if (id < 0)
                continue;
            if (MBaseControl* tip = MGUIInterface::Instance()->GetControl(id)) {
                // The tip goes up and left of the pointer with 10 pixels between. For a tip of 100
                // by 40, the pointer at (300, 200) gives (190, 150); near the left or top edge the
                // position is held at 0.
                int x = screenPoint.x - tip->GetWidth() - 10;
                int y = screenPoint.y - tip->GetHeight() - 10;
                x = std::max(0, std::min(x, MGUIInterface::GUI_WIDTH));
                y = std::max(0, std::min(y, MGUIInterface::GUI_HEIGHT));
                tip->SetPosition(x, y);
            }
            return id;
        }
    return MBaseControl::GetToolTip(screenPoint, dt);
}

void MListBox::UpdateControl(float dt) {
    // The cells in view: no script reaches a cell, and one out of view has
    // no pointer over it, so a frame costs the rows shown, not the list.
    const int limit = m_InnerRect.GetHeight();
    // Starts at or below 0 by the hidden part of the top row, so the row that this part lets in at
    // the bottom is updated as well.
    int accumulated = m_TopOffset - ScrollValue();
    for (auto it = m_Top; it != m_Rows.end() && accumulated <= limit; ++it) {
        for (MBaseControl* c : (*it)->cells)
            c->UpdateControl(dt);
        accumulated += (*it)->height;
    }
    if (m_pHeader)
        for (MBaseControl* c : m_pHeader->cells)
            c->UpdateControl(dt);
    // Walks a copy, so a child whose update changes m_Childs does not upset the loop.
    for (MBaseControl* child : std::list<MBaseControl*>(m_Childs))
        child->UpdateControl(dt);
}

// ---- drawing -------------------------------------------------------------------------------

void MListBox::DrawCells(MListRow* row, float opacity) {
    for (MBaseControl* c : row->cells) {
        MGraphicElement* skin = c->GetSkin();
        MTextDisplaySettings& ts = c->GetTextSettings();
        // The list's opacity is lent to the cell for this one draw and the cell's own values are
        // put back, so they do not build up from frame to frame.
        const float skinBefore = skin ? skin->GetCurrOpacity() : 1.0f;
        const float textBefore = ts.m_Opacity;
        if (skin)
            skin->SetCurrentOpacity(opacity);
        ts.m_Opacity = opacity;
        c->Draw();
        if (skin)
            skin->SetCurrentOpacity(skinBefore);
        ts.m_Opacity = textBefore;
    }
}

void MListBox::Draw() {
    if (!m_Visible || !m_pDescription)
        return;
    MGraphicElement& skin = m_pDescription->m_Element;
    if (!m_pDescription->m_Transparent)
        skin.Draw();
    const float opacity = skin.GetCurrOpacity();
    GuiPass* pass = GuiPass::current();
    int pushes = 0;
    pass->pushTranslation(0.0f, 0.0f);
    ++pushes;
    MRectangle clip = m_InnerRect;
    // The header is drawn before the scissor is set and before the scroll shift, so it stays in
    // place. The clip then starts below it, which keeps scrolled rows from painting over it.
    if (m_pHeader) {
        DrawCells(m_pHeader, opacity);
        pass->pushTranslation(0.0f, (float)-m_HeaderHeight);
        ++pushes;
        clip.top += m_HeaderHeight;
    }
    const MPoint translation = CalculateParentTranslation(nullptr);
    clip.MoveRect(translation.x, translation.y);
    ScissorGuiRect(clip);
    const int shown = m_InnerRect.GetHeight() - m_HeaderHeight;
    int y = 0;
    if (m_Top != m_Rows.end() && m_pScroller) {
        // GL space counts up: a positive shift moves the rows up.
        pass->pushTranslation(0.0f, (float)(ScrollValue() - m_TopOffset));
        ++pushes;
        // Counts the rows' lower edge in step with the shift. Scroll value 35 and m_TopOffset 20
        // raise the rows by 15 and start y at -15.
        y = m_TopOffset - ScrollValue();
    }
    for (auto it = m_Top; it != m_Rows.end(); ++it) {
        MListRow* row = *it;
        // Drawn ahead of the cells so the captions stay readable on top. Its rectangle is the
        // common origin; the translations pushed so far carry it to the row.
        if (it == m_Selected && m_pHighlight && !m_pDescription->m_Transparent) {
            m_pHighlight->SetControlRect(
                MRectangle(m_InnerRect.left, m_InnerRect.top, m_InnerRect.GetWidth(), row->height), nullptr);
            m_pHighlight->Draw();
        }
        DrawCells(row, opacity);
        // Moves the origin down by this row's height for the next one. These pushes add up and are
        // undone together after the loop, so each needs its count in pushes.
        pass->pushTranslation(0.0f, (float)-row->height);
        ++pushes;
        y += row->height;
        if (y >= shown)
            break;
    }
    while (pushes-- > 0)
        pass->popTranslation();
    // The scroller lies outside the clip rectangle and does not move with the rows, so scissor and
    // translations have to be gone before it is drawn.
    ScissorOff();
    if (m_pScroller)
        m_pScroller->Draw();
    MBaseControl::Draw();
}

} // namespace MsGUI
