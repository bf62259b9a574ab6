/*
 * Keeps rows of text cells and orders them by several columns at once. Each entry of keys names a
 * column, and the entry at the same index in directions gives its sense; both lists hold one entry
 * per column, and both sort overloads rewrite them before sortRows runs compare on pairs of rows.
 * Adding a row only appends it, so it stays last until the next sort. Pointers from get refer to
 * the stored rows, so adding or sorting can invalidate them or put another row's text behind them.
 */
#include "foundation/Table.h"

#include "foundation/LineTokens.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Reads "12 gold" as 12. Text without a leading number gives 0, so empty cells order as zeros.
int leadingInteger(const std::string& text) {
    return (int)std::strtol(text.c_str(), nullptr, 10);
}

} // namespace

Table::Table(const ColumnInfo* infos, int count) {
    if (count < 0 || !infos)
        count = 0;
    if (count > MAX_COLUMNS)
        count = MAX_COLUMNS;
    for (int i = 0; i < count; ++i) {
        ColumnInfo info = infos[i];
        // Ends the name even when the caller filled the whole array, since GetColumnName hands it
        // out as a C string.
        info.name[sizeof info.name - 1] = 0;
        columns.push_back(info);
        keys.push_back(i);
        directions.push_back(1);
    }
}

void Table::addRow(const char* const* texts) {
    Row row;
    for (int i = 0; i < getNumColumns(); ++i)
        row.cells.push_back(texts && texts[i] ? texts[i] : "");
    rows.push_back(row);
}

const char* Table::GetColumnName(int column) const {
    if (column < 0 || column >= getNumColumns())
        return nullptr;
    return columns[column].name;
}

const Table::Row* Table::get(int row) const {
    if (row < 0 || row >= getNumRows())
        return nullptr;
    return &rows[row];
}

const char* Table::get(int row, int column) const {
    if (row < 0 || row >= getNumRows() || column < 0 || column >= getNumColumns())
        return nullptr;
    return rows[row].cells[column].c_str();
}

int Table::compare(const Row& a, const Row& b) const {
    for (size_t k = 0; k < keys.size(); ++k) {
        int column = keys[k];
        if (column < 0 || column >= getNumColumns())
            continue;
        int result = 0;
        switch (columns[column].kind) {
        case ColumnInfo::NUMERIC: {
            int x = leadingInteger(a.cells[column]), y = leadingInteger(b.cells[column]);
            result = x < y ? -1 : (x > y ? 1 : 0);
            break;
        }
        case ColumnInfo::TEXT:
        case ColumnInfo::TEXT2:
        case ColumnInfo::TEXT3:
            result = LineTokens::compareNoCase(a.cells[column].c_str(), b.cells[column].c_str());
            break;
        default:
            break;
        }
        // Only the sign of a direction counts: 5 acts as 1, and 0 voids the key so that the next
        // one decides.
        result *= directions[k] < 0 ? -1 : (directions[k] > 0 ? 1 : 0);
        if (result != 0)
            return result;
    }
    return 0;
}

void Table::sortRows() {
    if (rows.size() < 2)
        return;
    // Rows equal in every key keep their previous order, which a plain std::sort would not
    // promise.
    std::stable_sort(rows.begin(), rows.end(),
                     [this](const Row& a, const Row& b) { return compare(a, b) < 0; });
}

void Table::sort(const int* keyColumns, const int* keyDirections) {
    if (!keyColumns || !keyDirections)
        return;
    for (int i = 0; i < getNumColumns(); ++i) {
        keys[i] = keyColumns[i];
        directions[i] = keyDirections[i];
    }
    sortRows();
}

void Table::sort(int column, int direction) {
    if (column < 0 || column >= getNumColumns())
        return;
    std::vector<int> newKeys(1, column), newDirections(1, direction);
    for (size_t k = 0; k < keys.size(); ++k) {
        if (keys[k] != column) {
            newKeys.push_back(keys[k]);
            newDirections.push_back(directions[k]);
        }
    }
    // With keys 0, 1, 2, sorting by 2 gives 2, 0, 1. If the old keys repeated the column, the
    // lists are now short and are padded with it, which changes nothing as it was already compared
    // first.
    newKeys.resize(keys.size(), column);
    newDirections.resize(directions.size(), direction);
    keys = newKeys;
    directions = newDirections;
    sortRows();
}
