#pragma once

#include "gui/MBaseControl.h"
#include "gui/MColumnDescription.h"

#include <list>
#include <string>
#include <vector>

namespace MsGUI {

class MButton;
class MGraphicElement;
class MScroller;

// One row of a list box: its cells (hand-built buttons without skin, one a
// visible column, or the buttons of an icon row), every value it was
// given (invisible columns' too) and its size.
struct MListRow {
    MListRow() = default;
    ~MListRow();
    MListRow(const MListRow&) = delete;
    MListRow& operator=(const MListRow&) = delete;

    std::vector<MBaseControl*> cells;
    // One a cell; the header's remember each column's last sort.
    std::vector<int> sortDirections;
    std::vector<MString> values;
    int id = -1;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Made of buttons from a template, not of text.
    bool icons = false;
};

// Type 7: a table of text rows under an optional header, a selected row,
// sorting by a header click and a vertical scroller that counts pixels.
// Rows are laid out at the inner top-left and stacked when drawn and hit;
// the scroller (made when the description has additional ids) and the
// cells live in the list's parent's frame and have no parent of their own.
class MListBox : public MBaseControl {
public:
    using RowList = std::list<MListRow*>;

    explicit MListBox(MControlDescription* description);
    explicit MListBox(const MListBox* other);
    ~MListBox() override;

    void SetCurrentOpacity(float inherited) override;
    int GetToolTip(const MPoint& screenPoint, float dt) override;
    void UpdateRect() override;
    int ContainsPoint(const MPoint* screenPoint) override;
    void HandleEvent(CONTROL_EVENTS event, const MPoint* point) override;
    void UpdateControl(float dt) override;
    void Draw() override;
    void ScrollControl(int delta) override;
    void SetVisible(int flag) override;
    int GetWidth() override;
    void SetSize(int width, int height) override;

    // Content.
    void AppendRow(const char* const* values, int count, const MColor& textColour, int tooltipId);
    // A button of the template (a button description) with the caption,
    // joined to the first icon row of an equal button or in a row of its own.
    void AppendButton(int templateId, const char* caption);
    void SetHeader(const char* const* values, int count);
    void Clear();
    // Deletes every row of the id (rows are made with id -1).
    void Remove(int id);
    void RemoveSelected();
    // Selects the first row whose key column holds the text; 0 when no
    // column is a key or no row matches.
    int SetSelection(const MString& keyText);
    // The values of the selected or the event row; 0 when there is none.
    int GetSelectedItem(char**& values, int& count);
    int GetEventItem(char**& values, int& count);
    void SetLastItem();
    void SortByColumn(int cell, int storedDirection);

    // The names the interface's list operations call.
    void SetHeader(const char** names, int count) { SetHeader((const char* const*)names, count); }
    void Append(const char** values, int count, MColor colour, int tooltipId) {
        AppendRow(values, count, colour, tooltipId);
    }
    void Append(int templateId, const char* caption) { AppendButton(templateId, caption); }

    // The scroller for scripts; without one the position reads 0.
    void SetScrollerPosition(int p);
    int GetScrollerPosition() const;
    void HideScroller();
    void ShowScroller();
    int IsScrollerShown() const;

    // Inspection.
    MScroller* GetScroller() const { return m_pScroller; }
    MListRow* GetHeader() const { return m_pHeader; }
    int GetHeaderCount() const { return m_pHeader ? (int)m_pHeader->values.size() : 0; }
    int GetHeaderHeight() const { return m_HeaderHeight; }
    const RowList& GetRows() const { return m_Rows; }
    int GetRowCount() const { return (int)m_Rows.size(); }
    // The values of row i in display order.
    std::vector<std::string> GetRow(int i) const;
    // Display index of the selected, top and event rows; -1 for none.
    int GetSelectedIndex() const { return indexOf(m_Selected); }
    int GetTopIndex() const { return indexOf(m_Top); }
    int GetEventIndex() const { return indexOf(m_Event); }
    int GetTotalHeight() const { return m_TotalHeight; }
    int GetTopOffset() const { return m_TopOffset; }
    const MRectangle& GetInnerRect() const { return m_InnerRect; }
    // Column i's format: its record or the default one, with the header's
    // alignments for a header row and the width in units of the inner width.
    MColumnDescription ColumnFormat(int i, bool header) const;

protected:
    MListRow* BuildTextRow(const char* const* values, int count, const MColor& textColour, int tooltipId,
                           bool header);
    void AddRow(MListRow* row);
    void LayoutRow(MListRow* row);
    void SpreadIcons(MListRow* row);
    void SetTopByPixel(int p);
    void UpdateScrollerCounts();
    int ScrollValue() const;
    // Recomputes the top row from the scroller's value.
    void RefreshTop() { SetTopByPixel(ScrollValue()); }
    // The row under the parent-relative point, and the cell index hit.
    RowList::iterator RowAt(const MPoint& p, int* cell = nullptr);
    // The header cell under the parent-relative point, or -1.
    int HeaderCellAt(const MPoint& p) const;
    bool ScrollerContains(const MPoint* screenPoint) const;
    int ValuesOf(RowList::iterator row, char**& values, int& count);
    int indexOf(RowList::const_iterator it) const;
    void MoveCells(int dx, int dy);
    void DrawCells(MListRow* row, float opacity);
    // Forgets iterators to a row about to be deleted.
    void Unlink(RowList::iterator row);

    RowList m_Rows;
    MScroller* m_pScroller = nullptr;
    MGraphicElement* m_pHighlight = nullptr;
    MListRow* m_pHeader = nullptr;
    int m_HeaderHeight = 0;
    RowList::iterator m_Top;
    RowList::iterator m_Selected;
    RowList::iterator m_Event;
    int m_TotalHeight = 0;
    int m_TopOffset = 0;
    MRectangle m_InnerRect;
    // The top-left at the last UpdateRect, to move the cells with the list.
    MPoint m_LastPosition;
    bool m_Placed = false;
    // Pointers into a row's values, handed out by the item getters.
    std::vector<char*> m_ValuePointers;
};

} // namespace MsGUI
