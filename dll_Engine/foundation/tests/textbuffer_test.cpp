/*
 * Checks how TextBuffer breaks text into lines, writes its lines out as text, keeps its line
 * buffers, and loads and saves files. Two fonts with fixed widths let each expected break be
 * worked out by hand, and the second one also counts the characters it is asked to measure. The
 * layout tests pass text through fromFormattedString() and read the result back with linesOf().
 * The last test works on real files, so its RunTree has to exist before a path is opened.
 */
#include "foundation/File.h"
#include "foundation/IRecycler.h"
#include "foundation/RecycleStats.h"
#include "foundation/TextBuffer.h"
#include "graphics/Font.h"

#include "RunTree.h"
#include "TextLines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Every UTF-8 character is 2 units wide, a blank 1; calcFit as a real font does it.
class FixedFont : public Font {
public:
    // Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), so the two bytes
    // c3 a9 make one character.
    static int chars(const char* text) {
        int n = 0;
        for (; *text; ++text)
            n += ((unsigned char)*text & 0xC0) != 0x80;
        return n;
    }
    float calcWidth(const char* text) const override { return 2.0f * (float)chars(text); }
    // A count past the end is cut to the text's length: 5 characters of "ab" are 4 units wide.
    float calcWidth(const char* text, int count) const override {
        int n = chars(text);
        return 2.0f * (float)(count < n ? count : n);
    }
    int calcFit(const char* text, float width, float scale) const override {
        float sum = 0;
        int n = 0;
        for (int i = 0; i < chars(text); ++i, ++n) {
            sum += 2.0f * scale;
            // A character that reaches the width exactly is refused too: at width 6 and scale 1
            // the sums run 2, 4, 6, so two characters fit.
            if (sum >= width)
                break;
        }
        return n;
    }
    float getSpaceWidth() const override { return 1.0f; }
};

} // namespace

TEST(TextBuffer, WrapsFormattedText) {
    struct Case {
        const char* text;
        int lineSize;
        bool raw;
        bool font;
        Lines expected;
    };
    // Without a font each letter counts 1 and five letters fill a line of 5. With the font an
    // overlong word is cut where calcFit stops, short of the width, while a rest that equals the
    // width stays whole: three 2-unit characters at 4 split into one and two. Blanks that open the
    // text are kept, those after a line break are dropped.
    const Case cases[] = {
        {"", 10, false, false, {""}},
        {"   ", 10, false, false, {""}},
        // the blank dropped before "three" still counts, so "four" no longer fits
        {"one two three four", 10, false, false, {"one two", "three", "four"}},
        {"abcdefghijkl", 5, false, false, {"abcde", "fghij", "kl"}},
        {"a\\nb", 10, false, false, {"a", "b"}},
        {"a\\nb", 10, true, false, {"a\\nb"}},
        {"  lead\\n  next", 20, false, false, {"  lead", "next"}},
        {"x\\ty", 20, false, false, {"x    y"}},
        {"a\\\\b", 10, false, false, {"a\\b"}},
        // with the font: words are 2 a character, blanks 1
        {"ab cd ef", 10, false, true, {"ab cd", "ef"}},
        {"abcdefgh", 6, false, true, {"ab", "cd", "ef", "gh"}},
        {"\xc3\xa9\xc3\xa9\xc3\xa9",
         4,
         false,
         true,
         {"\xc3\xa9", "\xc3\xa9\xc3\xa9"}}, // never inside a character
    };
    FixedFont font;
    for (const Case& c : cases) {
        TextBuffer b(c.lineSize);
        // Raw mode is set before the text goes in, because it decides whether a backslash and n
        // become a line break during the layout.
        b.rawMode(c.raw);
        b.fromFormattedString(c.text, c.font ? &font : nullptr);
        EXPECT_EQ(linesOf(b), c.expected) << '"' << c.text << "\" at " << c.lineSize;
    }
}

namespace {
// FixedFont's widths, read only as far as asked, and the characters the
// layout asked to be measured in all.
class CountingFont : public Font {
public:
    // The huge count acts as no limit, so this form reads up to the closing zero and adds the
    // whole rest of the text to measured.
    float calcWidth(const char* text) const override { return calcWidth(text, 1 << 30); }
    float calcWidth(const char* text, int count) const override {
        int n = 0;
        // Stops once count characters are seen, so measuring a short prefix of a long word adds
        // only that prefix to the total.
        for (const char* p = text; *p && n < count; ++p)
            n += ((unsigned char)*p & 0xC0) != 0x80;
        measured += n;
        return 2.0f * (float)n;
    }
    int calcFit(const char* text, float width, float scale) const override {
        float sum = 0;
        int n = 0;
        for (const char* p = text; *p; ++p) {
            if (((unsigned char)*p & 0xC0) == 0x80)
                continue;
            sum += 2.0f * scale;
            if (sum >= width)
                break;
            ++n;
        }
        // The character that did not fit is left out of the total.
        measured += n;
        return n;
    }
    float getSpaceWidth() const override { return 1.0f; }
    // Mutable because the measuring methods are const in Font.
    mutable long long measured = 0;
};
} // namespace

// A 64k-character caption once took 105 s: every line measured the rest of
// the word again. The layout measures each character a few times at most,
// and lays out as before.
TEST(TextBuffer, LayoutIsLinearInTheCaptionsLength) {
    // One caption is a single word without a blank, the other is made of words 600 units wide, so
    // both force cuts inside words at a line size of 200.
    for (const std::string& caption : {std::string(65536, 'w'), [] {
                                           std::string words;
                                           // Whole words of 301 bytes are added until the size is
                                           // reached: 218 of them make 65618 bytes.
                                           while (words.size() < 65536)
                                               words += std::string(300, 'x') + " ";
                                           return words;
                                       }()}) {
        CountingFont counting;
        TextBuffer b(200);
        b.fromFormattedString(caption.c_str(), &counting);
        // For 65536 characters the bound is 524288. Measuring the whole rest again for each of
        // some 656 lines would come to about 21 million.
        EXPECT_LT(counting.measured, 8LL * (long long)caption.size());
        // Every character placed, no line wider than the buffer's 200.
        std::string joined, expected;
        for (const std::string& line : linesOf(b)) {
            // Each character here is one byte and 2 units wide, so 200 units are 100 bytes.
            EXPECT_LE(line.size(), 100u);
            for (char c : line)
                if (c != ' ')
                    joined += c;
        }
        // Blanks are left out on both sides, since wrapping drops those at a line's end.
        for (char c : caption)
            if (c != ' ')
                expected += c;
        EXPECT_EQ(joined, expected);
        EXPECT_GT(b.getNumLines(), 600);
    }
}

TEST(TextBuffer, FontSizeScalesWidths) {
    FixedFont font;
    TextBuffer b(12);
    // At size 2 each word takes 8 units, so both cannot share a line of 12. Unscaled they would
    // need 4 + 1 + 4 = 9 and stay together.
    b.setFontSize(2.0f);
    b.fromFormattedString("ab cd", &font);
    EXPECT_EQ(linesOf(b), (Lines{"ab", "cd"}));
    EXPECT_FLOAT_EQ(b.calcMaxLineWidth(&font), 4.0f); // not times the font size
    EXPECT_FLOAT_EQ(b.calcMaxLineWidth(nullptr), 2.0f);
}

TEST(TextBuffer, TextFormsAreSizedAndRoundTrip) {
    TextBuffer b(40);
    const char* ab[] = {"a", "b"};
    b.setLines(ab, 2);
    char out[64];
    b.toFormattedString(out, sizeof out);
    EXPECT_STREQ(out, "a\\nb\\n");
    TextBuffer back(40);
    back.fromFormattedString(out, nullptr);
    // The text form ends each line with a break, the last one too, so reading it back opens an
    // empty third line.
    EXPECT_EQ(linesOf(back), (Lines{"a", "b", ""}));

    // This form puts breaks only between lines, while toString() also ends the last line with one.
    b.toCFormatedString(out, sizeof out);
    EXPECT_STREQ(out, "a\nb");
    b.toString(out, sizeof out);
    EXPECT_STREQ(out, "a\nb\n");

    // outputs too small are cut and still end with a zero
    const char* longer[] = {"hello", "world"};
    b.setLines(longer, 2);
    // Five bytes hold three letters, the break and the zero: the line is cut, its break is kept.
    b.toString(out, 5);
    EXPECT_STREQ(out, "hel\n");
    // The first line with its two-character break and the zero takes exactly 8 bytes, so nothing
    // of the second is written.
    b.toFormattedString(out, 8);
    EXPECT_STREQ(out, "hello\\n");
    b.toCFormatedString(out, 8);
    EXPECT_STREQ(out, "hello\nw");

    TextBuffer empty(10);
    empty.toCFormatedString(out, sizeof out);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(b.getMaxLineSize(), 5);
}

TEST(TextBuffer, BuffersAreKeptAndCopied) {
    TextBuffer b(10);
    std::strcpy(b.allocateLine(), "first");
    std::strcpy(b.allocateLine(), "second");
    EXPECT_EQ(b.getLine(2), nullptr);
    EXPECT_EQ(b.getLine(-1), nullptr);

    TextBuffer copy(b);
    // Changing the source after the copy shows that the two buffers share no line storage.
    std::strcpy(b.getLine(0), "changed");
    EXPECT_STREQ(copy.getLine(0), "first");
    EXPECT_EQ(copy.getNumLines(), 2);

    b.init(); // keeps the buffers with their old content
    EXPECT_EQ(b.getNumLines(), 0);
    // The first buffer is handed out again uncleared, so a caller has to overwrite what it gets.
    EXPECT_STREQ(b.allocateLine(), "changed");
    b.Clear();
    EXPECT_EQ(b.getNumLines(), 0);

    // a line holds at most 499 characters
    std::string huge(700, 'x');
    // A line size above 700 keeps the text from wrapping, so only the limit of the line buffer
    // cuts it.
    b.setLineSize(1000);
    b.fromFormattedString(huge.c_str(), nullptr);
    ASSERT_EQ(b.getNumLines(), 1);
    EXPECT_EQ(std::strlen(b.getLine(0)), 499u);
    const char* texts[] = {huge.c_str()};
    b.setLines(texts, 1);
    EXPECT_EQ(std::strlen(b.getLine(0)), 499u);
}

TEST(TextBuffer, LinesComeFromTheirPoolAndFiles) {
    IRecycler* pool = nullptr;
    for (int i = 0; i < RecycleStats::instance()->getCount(); ++i) {
        IRecycler* r = RecycleStats::instance()->get(i);
        if (std::string(r->getFolderName()) == "IO" && std::string(r->getClassName()) == "TextLine")
            pool = r;
    }
    ASSERT_NE(pool, nullptr);
    // Compared as a difference, because lines held elsewhere may already be alive.
    int alive = pool->getAlive();
    {
        TextBuffer b(10);
        b.allocateLine();
        b.allocateLine();
        EXPECT_EQ(pool->getAlive(), alive + 2);
    }
    EXPECT_EQ(pool->getAlive(), alive);

    RunTree tree;
    tree.write("data/in.txt", "one\n\n  two\nthree\n");
    TextBuffer b(10);
    {
        File in("../data/in.txt", File::READ, File::TEXT);
        // Empty lines are skipped and do not count towards the limit of 2, while leading blanks
        // stay.
        EXPECT_TRUE(b.load(&in, 2));
    }
    EXPECT_EQ(linesOf(b), (Lines{"one", "  two"}));
    {
        File out("../data/out.txt", File::WRITE, File::TEXT);
        EXPECT_TRUE(b.save(&out));
    }
    // Read only after the writer's scope has ended.
    EXPECT_EQ(tree.read("data/out.txt"), "one\n  two\n");
    File again("../data/in.txt", File::READ, File::TEXT);
    // A negative limit loads every line that is not empty, and the three lines replace the two
    // from before.
    b.load(&again, -1);
    EXPECT_EQ(b.getNumLines(), 3);
}
