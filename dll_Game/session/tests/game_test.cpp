// The Game's construction, version identity, installation check, tips and
// sound categories, in a framework of a temporary run tree.
#include "SimFramework.h"

#include "foundation/FileChecksum.h"
#include "foundation/TextBuffer.h"
#include "sound/SilentSoundManager.h"
#include "session/Game.h"
#include "core/GameState.h"
#include "core/VersionInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Starts from an all-zero record, so the path of each file entry is empty and the installation
// table counts as ended at entry 0 until addFile() fills it. The zeroing must come before the tag
// and version are written, or it would wipe them.
VersionInfo record(const char* version) {
    VersionInfo info;
    std::memset(&info, 0, sizeof info);
    std::strcpy(info.tag, "$VERSION$");
    std::snprintf(info.version, sizeof info.version, "%s", version);
    return info;
}

// Writes straight into entry i and leaves the others alone. The index is not checked, so it must
// lie within the table, and an index that is skipped keeps its empty path, which ends the table
// there.
void addFile(VersionInfo& info, int i, const char* path, uint32_t checksum) {
    std::snprintf(info.files[i].path, sizeof info.files[i].path, "%s", path);
    info.files[i].checksum = checksum;
}

class GameTest : public ::testing::Test {
protected:
    // Built anew for each test and destroyed after the test body's locals, so a Game made in a
    // test goes before the framework it registers with.
    SimFramework sim;
};

TEST_F(GameTest, ConstructionClosesTheSlotsAndMakesTheMatchState) {
    VersionInfo info = record(VX_VERSION_TEXT);
    auto game = std::make_unique<Game>(&info);
    EXPECT_EQ(sim.fw().gameFlow, game.get());
    // The cast of a null pointer is null too, so this one check covers both that an engine state
    // was set and that it is a GameState.
    EXPECT_NE(dynamic_cast<GameState*>(sim.fw().engineState), nullptr);
    for (const HostSettings::Slot& s : game->getHostSettings()->slots) {
        EXPECT_EQ(s.status, HostSettings::SLOT_CLOSED);
        // The OR is 0 only if all four fields are 0, whereas a sum could cancel out.
        EXPECT_EQ(s.faction | s.team | s.colour | s.ready, 0);
    }
    EXPECT_EQ(game->getHostSettingsSize(), 476);
    EXPECT_EQ(game->getParticipantInfoSize(), 80);
    EXPECT_EQ(game->getGameOverviewSize(), 156);
    EXPECT_STREQ(game->getVersion(), VX_VERSION_TEXT);
    game.reset();
    EXPECT_EQ(sim.fw().engineState, nullptr) << "the match state goes with the game";
}

// The version string joins the version text and the checksums of the two
// module files; it keeps at most 30 characters.
TEST_F(GameTest, VersionStringOfTheModuleFilesCutAt30) {
    // The files go into bin/ but are summed by bare name, as file names resolve from the tree's
    // bin folder. That is also why InstallationCheck has to write "../files/".
    sim.tree().write("bin/game.so", "the game module");
    sim.tree().write("bin/libEngine.so", "the engine library");
    uint32_t game = getFileChecksum("game.so"), engine = getFileChecksum("libEngine.so");
    // With both checksums at 0 the XOR below would be 0 as well, and the comparison would pass
    // without any file having been read.
    ASSERT_NE(game, 0u);
    ASSERT_NE(engine, 0u);
    char expected[64];
    // The check value is the XOR of the two checksums in lowercase hex without leading zeros. At
    // most this gives 11 + 8 + 1 = 20 characters, so the limit of 30 does not touch it.
    std::snprintf(expected, sizeof expected, " DEMO1.03-[%x]", game ^ engine);
    {
        // The inner block destroys this Game before the second one is made, because each registers
        // itself in the same framework.
        VersionInfo info = record(VX_VERSION_TEXT);
        Game g(&info);
        EXPECT_STREQ(g.getBuildNumber(), expected);
        EXPECT_EQ(g.getDllChecksum(), game);
    }
    // Forty characters of version text fill the 30 places alone, so the result ends after the
    // third "9" and nothing of the checksum part is left.
    const char* forty = "0123456789012345678901234567890123456789";
    VersionInfo info = record(forty);
    Game g(&info);
    EXPECT_EQ(std::string(g.getBuildNumber()), std::string(forty, 30)) << "the check value is cut off";
}

// The table ends at the first empty path; 0 is not checked; a zip file of
// 65,536 bytes or more is summed over its last 65,535 bytes only, whatever
// the case of its extension; "\" separators are read as "/".
TEST_F(GameTest, InstallationCheck) {
    const RunTree& t = sim.tree();
    t.write("files/a.txt", "alpha");
    std::string big(70000, 'x');
    // The letters repeat every 23 bytes, so the content depends on the position. The last 65,535
    // bytes start at byte 4,465 with "d" while the file starts with "a", so a sum over the wrong
    // end gives another value.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i % 23);
    t.write("files/big.zip", big);
    t.write("files/BIG2.ZIP", big);
    // The same tail as a file of its own, without the zip extension, gives the checksum expected
    // for the big archives. The two small files work alike: equal bytes, one of them not a zip.
    t.write("files/tail.bin", big.substr(big.size() - 65535));
    t.write("files/small.zip", "a small archive");
    t.write("files/small.bin", "a small archive");
    uint32_t a = getFileChecksum("../files/a.txt"), tail = getFileChecksum("../files/tail.bin"),
             whole = getFileChecksum("../files/small.bin");

    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas cannot capture anything. The checksums, known
        // only at run time, come in as arguments in the order a, tail, whole.
        void (*fill)(VersionInfo&, uint32_t, uint32_t, uint32_t);
        bool passes;
    };
    const Case cases[] = {
        {"empty table", [](VersionInfo&, uint32_t, uint32_t, uint32_t) {}, true},
        {"matching file",
         [](VersionInfo& v, uint32_t a, uint32_t, uint32_t) { addFile(v, 0, "files\\a.txt", a); }, true},
        {"wrong checksum",
         [](VersionInfo& v, uint32_t a, uint32_t, uint32_t) { addFile(v, 0, "files/a.txt", a + 1); }, false},
        {"missing file", [](VersionInfo& v, uint32_t, uint32_t, uint32_t) { addFile(v, 0, "files/none", 5); },
         false},
        {"checksum 0 skipped even when missing",
         [](VersionInfo& v, uint32_t a, uint32_t, uint32_t) {
             // Entry 0 names a file that does not exist, but a checksum of 0 only skips the entry;
             // unlike an empty path it does not end the table.
             addFile(v, 0, "files/none", 0);
             addFile(v, 1, "files/a.txt", a);
         },
         true},
        {"the table ends at the third entry",
         [](VersionInfo& v, uint32_t a, uint32_t tail, uint32_t) {
             // Entry 2 keeps the empty path from record(). Entry 3 has a wrong checksum on
             // purpose, so the check would fail if it went on past the gap.
             addFile(v, 0, "files/a.txt", a);
             addFile(v, 1, "files/big.zip", tail);
             addFile(v, 3, "files/a.txt", a + 1); // never reached
         },
         true},
        {"a big zip over its tail, in capitals too",
         [](VersionInfo& v, uint32_t, uint32_t tail, uint32_t) {
             addFile(v, 0, "files\\big.zip", tail);
             addFile(v, 1, "files/BIG2.ZIP", tail);
         },
         true},
        {"a small zip whole",
         [](VersionInfo& v, uint32_t, uint32_t, uint32_t whole) { addFile(v, 0, "files/small.zip", whole); },
         true},
    };
    for (const Case& c : cases) {
        // A fresh record for each case, so that no entry of an earlier case stays in the table.
        VersionInfo info = record(VX_VERSION_TEXT);
        c.fill(info, a, tail, whole);
        EXPECT_EQ(Game::checkInstallation(&info), c.passes) << c.name;
    }
    // A path that fills its whole field without an ending zero is read
    // within the field.
    VersionInfo info = record(VX_VERSION_TEXT);
    std::memset(info.files[0].path, 'q', sizeof info.files[0].path);
    // The checksum must not be 0, or the entry would be skipped and the check would pass without
    // using the path.
    info.files[0].checksum = 1;
    EXPECT_FALSE(Game::checkInstallation(&info));
}

TEST_F(GameTest, TipsAreTheLinesThatAreNotBlank) {
    VersionInfo info = record(VX_VERSION_TEXT);
    Game game(&info);
    game.loadTips(); // no file: no tips
    EXPECT_TRUE(game.getTips().empty());
    EXPECT_EQ(game.GetDidYouKnow(), nullptr);

    sim.tree().write("data/texts/did_you_know.txt", "");
    game.loadTips();
    EXPECT_EQ(game.GetDidYouKnow(), nullptr) << "an empty file gives no tips";

    std::string longTip(150, 'w');
    // Puts a space at index 9, 19 and so on up to 149, which makes fifteen words of nine letters
    // and gives the wrapping places to break.
    for (size_t i = 9; i < longTip.size(); i += 10)
        longTip[i] = ' ';
    // Five lines, of which one holds only a tab and a space and one is empty, so three tips
    // remain.
    sim.tree().write("data/texts/did_you_know.txt", "One.\n\t \n\nTwo tips.\n" + longTip + "\n");
    game.loadTips();
    ASSERT_EQ(game.getTips().size(), 3u);
    EXPECT_STREQ(game.getTips()[0]->getLine(0), "One.");
    EXPECT_STREQ(game.getTips()[1]->getLine(0), "Two tips.");
    EXPECT_EQ(game.getTips()[2]->getLineSize(), Game::TIP_WIDTH);
    EXPECT_GT(game.getTips()[2]->getNumLines(), 1) << "a long tip wraps at 70 characters";
    // Which tip comes back is left open; the test asks only that the pointer is one from the list
    // and not a copy.
    TextBuffer* tip = game.GetDidYouKnow();
    ASSERT_NE(tip, nullptr);
    EXPECT_NE(std::find(game.getTips().begin(), game.getTips().end(), tip), game.getTips().end());
}

TEST_F(GameTest, SixSoundCategories) {
    // Not deleted here, since the Game takes it down in its own destruction.
    sim.fw().soundManager = new SilentSoundManager();
    VersionInfo info = record(VX_VERSION_TEXT);
    {
        Game game(&info);
        game.setSoundCategories();
        SoundManager* sound = sim.fw().soundManager;
        ASSERT_EQ(sound->getCategoryCount(), 6);
        // Pairs of id and flag: the id at index i is 1 << i, and the flag is set at indexes 2 and
        // 4 only. Flags are compared as true or false, so any value other than 0 counts as set.
        const int expected[6][2] = {{1, 0}, {2, 0}, {4, 1}, {8, 0}, {16, 1}, {32, 0}};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(sound->getCategory(i)->id, expected[i][0]) << i;
            EXPECT_EQ(sound->getCategory(i)->flag != 0, expected[i][1] != 0) << i;
        }
    }
    // The game flow deleted the sound manager with itself.
    EXPECT_EQ(sim.fw().soundManager, nullptr);
}

} // namespace
