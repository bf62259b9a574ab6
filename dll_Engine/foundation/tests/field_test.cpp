/*
 * Checks values that are read from text lines and grow with a level: how each kind is parsed, how
 * growth and bonuses combine, and how a named block is loaded. A line gives the base and perhaps a
 * growth mode with its amount; levelAndModify then works out the current value from the base, the
 * level and the bonuses set on the field. The single-field tests go through loaded, while the
 * block test drives loadFields on an open file.
 */
#include "foundation/Field.h"
#include "foundation/File.h"
#include "platform/MessageBox.h"

#include "RunTree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string lastBox;
// Answers the box at once and keeps only the latest one, as "caption|text".
int recordBox(const char* text, const char* caption, int) {
    lastBox = std::string(caption) + "|" + text;
    return IDOK;
}

// Loads one field of the kind from a one-line file.
Field loaded(int kind, const char* line) {
    // The tree and the file live only inside this function; the field is returned by value.
    RunTree tree;
    tree.write("data/f.txt", std::string(line) + "\n");
    File file("../data/f.txt", File::READ, File::TEXT);
    Field f;
    f.init(kind, 0);
    f.load(&file, "x", LOAD_VALUES);
    return f;
}

} // namespace

TEST(Field, IntegerAndFloatGrowWithLevelAndBonuses) {
    struct Case {
        int kind;
        const char* line;
        float level;
        float modPercent, modAdd;
        float expected;
    };
    // Level 1 gives the plain base. Additive growth counts part levels: -7 at level 1.5 is -6.5.
    // Percent growth compounds, and level 2.5 takes the same two steps as level 3. The percent
    // bonus applies to the grown value and the flat one comes last: 100 grows to 121, then 12.1
    // and 0.5 make 133.6. The mode word is read without regard to case, and an unknown one means
    // no growth.
    const Case cases[] = {
        // percent: 10, then 11, then 12.1 truncated to 12
        {Field::INT, "x 10 percent 10", 1, 0, 0, 10},
        {Field::INT, "x 10 percent 10", 2, 0, 0, 11},
        {Field::INT, "x 10 percent 10", 3, 0, 0, 12},
        {Field::INT, "x 10 percent 10", 2.5f, 0, 0, 12}, // two steps
        {Field::INT, "x 10 percent 10", 1, 50, 1, 16},
        {Field::INT, "x 10 percent 10", 3, 50, 1, 19},   // 12 + 6 + 1
        {Field::INT, "x 7.9 additive 2.6", 3, 0, 0, 11}, // 7 + 2 x 2, truncated when read
        {Field::INT, "x -7 additive 1", 1.5f, 0, 0, -6}, // -6.5 truncates toward zero
        {Field::INT, "x 5 // no growth", 9, 0, 0, 5},
        {Field::INT, "x 5 ADDITIVE 1", 9, 10, 0, 14}, // 13 + 1.3 truncated
        {Field::FLOAT, "x 2.5 additive 0.5", 4, 0, 0, 4.0f},
        {Field::FLOAT, "x 100 Percent 10", 3, 0, 0, 121.0f},
        {Field::FLOAT, "x 100 percent 10", 3, 10, 0.5f, 133.6f},
        {Field::FLOAT, "x 2 other 7", 5, 0, 0, 2.0f},
        {Field::FLOAT, "x", 3, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        Field f = loaded(c.kind, c.line);
        if (c.kind == Field::INT) {
            // Integer fields hold integer bonuses, so the table's floats are converted here.
            f.integer.modPercent = (int)c.modPercent;
            f.integer.modAdd = (int)c.modAdd;
            f.levelAndModify(c.level);
            EXPECT_EQ(f.integer.value, (int)c.expected) << c.line << " at " << c.level;
        } else {
            f.real.modPercent = c.modPercent;
            f.real.modAdd = c.modAdd;
            f.levelAndModify(c.level);
            EXPECT_FLOAT_EQ(f.real.value, c.expected) << c.line << " at " << c.level;
        }
    }
}

TEST(Field, RangesFlagsAndYesNo) {
    // The two numbers after the mode belong to the minimum and the maximum: 10 grows by 10 percent
    // to 11, and 20 by 0 percent stays.
    Field r = loaded(Field::RANGE, "x 10 20 percent 10 0 // radius");
    r.levelAndModify(2);
    EXPECT_FLOAT_EQ(r.range.valueMin, 11.0f);
    EXPECT_FLOAT_EQ(r.range.valueMax, 20.0f);
    r.range.modPercentMin = 50;
    r.range.modAddMax = 2;
    // Levelling again starts from the base, not from the last result: 11 plus 50 percent is 16.5,
    // and 20 plus 2 is 22.
    r.levelAndModify(2);
    EXPECT_FLOAT_EQ(r.range.valueMin, 16.5f);
    EXPECT_FLOAT_EQ(r.range.valueMax, 22.0f);
    // a level below 0 clears the bonuses and keeps the values
    r.levelAndModify(-1);
    EXPECT_EQ(r.range.modPercentMin, 0.0f);
    EXPECT_EQ(r.range.modAddMax, 0.0f);
    EXPECT_FLOAT_EQ(r.range.valueMin, 16.5f);

    Field a = loaded(Field::RANGE, "x 1 3 additive 1 2");
    a.levelAndModify(3);
    // Two steps of 1 and of 2: 1 + 2 = 3 and 3 + 4 = 7.
    EXPECT_FLOAT_EQ(a.range.valueMin, 3.0f);
    EXPECT_FLOAT_EQ(a.range.valueMax, 7.0f);

    // The numbers are combined as bits, 1 | 4 = 5, and the 16 in the comment is not read.
    EXPECT_EQ(loaded(Field::FLAGS, "x 1 | 4 // comment 16").flags, 5);
    EXPECT_EQ(loaded(Field::FLAGS, "x 3 | 8").flags, 11);
    EXPECT_TRUE(loaded(Field::YES_NO, "x Yes").yesNo);
    EXPECT_FALSE(loaded(Field::YES_NO, "x no").yesNo);
    // Only the word counts: 1 is not a yes, and neither is a missing value.
    EXPECT_FALSE(loaded(Field::YES_NO, "x 1").yesNo);
    EXPECT_FALSE(loaded(Field::YES_NO, "x").yesNo);

    // levels leave yes/no and flags alone
    Field flags = loaded(Field::FLAGS, "x 6");
    flags.levelAndModify(5);
    EXPECT_EQ(flags.flags, 6);

    Field i;
    i.init(Field::INT, -3.7f);
    EXPECT_EQ(i.integer.base, -3);
    i.integer.modAdd = 4;
    i.levelAndModify(-1);
    EXPECT_EQ(i.integer.modAdd, 0);
    Field fresh;
    EXPECT_EQ(fresh.kind, Field::RANGE);
    EXPECT_EQ(fresh.range.max, 0.0f);
}

TEST(Field, LoadsBlocksInAnyOrder) {
    RunTree tree;
    // Two blocks, each closed by a brace. The second has a name that is not in the list, between
    // two that are.
    tree.write("data/block.txt", "speed 2\n\nsize 4 additive 1\n}\nspeed 3\ncolor 5\nsize 9\n}\n");
    File file("../data/block.txt", File::READ, File::TEXT);
    Field fields[2];
    fields[0].init(Field::INT, 0);
    fields[1].init(Field::FLOAT, 0);
    // Names and fields are paired by index, so "size" fills fields[0] whatever the order in the
    // file.
    const char* names[] = {"size", "speed"};

    platform::MessageBoxHandler old = platform::setMessageBoxHandler(recordBox);
    lastBox.clear();
    // The result is the number of fields read. The line that ends the block is not consumed, which
    // is why getLine below still returns it.
    EXPECT_EQ(Field::loadFields(&file, fields, 2, names, LOAD_VALUES), 2);
    EXPECT_EQ(fields[0].integer.base, 4);
    EXPECT_EQ(fields[0].integer.mode, Field::ADDITIVE);
    EXPECT_FLOAT_EQ(fields[1].real.base, 2.0f);
    EXPECT_EQ(lastBox, "");                 // the closing brace is no error
    EXPECT_STREQ(file.getLine(false), "}"); // left to the caller

    // an unknown name ends the block with a message; skipping leaves the values
    EXPECT_EQ(Field::loadFields(&file, fields, 2, names, LOAD_SKIP), 1);
    // The skipped "speed 3" counts as read, yet the value stays at the 2 from the first block.
    EXPECT_FLOAT_EQ(fields[1].real.base, 2.0f);
    EXPECT_EQ(lastBox,
              "Error loading field!|In file: ../data/block.txt\nfield name: \"color\" not recognized!");
    EXPECT_STREQ(file.getLine(false), "color 5");
    platform::setMessageBoxHandler(old);
}
