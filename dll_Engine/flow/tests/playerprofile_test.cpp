#include "flow/PlayerProfile.h"

#include "RunTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(PlayerProfile, LifeCycle) {
    RunTree tree;
    PlayerProfile p;
    EXPECT_FALSE(p.isValid());
    EXPECT_FALSE(p.save()); // an invalid profile writes nothing

    // the first profile on an empty disk gets id 1 and the defaults
    ASSERT_TRUE(p.create());
    EXPECT_EQ(p.getId(), 1u);
    EXPECT_TRUE(p.isValid());
    EXPECT_EQ(tree.read("users/1.profile"), "faction = random\nimage = soldier\nname = player\n");

    p.setString("name", "Ada");
    p.setInteger("wins", 12);
    EXPECT_TRUE(p.save());

    PlayerProfile back(1);
    EXPECT_TRUE(back.isValid());
    EXPECT_STREQ(back.getString("name"), "Ada");
    EXPECT_EQ(back.getInteger("wins"), 12);
    EXPECT_EQ(back.getData().size(), 4u);

    // ids in use: 1, 2 and 4 give 3; with 2 and 3 only, 1
    tree.write("users/2.profile", "name = two\n");
    tree.write("users/4.profile", "name = four\n");
    PlayerProfile third;
    ASSERT_TRUE(third.create());
    EXPECT_EQ(third.getId(), 3u);
    std::vector<unsigned> ids{99};
    third.listProfiles(ids);
    std::sort(ids.begin() + 1, ids.end());
    EXPECT_EQ(ids, (std::vector<unsigned>{99, 1, 2, 3, 4})); // appended, not cleared

    // removing deletes the file and the save folder; the object keeps its data
    tree.write("save/1/game@world/entities.set", "x");
    back.remove();
    EXPECT_FALSE(back.isValid());
    EXPECT_FALSE(tree.exists("users/1.profile"));
    EXPECT_FALSE(tree.exists("save/1"));
    EXPECT_STREQ(back.getString("name"), "Ada");
    PlayerProfile gone(1);
    EXPECT_FALSE(gone.isValid());
    EXPECT_STREQ(gone.getString("name"), "player"); // the defaults
    tree.write("save/1/keep.txt", "x");
    gone.remove(); // invalid: deletes nothing
    EXPECT_TRUE(tree.exists("save/1/keep.txt"));

    fs::remove(tree.path("users/3.profile"));
    fs::remove(tree.path("users/4.profile"));
    PlayerProfile first;
    ASSERT_TRUE(first.create());
    EXPECT_EQ(first.getId(), 1u);
}

TEST(PlayerProfile, ReadsFilesAndListsOnlyNumberedProfiles) {
    RunTree tree;
    tree.write("users/7.profile", "name   =   Bob the  bold\nno equals here\n\nkey=a=b\nimage = pirate\n");
    tree.write("users/0012.profile", "name = twelve\n");
    tree.write("users/12.profile", "name = plain twelve\n");
    tree.write("users/x1.profile", "name = x\n");
    tree.write("users/.profile", "name = none\n");
    tree.write("users/5.txt", "name = five\n");
    fs::create_directories(tree.path("users/9.profile"));

    PlayerProfile p;
    std::vector<unsigned> ids;
    p.listProfiles(ids);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<unsigned>{7, 12, 12}));

    ASSERT_TRUE(p.load(7, nullptr));
    EXPECT_STREQ(p.getString("name"), "Bob the  bold");
    EXPECT_STREQ(p.getString("key"), "a=b");
    EXPECT_STREQ(p.getString("image"), "pirate");
    EXPECT_STREQ(p.getString("faction"), "random"); // defaults stay under the file's entries
    EXPECT_EQ(p.getData().count("no equals here"), 0u);
    // loading 12 looks for the name without the zeros
    ASSERT_TRUE(p.load(12, nullptr));
    EXPECT_STREQ(p.getString("name"), "plain twelve");
}

TEST(PlayerProfile, PortraitsAndUnsafeValues) {
    RunTree tree;
    EXPECT_TRUE(PlayerProfile::isValidImage("navigator"));
    EXPECT_FALSE(PlayerProfile::isValidImage("Navigator"));
    EXPECT_FALSE(PlayerProfile::isValidImage(nullptr));
    EXPECT_STREQ(PlayerProfile::defaultCampaignImage(), "captain");
    EXPECT_STREQ(PlayerProfile::defaultTraderImage(), "trader");

    PlayerProfile p;
    ASSERT_TRUE(p.create());
    p.setString("image", "wizard");
    EXPECT_STREQ(p.getString("image"), "soldier");
    p.setString("Image", "wizard"); // another key
    EXPECT_STREQ(p.getString("Image"), "wizard");
    p["image"] = "ghost";
    EXPECT_STREQ(p.getString("image"), "soldier"); // replaced when read
    EXPECT_EQ(p.getInteger("missing"), 0);
    EXPECT_EQ(p.getData().count("missing"), 1u);

    // a value that would add entries on the next load is refused
    p.setString("name", "Ada");
    const char* unsafe[] = {"Eve\nimage = pirate", "x\r"};
    for (const char* v : unsafe) {
        p.setString("name", v);
        EXPECT_STREQ(p.getString("name"), "Ada") << v;
    }
    p.setString("bad=key", "v");
    EXPECT_EQ(p.getData().count("bad=key"), 0u);
    // the key ends at the first "=", so a value may hold "=" and reads back whole
    p.setString("motto", "a=b");
    EXPECT_TRUE(p.save());
    EXPECT_STREQ(PlayerProfile(1).getString("motto"), "a=b");
    std::string saved = tree.read("users/1.profile");

    // written around the setters, such a value makes the whole save fail and keeps the file
    p["name"] = "Eve\nwins = 999";
    EXPECT_FALSE(p.save());
    p["name"] = std::string(1000, 'a');
    EXPECT_FALSE(p.save());
    EXPECT_EQ(tree.read("users/1.profile"), saved);
    PlayerProfile back(1);
    EXPECT_EQ(back.getData().count("wins"), 0u);
}

TEST(PlayerProfile, WhatLoadsAlwaysSavesAndReadsBack) {
    RunTree tree;
    tree.write("users/3.profile",
               "k = a\rb\nname = kept\n   = blanks\nlong=" + std::string(996, 'x') + "\ntab\t=\tv\n");
    PlayerProfile p;
    ASSERT_TRUE(p.load(3, nullptr));
    EXPECT_EQ(p.getData().count("k"), 0u);
    EXPECT_EQ(p.getData().count("long"), 0u); // would not fit one line as "long = ..."
    EXPECT_STREQ(p.getString("tab"), "v");
    EXPECT_STREQ(p.getString("name"), "kept");
    EXPECT_TRUE(p.save());

    // Keys and values the reader would change are refused by the setter.
    const struct {
        const char* key;
        const char* value;
    } refused[] = {{"   ", "v"}, {"key ", "v"}, {"key\t", "v"}, {"key", " v"}, {"key", "\tv"}};
    for (const auto& c : refused) {
        p.setString(c.key, c.value);
        EXPECT_EQ(p.getData().count(c.key), 0u) << "[" << c.key << "]";
        EXPECT_FALSE(PlayerProfile::isStorable(c.key, c.value)) << "[" << c.key << "][" << c.value << "]";
    }
    p.setString("  lead", "v  ");
    EXPECT_TRUE(p.save());
    PlayerProfile back(3);
    EXPECT_EQ(back.getData(), p.getData());
}

TEST(PlayerProfile, RemoveDoesNotFollowSymbolicLinks) {
    RunTree tree;
    tree.write("outside/precious.txt", "keep");
    tree.write("outside2/other.txt", "keep");
    PlayerProfile a;
    ASSERT_TRUE(a.create());
    tree.write("save/1/own.txt", "x");
    fs::create_directory_symlink(tree.path("outside"), tree.path("save/1/link"));
    a.remove();
    EXPECT_FALSE(tree.exists("save/1"));
    EXPECT_EQ(tree.read("outside/precious.txt"), "keep");

    // the save folder itself a link: the link goes, what it points to stays
    PlayerProfile b;
    ASSERT_TRUE(b.create());
    fs::create_directories(tree.path("save"));
    fs::create_directory_symlink(tree.path("outside2"), tree.path("save/1"));
    b.remove();
    EXPECT_FALSE(fs::is_symlink(tree.path("save/1")));
    EXPECT_EQ(tree.read("outside2/other.txt"), "keep");

    // a profile file that is a link: only the link is removed
    PlayerProfile c;
    ASSERT_TRUE(c.create());
    fs::remove(tree.path("users/1.profile"));
    fs::create_symlink(tree.path("outside/precious.txt"), tree.path("users/1.profile"));
    c.remove();
    EXPECT_FALSE(fs::is_symlink(tree.path("users/1.profile")));
    EXPECT_EQ(tree.read("outside/precious.txt"), "keep");
}
