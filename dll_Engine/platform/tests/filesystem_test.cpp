/*
 * Checks the platform layer's file functions and its library loader against real files and links,
 * not mocks. Each file test that touches the disk builds its own RunTree, writes into it with
 * paths relative to the tree, and then calls the platform functions with "../" paths, so the
 * working directory must lie one level below the tree's root. What the calls did is read back
 * through the tree or std::filesystem, which know nothing of the case-insensitive lookup under
 * test. Several tests plant symbolic links that lead out of the tree and check that what they
 * point at is neither changed nor copied nor counted.
 */
#include "platform/FileEntry.h"
#include "platform/FileSystem.h"
#include "platform/Library.h"

#include "RunTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Sorted, so that the comparisons do not depend on the order of the listing; that order has a test
// of its own, which must not use this helper.
std::vector<std::string> names(const std::vector<FileEntry>& entries) {
    std::vector<std::string> out;
    for (const FileEntry& e : entries)
        out.push_back(e.name);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// The resolved path keeps its leading "../", turns backslashes into slashes and takes each name's
// spelling from the disk. From the first missing name on, the text stays as given: "new.txt" comes
// back under the corrected "data/Objects".
TEST(PlatformFiles, CaseInsensitiveResolution) {
    RunTree run;
    run.write("data/Objects/Ship.TXT", "x");
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"../data/objects/ship.txt", "../data/Objects/Ship.TXT"},
        {"..\\DATA\\OBJECTS\\SHIP.txt", "../data/Objects/Ship.TXT"},
        {"../data/Objects/Ship.TXT", "../data/Objects/Ship.TXT"},
        {"../data/objects/new.txt", "../data/Objects/new.txt"}, // missing leaf kept as given
        {"../nothere/Sub/x", "../nothere/Sub/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::resolvePath(c.in), c.out) << c.in;
    EXPECT_TRUE(platform::filePathExists("../DATA/objects/SHIP.TXT"));
    EXPECT_FALSE(platform::filePathExists("../data/objects/none.txt"));
    // openFile resolves the name itself: the spelling given here exists nowhere on a
    // case-sensitive disk.
    FILE* f = platform::openFile("../DATA/objects/SHIP.txt", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fgetc(f), 'x');
    fclose(f);
    // On Linux fopen opens a folder for reading without complaint, so the refusal has to come from
    // openFile.
    EXPECT_EQ(platform::openFile("../data/OBJECTS", "rb"), nullptr); // a folder is no file
}

// The folders are written ".SVN" and "Cvs", so the test fails if the skipping compares names with
// regard to case.
TEST(PlatformFiles, ListingSkipsVersionControlFolders) {
    RunTree run;
    run.write("data/l/a.txt", "12345");
    run.write("data/l/b.set", "");
    run.write("data/l/.SVN/x", "");
    run.write("data/l/Cvs/x", "");
    run.write("data/l/sub/c.txt", "");
    std::vector<FileEntry> all;
    ASSERT_TRUE(platform::listDir("../data/l", all));
    // One level only: "sub" is listed, "sub/c.txt" is not.
    EXPECT_EQ(names(all), (std::vector<std::string>{"a.txt", "b.set", "sub"}));
    for (const FileEntry& e : all) {
        EXPECT_EQ(e.isFolder(), std::string(e.name) == "sub") << e.name;
        if (std::string(e.name) == "a.txt") {
            EXPECT_EQ(e.size, 5);
        }
    }
    std::vector<FileEntry> txt;
    // The folder part is looked up and the last part matched as a pattern, both without regard to
    // case; "b.set" and the folder "sub" do not fit "*.TXT".
    ASSERT_TRUE(platform::listFiles("../DATA/L/*.TXT", txt));
    EXPECT_EQ(names(txt), (std::vector<std::string>{"a.txt"}));
    std::vector<FileEntry> none;
    // A missing folder is a failure, not an empty listing, and it adds no entry.
    EXPECT_FALSE(platform::listFiles("../data/missing/*", none));
    EXPECT_TRUE(none.empty());
}

// The listing's order is the same on every machine, whatever order the file
// system keeps: folders first, then by name.
TEST(PlatformFiles, AListingComesInNameOrderFoldersFirst) {
    RunTree run;
    // Written in a jumbled order. The folders k and z come into being through the file x inside
    // each. B.set and b.set are two files, so the test needs a case-sensitive file system.
    for (const char* f : {"data/o/m.set", "data/o/b.set", "data/o/z/x", "data/o/B.set", "data/o/a.set",
                          "data/o/k/x", "data/o/y.set", "data/o/c.set"})
        run.write(f, "");
    // The list starts with an entry of its own, to show that listDir appends and orders only what
    // it adds; sorting the whole list would put the folder "k" before "kept".
    std::vector<FileEntry> all = {FileEntry()};
    std::snprintf(all[0].name, sizeof all[0].name, "kept");
    ASSERT_TRUE(platform::listDir("../data/o", all));
    std::vector<std::string> order;
    for (const FileEntry& e : all)
        order.push_back(e.name);
    // Names are ordered by character code, not alphabetically without case: 'B' (66) comes before
    // 'a' (97).
    EXPECT_EQ(order, (std::vector<std::string>{"kept", "k", "z", "B.set", "a.set", "b.set", "c.set", "m.set",
                                               "y.set"}));
}

TEST(PlatformFiles, Wildcards) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "abc", true},         {"*.zip", "World.ZIP", true},  {"*.zip", "a.zipx", false},
        {"a?c", "abc", true},       {"a?c", "a/c", false},         {"*", "a/b", false},
        {"../w/*", "../w/x", true}, {"../w/*", "../w/x/y", false}, {"**.t", "a.t", true},
        {"a*b*c", "axxbyyc", true}, {"a*b", "ab/b", false},        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::matchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// The second argument tells whether the folder itself stays: true only empties it, false removes
// it too.
TEST(PlatformFiles, DeleteDirectoryDoesNotFollowLinks) {
    RunTree run;
    run.write("outside/keep.txt", "precious");
    run.write("outside/deep/keep2.txt", "precious");
    run.write("doomed/a.txt", "x");
    run.write("doomed/sub/b.txt", "x");
    // One link lies a level down and leads to a folder, the other lies at the top and leads to a
    // file, so both the recursion and the plain file case meet one.
    fs::create_directory_symlink(run.path("outside"), run.path("doomed/sub/linkdir"));
    fs::create_symlink(run.path("outside/keep.txt"), run.path("doomed/linkfile"));

    ASSERT_TRUE(platform::deleteDirectory("../doomed", true));
    EXPECT_TRUE(run.exists("doomed"));
    EXPECT_TRUE(fs::is_empty(run.path("doomed")));
    EXPECT_EQ(run.read("outside/keep.txt"), "precious");
    EXPECT_EQ(run.read("outside/deep/keep2.txt"), "precious");

    // A link given as the folder itself is removed, not emptied.
    fs::create_directory_symlink(run.path("outside"), run.path("alias"));
    EXPECT_TRUE(platform::deleteDirectory("../alias", false));
    // is_symlink looks at the link itself; the kept file read next shows that its target survived.
    EXPECT_FALSE(fs::is_symlink(run.path("alias")));
    EXPECT_EQ(run.read("outside/keep.txt"), "precious");

    EXPECT_TRUE(platform::deleteDirectory("../doomed", false));
    EXPECT_FALSE(run.exists("doomed"));
    // A folder that was never there counts as deleted.
    EXPECT_TRUE(platform::deleteDirectory("../never", false));
}

// copyDirectory, copyFile and moveFile take the destination first and the source second; swapping
// them would overwrite the source.
TEST(PlatformFiles, CopyMoveAndTimes) {
    RunTree run;
    run.write("src/a.txt", "alpha");
    run.write("src/sub/b.txt", "beta");
    ASSERT_TRUE(platform::copyDirectory("../dst", "../src"));
    EXPECT_EQ(run.read("dst/a.txt"), "alpha");
    EXPECT_EQ(run.read("dst/sub/b.txt"), "beta");
    // A missing source must fail before the destination folder is made.
    EXPECT_FALSE(platform::copyDirectory("../dst2", "../nosrc"));
    EXPECT_FALSE(run.exists("dst2"));

    // The last argument permits overwriting. dst/a.txt exists, so false refuses and leaves
    // "alpha"; true replaces it with "beta".
    EXPECT_FALSE(platform::copyFile("../dst/a.txt", "../src/sub/b.txt", false));
    EXPECT_TRUE(platform::copyFile("../dst/a.txt", "../src/sub/b.txt", true));
    EXPECT_EQ(run.read("dst/a.txt"), "beta");
    // Onto itself: refused, the file keeps its content.
    EXPECT_FALSE(platform::copyFile("../DST/A.txt", "../dst/a.txt", true));
    EXPECT_EQ(run.read("dst/a.txt"), "beta");
    EXPECT_TRUE(platform::moveFile("../dst/c.txt", "../dst/a.txt"));
    EXPECT_FALSE(run.exists("dst/a.txt"));
    EXPECT_TRUE(platform::deleteFile("../DST/C.TXT"));
    EXPECT_FALSE(run.exists("dst/c.txt"));

    // None of the three folders exists yet, so the parents have to be made as well.
    EXPECT_TRUE(platform::createDirectories("../x/y/z"));
    EXPECT_TRUE(platform::isDirectory("../x/y/z"));
    // The time set and the time read back use the same unit, so the value must return unchanged.
    // The copies went out of src, so its a.txt still holds the five bytes of "alpha".
    EXPECT_TRUE(platform::setFileTime("../src/a.txt", 1000000000));
    platform::DiskFileInfo info;
    ASSERT_TRUE(platform::getDiskFileInfo("../SRC/A.txt", info));
    EXPECT_EQ(info.lastWrite, 1000000000);
    EXPECT_EQ(info.size, 5);
    EXPECT_FALSE(info.folder);

    char t[32];
    // Ten characters of date, a space and eight of time make 19. The time's parts are joined by
    // '-' where a colon is usual, and a colon is not allowed in Windows file names.
    std::string s = platform::getTimeString(t);
    ASSERT_EQ(s.size(), 19u);
    EXPECT_EQ(s[4], '-');
    EXPECT_EQ(s[10], ' ');
    EXPECT_EQ(s[13], '-');
}

// A save's scratch folder may hold links to anywhere: a copy takes only what
// lies in the folder itself, and a source that is a link copies nothing.
TEST(PlatformFiles, CopyNeverFollowsLinks) {
    RunTree run;
    run.write("outside/secret.txt", "secret");
    run.write("outside/deep/more.txt", "more");
    run.write("src/own.txt", "own");
    run.write("src/sub/own2.txt", "own2");
    fs::create_directory_symlink(run.path("outside"), run.path("src/folderlink"));
    fs::create_symlink(run.path("outside/secret.txt"), run.path("src/filelink.txt"));
    // Followed, this link would pull the whole file system into the copy.
    fs::create_directory_symlink("/", run.path("src/sub/root"));
    // Skipping links is no failure: the copy still reports success.
    ASSERT_TRUE(platform::copyDirectory("../dst", "../src"));
    EXPECT_EQ(run.read("dst/own.txt"), "own");
    EXPECT_EQ(run.read("dst/sub/own2.txt"), "own2");
    // symlink_status looks at the entry itself, so a copied link would show up even if its target
    // were missing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(run.path("dst/folderlink"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(run.path("dst/filelink.txt"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(run.path("dst/sub/root"))));

    fs::create_directory_symlink(run.path("outside"), run.path("alias"));
    EXPECT_FALSE(platform::copyDirectory("../dst2", "../alias"));
    EXPECT_FALSE(run.exists("dst2"));

    // A link already in the destination is not written through.
    run.write("dst3/placeholder", "");
    // The destination's own.txt leads outside, and the source has a file of that name. Opening it
    // for writing would overwrite the secret, so the copy must fail instead.
    fs::create_symlink(run.path("outside/secret.txt"), run.path("dst3/own.txt"));
    EXPECT_FALSE(platform::copyDirectory("../dst3", "../src"));
    EXPECT_EQ(run.read("outside/secret.txt"), "secret");
}

TEST(PlatformFiles, CensusCountsWithoutFollowingLinks) {
    RunTree run;
    run.write("tree/a.txt", "12345");
    run.write("tree/sub/b.txt", "1234567890");
    // One census record serves all the calls. The second run expects two files again, not four, so
    // each call has to start from zero.
    platform::TreeCensus c;
    ASSERT_TRUE(platform::censusDirectory("../tree", c, 100));
    EXPECT_EQ(c.files, 2);
    // The root folder is not counted, only "sub". The bytes are 5 + 10 = 15.
    EXPECT_EQ(c.folders, 1);
    EXPECT_EQ(c.bytes, 15);
    EXPECT_EQ(c.largest, 10);
    EXPECT_TRUE(c.strange.empty());
    EXPECT_FALSE(c.truncated);

    fs::create_directory_symlink("/", run.path("tree/sub/root"));
    ASSERT_TRUE(platform::censusDirectory("../tree", c, 100));
    EXPECT_EQ(c.files, 2);
    // A link is not counted as a file; its name goes into the text of strange entries, and the
    // census still succeeds.
    EXPECT_NE(c.strange.find("root"), std::string::npos);

    // Twenty files against a limit of ten: the census stops early, says so in truncated and still
    // returns true.
    for (int i = 0; i < 20; ++i)
        run.write("many/f" + std::to_string(i), "x");
    ASSERT_TRUE(platform::censusDirectory("../many", c, 10));
    EXPECT_TRUE(c.truncated);
    EXPECT_LE(c.files, 10);

    fs::create_directory_symlink(run.path("tree"), run.path("treelink"));
    EXPECT_FALSE(platform::censusDirectory("../treelink", c, 100));
}

TEST(PlatformLibrary, LoadLookUpAndFree) {
    // ".dll" names mean the ".so" of the same name, found without regard to case.
    unsigned m = platform::loadLibrary(VX_BIN_DIR "/LIBENGINE.dll");
    ASSERT_NE(m, 0u) << platform::lastLibraryError();
    // The address comes back untyped, so the cast must match the exported function's real
    // signature. It may be called only until the library is freed.
    auto buildNo = reinterpret_cast<int (*)()>(platform::getProcAddress(m, "engineGetBuildNo"));
    ASSERT_NE(buildNo, nullptr);
    EXPECT_EQ(buildNo(), 60928);
    EXPECT_EQ(platform::getProcAddress(m, "noSuchSymbol"), nullptr);
    EXPECT_TRUE(platform::freeLibrary(m));
    // A freed handle is dead: freeing it again fails, and looking up a name through it gives null.
    EXPECT_FALSE(platform::freeLibrary(m));
    EXPECT_EQ(platform::getProcAddress(m, "engineGetBuildNo"), nullptr);

    // Zero is the failed handle, and the reason can then be read from lastLibraryError.
    EXPECT_EQ(platform::loadLibrary("../plugins/missing.dll"), 0u);
    EXPECT_STRNE(platform::lastLibraryError(), "");
}
