#include "foundation/CacheFile.h"
#include "foundation/File.h"
#include "foundation/FileServer.h"
#include "foundation/FolderWatcher.h"
#include "foundation/ZipArchiver.h"
#include "platform/FileSystem.h"

#include "RunTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

void writeZip(const RunTree& run, const std::string& rel, const Members& members) {
    fs::create_directories(fs::path(run.path(rel)).parent_path());
    ZipArchiver z;
    ASSERT_TRUE(z.createArchive(run.path(rel).c_str(), false));
    for (const auto& [name, data] : members)
        ASSERT_TRUE(z.addMember(name.c_str(), data.data(), (int)data.size()));
    ASSERT_TRUE(z.close());
}

std::string firstLine(const char* path) {
    File f(path, File::READ, File::TEXT);
    const char* l = f.getLine();
    return l ? l : "<none>";
}

std::vector<std::string> listing(const std::vector<FileEntry>& entries) {
    std::vector<std::string> out;
    for (const FileEntry& e : entries)
        out.push_back(std::string(e.name) + (e.isFolder() ? "/" : ""));
    return out;
}

// A fresh server over the run tree's archives; cleared again at the end.
struct Server {
    Server() {
        FileServer::clear();
        FileServer::instance().init();
    }
    ~Server() { FileServer::clear(); }
    FileServer& operator*() { return FileServer::instance(); }
    FileServer* operator->() { return &FileServer::instance(); }
};

} // namespace

TEST(FileServer, ReadingOrderCacheDiskArchives) {
    RunTree run;
    // The same name in a world archive, a top archive and a pictures archive.
    writeZip(run, "worlds/alpha.zip", {{"alpha/order.txt", "world archive"}, {"alpha/only.txt", "w"}});
    writeZip(run, "top.zip", {{"worlds/alpha/order.txt", "top archive"}, {"data/pic.txt", "top"}});
    writeZip(run, "data/pics.jpg", {{"pic.txt", "pictures archive"}, {"own.txt", "pictures"}});
    Server server;
    EXPECT_EQ(server->getNumArchives(), 3);
    struct Case {
        const char* path;
        const char* line;
    } cases[] = {
        {"../worlds/alpha/order.txt", "world archive"}, // worlds before top
        {"../data/pic.txt", "top"},                     // top before pictures
        {"../DATA/Own.TXT", "pictures"},
        {"..\\data\\own.txt", "pictures"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstLine(c.path), c.line) << c.path;

    // A disk file hides every archive member of its name.
    run.write("worlds/alpha/order.txt", "disk\n");
    EXPECT_EQ(firstLine("../worlds/alpha/order.txt"), "disk");

    // The cache comes first of all; writing goes to the disk and leaves it alone.
    auto cached = std::make_unique<CacheFile>();
    ASSERT_TRUE(cached->readFile("../worlds/alpha/order.txt"));
    CacheFile::cachedFiles["../worlds/alpha/order.txt"] = std::move(cached);
    run.write("worlds/alpha/order.txt", "disk changed\n");
    EXPECT_EQ(firstLine("../Worlds/Alpha/Order.txt"), "disk");
    File w("../worlds/alpha/order.txt", File::WRITE, File::TEXT);
    EXPECT_TRUE(w.isOpen());
    w.close();
    EXPECT_EQ(firstLine("../worlds/alpha/order.txt"), "disk");

    // Re-opening one File after a cached or an archive source reads the disk.
    run.write("data/plain.txt", "plain\n");
    File f("../worlds/alpha/order.txt", File::READ, File::TEXT);
    EXPECT_EQ(f.getSize(), 0);
    ASSERT_TRUE(f.open("../worlds/alpha/only.txt"));
    EXPECT_EQ(f.getSize(), 1);
    ASSERT_TRUE(f.open("../data/plain.txt"));
    EXPECT_STREQ(f.getLine(), "plain");
    ASSERT_TRUE(f.open("../worlds/alpha/order.txt")); // and back to the cached text
    EXPECT_EQ(f.getSize(), 0);
    EXPECT_STREQ(f.getLine(), "disk");

    EXPECT_TRUE(File::exists("../WORLDS/alpha/only.txt"));
    EXPECT_TRUE(File::exists("../data/plain.txt"));
    EXPECT_FALSE(File::exists("../data/none.txt"));
}

TEST(FileServer, ListingsOverArchivesAndDisk) {
    RunTree run;
    // Folder members without the folder attribute, as some tools write them.
    writeZip(run, "worlds/alpha.zip",
             {{"alpha/", ""},
              {"alpha/sets/", ""},
              {"alpha/def.txt", "d"},
              {"alpha/sets/a.set", "abc"},
              {"alpha/sets/b.set", ""}});
    writeZip(run, "one.zip", {{"data/x.txt", "first"}, {"data/y.txt", "y"}});
    writeZip(run, "two.zip", {{"data/x.txt", "second"}, {"data/texts/t.txt", "t"}});
    run.write("worlds/alpha/disk_only.txt", "not consulted");
    run.write("worlds/unpacked/def.txt", "not listed");
    run.write("disk/a.txt", "a");
    run.write("disk/sub/b.txt", "b");
    Server server;
    struct Case {
        const char* pattern;
        bool result;
        std::vector<std::string> names;
    } cases[] = {
        {"../worlds/alpha/*", true, {"sets/", "def.txt"}},
        {"../worlds/*", true, {"alpha/"}},
        {"../worlds/alpha/sets/*.SET", true, {"a.set", "b.set"}},
        {"../data/*", true, {"texts/", "x.txt", "y.txt"}}, // x.txt once: the first archive wins
        {"..\\data\\?.txt", true, {"x.txt", "y.txt"}},
        {"../disk/*", true, {"a.txt", "sub/"}},
        // The world archive's first member shows its first folder level; the disk is not listed.
        {"../*", true, {"data/", "worlds/"}},
        {"../nowhere/*", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<FileEntry> out;
        EXPECT_EQ(server->listFiles(c.pattern, out), c.result) << c.pattern;
        std::vector<std::string> names = listing(out);
        if (std::string(c.pattern) == "../disk/*")
            std::sort(names.begin(), names.end()); // the disk's own order
        EXPECT_EQ(names, c.names) << c.pattern;
    }
    std::vector<FileEntry> out;
    // A pattern longer than any path matches nothing, and breaks nothing.
    const std::string longPattern = "../" + std::string(3000, 'x') + "/*";
    EXPECT_FALSE(server->listFiles(longPattern.c_str(), out));
    ASSERT_TRUE(server->listDir("../worlds/alpha/sets", out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].size, 3);
    EXPECT_EQ(out[0].attributes, 0u);

    EXPECT_EQ(firstLine("../data/x.txt"), "first");
    EXPECT_TRUE(server->filePathExists("../DATA/x.txt"));
    server->unloadArchive("../one.zip");
    EXPECT_EQ(firstLine("../data/x.txt"), "second");
    EXPECT_TRUE(server->filePathExists("../data/y.txt")); // its names stay known
}

TEST(FileServer, WatchedFolderIsReCached) {
    RunTree run;
    run.write("worlds/beta/defs/ship.txt", "speed 1\n");
    run.write("worlds/beta/notes.md", "n");
    Server server;
    const unsigned before = FileServer::getNumCachedFiles();
    int watcher = FileServer::precacheFiles("../worlds/beta", "eff;txt");
    EXPECT_EQ(watcher, 0);
    EXPECT_EQ(FileServer::getNumCachedFiles(), before + 1);
    EXPECT_EQ(firstLine("../worlds/beta/defs/ship.txt"), "speed 1");

    // Files changed after the watch began; a.xt matches "eff;txt" as a substring.
    auto save = [&](const std::string& rel, const std::string& text) {
        std::ofstream(run.path(rel), std::ios::binary) << text;
    };
    save("worlds/beta/notes.md", "ignored");
    save("worlds/beta/defs/ship.txt", "speed 2\n");
    save("worlds/beta/a.xt", "x");
    fs::create_directories(run.path("worlds/beta/newfolder"));

    std::vector<std::string> changed;
    auto waitFor = [&](size_t count) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (changed.size() < count && std::chrono::steady_clock::now() < deadline) {
            FileServer::recacheFiles(watcher, changed);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    waitFor(2);
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, (std::vector<std::string>{"a.xt", "defs/ship.txt"}));
    EXPECT_EQ(firstLine("../worlds/beta/defs/ship.txt"), "speed 2"); // served from the re-read cache

    // A new sub-folder is watched too.
    changed.clear();
    save("worlds/beta/newfolder/late.eff", "effect\n");
    waitFor(1);
    EXPECT_EQ(changed, (std::vector<std::string>{"newfolder/late.eff"}));
    EXPECT_EQ(firstLine("../worlds/beta/newfolder/late.eff"), "effect");

    // A touched file (new time stamps, same content) is a change too.
    changed.clear();
    ASSERT_TRUE(platform::setFileTime("../worlds/beta/defs/ship.txt", 1000000000));
    waitFor(1);
    EXPECT_EQ(changed, (std::vector<std::string>{"defs/ship.txt"}));

    std::vector<std::string> untouched{"keep"};
    EXPECT_TRUE(FileServer::recacheFiles(-1, untouched));
    EXPECT_TRUE(FileServer::recacheFiles(1, untouched));
    EXPECT_EQ(untouched, (std::vector<std::string>{"keep"}));

    // Clearing stops and drops the watchers (a watcher that never stopped
    // would hang here until the test's time-out).
    FileServer::clear();
    EXPECT_TRUE(FileServer::folderWatchers.empty());

    // A world folder inside an archive is pre-cached from the archive; it
    // cannot be watched but still gets its number.
    writeZip(run, "worlds/gamma.zip", {{"gamma/defs/g.txt", "from archive\n"}, {"gamma/skip.bin", "b"}});
    FileServer::instance().init();
    const unsigned cachedBefore = FileServer::getNumCachedFiles();
    EXPECT_EQ(FileServer::precacheFiles("../worlds/gamma", "txt"), 0);
    EXPECT_EQ(FileServer::getNumCachedFiles(), cachedBefore + 1);
    EXPECT_FALSE(FileServer::folderWatchers[0]->isRunning());
    EXPECT_TRUE(CacheFile::find("../worlds/gamma/defs/g.txt"));
    EXPECT_EQ(firstLine("../worlds/gamma/defs/g.txt"), "from archive");
}
