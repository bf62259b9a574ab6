#include "gui/MListBox.h"

#include "gui/MControlDescription.h"

namespace MsGUI {

MListBox::MListBox(MControlDescription* description) : MBaseControl(description) {}

MListBox::MListBox(const MListBox* other) : MBaseControl(other) {}

void MListBox::Clear() {
    m_Rows.clear();
    m_Selected = m_EventItem = -1;
    m_CellPointers.clear();
}

void MListBox::SetHeader(const char** names, int count) {
    m_Header.clear();
    for (int i = 0; names && i < count; ++i)
        m_Header.push_back(names[i] ? names[i] : "");
}

void MListBox::Append(const char** cells, int count, MColor color, int flag) {
    Row row;
    for (int i = 0; cells && i < count; ++i)
        row.cells.push_back(cells[i] ? cells[i] : "");
    row.color = color;
    row.flag = flag;
    m_Rows.push_back(row);
}

void MListBox::Append(int n, const char* text) {
    (void)n;
    const char* cells[1] = {text};
    Append(cells, 1, MColor(), 0);
}

void MListBox::RemoveSelected() {
    Remove(m_Selected);
}

void MListBox::Remove(int row) {
    if (row < 0 || row >= (int)m_Rows.size())
        return;
    m_Rows.erase(m_Rows.begin() + row);
    m_CellPointers.clear();
    if (m_Selected == row)
        m_Selected = -1;
    else if (m_Selected > row)
        --m_Selected;
}

void MListBox::SetLastItem() {
    m_Selected = (int)m_Rows.size() - 1;
}

int MListBox::rowCells(int row, char**& cells, int& count) {
    if (row < 0 || row >= (int)m_Rows.size())
        return 0;
    m_CellPointers.clear();
    for (std::string& cell : m_Rows[(size_t)row].cells)
        m_CellPointers.push_back(&cell[0]);
    cells = m_CellPointers.data();
    count = (int)m_CellPointers.size();
    return 1;
}

int MListBox::GetSelectedItem(char**& cells, int& count) {
    return rowCells(m_Selected, cells, count);
}

int MListBox::GetEventItem(char**& cells, int& count) {
    return rowCells(m_EventItem, cells, count);
}

int MListBox::SetSelection(const MString& s) {
    const char* text = s.GetString();
    if (!text)
        return 0;
    for (size_t i = 0; i < m_Rows.size(); ++i)
        if (!m_Rows[i].cells.empty() && m_Rows[i].cells[0] == text) {
            m_Selected = (int)i;
            return 1;
        }
    return 0;
}

} // namespace MsGUI
