#include "foundation/Table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> columnOf(const Table& t, int column) {
    std::vector<std::string> out;
    for (int r = 0; r < t.getNumRows(); ++r)
        out.push_back(t.get(r, column));
    return out;
}

using Cells = std::vector<std::string>;

} // namespace

TEST(Table, SortsByTypedKeys) {
    const ColumnInfo columns[] = {{"name", ColumnInfo::TEXT}, {"score", ColumnInfo::NUMERIC}, {"team", 2}};
    Table t(columns, 3);
    const char* rows[][3] = {
        {"bob", "10", "Red"}, {"Al", "9", "blue"}, {"cy", "10", "blue"}, {"al", "7", "red"}};
    for (auto& r : rows)
        t.addRow(r);
    EXPECT_EQ(t.getNumColumns(), 3);
    EXPECT_STREQ(t.GetColumnName(1), "score");
    EXPECT_EQ(t.GetColumnName(3), nullptr);
    EXPECT_EQ(t.get(4, 0), nullptr);
    EXPECT_EQ(t.get(0, 3), nullptr);

    // numeric: 9 before 10; as text "10" comes before "9"
    t.sort(1, 1);
    EXPECT_EQ(columnOf(t, 1), (Cells{"7", "9", "10", "10"}));
    const int byScoreText[] = {2, 1, 0}, up[] = {1, 1, 1};
    t.sort(byScoreText, up);
    EXPECT_EQ(columnOf(t, 0), (Cells{"Al", "cy", "al", "bob"})); // blue 9, blue 10, red 7, red 10

    // several keys: team descending, then score descending, text without case
    const int keys[] = {2, 1, 0}, dirs[] = {-1, -1, 1};
    t.sort(keys, dirs);
    EXPECT_EQ(columnOf(t, 0), (Cells{"bob", "al", "cy", "Al"}));

    // one column moved to the front keeps the others' order and directions
    const int plain[] = {0, 1, 2}, ones[] = {1, 1, 1};
    t.sort(plain, ones);
    t.sort(2, -1);
    EXPECT_EQ(std::vector<int>(t.getSortOrder(), t.getSortOrder() + 3), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(std::vector<int>(t.getSortDirection(), t.getSortDirection() + 3), (std::vector<int>{-1, 1, 1}));
    EXPECT_EQ(columnOf(t, 0), (Cells{"al", "bob", "Al", "cy"})); // red, red, blue, blue; names tie-broken

    // a column of an unknown kind never orders
    const ColumnInfo odd[] = {{"x", 7}};
    Table u(odd, 1);
    const char* b[] = {"b"};
    const char* a[] = {"a"};
    u.addRow(b);
    u.addRow(a);
    u.sort(0, 1);
    EXPECT_EQ(columnOf(u, 0), (Cells{"b", "a"}));
}
