#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One column of a Table: its name and kind.
struct ColumnInfo {
    enum Kind : int32_t { TEXT = 0, NUMERIC = 1, TEXT2 = 2, TEXT3 = 3 };
    char name[52];
    int32_t kind; // 1 numeric; 0, 2 and 3 text; any other kind never orders
};

// A table of text cells with typed columns, sortable by several columns; the
// GUI's list boxes read it. Rows are compared key by key in key order: a
// numeric column by the cells' leading integers, a text column without regard
// to case; each result times the key's direction (1 ascending, -1 descending).
class Table {
public:
    static constexpr int MAX_COLUMNS = 100;

    struct Row {
        std::vector<std::string> cells; // one per column
    };

    Table(const ColumnInfo* columns, int count);

    // Appends a row with one cell per column copied from texts (null reads as empty).
    void addRow(const char* const* texts);
    int getNumRows() const { return (int)rows.size(); }
    int getNumColumns() const { return (int)columns.size(); }
    // Null outside the columns.
    const char* GetColumnName(int column) const;
    // Null outside the rows (and columns).
    const Row* get(int row) const;
    const char* get(int row, int column) const;

    const int* getSortOrder() const { return keys.data(); }
    const int* getSortDirection() const { return directions.data(); }

    // Takes one key column and one direction per column, then sorts.
    void sort(const int* keyColumns, const int* keyDirections);
    // Sorts by column first, then by the other columns in their previous key order.
    void sort(int column, int direction);

private:
    int compare(const Row& a, const Row& b) const;
    void sortRows();

    std::vector<ColumnInfo> columns;
    std::vector<int> keys;
    std::vector<int> directions;
    std::vector<Row> rows;
};
