#pragma once

#include "gui/MBaseControl.h"

#include <string>
#include <vector>

namespace MsGUI {

// Type 7: rows of cells under a header, with a selection and its own
// scroller.
class MListBox : public MBaseControl {
public:
    explicit MListBox(MControlDescription* description);
    explicit MListBox(const MListBox* other);

    void Clear();
    void SetHeader(const char** names, int count);
    void Append(const char** cells, int count, MColor color, int flag);
    void Append(int n, const char* text);
    void RemoveSelected();
    void Remove(int row);
    void SetLastItem();
    // The selected (or the event's) row as an array of cells the list keeps;
    // 0 when there is none.
    int GetSelectedItem(char**& cells, int& count);
    int GetEventItem(char**& cells, int& count);
    // Selects the first row whose key cell is s; 0 when none.
    int SetSelection(const MString& s);
    void SetScrollerPosition(int p) { m_ScrollPosition = p; }
    int GetScrollerPosition() const { return m_ScrollPosition; }
    void HideScroller() { m_ScrollerShown = 0; }
    void ShowScroller() { m_ScrollerShown = 1; }
    int IsScrollerShown() const { return m_ScrollerShown; }
    int GetRowCount() const { return (int)m_Rows.size(); }
    int GetHeaderCount() const { return (int)m_Header.size(); }
    const std::vector<std::string>& GetRow(int row) const { return m_Rows[(size_t)row].cells; }

protected:
    struct Row {
        std::vector<std::string> cells;
        MColor color;
        int flag = 0;
    };
    int rowCells(int row, char**& cells, int& count);

    std::vector<std::string> m_Header;
    std::vector<Row> m_Rows;
    // Pointers into a row's cells, handed out by the item getters.
    std::vector<char*> m_CellPointers;
    int m_Selected = -1;
    int m_EventItem = -1;
    int m_ScrollPosition = 0;
    int m_ScrollerShown = 1;
};

} // namespace MsGUI
