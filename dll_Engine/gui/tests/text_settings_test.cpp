/*
 * Checks how a caption is measured, wrapped, aligned and drawn, using fonts of fixed widths so
 * that every coordinate can be worked out by hand. Layout() turns a text and an area into lines
 * and a box, and Draw() then sends one text operation per line to the recording sink. A caption
 * looks up its font by itself, so the font manager has to exist before the caption does. The rest
 * covers masked secret captions, what assignment and copying carry over, and missing fonts.
 */
#include "gui/MSecretMask.h"
#include "gui/MTextDisplaySettings.h"

#include "GuiFixtures.h"
#include "SimFramework.h"

#include <gtest/gtest.h>

#include <string>

using namespace MsGUI;
using guitest::Op;

namespace {

// Sets the four edges as given. The four-number constructor takes a width and a height instead, so
// it would give a padding the wrong right and bottom.
MRectangle edges(int l, int t, int r, int b) {
    MRectangle out;
    out.SetRectWithPoints(l, t, r, b);
    return out;
}

// Fonts of known widths: 2 units a character, 1 a blank, size value 1, so
// at the default size 14 a character is 28 wide and a line 14 high.
class CaptionLayout : public ::testing::Test {
protected:
    // Nobody passes this to the captions; it only has to be alive while they are made and laid
    // out.
    guitest::FixedFontManager fonts;
    guitest::RecordingSink sink;
};

} // namespace

TEST_F(CaptionLayout, DefaultsTakeTheFontNew) {
    MTextDisplaySettings t;
    EXPECT_NE(t.GetFont(), nullptr);
    EXPECT_EQ(t.m_Size, 14.0f);
    EXPECT_EQ(t.m_HAlign, TEXT_ALIGN_HCENTER);
    EXPECT_EQ(t.m_VAlign, TEXT_ALIGN_VCENTER);
    EXPECT_EQ(t.m_Opacity, 1.0f);
    EXPECT_EQ(t.m_Color.a, 1.0f);

    // Every value differs from its default, so the checks show which ones SetDefaults puts back
    // and that the padding is not among them.
    t.m_Padding = edges(1, 2, 3, 4);
    t.m_Size = 20;
    t.m_Secret = 1;
    t.m_HAlign = TEXT_ALIGN_LEFT;
    t.SetFont(MString("fixed"));
    t.SetDefaults();
    EXPECT_EQ(t.m_Padding.right, 3) << "the padding stays";
    EXPECT_EQ(t.m_Size, 14.0f);
    EXPECT_EQ(t.m_Secret, 0);
    EXPECT_EQ(t.m_HAlign, TEXT_ALIGN_HCENTER);
    EXPECT_NE(t.GetFont(), nullptr);
}

TEST_F(CaptionLayout, EachAlignmentWithPadding) {
    // "abc" is 84 x 14 in a 200 x 50 area padded 10 left and right, 5 top, 15 bottom.
    struct Case {
        TEXT_ALIGMENT h, v;
        int left, top;
    };
    // The padding leaves 10 to 190 across and 5 to 35 down. Centred, that is 10 + (180 - 84) / 2 =
    // 58 and 5 + (30 - 14) / 2 = 13; right and bottom, 190 - 84 = 106 and 35 - 14 = 21. An
    // alignment outside the enumeration leaves the position at 0, but the box still gets its size.
    const Case cases[] = {
        {TEXT_ALIGN_HCENTER, TEXT_ALIGN_VCENTER, 58, 13},
        {TEXT_ALIGN_LEFT, TEXT_ALIGN_TOP, 10, 5},
        {TEXT_ALIGN_RIGHT, TEXT_ALIGN_BOTTOM, 106, 21},
        {(TEXT_ALIGMENT)9, (TEXT_ALIGMENT)-3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        MTextDisplaySettings t;
        t.m_Padding = edges(10, 5, 10, 15);
        t.m_HAlign = c.h;
        t.m_VAlign = c.v;
        t.Layout(MString("abc"), MRectangle(0, 0, 200, 50));
        EXPECT_EQ(t.m_MultiLine, 0);
        EXPECT_EQ(t.m_TextRect.GetWidth(), 84);
        EXPECT_EQ(t.m_TextRect.GetHeight(), 14);
        EXPECT_EQ(t.m_TextRect.left, c.left);
        EXPECT_EQ(t.m_TextRect.top, c.top);
    }
}

TEST_F(CaptionLayout, SingleLineDrawsAtTheBoxInGlSpace) {
    MTextDisplaySettings t;
    t.m_Color = MColor(0.5f, 0.25f, 1, 0.8f);
    t.m_Opacity = 0.5f;
    t.Layout(MString("abc"), MRectangle(100, 200, 200, 50));
    t.Draw();
    const auto texts = sink.of("text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "abc");
    // 100 + (200 - 84) / 2.
    EXPECT_EQ(texts[0].x, 158);
    // The box's top is 200 + (50 - 14) / 2 = 218. Drawing counts from the bottom of a screen 1024
    // high, so the line's lower edge is 1024 - 218 - 14.
    EXPECT_EQ(texts[0].y, 1024 - 218 - 14);
    EXPECT_EQ(texts[0].w, 14.0f);
    EXPECT_FLOAT_EQ(texts[0].color[0], 0.5f);
    EXPECT_FLOAT_EQ(texts[0].color[3], 0.4f) << "alpha times opacity";
}

TEST_F(CaptionLayout, WrappedLinesAlignEachLine) {
    // 180 units to wrap in: "aaaa" is 112, "bb" 56, "cccccc" 168.
    struct Case {
        TEXT_ALIGMENT h;
        int boxLeft;
        int xs[3];
    };
    // "aaaa bb" would need 112 + 14 + 56 = 182 units, 2 too many, so each word gets its own line.
    // The box is as wide as the longest line, 168, but each line is aligned in the whole padded
    // width: "bb" ends at 190 on the right (134) and is centred at 10 + (180 - 56) / 2 = 72.
    const Case cases[] = {
        {TEXT_ALIGN_RIGHT, 22, {78, 134, 22}},
        {TEXT_ALIGN_HCENTER, 16, {44, 72, 16}},
        {TEXT_ALIGN_LEFT, 10, {10, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        sink.ops.clear();
        MTextDisplaySettings t;
        t.m_Padding = edges(10, 0, 10, 0);
        t.m_HAlign = c.h;
        t.m_VAlign = TEXT_ALIGN_TOP;
        t.Layout(MString("aaaa bb cccccc"), MRectangle(0, 0, 200, 100));
        ASSERT_EQ(t.m_Lines.getNumLines(), 3);
        EXPECT_EQ(t.m_MultiLine, 1);
        EXPECT_EQ(t.m_TextRect.GetHeight(), 42);
        EXPECT_EQ(t.m_TextRect.GetWidth(), 168);
        EXPECT_EQ(t.m_TextRect.left, c.boxLeft);
        t.Draw();
        const auto texts = sink.of("text");
        ASSERT_EQ(texts.size(), 3u);
        const char* expected[3] = {"aaaa", "bb", "cccccc"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(texts[(size_t)i].text, expected[i]);
            EXPECT_EQ(texts[(size_t)i].x, c.xs[i]) << i;
            EXPECT_EQ(texts[(size_t)i].y, 1024 - i * 14 - 14) << i;
        }
    }
}

TEST_F(CaptionLayout, SecretCaptionsShowOneAsteriskPerByte) {
    struct Case {
        const char* caption;
        const char* shown;
    };
    // The two-byte character gives two asterisks, and the "a" a third. That literal is split
    // because the hex escape would otherwise take the "a" as another digit. An empty caption still
    // draws one text, an empty one.
    const Case cases[] = {{"ab", "**"},
                          {"\xC3\xA9"
                           "a",
                           "***"},
                          {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        sink.ops.clear();
        MTextDisplaySettings t;
        t.m_Secret = 1;
        t.Layout(MString(c.caption), MRectangle(0, 0, 300, 40));
        EXPECT_EQ(t.m_TextRect.GetWidth(), 28 * (int)std::string(c.shown).size());
        t.Draw();
        const auto texts = sink.of("text");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, c.shown);
    }
}

TEST(SecretMask, EachMaskHasItsOwnAsterisks) {
    // Both masks are alive at once, so a buffer shared between them would show the second mask in
    // both.
    MSecretMask a("abcdef");
    MSecretMask b("xy");
    EXPECT_STREQ(a.GetMask(), "******");
    EXPECT_STREQ(b.GetMask(), "**");
    const std::string huge(5000, 'z');
    MSecretMask c(huge.c_str());
    // A longer text is cut to 1023 asterisks rather than written past the end.
    EXPECT_EQ(std::string(c.GetMask()).size(), 1023u);
    // The temporary lives until the end of the whole expression, so the pointer is still good
    // while it is compared.
    EXPECT_STREQ(MSecretMask(nullptr).GetMask(), "");
}

TEST_F(CaptionLayout, AssignmentAndCopy) {
    MTextDisplaySettings source;
    source.m_Padding = edges(4, 0, 4, 0);
    source.m_Size = 10;
    source.m_Color = MColor(1, 0, 0, 1);
    source.m_HAlign = TEXT_ALIGN_LEFT;
    // At size 10 a word is 80 wide and two with a blank are 170. Only 92 units fit between the
    // paddings, so each of the seven words wraps onto its own line.
    source.Layout(MString("aaaa bbbb cccc dddd eeee ffff gggg"), MRectangle(0, 0, 100, 100));
    ASSERT_EQ(source.m_MultiLine, 1);

    MTextDisplaySettings secret;
    secret.m_Secret = 1;
    secret.m_Opacity = 0.3f;
    secret.Layout(MString("pw"), MRectangle(0, 0, 100, 100));
    // Assignment takes over the look and the box (size, padding, alignment, font, text rectangle)
    // and leaves the secret flag, the opacity and the lines of the target alone. Afterwards the
    // box measures the source's text while the line is still the target's own.
    secret = source;
    EXPECT_EQ(secret.m_Secret, 1) << "assigning onto a secret caption keeps it secret";
    EXPECT_EQ(secret.m_Opacity, 0.3f);
    EXPECT_EQ(secret.m_MultiLine, 0);
    EXPECT_EQ(secret.m_Lines.getNumLines(), 1) << "the lines stay";
    EXPECT_EQ(secret.m_Size, 10.0f);
    EXPECT_EQ(secret.m_Padding.left, 4);
    EXPECT_EQ(secret.m_HAlign, TEXT_ALIGN_LEFT);
    EXPECT_EQ(secret.m_TextRect.GetWidth(), source.m_TextRect.GetWidth());
    EXPECT_EQ(secret.m_Font, source.m_Font);
    const MTextDisplaySettings& same = secret; // assignment to itself
    secret = same;
    EXPECT_EQ(secret.m_Secret, 1);

    // Unlike assignment, the copy constructor takes the lines and the multi-line flag as well.
    const MTextDisplaySettings copy(source);
    EXPECT_EQ(copy.m_MultiLine, 1);
    EXPECT_EQ(copy.m_Lines.getNumLines(), source.m_Lines.getNumLines());
    EXPECT_STREQ(copy.m_Lines.getLine(0), source.m_Lines.getLine(0));
}

TEST_F(CaptionLayout, MissingFontLaysOutAnEmptyBoxAndDrawsNothing) {
    MTextDisplaySettings t;
    t.SetFont(MString("nothere"));
    t.m_Padding = edges(10, 0, 10, 0);
    EXPECT_EQ(t.GetFont(), nullptr);
    t.Layout(MString("abc"), MRectangle(0, 0, 200, 50));
    EXPECT_EQ(t.m_TextRect.GetWidth(), 0);
    EXPECT_EQ(t.m_TextRect.GetHeight(), 0);
    // The empty box is still aligned, so it sits at the middle of the padded area: 10 + 180 / 2 =
    // 100 and 50 / 2 = 25.
    EXPECT_EQ(t.m_TextRect.left, 100);
    EXPECT_EQ(t.m_TextRect.top, 25);
    t.Draw();
    EXPECT_TRUE(sink.ops.empty());
}

// A plain TEST without the fixture, so no font manager is created for it.
TEST(CaptionLayoutWithoutFonts, NoFontManagerMeansNoCaption) {
    guitest::RecordingSink sink;
    MTextDisplaySettings t;
    t.Layout(MString("abc"), MRectangle(0, 0, 200, 50));
    t.Draw();
    EXPECT_EQ(t.m_TextRect.GetWidth(), 0);
    EXPECT_TRUE(sink.ops.empty());
}

TEST(CaptionLayoutLog, AMissingFontIsNamedOnce) {
    SimFramework sim;
    new guitest::FixedFontManager(); // the framework deletes it
    guitest::RecordingSink sink;
    MTextDisplaySettings a, b;
    // No other test here uses this name, so an earlier report of it cannot hide the one expected.
    a.SetFont(MString("ghostfont"));
    b.SetFont(MString("ghostfont"));
    a.Layout(MString("x"), MRectangle(0, 0, 10, 10));
    b.Layout(MString("y"), MRectangle(0, 0, 10, 10));
    a.Draw();
    const std::string log = sim.log();
    const size_t first = log.find("ghostfont");
    ASSERT_NE(first, std::string::npos) << log;
    // Two captions asked for the font and one was drawn as well, yet a search from just past the
    // first mention must find no second.
    EXPECT_EQ(log.find("ghostfont", first + 1), std::string::npos) << log;
}
