#include "gui/MString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reaches the protected stepping and growth.
class OpenString : public MString {
public:
    using MString::MString;
    using MString::Resize;
    using MString::utf8inc;
    using MString::utf8len;
};

std::string text(const MString& s) {
    return s.GetString() ? std::string(s.GetString()) : std::string("<null>");
}

// One character of each length: A, e acute, euro sign, an emoji.
const char* const ONE = "A";
const char* const TWO = "\xC3\xA9";
const char* const THREE = "\xE2\x82\xAC";
const char* const FOUR = "\xF0\x9F\x98\x80";

} // namespace

TEST(GuiString, NeverSetStringsHaveNoData) {
    const MString none;
    const MString fromNull(static_cast<const char*>(nullptr));
    for (const MString* s : {&none, &fromNull}) {
        EXPECT_EQ(s->GetString(), nullptr);
        EXPECT_EQ(s->GetLen(), 0);
        EXPECT_EQ(s->GetLenInBytes(), 0);
    }
    const MString empty("");
    EXPECT_EQ(none.Equal(fromNull), 0);
    EXPECT_EQ(none.Equal(empty), 0);
    EXPECT_EQ(empty.Equal(none), 0);
    EXPECT_EQ(empty.Equal(MString("")), 1);

    MString s;
    EXPECT_EQ(s.RemoveChar(0), 0);
    s = static_cast<const char*>(nullptr);
    EXPECT_EQ(s.GetString(), nullptr);
    // Copying an empty string allocates an empty one.
    MString copy(none);
    ASSERT_NE(copy.GetString(), nullptr);
    EXPECT_STREQ(copy.GetString(), "");
    // Inserting into a never-set string starts it.
    EXPECT_EQ(s.InsertChar(0, 'x'), 1);
    EXPECT_EQ(text(s), "x");
}

TEST(GuiString, CountsCharactersOfEveryLength) {
    const std::string all = std::string(ONE) + TWO + THREE + FOUR;
    const MString s(all.c_str());
    EXPECT_EQ(s.GetLen(), 4);
    EXPECT_EQ(s.GetLenInBytes(), 10);
    EXPECT_EQ(MString(THREE).GetLen(), 1);
}

TEST(GuiString, SteppingNeverPassesTheTerminator) {
    struct Case {
        const char* bytes;
        int length;
    };
    const Case cases[] = {
        {"\xE2\x82", 1}, // a three-byte lead cut short by the terminator
        {"\xF0", 1},     // a four-byte lead alone
        {"ab\xFC", 3},   // a six-byte lead at the end
        {"\x80\x80", 2}, // continuation bytes begin nothing: one each
        {"\xFF\xFE"
         "a",
         3}, // bytes that begin no sequence
        {"\xC3\xA9\xC3", 2},
        {"\xEF\xEF\xEF", 3}, // leads followed by no continuation: one each
        {"\xE2\x82"
         "A",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(OpenString::utf8len(c.bytes), c.length);
        // Stepping onto the terminator returns it; one step more is null.
        const char* end = OpenString::utf8inc(c.bytes, c.length);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(*end, 0);
        EXPECT_EQ(end, c.bytes + std::string(c.bytes).size());
        EXPECT_EQ(OpenString::utf8inc(c.bytes, c.length + 1), nullptr);
    }
    EXPECT_EQ(OpenString::utf8inc(nullptr), nullptr);
    EXPECT_EQ(OpenString::utf8inc(""), nullptr);
    EXPECT_EQ(OpenString::utf8inc(nullptr, 0), nullptr);
}

TEST(GuiString, InsertsWholeCodePointsAtStartMiddleAndEnd) {
    struct Case {
        int code;
        const char* bytes;
    };
    const Case cases[] = {
        {'A', ONE}, {0xE9, TWO}, {0x20AC, THREE}, {0x1F600, FOUR}, {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        for (int position : {0, 1, 2}) {
            OpenString s((std::string(TWO) + FOUR).c_str());
            ASSERT_EQ(s.InsertChar(position, c.code), 1);
            std::string expected = std::string(TWO) + FOUR;
            expected.insert(position == 0 ? 0 : position == 1 ? 2 : 6, c.bytes);
            EXPECT_EQ(text(s), expected);
            EXPECT_EQ(s.GetLen(), 3);
        }
    }
}

TEST(GuiString, RefusesBadPositionsAndCharacters) {
    const std::string start = std::string("a") + THREE;
    MString s(start.c_str());
    // Surrogates, 0, negative and beyond U+10FFFF are no characters; the
    // low 16 bits of 0x1D800 would be a surrogate.
    for (int bad : {0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0, -1, 0x110000, 0x7FFFFFFF}) {
        EXPECT_EQ(s.InsertChar(1, bad), 0) << bad;
        EXPECT_EQ(text(s), start);
    }
    EXPECT_EQ(s.InsertChar(-1, 'x'), 0);
    EXPECT_EQ(s.InsertChar(3, 'x'), 0) << "length + 1";
    EXPECT_EQ(text(s), start);
    EXPECT_EQ(s.InsertChar(2, 'x'), 1) << "length appends";
    EXPECT_EQ(text(s), start + "x");
}

TEST(GuiString, RemovesOneCharacter) {
    const std::string all = std::string(ONE) + TWO + THREE + FOUR;
    struct Case {
        int position;
        int result;
        std::string after;
    };
    const Case cases[] = {
        {0, 1, std::string(TWO) + THREE + FOUR},
        {2, 1, std::string(ONE) + TWO + FOUR},
        {3, 1, std::string(ONE) + TWO + THREE},
        {4, 1, all},
        {5, 0, all},
        {-1, 0, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        MString s(all.c_str());
        EXPECT_EQ(s.RemoveChar(c.position), c.result);
        EXPECT_EQ(text(s), c.after);
    }
}

TEST(GuiString, CopiesAndLengthLimit) {
    MString a("abc");
    MString b;
    b = a;
    EXPECT_EQ(b.Equal(a), 1);
    EXPECT_NE(b.GetString(), a.GetString());
    const MString& same = b; // assignment to itself
    b = same;
    EXPECT_EQ(text(b), "abc");
    b.SetValue("xyz");
    EXPECT_EQ(a.Equal(b), 0);
    // Assigning a tail of its own text.
    b = b.GetString() + 1;
    EXPECT_EQ(text(b), "yz");

    // A C string is taken up to 65535 characters.
    const std::string longText(70000, 'q');
    MString big(longText.c_str());
    EXPECT_EQ(big.GetLen(), MString::MAX_CHARS);
    const std::string longWide = [] {
        std::string out;
        for (int i = 0; i < 66000; ++i)
            out += THREE;
        return out;
    }();
    MString wide(longWide.c_str());
    EXPECT_EQ(wide.GetLen(), MString::MAX_CHARS);
    EXPECT_EQ(wide.GetLenInBytes(), 3 * MString::MAX_CHARS);
}

TEST(GuiString, GrowthKeepsTheTextAndOnlyGrows) {
    OpenString s("abcd");
    EXPECT_EQ(s.Resize(2), 1);
    EXPECT_EQ(text(s), "abcd");
    EXPECT_EQ(s.Resize(100), 1);
    EXPECT_EQ(text(s), "abcd");
    const char* before = s.GetString();
    EXPECT_EQ(s.Resize(50), 1);
    EXPECT_EQ(s.GetString(), before) << "capacity never shrinks";
    OpenString fresh;
    EXPECT_EQ(fresh.Resize(4), 1);
    EXPECT_STREQ(fresh.GetString(), "");
}
