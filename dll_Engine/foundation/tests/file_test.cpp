/*
 * Checks the file classes on real files in a RunTree: line reading, name handling, writing, path
 * helpers, the in-memory reader and the line cache. Most tests write exact bytes, open them by a
 * path relative to the program's folder, and compare lines, counts and positions. File returns its
 * lines one at a time and null at the end. It can take them from disk or from a CacheFile
 * registered under the same path, and the last test shows how the two differ.
 */
#include "foundation/CacheFile.h"
#include "foundation/File.h"
#include "foundation/MemFileRead.h"

#include "RunTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// With all set, blank lines are returned too; otherwise they are skipped. Each line is copied into
// a string before the next call.
std::vector<std::string> readLines(File& f, bool all) {
    std::vector<std::string> out;
    while (const char* l = f.getLine(all))
        out.push_back(l);
    return out;
}

} // namespace

TEST(File, LineRulesFromDisk) {
    RunTree run;
    struct Case {
        std::string text;
        bool all;
        std::vector<std::string> lines;
        int lineNumber;
    };
    // The line number counts lines passed over as well: the first row returns three lines but ends
    // at 4. A line of blanks and tabs is also skipped as blank. The row with the zero byte gives
    // its length, 6, because the literal would otherwise end at that byte.
    const Case cases[] = {
        {"one\n\ntwo\nthree\n", false, {"one", "two", "three"}, 4},
        {"one\n\ntwo\nthree\n", true, {"one", "", "two", "three"}, 4},
        {"a\r\n \t\r\nb\r\nc", false, {"a", "b", "c"}, 4},
        {"a\r\n\r\nb", true, {"a", "", "b"}, 3},
        {"x\ry\n", false, {"x\ry"}, 1}, // a lone carriage return is no line end
        {"\r\n", false, {}, 1},
        // A carriage return before a zero byte or the file's end ends the
        // line: written back, it would read as part of a line end.
        {std::string("p\r\0\nq\n", 6), true, {"p", "q"}, 2},
        {"end\r", true, {"end"}, 1},
    };
    for (const Case& c : cases) {
        run.write("data/lines.txt", c.text);
        File f("../data/lines.txt", File::READ, File::TEXT);
        ASSERT_TRUE(f.isOpen());
        EXPECT_EQ(readLines(f, c.all), c.lines) << c.text;
        EXPECT_EQ(f.getLineNumber(), c.lineNumber) << c.text;
    }
}

TEST(File, LongLinesComeInPiecesOf999) {
    RunTree run;
    std::string longLine(2100, 'x');
    run.write("data/long.txt", longLine + "\r\nend\n");
    File f("../data/long.txt", File::READ, File::TEXT);
    std::vector<std::string> lines = readLines(f, false);
    // 2100 characters come as 999 + 999 + 102, and the short line after them makes four.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].size(), 999u);
    EXPECT_EQ(lines[1].size(), 999u);
    EXPECT_EQ(lines[2], std::string(102, 'x'));
    EXPECT_EQ(lines[3], "end");
    // A carriage return that falls exactly at a cut is still a line end.
    run.write("data/cut.txt", std::string(998, 'y') + "\r\nnext\n");
    File g("../data/cut.txt", File::READ, File::TEXT);
    // Blank lines are asked for here, so a line feed left over from the cut would show up as an
    // extra empty line.
    lines = readLines(g, true);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(998, 'y'));
    EXPECT_EQ(lines[1], "next");
}

TEST(File, UngetReturnsTheSameLineUncounted) {
    RunTree run;
    run.write("data/u.txt", "first\nsecond\n");
    File f("../data/u.txt", File::READ, File::TEXT);
    EXPECT_STREQ(f.getLine(), "first");
    f.ungetLine();
    EXPECT_STREQ(f.getLine(), "first");
    // "first" was returned twice but is counted once.
    EXPECT_EQ(f.getLineNumber(), 1);
    EXPECT_STREQ(f.getLine(), "second");
    EXPECT_EQ(f.getLine(), nullptr);
}

TEST(File, NamesAreNormalisedAndFoundWithoutCase) {
    RunTree run;
    run.write("data/objects/a.txt", "hello\n");
    run.write("data/Mixed/Case.TXT", "mixed\n");
    File f;
    // The name is turned to lower case with forward slashes, and getName returns that form.
    EXPECT_TRUE(f.open("..\\Data\\Objects\\A.TXT"));
    EXPECT_STREQ(f.getName(), "../data/objects/a.txt");
    EXPECT_STREQ(f.getLine(), "hello");
    // The file on disk is Mixed/Case.TXT, so the search has to ignore case. Opening again on the
    // same object replaces the file it held.
    EXPECT_TRUE(f.open("../data/mixed/case.txt"));
    EXPECT_STREQ(f.getLine(), "mixed");
    EXPECT_EQ(f.getSize(), 6);

    // Refused are paths that end in a separator and paths through a .svn folder, in either case.
    for (const char* refused :
         {"../data/objects/", "..\\data\\objects\\", "../data/.svn/entries", "../.SVN/x"}) {
        EXPECT_FALSE(f.open(refused)) << refused;
        // A refused open also lets go of the file that was open before, so there is no line to
        // read from it.
        EXPECT_FALSE(f.isOpen());
        EXPECT_EQ(f.getLine(), nullptr);
    }
    EXPECT_STREQ(f.getName(), "../.svn/x"); // a failed open keeps the normalised name
    EXPECT_FALSE(f.open("../data/missing.txt"));
    EXPECT_FALSE(f.open("../data/objects")); // a folder is no file
}

TEST(File, WritingGoesToDisk) {
    RunTree run;
    {
        // The name is lowered for writing too: the file created is data/out.txt.
        File f("../data/Out.txt", File::WRITE, File::TEXT);
        ASSERT_TRUE(f.isOpen());
        f.putLine("line one");
        f.printf("%d %s %.2f\n", 42, "two", 1.5);
        EXPECT_EQ(f.write("raw", 1, 3), 3);
        f.flush();
        EXPECT_EQ(run.read("data/out.txt"), "line one\n42 two 1.50\nraw");
        // 9 + 12 + 3 bytes, line ends included.
        EXPECT_EQ(f.getFilePos(), 24);
    }
    File r("../data/out.txt", File::READ, File::BINARY);
    char buf[64] = {};
    // Ten items of 4 bytes are asked for, but the 24 bytes hold only six.
    EXPECT_EQ(r.read(buf, 4, 10), 6); // complete items only
    EXPECT_EQ(std::string(buf, 24), "line one\n42 two 1.50\nraw");

    File closed;
    // On a file that was never opened these calls do nothing, and write reports 0 items.
    closed.putLine("nothing");
    closed.printf("x");
    EXPECT_EQ(closed.write("x", 1, 1), 0);
    // Opening for writing does not create missing folders.
    EXPECT_FALSE(File().open("../nofolder/sub/x.txt", File::WRITE, File::TEXT));
}

TEST(File, TextReadDropsCarriageReturnBeforeLineFeed) {
    RunTree run;
    run.write("data/t.txt", "a\r\nb\rc\r\n");
    File f("../data/t.txt", File::READ, File::TEXT);
    char buf[16] = {};
    // Eight bytes on disk become six: two carriage returns before line feeds are dropped, and the
    // lone one between b and c stays.
    EXPECT_EQ(f.read(buf, 1, 16), 6);
    EXPECT_EQ(std::string(buf, 6), "a\nb\rc\n");
}

TEST(File, PathHelpers) {
    struct Case {
        const char* path;
        const char* path_;
        const char* name;
        const char* ext;
        const char* shortPath;
    };
    // The short path starts after the second separator from the end, so it keeps the last folder
    // and the name. With fewer than two separators it is null, as for "a/bc.txt". Both kinds of
    // slash separate.
    const Case cases[] = {
        {"../data/objects/x.txt", "../data/objects/", "x.txt", "txt", "objects/x.txt"},
        {"name.ext", "", "name", "ext", nullptr},
        {"a/bc.txt", "a/", "bc.t", "txt", nullptr},
        {"dir/sub/", "dir/sub/", "", nullptr, "sub/"},
        {"a\\b\\c.txt", "a\\b\\", "c.txt", "txt", "b\\c.txt"},
        {"noext", "", "noext", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        char out[300];
        File::getPath(c.path, out);
        EXPECT_STREQ(out, c.path_) << c.path;
        File::getFileName(c.path, out);
        EXPECT_STREQ(out, c.name) << c.path;
        const char* ext = File::getFileExt(c.path);
        if (c.ext)
            EXPECT_STREQ(ext, c.ext) << c.path;
        else
            EXPECT_EQ(ext, nullptr) << c.path;
        const char* sp = File::getShortPath(c.path);
        if (c.shortPath)
            EXPECT_STREQ(sp, c.shortPath) << c.path;
        else
            EXPECT_EQ(sp, nullptr) << c.path;
    }
}

TEST(MemFileRead, LinesSeekAndRead) {
    RunTree run;
    // Ten bytes with mixed line ends: the empty line between b and c does not come out as a line,
    // and "\n\r" ends a line just as "\r\n" does.
    run.write("data/m.bin", "a\r\nb\n\nc\n\rd");
    MemFileRead m;
    ASSERT_TRUE(m.open("../data/m.bin"));
    EXPECT_EQ(m.length(), 10);
    char out[8];
    std::vector<std::string> lines;
    while (m.gets(out, sizeof out))
        lines.push_back(out);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_TRUE(m.eof());

    EXPECT_EQ(m.seek(-3, MemFileRead::SEEK_FROM_END), 7);
    // A seek past the end stops at the end, 10. One before the start reports -1 and leaves the
    // position at 0.
    EXPECT_EQ(m.seek(100, MemFileRead::SEEK_FROM_CURRENT), 10);
    EXPECT_EQ(m.seek(-1, MemFileRead::SEEK_FROM_START), -1);
    EXPECT_EQ(m.tell(), 0);
    char buf[16];
    EXPECT_EQ(m.read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "a\r\nb");
    // A gets that starts on a line end returns an empty string and still counts as success,
    // whereas in the loop above no empty line appeared.
    EXPECT_EQ(m.gets(out, 3), 1); // what is left of the line "b": its end
    EXPECT_STREQ(out, "");

    run.write("data/long.txt", "abcdefgh\n");
    ASSERT_TRUE(m.open("../data/long.txt"));
    // A size of 4 leaves room for three characters and the terminator; the next call goes on where
    // this one stopped.
    EXPECT_EQ(m.gets(out, 4), 1);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(m.gets(out, 4), 1);
    EXPECT_STREQ(out, "def");

    run.write("data/empty.txt", "");
    // An empty file does not open, and the file held before is gone as well.
    EXPECT_FALSE(m.open("../data/empty.txt"));
    EXPECT_FALSE(m.isOpened());
    EXPECT_FALSE(m.open("../data/missing.txt"));
    EXPECT_EQ(m.seek(0, MemFileRead::SEEK_FROM_START), -1);
}

TEST(CacheFile, HoldsNoBlankLinesAndIsSharedByItsReaders) {
    RunTree run;
    run.write("data/cached_blank.txt", "one\r\n\r\n  \ntwo\n");
    auto cached = std::make_unique<CacheFile>();
    ASSERT_TRUE(cached->readFile("../data/cached_blank.txt"));
    // The empty line and the line of blanks are both left out when the cache is filled.
    EXPECT_EQ(cached->numLines(), 2);
    // The key is the normalised path, the form File looks up; the map takes over ownership of the
    // lines.
    CacheFile::cachedFiles["../data/cached_blank.txt"] = std::move(cached);
    // The disk copy now differs, so the lines read below can only have come from the cache.
    run.write("data/cached_blank.txt", "changed on disk\n");

    File f("../DATA/Cached_Blank.txt", File::READ, File::TEXT);
    // Even with all set there are no blank lines, because the cache does not hold them.
    EXPECT_EQ(readLines(f, true), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(f.getSize(), 0);
    char buf[8];
    EXPECT_EQ(f.read(buf, 1, 8), 0); // a cached text is read by lines only
    // Two readers of one cached path share its position.
    File a("../data/cached_blank.txt", File::READ, File::TEXT);
    File b("../data/cached_blank.txt", File::READ, File::TEXT);
    // f has already read to the end, yet this is "one" again: opening starts the shared position
    // over. Both readers are opened before either reads, so b goes on after a's line.
    EXPECT_STREQ(a.getLine(), "one");
    EXPECT_STREQ(b.getLine(), "two");
    EXPECT_FALSE(CacheFile().readFile("../data/none.txt"));
}
