/*
 * Checks packing, listing, reading and unpacking of zip archives with real files in a RunTree.
 * writeZip() builds archives from memory through ZipArchiver, and the tests then read them
 * directly through ZipArchive and ZipFile, through File by way of the FileServer, or unpack them
 * with ZipTool. Tests that use the FileServer clear it, write the archive before init() and clear
 * it again at the end, so that no archive carries over. Several tests read the same text from the
 * disk too and expect equal lines.
 */
#include "foundation/File.h"
#include "foundation/FileServer.h"
#include "foundation/ZipArchive.h"
#include "foundation/ZipArchiver.h"
#include "foundation/ZipFile.h"
#include "foundation/ZipTool.h"
#include "platform/MessageBox.h"

#include "RunTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// Writes an archive of members from memory; a name ending in '/' is a folder member.
void writeZip(const RunTree& run, const std::string& rel, const Members& members) {
    // The parent folder is made first, so a test can name an archive in a folder that does not
    // exist yet.
    fs::create_directories(fs::path(run.path(rel)).parent_path());
    ZipArchiver z;
    // A failed ASSERT leaves only this helper, not the test that called it; the test is marked as
    // failed but runs on.
    ASSERT_TRUE(z.createArchive(run.path(rel).c_str(), false));
    for (const auto& [name, data] : members) {
        bool folder = !name.empty() && name.back() == '/';
        ASSERT_TRUE(
            z.addMember(name.c_str(), data.data(), (int)data.size(), folder ? 0x41ED0010u : 0x81A40020u));
    }
    ASSERT_TRUE(z.close());
}

// Gives the names in the archive's own order, which the tests compare as well, and marks folder
// entries.
std::vector<std::string> listed(const ZipArchive& a) {
    std::vector<std::string> out;
    for (long i = 0; i < a.getNumFiles(); ++i) {
        const ZipFileInfo* f = a.getFileInfo(i);
        out.push_back(std::string(f->name) + (f->isFolder() ? " [dir]" : ""));
    }
    return out;
}

} // namespace

TEST(ZipArchive, MemberListWithFolderEntries) {
    RunTree run;
    struct Case {
        Members members;
        std::vector<std::string> listing;
    };
    // Names come back in lower case behind the archive's own folder. A member's direct folder is
    // listed ahead of it, but not the folders above: a/b/c.txt brings a/b, and a appears only when
    // A/D.txt needs it. A stored folder member keeps its slash, so "alpha/" and "alpha" are
    // separate entries.
    const Case cases[] = {
        {{{"a/b/c.txt", "c"}, {"A/D.txt", "d"}},
         {"../p/a/b [dir]", "../p/a/b/c.txt", "../p/a [dir]", "../p/a/d.txt"}},
        {{{"x.txt", "x"}}, {"../p/x.txt"}},
        {{{"alpha/", ""}, {"alpha/def.txt", "d"}},
         {"../p/alpha/ [dir]", "../p/alpha/ [dir]", "../p/alpha [dir]", "../p/alpha/def.txt"}},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same archive, so the checks after the loop see the members of
        // the last one.
        writeZip(run, "p/t.zip", c.members);
        ZipArchive a;
        ASSERT_TRUE(a.open("../p/t.zip"));
        EXPECT_EQ(listed(a), c.listing);
        EXPECT_EQ(a.getNumFiles(), (long)c.listing.size());
        EXPECT_EQ(a.getFileInfo(-1), nullptr);
        EXPECT_EQ(a.getFileInfo(a.getNumFiles()), nullptr);
    }
    ZipArchive a;
    ASSERT_TRUE(a.open("../p/t.zip"));
    // Lookup ignores case, in the folder part as well as in the file name.
    EXPECT_NE(a.findFileInfo("../P/ALPHA/Def.TXT"), nullptr);
    a.close();
    // Closing empties the member list, so both lookups return null instead of an old record.
    EXPECT_EQ(a.findFileInfo("../p/alpha/def.txt"), nullptr);
    EXPECT_EQ(a.getFileInfo(0), nullptr);

    run.write("p/broken.zip", "not a zip at all");
    ZipArchive bad;
    EXPECT_FALSE(bad.open("../p/broken.zip"));
    // A failed open leaves no members behind.
    EXPECT_EQ(bad.getNumFiles(), 0);
    EXPECT_FALSE(bad.open("../p/missing.zip"));
}

TEST(ZipArchive, ReadingBlocksAndLines) {
    RunTree run;
    std::string spanning = std::string(590, 'a') + "bcdefghijk"; // crosses the first 1023-byte block's end
    std::string text = "one\ntwo\r\n\r\nthree\r\n" + std::string(500, 'p') + "\n" + spanning + "\nlast";
    writeZip(run, "data/r.jpg",
             {{"b3000.bin", std::string(3000, 'x')}, {"b5000.bin", std::string(5000, 'y')}, {"t.txt", text}});
    ZipArchive a;
    ASSERT_TRUE(a.open("../data/r.jpg"));
    char buf[4096];
    struct Case {
        const char* name;
        // The sizes expected from successive reads into 4096 bytes: 5000 bytes come as 4096, then
        // 904, then 0 for the end.
        std::vector<int> reads;
    } cases[] = {{"../data/b3000.bin", {3000, 0}}, {"../data/b5000.bin", {4096, 904, 0}}};
    for (const Case& c : cases) {
        // The caller owns the reader that openFile() returns, and has to open it before reading.
        std::unique_ptr<ZipFile> z(a.openFile(a.findFileInfo(c.name)));
        ASSERT_TRUE(z && z->open()) << c.name;
        for (int expected : c.reads)
            EXPECT_EQ(z->read(buf, sizeof buf), expected) << c.name;
    }

    // The same lines as from the disk, whatever the line ends.
    run.write("data/disk.txt", text);
    FileServer::clear();
    // Runs after the archive is written, since t.txt exists only as a member and File has to find
    // it through the server.
    ASSERT_TRUE(FileServer::instance().init());
    // With all set, empty lines are returned too; without it they are skipped, which makes 7 lines
    // or 6.
    for (bool all : {false, true}) {
        File fromZip("../data/t.txt", File::READ, File::TEXT),
            fromDisk("../data/disk.txt", File::READ, File::TEXT);
        ASSERT_TRUE(fromZip.isOpen());
        EXPECT_EQ(fromZip.getSize(), (int)text.size());
        std::vector<std::string> zl, dl;
        while (const char* l = fromZip.getLine(all))
            zl.push_back(l);
        while (const char* l = fromDisk.getLine(all))
            dl.push_back(l);
        EXPECT_EQ(zl, dl);
        ASSERT_EQ(zl.size(), all ? 7u : 6u);
        // The skipped empty line stands before this one, so its index drops from 5 to 4.
        EXPECT_EQ(zl[all ? 5 : 4], spanning);
        // Line numbers have to agree with the disk reader in both modes, also when empty lines
        // were skipped.
        EXPECT_EQ(fromZip.getLineNumber(), fromDisk.getLineNumber());
    }
    FileServer::clear();
}

// A long line comes in pieces of 999 characters, as from the disk, also when a
// piece ends exactly at the end of a 1023-byte block (prefix line of 23).
TEST(ZipArchive, LongLinePiecesAcrossBlocks) {
    RunTree run;
    std::string longLine;
    // The running alphabet makes a lost or repeated character at a seam visible as a shift.
    for (int i = 0; i < 2500; ++i)
        longLine += (char)('a' + i % 26);
    // With 23 the first line takes 24 bytes and the first piece ends at 24 + 999 = 1023, the
    // block's end; 22 and 24 miss it by one on either side. With 47 the second piece ends at 48 +
    // 1998 = 2046, the end of the second block. With 0 the text opens with an empty line.
    for (int prefix : {0, 22, 23, 24, 47}) {
        std::string text = std::string((size_t)prefix, 'h') + "\n" + longLine + "\nend\n";
        writeZip(run, "data/long.jpg", {{"long.txt", text}});
        run.write("data/long_disk.txt", text);
        FileServer::clear();
        ASSERT_TRUE(FileServer::instance().init());
        File fromZip("../data/long.txt", File::READ, File::TEXT),
            fromDisk("../data/long_disk.txt", File::READ, File::TEXT);
        ASSERT_TRUE(fromZip.isOpen());
        std::vector<std::string> zl, dl;
        // Empty lines are asked for, so that the prefix line is entry 0 even when the prefix has
        // no characters.
        while (const char* l = fromZip.getLine(true))
            zl.push_back(l);
        while (const char* l = fromDisk.getLine(true))
            dl.push_back(l);
        EXPECT_TRUE(zl == dl) << "prefix " << prefix;
        std::string joined;
        // Leaves out the prefix line and the closing "end"; the pieces between them, 999 + 999 +
        // 502 characters, must give the long line again.
        for (size_t i = 1; i + 1 < zl.size(); ++i)
            joined += zl[i];
        EXPECT_TRUE(joined == longLine) << "prefix " << prefix;
    }
    FileServer::clear();
}

TEST(ZipArchive, TwoHundredFiftySixMembersSideBySide) {
    RunTree run;
    Members members;
    for (int i = 0; i < 256; ++i) {
        std::string body;
        // Three lines a member, so that each stream still has text left while the others are read.
        for (int l = 0; l < 3; ++l)
            body += "member " + std::to_string(i) + " line " + std::to_string(l) + "\n";
        members.emplace_back("m" + std::to_string(i) + ".txt", body);
    }
    writeZip(run, "data/many.jpg", members); // pictures archives are zip archives too
    FileServer::clear();
    ASSERT_TRUE(FileServer::instance().init());

    // Holding the files here keeps all 256 open at once.
    std::vector<std::unique_ptr<File>> files;
    for (int i = 0; i < 256; ++i) {
        files.push_back(std::make_unique<File>(("../data/m" + std::to_string(i) + ".txt").c_str(), File::READ,
                                               File::TEXT));
        ASSERT_TRUE(files.back()->isOpen()) << i;
    }
    // Every member stream is in use: one more reader cannot open.
    ZipArchive* archive = FileServer::instance().getArchiveForFile("../data/m0.txt");
    ASSERT_NE(archive, nullptr);
    std::unique_ptr<ZipFile> extra(archive->openFile(archive->findFileInfo("../data/m0.txt")));
    // Making the reader succeeded above; it is open() that needs a free stream and fails. The next
    // line shows the same limit through File.
    EXPECT_FALSE(extra->open());
    EXPECT_FALSE(File().open("../data/m1.txt"));

    for (int l = 0; l < 3; ++l) {
        for (int i = 0; i < 256; ++i) {
            const char* line = files[(size_t)i]->getLine();
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(std::string(line), "member " + std::to_string(i) + " line " + std::to_string(l));
        }
    }
    // Destroying one File gives its stream back, and the reader that failed before can then open
    // without being made anew.
    files[7].reset();
    EXPECT_TRUE(extra->open()); // a freed stream is taken again
    char b[8];
    EXPECT_EQ(extra->read(b, 6), 6);
    EXPECT_EQ(std::string(b, 6), "member");
    // The readers go before the server is cleared, because they read from an archive it holds.
    extra.reset();
    files.clear();
    FileServer::clear();
}

TEST(ZipTool, PackAndUnpackByteForByte) {
    RunTree run;
    // Takes in every byte value, zero and line ends included, so any text conversion on the way
    // would show. The largest product, 69999 * 7919 = 554322081, still fits an int.
    std::string binary;
    for (int i = 0; i < 70000; ++i)
        binary += (char)((i * 7919) >> 3);
    run.write("src/world/def.txt", "name alpha\r\n");
    run.write("src/world/sets/a.set", binary);
    run.write("src/world/sets/deep/empty.txt", "");
    run.write("src/world/.svn/entries", "skipped");
    fs::create_directories(run.path("src/world/emptyfolder"));

    fs::create_directories(run.path("out"));
    // The second argument is the folder name inside the archive, which is why the unpacked files
    // appear below "world".
    ASSERT_TRUE(ZipTool::createArchive("../src/world", "world", "../out/world.zip"));
    ZipArchive a;
    ASSERT_TRUE(a.open("../out/world.zip"));
    EXPECT_EQ(a.findFileInfo("../out/world/.svn/entries"), nullptr);
    // Closed before the same archive is unpacked.
    a.close();

    ASSERT_TRUE(ZipTool::unzipArchive("../out/world.zip", "../unpacked"));
    for (const char* f : {"world/def.txt", "world/sets/a.set", "world/sets/deep/empty.txt"}) {
        ASSERT_TRUE(run.exists(std::string("unpacked/") + f)) << f;
        EXPECT_EQ(run.read(std::string("unpacked/") + f), run.read(std::string("src/") + f)) << f;
    }
    // An empty folder has no file to imply it, so it survives only if the archive records the
    // folder itself.
    EXPECT_TRUE(fs::is_directory(run.path("unpacked/world/emptyfolder")));
    EXPECT_FALSE(run.exists("unpacked/world/.svn"));
    // A target deeper than any fixed buffer.
    const std::string part(250, 'd'), deep = part + "/" + part + "/" + part;
    ASSERT_TRUE(ZipTool::unzipArchive("../out/world.zip", ("../" + deep).c_str()));
    EXPECT_EQ(run.read(deep + "/world/sets/a.set"), binary);
    EXPECT_FALSE(ZipArchive().open(("../" + deep + "/" + part + ".zip").c_str()));
    EXPECT_FALSE(ZipTool::unzipArchive("../out/missing.zip", "../unpacked"));
}

TEST(ZipTool, MembersLeavingTheTargetMakeTheArchiveBad) {
    RunTree run;
    // Covers steps to the parent folder at the start and behind a real folder, an absolute path
    // and a drive letter, with slashes and backslashes alike.
    const char* bad[] = {"../evil.txt", "ok/../../evil.txt", "/abs/evil.txt",
                         "c:/evil.txt", "..\\evil.txt",      "ok\\..\\..\\evil.txt"};
    for (const char* name : bad) {
        // The good member comes first, so unpacking one by one would already have written it when
        // the bad name turns up. The target stays empty only if all names are checked beforehand.
        writeZip(run, "in/bad.zip", {{"good.txt", "fine"}, {name, "owned"}});
        // The target lies two levels deep, so that a file climbing out of it would land inside the
        // test's tree, where the checks below can find it.
        fs::create_directories(run.path("target/sub"));
        EXPECT_FALSE(ZipTool::unzipArchive("../in/bad.zip", "../target/sub")) << name;
        EXPECT_TRUE(fs::is_empty(run.path("target/sub")))
            << name; // nothing written, not even the good member
        EXPECT_FALSE(run.exists("target/evil.txt")) << name;
        EXPECT_FALSE(run.exists("evil.txt")) << name;
        EXPECT_FALSE(run.exists("target/sub/good.txt")) << name;
    }
    // Two dots count only as a whole path part: "a..b.txt" passes, while "a/.." is refused
    // although it leads no further than the target. A drive letter is refused even without a
    // slash, and so is an empty name.
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {{"a/b.txt", true}, {"a..b.txt", true}, {"..", false}, {"a/..", false},
                 {"\\x", false},    {"Z:x", false},     {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(ZipTool::isSafeMemberName(c.name), c.safe) << c.name;
}

TEST(ZipArchive, NamesTooLongForTheRecordsLeaveTheMemberOut) {
    RunTree run;
    const std::string fits(200, 'f');
    writeZip(run, "in/long.zip",
             {{std::string(512, 'a'), "x"},
              {std::string(256, 'b'), "x"},
              {"d/" + std::string(300, 'c'), "x"},
              {fits, "kept"},
              {"ok.txt", "fine"}});
    ZipArchive a;
    ASSERT_TRUE(a.open("../in/long.zip"));
    // The three names of 256 characters or more are left out without making open() fail, and the
    // folder "d" is not listed for its dropped member either.
    EXPECT_EQ(listed(a), (std::vector<std::string>{"../in/" + fits, "../in/ok.txt"}));
    ASSERT_NE(a.findFileInfo(("../in/" + fits).c_str()), nullptr);
    // memberName holds the name as stored in the archive, without the folder that the lookup name
    // starts with.
    EXPECT_EQ(std::string(a.findFileInfo(("../in/" + fits).c_str())->memberName), fits);
}

TEST(ZipArchiver, UnreadableFileIsReported) {
    RunTree run;
    std::string shown;
    // The handler is a plain function pointer, so its lambda cannot capture and reaches the string
    // through this static. A static is set up only once, hence the assignment below, which points
    // it at the current string when the test runs again in the same process.
    static std::string* sink = &shown;
    sink = &shown;
    auto old = platform::setMessageBoxHandler([](const char* text, const char* caption, int) {
        *sink = std::string(caption) + ": " + text;
        return 1;
    });
    ZipArchiver z;
    ASSERT_TRUE(z.createArchive("../out.zip", false));
    EXPECT_FALSE(z.addFile("../nothing/here.txt"));
    EXPECT_EQ(shown, "ZipArchiver::addFile() error: Cannot compress file : ../nothing/here.txt");
    // The failed file does not spoil the archive, which can still be closed properly.
    EXPECT_TRUE(z.close());
    // The old handler has to come back, because the lambda writes to a string that ends with this
    // test.
    platform::setMessageBoxHandler(old);
}
