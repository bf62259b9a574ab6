// The folder listings kept for the case-insensitive lookup: a change made
// anywhere shows through the folder's modification time; changes made
// through this file show even where that time says nothing.
#include "platform/FileSystem.h"

#include "RunTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets a folder's modification time to a fixed moment long past, so that a
// listing of it is kept and a later change would go unseen by its time.
// A new tree's folder may get an old one's inode, and this gives every one
// the same time: the tests forget the listings earlier trees left.
void setOldTime(const char* folder) {
    struct timespec t[2];
    t[0].tv_sec = t[1].tv_sec = 1000000000;
    t[0].tv_nsec = t[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, folder, t, 0), 0) << folder;
}

void makeRaw(const char* path) {
    FILE* f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fclose(f);
}

// ../data/Box with Alpha.txt, its listing read and kept (a fresh one: the
// listings earlier trees left are forgotten first).
void keptBox(const RunTree& run) {
    run.write("data/Box/Alpha.txt", "a");
    setOldTime("../data/Box");
    platform::forgetFolderListings();
    EXPECT_EQ(platform::resolvePath("../data/box/ALPHA.txt"), "../data/Box/Alpha.txt");
}

} // namespace

TEST(PlatformFolderListings, ChangesByOthersShowThroughTheFolderTime) {
    RunTree run;
    keptBox(run);
    // Written behind the listing's back: the folder's time moves on.
    makeRaw("../data/Box/Beta.txt");
    EXPECT_EQ(platform::resolvePath("../data/box/beta.TXT"), "../data/Box/Beta.txt");
    ASSERT_EQ(unlink("../data/Box/Alpha.txt"), 0);
    EXPECT_EQ(platform::resolvePath("../data/box/ALPHA.TXT"), "../data/Box/ALPHA.TXT");
}

// Each change is made through the platform layer, then the folder's time is
// put back, as if the change had come in the same clock tick as the last.
TEST(PlatformFolderListings, OwnChangesShowAtOnce) {
    struct Case {
        const char* name;
        bool (*change)();
        const char* lookUp;
        const char* expected;
    };
    const Case cases[] = {
        {"written",
         [] {
             FILE* f = platform::openFile("../data/Box/New.txt", "wb");
             if (f)
                 std::fclose(f);
             return f != nullptr;
         },
         "../data/box/NEW.txt", "../data/Box/New.txt"},
        {"deleted", [] { return platform::deleteFile("../data/Box/Alpha.txt"); }, "../data/box/alpha.txt",
         "../data/Box/alpha.txt"},
        {"moved", [] { return platform::moveFile("../data/Box/Moved.txt", "../data/Box/Alpha.txt"); },
         "../data/box/MOVED.TXT", "../data/Box/Moved.txt"},
        {"copied", [] { return platform::copyFile("../data/Box/Copy.txt", "../data/Box/Alpha.txt", false); },
         "../data/box/copy.txt", "../data/Box/Copy.txt"},
        {"folder made", [] { return platform::createDirectory("../data/Box/Sub"); }, "../data/box/SUB",
         "../data/Box/Sub"},
    };
    for (const Case& c : cases) {
        RunTree run;
        keptBox(run);
        ASSERT_TRUE(c.change()) << c.name;
        setOldTime("../data/Box");
        EXPECT_EQ(platform::resolvePath(c.lookUp), c.expected) << c.name;
    }
}

// What a folder watcher reports: forgetting the listings shows a change that
// the folder's time does not.
TEST(PlatformFolderListings, ForgettingShowsWhatTheTimeHides) {
    RunTree run;
    keptBox(run);
    makeRaw("../data/Box/Gamma.txt");
    setOldTime("../data/Box");
    platform::forgetFolderListings();
    EXPECT_EQ(platform::resolvePath("../data/box/GAMMA.txt"), "../data/Box/Gamma.txt");
}
