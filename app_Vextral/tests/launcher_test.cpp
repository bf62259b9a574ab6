// The launcher run as the player starts it, in a temporary run tree: the
// updater hand-over before and after the game, the preloaded libraries, the
// game module's entry and its failures. Fixture modules stand in for the
// game and say through the launcher's output what happens, in order.
#include "ChildProcess.h"
#include "RunTree.h"

#include "platform/RegistryStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const KEY = "Software\\Orvanta\\Helmora";

class Launcher : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry of this test and its children lives in the tree.
        config = tree.path("config");
        fs::create_directories(config);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        fs::copy_file(VX_LAUNCHER, tree.path("bin/vextral"));
        tree.write("bin/Tovrel", "#!/bin/sh\necho \"Tovrel started in $PWD\"\n");
        fs::permissions(tree.path("bin/Tovrel"), fs::perms::owner_all);
    }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    // Copies a fixture module into the tree under the name it is loaded by.
    void install(const char* fixture, const std::string& rel) {
        fs::create_directories(fs::path(tree.path(rel)).parent_path());
        fs::copy_file(std::string(VX_LAUNCHER_FIXTURES) + "/" + fixture + ".so", tree.path(rel));
    }
    ChildResult launch(std::vector<std::string> env = {}, const std::string& cwd = "bin") {
        env.push_back("VX_MSGBOX_HEADLESS=1");
        env.push_back("XDG_CONFIG_HOME=" + config);
        return runProgram({tree.path("bin/vextral")}, tree.path(cwd), env);
    }
    void setText(const char* text) {
        ASSERT_TRUE(RegistryStore::createKey(HKEY_CURRENT_USER, KEY));
        ASSERT_TRUE(RegistryStore::setText(HKEY_CURRENT_USER, KEY, "RunTovrel", text));
    }
    void setNumber(uint32_t n) {
        ASSERT_TRUE(RegistryStore::createKey(HKEY_CURRENT_USER, KEY));
        ASSERT_TRUE(RegistryStore::setNumber(HKEY_CURRENT_USER, KEY, "RunTovrel", n));
    }

    RunTree tree;
    std::string config;
};

// Where text stands in the output, npos when it does not.
size_t at(const ChildResult& r, const std::string& text) {
    return r.output.find(text);
}

TEST_F(Launcher, RunsTheEntryWithTheVersionRecordAndUnloadsInReverseOrder) {
    install("record", "bin/game.so");
    install("preload", "bin/drmclien.so");
    install("preload", "bin/devil.so");
    ChildResult r = launch();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    size_t entry = at(r, "entry first=0 magic=999 tag=$VERSION$ version=[ DEMO1.03] table=empty cwd=" +
                             fs::canonical(tree.path("bin")).string() + "\n");
    ASSERT_NE(entry, std::string::npos) << r.output;
    // Loaded in list order before the game, unloaded in reverse after it.
    EXPECT_LT(at(r, "drmclien.so loaded"), at(r, "devil.so loaded"));
    EXPECT_LT(at(r, "devil.so loaded"), entry);
    EXPECT_LT(entry, at(r, "game unloaded"));
    // Unloaded by the launcher: at the process's exit it would go last.
    EXPECT_LT(at(r, "game unloaded"), at(r, "devil.so unloaded"));
    EXPECT_LT(at(r, "devil.so unloaded"), at(r, "drmclien.so unloaded"));
    EXPECT_EQ(at(r, "drmclien.so unloaded"), r.output.rfind("drmclien.so unloaded")) << "unloaded once";
    EXPECT_EQ(at(r, "Tovrel"), std::string::npos);
}

// The flag read before the game: text counts by its decimal number, a
// number when not 0, nothing else.
TEST_F(Launcher, TheUpdaterFlagBeforeTheGameHandsOverWithCodeOne) {
    struct Case {
        const char* text; // null: a number value
        uint32_t number;
        bool set;
    };
    const Case cases[] = {
        {"0", 0, false},     {"abc", 0, false},       {"", 0, false},
        {"2", 0, true},      {" 7 updates", 0, true}, {"-1", 0, false},
        {nullptr, 0, false}, {nullptr, 1, true},      {nullptr, 0xFFFFFFFFu, true},
    };
    install("record", "bin/game.so");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? std::string("text \"") + c.text + "\"" : "number " + std::to_string(c.number));
        if (c.text)
            setText(c.text);
        else
            setNumber(c.number);
        ChildResult r = launch();
        if (c.set) {
            EXPECT_EQ(r.exitCode, 1) << r.output;
            EXPECT_NE(at(r, "Tovrel started in " + fs::canonical(tree.path("bin")).string()),
                      std::string::npos)
                << r.output;
            EXPECT_EQ(at(r, "entry"), std::string::npos) << "the game never runs";
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.output;
            EXPECT_NE(at(r, "entry"), std::string::npos) << r.output;
            EXPECT_EQ(at(r, "Tovrel"), std::string::npos) << r.output;
        }
    }
}

TEST_F(Launcher, NoKeyOrAnotherValueLeavesTheFlagUnset) {
    install("record", "bin/game.so");
    EXPECT_EQ(launch().exitCode, 0);
    ASSERT_TRUE(RegistryStore::createKey(HKEY_CURRENT_USER, KEY));
    ASSERT_TRUE(RegistryStore::setNumber(HKEY_CURRENT_USER, KEY, "RunTovrelNot", 1));
    ChildResult r = launch();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(at(r, "entry"), std::string::npos);
}

// Set while the game runs: the updater starts after the entry returns and
// the module is unloaded, while the preloaded libraries are still loaded.
TEST_F(Launcher, TheFlagSetDuringTheGameStartsTheUpdaterAfterIt) {
    install("record", "bin/game.so");
    install("preload", "bin/devil.so");
    ChildResult r = launch({"VX_FIXTURE_FLAG_IN_GAME=3"});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    size_t entry = at(r, "entry first=0");
    ASSERT_NE(entry, std::string::npos) << r.output;
    EXPECT_LT(entry, at(r, "game unloaded"));
    EXPECT_LT(at(r, "game unloaded"), at(r, "Tovrel started")) << r.output;
    EXPECT_NE(at(r, "Tovrel started"), std::string::npos) << r.output;
    EXPECT_EQ(at(r, "devil.so unloaded"), std::string::npos) << r.output;
}

TEST_F(Launcher, AMissingUpdaterStillEndsWithCodeOne) {
    install("record", "bin/game.so");
    fs::remove(tree.path("bin/Tovrel"));
    setText("1");
    EXPECT_EQ(launch().exitCode, 1);
}

// The module without the entry is unloaded by the launcher itself, before
// it unloads the preloaded libraries: unloaded only at the process's exit it
// would go after them.
TEST_F(Launcher, AModuleWithoutTheEntryIsNamedAndStillUnloaded) {
    install("noexport", "bin/game.so");
    install("preload", "bin/devil.so");
    ChildResult r = launch();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    size_t box = at(r, "[Error] Cannot find game procedure: invalid game.dll");
    ASSERT_NE(box, std::string::npos) << r.output;
    EXPECT_LT(box, at(r, "game unloaded"));
    EXPECT_LT(at(r, "game unloaded"), at(r, "devil.so unloaded")) << r.output;
}

TEST_F(Launcher, AMissingModuleIsNamedAndTheLauncherEndsNormally) {
    ChildResult r = launch();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(at(r, "[Error] Cannot load game.dll"), std::string::npos) << r.output;
}

// Libraries are taken from the launcher's own folder only: one of the
// preloaded names in the folder it was started from never runs.
TEST_F(Launcher, LibrariesComeOnlyFromTheLaunchersOwnFolder) {
    install("record", "bin/game.so");
    install("preload", "downloads/devil.so");
    install("noexport", "downloads/game.so");
    ChildResult r = launch({}, "downloads");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(at(r, "entry first=0 magic=999"), std::string::npos) << r.output;
    EXPECT_EQ(at(r, "devil.so"), std::string::npos) << r.output;
}

} // namespace
