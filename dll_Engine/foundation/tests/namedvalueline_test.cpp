/*
 * Checks the functions that load and save single text lines made of a name, a value and an
 * optional comment. Savers write padded text into a character array, and the tests feed much of it
 * back to the loaders to prove the round trip. Loaders report success by their result, and their
 * last argument allows a message box on a wrong name. A recording handler replaces the real box,
 * so its text and count can be checked without a user.
 */
#include "foundation/NamedValueLine.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::string lastBox;
int boxes = 0;
int recordBox(const char* text, const char* caption, int) {
    lastBox = std::string(caption) + "|" + text;
    ++boxes;
    return IDOK;
}

// Installs the recorder for its own lifetime and resets the shared count and text, so each test
// starts from zero; the destructor restores the old handler even when an ASSERT leaves the test
// early.
struct BoxCatcher {
    platform::MessageBoxHandler old;
    BoxCatcher() : old(platform::setMessageBoxHandler(recordBox)) {
        boxes = 0;
        lastBox.clear();
    }
    ~BoxCatcher() { platform::setMessageBoxHandler(old); }
};

} // namespace

TEST(NamedValueLine, LoadsValuesByName) {
    BoxCatcher catcher;
    int i = -5;
    EXPECT_TRUE(loadInt("count 12 // twelve", "count", i, true));
    EXPECT_EQ(i, 12);
    // A tab separates as well as a space, and the name is compared without regard to case.
    EXPECT_TRUE(loadInt("count\t-3", "Count", i, true));
    EXPECT_EQ(i, -3);
    EXPECT_TRUE(loadInt("count x", "count", i, false));
    EXPECT_EQ(i, 0); // no leading digits

    // wrong name, null line, no value: false, output unchanged; a message only when asked
    i = 99;
    EXPECT_FALSE(loadInt("count 12", "number", i, false));
    EXPECT_EQ(boxes, 0);
    EXPECT_FALSE(loadInt("count 12", "number", i, true));
    EXPECT_EQ(lastBox, "Load error|Error loading field: expected number, found count");
    // A null line, a blank line and a missing value fail silently even with messages on, so the
    // count below stays at 1 from the wrong name.
    EXPECT_FALSE(loadInt(nullptr, "count", i, true));
    EXPECT_FALSE(loadInt("   ", "count", i, true));
    EXPECT_FALSE(loadInt("count", "count", i, true));
    EXPECT_EQ(i, 99);
    EXPECT_EQ(boxes, 1);

    struct BoolCase {
        const char* line;
        bool ok, value;
    };
    // A word other than yes loads successfully as false, even 1. With no value at all, b keeps the
    // true it was preset to.
    const BoolCase bools[] = {
        {"on Yes", true, true}, {"on no", true, false}, {"on 1", true, false}, {"on", false, true}};
    for (const BoolCase& c : bools) {
        bool b = true;
        EXPECT_EQ(loadBool(c.line, "on", b, false), c.ok) << c.line;
        EXPECT_EQ(b, c.value) << c.line;
    }

    long l = 0;
    EXPECT_TRUE(loadLong("big 2000000000", "big", l, false));
    EXPECT_EQ(l, 2000000000L);
    float f = 0;
    EXPECT_TRUE(loadFloat("speed 2.75", "speed", f, false));
    EXPECT_FLOAT_EQ(f, 2.75f);

    float v[3] = {9, 9, 9};
    EXPECT_TRUE(loadVector3("pos 1 -2.5 3e2 // c", "pos", v, false));
    EXPECT_FLOAT_EQ(v[1], -2.5f);
    EXPECT_FLOAT_EQ(v[2], 300.0f);
    // Two numbers are too few, and the vector keeps all its earlier values: v[0] is still 1, not
    // 4.
    EXPECT_FALSE(loadVector3("pos 4 5", "pos", v, false));
    EXPECT_FLOAT_EQ(v[0], 1.0f);

    char s[8] = "keep";
    EXPECT_TRUE(loadString("title \"two words\" // c", "title", s, false)); // cut to the output
    EXPECT_STREQ(s, "two wor");
    EXPECT_TRUE(loadString("title \"\"", "title", s, false));
    EXPECT_STREQ(s, "");
    // A missing closing quote is accepted and the text runs to the end of the line.
    EXPECT_TRUE(loadString("title \"open", "title", s, false));
    EXPECT_STREQ(s, "open");
    std::strcpy(s, "keep");
    // Unlike the number loaders, a failed string load does change the output: it is emptied.
    EXPECT_FALSE(loadString("title plain", "title", s, false));
    EXPECT_STREQ(s, "");
}

TEST(NamedValueLine, SavesAlignedLinesThatReadBack) {
    char out[200];
    saveInt(out, "count", 7, nullptr);
    // The value starts after 26 characters, here 5 of name and 21 spaces, and the number is padded
    // to five.
    EXPECT_EQ(std::string(out), "count" + std::string(21, ' ') + "7" + std::string(4, ' '));
    saveInt(out, "count", 7, "c");
    EXPECT_EQ(std::string(out), "count" + std::string(21, ' ') + "7    \tc");
    // An empty comment still adds the tab; only a null one leaves it out.
    saveBool(out, "flag", true, "");
    EXPECT_EQ(std::string(out), "flag" + std::string(22, ' ') + "yes\t");
    saveBool(out, "flag", false, nullptr);
    EXPECT_EQ(std::string(out), "flag" + std::string(22, ' ') + "no ");
    saveFloat(out, "f", 1.5f, nullptr);
    EXPECT_EQ(std::string(out), "f" + std::string(25, ' ') + "1.500000");
    saveString(out, "s", "a b", "note");
    EXPECT_EQ(std::string(out), "s" + std::string(25, ' ') + "\"a b\"\tnote");
    saveLong(out, "l", -12L, nullptr);
    EXPECT_EQ(std::string(out), "l" + std::string(25, ' ') + "-12  ");

    // Seeds are written as signed numbers, so the largest unsigned value appears as -1 and must
    // wrap back on loading. The second seed checks that the top and lowest bits both survive.
    saveSeed(out, "seed", UINT64_MAX, nullptr);
    EXPECT_EQ(std::string(out), "seed" + std::string(22, ' ') + "-1   ");
    uint64_t seed = 0;
    EXPECT_TRUE(loadSeed(out, "seed", seed, true));
    EXPECT_EQ(seed, UINT64_MAX);
    saveSeed(out, "seed", 0x8000000000000001ull, nullptr);
    EXPECT_TRUE(loadSeed(out, "seed", seed, true));
    EXPECT_EQ(seed, 0x8000000000000001ull);

    // every form reads back what it wrote
    int i = 0;
    // Written as a subtraction because 2147483648 does not fit an int literal.
    saveInt(out, "n", -2147483647 - 1, "x");
    EXPECT_TRUE(loadInt(out, "N", i, true));
    EXPECT_EQ(i, -2147483647 - 1);
    bool b = false;
    saveBool(out, "b", true, nullptr);
    EXPECT_TRUE(loadBool(out, "b", b, true));
    EXPECT_TRUE(b);
    float f = 0;
    saveFloat(out, "f", -0.125f, nullptr);
    EXPECT_TRUE(loadFloat(out, "f", f, true));
    EXPECT_FLOAT_EQ(f, -0.125f);
    char s[32];
    saveString(out, "s", "hello world", nullptr);
    EXPECT_TRUE(loadString(out, "s", s, true));
    EXPECT_STREQ(s, "hello world");

    // a small output is cut and ended
    char tiny[10];
    // Ten characters hold the name, five padding spaces and the terminator, so the value is lost
    // entirely.
    saveString(tiny, "name", "value", nullptr);
    EXPECT_STREQ(tiny, "name     ");
}

TEST(NamedValueLine, ParsesVectorsAndBitPatterns) {
    float v[3] = {0, 0, 0};
    // With true, each integer is taken as the bits of a float: 1065353216 is 0x3F800000, which is
    // 1.0f. The returned pointer stands right after the third number, so the space before tail
    // remains.
    const char* rest = parseVector3(v, "1065353216 -1082130432 0 tail", true);
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(rest, " tail");
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], -1.0f);
    // 3212836864 has the same 32 bits as -1082130432 but exceeds a signed int. The result is null
    // because two numbers are missing, though the first is already stored.
    EXPECT_EQ(parseVector3(v, "3212836864", true), nullptr); // the unsigned form of -1.0f
    EXPECT_EQ(v[0], -1.0f);
    EXPECT_EQ(parseVector3(v, "7 8", false), nullptr);
    EXPECT_EQ(v[1], 8.0f); // values read so far are stored
}
