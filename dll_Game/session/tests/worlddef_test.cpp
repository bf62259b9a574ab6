// World definitions: "def.txt" in each load mode, start positions, the hidden
// flag, broken files, factions and their precedence, a new world, saving,
// and the crafted worlds that used to write past the definition's tables.
#include "WorldFixture.h"

#include "core/DNA.h"

#include <string>

namespace {

// The header takes eight lines, with "numSlots" on the eighth. That is why later messages name
// def.txt(8) for the slots and def.txt(10) for a start position that follows a "numStartPositions"
// line.
std::string header(int numSlots, const std::string& title = "Test world") {
    return "version 3\nfreeId 1200\nmusic \"theme\"\nbackground \"first\"\ntitle \"" + title +
           "\"\nauthor \"Ada\"\ndescription \"A world for tests\"\nnumSlots " + std::to_string(numSlots) +
           "\n";
}

// One position without a substitute set and one with "outpost", so both forms of the line are
// read. The number of decimals matters for the second: SaveReadsBack looks for the same figures in
// the saved text.
const char* const STARTS =
    "\nnumStartPositions 2\n"
    "startPos 0  1.00 2.00 3.00   1.000000 0.000000 0.000000 0.000000   500\n"
    "startPos 1  -4.00 0.00 9.50   0.707107 0.000000 0.707107 0.000000   750 outpost\n";

class WorldDefTest : public WorldFixture {
protected:
    void writeWorld(const std::string& def) { sim.tree().write("worlds/w/def.txt", def); }
    void writeParty(const std::string& name, const PartyText& p) {
        sim.tree().write("worlds/w/parties/" + name + ".party", p.text());
    }
    // The folder counts from the root of the test tree, so this makes both a world's own factions
    // and the shared ones under "data/factions". FactionPrecedenceAndSkippedFolders relies on the
    // fixed numbers: maintenance 12, one gene, two blueprints and a highest level of 3.
    void writeFaction(const std::string& folder, int blood) {
        sim.tree().write(folder + "/starting_resources.txt",
                         "blood " + std::to_string(blood) +
                             "\nmaintenance 12\ngenePool 1\ngene a Speed 2\n"
                             "blueprints 2\ngene a Armor 1\ngene a Stealth 3\n");
    }
};

// Each bit reads its part; the header's "numSlots" stands until the parties
// decide the slots.
TEST_F(WorldDefTest, EachLoadModeReadsItsPart) {
    // The header announces 5 slots but two party files exist, so the slot count tells whether the
    // parties were read: 5 without them, 2 with them.
    writeWorld(header(5) + STARTS + "\nhidden yes\n");
    writeParty("a", PartyText{});
    writeParty("b", PartyText{});
    writeFaction("worlds/w/factions/own", 900);
    // The modes are bits: 2 adds the faction, 4 the start positions and 8 the parties, and 15 is
    // all of them together. The header's values are expected in each case, even where bit 1 is not
    // set.
    struct Case {
        int mode;
        int slots, starts, factions;
    } cases[] = {{1, 5, 0, 0}, {2, 5, 0, 1}, {4, 5, 2, 0}, {8, 2, 0, 0}, {15, 2, 2, 1}};
    for (const Case& c : cases) {
        // A new definition for each mode, so counts left from the case before cannot pass for ones
        // just read.
        auto w = std::make_unique<WorldDef>();
        ASSERT_TRUE(w->load("w", c.mode, true)) << c.mode;
        EXPECT_TRUE(w->loaded);
        EXPECT_EQ(w->version, 3);
        EXPECT_EQ(w->freeId, 1200);
        EXPECT_STREQ(w->title, "Test world");
        EXPECT_STREQ(w->background, "first");
        EXPECT_EQ(w->numSlots, c.slots) << c.mode;
        EXPECT_EQ(w->numStartPositions, c.starts) << c.mode;
        EXPECT_EQ(w->getNumFactions(), c.factions) << c.mode;
        EXPECT_TRUE(w->hidden) << "the hidden line is found after the parts not read, too";
        EXPECT_EQ(worldFolder(), "../worlds/menu") << "the world folder is set back";
    }
    EXPECT_TRUE(boxes().empty());
}

TEST_F(WorldDefTest, StartPositionsWithAndWithoutASubstituteSet) {
    writeWorld(header(0) + STARTS);
    ASSERT_TRUE(world().load("w", WorldDef::START_POSITIONS, true));
    ASSERT_EQ(world().numStartPositions, 2);
    const StartPosition& a = world().startPositions[0];
    const StartPosition& b = world().startPositions[1];
    EXPECT_EQ(a.index, 0);
    EXPECT_FLOAT_EQ(a.position[2], 3.0f);
    EXPECT_EQ(a.bloodAmount, 500);
    EXPECT_FALSE(a.hasSubstituteSet());
    EXPECT_FLOAT_EQ(b.position[0], -4.0f);
    // The file gives the turn in the order w, x, y, z: the second line's 0.707107 0 0.707107 0
    // puts the equal values in w and y.
    EXPECT_FLOAT_EQ(b.orientation.w, 0.707107f);
    EXPECT_FLOAT_EQ(b.orientation.y, 0.707107f);
    EXPECT_EQ(b.bloodAmount, 750);
    EXPECT_STREQ(b.substituteSet, "outpost");
}

// A start position line that does not read fails the load, and says so.
TEST_F(WorldDefTest, BrokenStartPositionLinesFailTheLoad) {
    const char* lines[] = {
        "startPos 0 1 2 3 1 0 0 0\n",             // no blood
        "startPoint 0 1 2 3 1 0 0 0 500\n",       // another word
        "startPos zero 1 2 3 1 0 0 0 500\n",      // index not a number
        "startPos 0 1 two 3 1 0 0 0 500\n",       // position not a number
        "startPos 0 1 2 3 1 0 0\n",               // short orientation
        "startPos 0 1 2 3 1 0 0 0 lots outpost\n" // blood not a number
    };
    for (const char* line : lines) {
        // Messages pile up over the loads, so without this the box of an earlier line would
        // satisfy the check for this one.
        boxes().clear();
        writeWorld(header(0) + "numStartPositions 1\n" + line);
        EXPECT_FALSE(world().load("w", WorldDef::START_POSITIONS, true)) << line;
        EXPECT_FALSE(world().loaded);
        EXPECT_FALSE(boxes().empty()) << line;
        EXPECT_EQ(worldFolder(), "../worlds/menu");
    }
    writeWorld(header(0) + "numStartPositions 2\n" + "startPos 0 1 2 3 1 0 0 0 500\n");
    EXPECT_FALSE(world().load("w", WorldDef::START_POSITIONS, false)) << "fewer lines than announced";
}

// A start position's numbers in their ranges: the index one of the table's,
// a finite place and turn within the coordinate limit, a blood amount a
// party may start with. Outside, the load error names the file, line and value.
TEST_F(WorldDefTest, StartPositionNumbersOutsideTheirRangesAreRefused) {
    // The cases stand on both sides of the limits: index 256 fails and 255 loads, blood 10000001
    // fails and 10000000 loads. 4294967297 is 2^32 + 1, which would turn into 1 if cut to 32 bits,
    // and 1e39 is beyond what a float can hold. A bad orientation gives the general message with
    // the position's number, not the value.
    struct Case {
        const char* line;
        const char* message; // null: read
    } cases[] = {
        {"startPos 256 1 2 3 1 0 0 0 500\n", "def.txt(10): startPos 256 is outside 0..255"},
        {"startPos -1 1 2 3 1 0 0 0 500\n", "startPos -1 is outside 0..255"},
        {"startPos 0 1e8 2 3 1 0 0 0 500\n", "def.txt(10): position 1e8 is outside -1e+07..1e+07"},
        {"startPos 0 1 nan 3 1 0 0 0 500\n", "position nan is outside"},
        {"startPos 0 1 2 -inf 1 0 0 0 500\n", "position -inf is outside"},
        {"startPos 0 1 2 3 nan 0 0 0 500\n", "Error loading start position 0"},
        {"startPos 0 1 2 3 1 0 1e39 0 500\n", "Error loading start position 0"},
        {"startPos 0 1 2 3 1 0 0 0 -1\n", "def.txt(10): blood -1 is outside 0..10000000"},
        {"startPos 0 1 2 3 1 0 0 0 4294967297\n", "blood 4294967297 is outside 0..10000000"},
        {"startPos 0 1 2 3 1 0 0 0 10000001 outpost\n", "blood 10000001 is outside 0..10000000"},
        {"startPos 255 -1e7 0 1e7 1 0 0 0 10000000\n", nullptr},
    };
    for (const Case& c : cases) {
        boxes().clear();
        writeWorld(header(0) + "numStartPositions 1\n" + c.line);
        // The expected result comes from the message: a case with null must load, and must show no
        // box either.
        EXPECT_EQ(world().load("w", WorldDef::START_POSITIONS, true), c.message == nullptr) << c.line;
        if (c.message) {
            EXPECT_TRUE(shown(c.message)) << c.message << (boxes().empty() ? "" : "; shown: " + boxes()[0]);
        } else {
            EXPECT_TRUE(boxes().empty()) << c.line;
        }
    }
}

// A faction's starting blood and maintenance in the ranges a party's have;
// a faction outside them is left out (factions are read without messages)
// and its line named in the log.
TEST_F(WorldDefTest, FactionNumbersOutsideTheirRangesLeaveTheFactionOut) {
    writeWorld(header(1));
    // Each of the first five sets breaks one number: blood below 0, blood too large, maintenance
    // one above 1000000, a negative gene count, and a gene level too high. The last stands exactly
    // on the upper limits of blood and maintenance, so f5 is the one that must stay.
    const char* resources[] = {"blood -5\nmaintenance 12\ngenePool 0\nblueprints 0\n",
                               "blood 99999999999\nmaintenance 12\ngenePool 0\nblueprints 0\n",
                               "blood 10\nmaintenance 1000001\ngenePool 0\nblueprints 0\n",
                               "blood 10\nmaintenance 12\ngenePool -1\nblueprints 0\n",
                               "blood 10\nmaintenance 12\ngenePool 1\ngene a Speed 9999999\nblueprints 0\n",
                               "blood 10000000\nmaintenance 1000000\ngenePool 0\nblueprints 0\n"};
    for (int i = 0; i < 6; ++i)
        sim.tree().write("worlds/w/factions/f" + std::to_string(i) + "/starting_resources.txt", resources[i]);
    ASSERT_TRUE(world().load("w", WorldDef::FACTIONS, true));
    // Counts the world's own factions alone, so a shared faction in the list would not upset the
    // result.
    int own = 0;
    for (int i = 0; i < world().getNumFactions(); ++i)
        if (world().isFactionLocal(i)) {
            ++own;
            EXPECT_STREQ(world().getFactionName(i), "f5");
            EXPECT_EQ(world().getInitialBloodAmount(i), 10000000);
        }
    EXPECT_EQ(own, 1);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(WorldDefTest, HiddenInEachForm) {
    // The word and its value are read whatever their case. A missing line or value means not
    // hidden, the later of two lines wins, and words after "yes" are ignored.
    struct Case {
        const char* tail;
        bool hidden;
    } cases[] = {{"hidden yes\n", true},
                 {"HIDDEN Yes\n", true},
                 {"hidden no\n", false},
                 {"hidden\n", false},
                 {"", false},
                 {"hidden yes\nhidden no\n", false},
                 {"hidden yes extra\n", true}};
    for (const Case& c : cases) {
        writeWorld(header(1) + STARTS + c.tail);
        ASSERT_TRUE(world().load("w", WorldDef::ALL, false)) << c.tail;
        EXPECT_EQ(world().hidden, c.hidden) << c.tail;
    }
}

// A missing or malformed "def.txt": false, the world folder as it was, and
// with messages on the name that was expected.
TEST_F(WorldDefTest, MissingOrMalformedDefinitions) {
    // A world that is not there fails without a box even with messages on, unlike the malformed
    // ones below.
    EXPECT_FALSE(world().load("nowhere", WorldDef::ALL, true));
    EXPECT_TRUE(boxes().empty());
    // A null message means that just the failure is checked, not its text. In the two cases that
    // replace a digit, rfind picks the last 1 in the header, which is the slot count; searching
    // from the front would hit "freeId 1200" instead.
    struct Case {
        std::string def;
        const char* message;
    } cases[] = {
        {"version 1\nfredId 2\n", "Load error: Error loading field: expected freeId, found fredId"},
        {"version 1\nfreeId 2\nmusic theme\n", nullptr}, // a text without quotes
        {"version 1\nfreeId 2\n", nullptr},              // ends early
        {header(17), "def.txt(8): numSlots 17 is outside 0..16"},
        {header(-1), "def.txt(8): numSlots -1 is outside 0..16"},
        // Past the int's range: refused with the value as written, never its
        // low bits (4294967297 once read as 1).
        {header(1).replace(header(1).rfind('1'), 1, "4294967297"), "numSlots 4294967297 is outside 0..16"},
        {header(1).replace(header(1).rfind('1'), 1, "99999999999"), "numSlots 99999999999 is outside 0..16"},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        writeWorld(c.def);
        boxes().clear();
        EXPECT_FALSE(world().load("w", WorldDef::ALL, true)) << c.def;
        EXPECT_FALSE(world().loaded);
        EXPECT_EQ(worldFolder(), "../worlds/menu");
        if (c.message) {
            EXPECT_TRUE(shown(c.message)) << c.message;
        }
        // The same text is loaded again with messages off, so the boxes of the first load have to
        // go before the count means anything.
        boxes().clear();
        EXPECT_FALSE(world().load("w", WorldDef::ALL, false));
        EXPECT_TRUE(boxes().empty()) << "no messages when they are off";
    }
}

// A world's folder name from a list or a network peer names only a folder
// under "../worlds".
TEST_F(WorldDefTest, WorldNamesOutsideTheWorldsFolderAreMissing) {
    // These files lie where ".." and "w/sub" would lead if they were followed. A false for those
    // two therefore comes from the name being refused, not from a file that is missing.
    sim.tree().write("def.txt", header(1));
    sim.tree().write("worlds/w/sub/def.txt", header(1));
    for (const char* name : {"..", "../..", "w/sub", "/tmp", "", "w\\sub"})
        EXPECT_FALSE(world().load(name, WorldDef::HEADER, true)) << name;
    EXPECT_FALSE(world().load(nullptr, WorldDef::HEADER, true));
    // Followed from "worlds", this name would write "escaped/def.txt" at the root of the tree, so
    // the test looks there as well as at the result.
    EXPECT_FALSE(world().save("../escaped"));
    EXPECT_FALSE(sim.tree().exists("escaped/def.txt"));
}

// Texts longer than their fields are cut to them.
TEST_F(WorldDefTest, LongTextsAreCutToTheirFields) {
    // Too long a text is no error: 150 letters come back as 99 and 80 as 49, and the load still
    // succeeds. Comparing whole strings also shows that the cut text is properly ended.
    std::string longTitle(150, 't');
    writeWorld(header(1, longTitle));
    ASSERT_TRUE(world().load("w", WorldDef::HEADER, false));
    EXPECT_EQ(std::string(world().title), std::string(99, 't'));
    std::string longSet(80, 's');
    writeWorld(header(1) + "numStartPositions 1\nstartPos 0 1 2 3 1 0 0 0 500 " + longSet + "\n");
    ASSERT_TRUE(world().load("w", WorldDef::START_POSITIONS, false));
    EXPECT_EQ(std::string(world().startPositions[0].substituteSet), std::string(49, 's'));
}

// More start positions than the table holds fail the load; before, they
// were read past its end.
TEST_F(WorldDefTest, MoreThan256StartPositionsAreRefused) {
    // All 257 lines are really there, so the load cannot fail for want of lines. The last one's
    // index, 256, is out of range too, but the message expected below shows that the count is
    // refused first.
    std::string starts;
    for (int i = 0; i < 257; ++i)
        starts += "startPos " + std::to_string(i) + " 0 0 0 1 0 0 0 100\n";
    writeWorld(header(0) + "numStartPositions 257\n" + starts);
    EXPECT_FALSE(world().load("w", WorldDef::START_POSITIONS, true));
    EXPECT_TRUE(shown("numStartPositions 257 is outside 0..256"));
    writeWorld(header(0) + "numStartPositions -3\n");
    EXPECT_FALSE(world().load("w", WorldDef::START_POSITIONS, false));
    // 256 is the table's size, and fits.
    starts.clear();
    for (int i = 0; i < 256; ++i)
        starts += "startPos " + std::to_string(i) + " 0 0 0 1 0 0 0 100\n";
    writeWorld(header(0) + "numStartPositions 256\n" + starts);
    ASSERT_TRUE(world().load("w", WorldDef::START_POSITIONS, false));
    EXPECT_EQ(world().startPositions[255].index, 255);
}

// The world's own factions come first and shadow shared ones of the same
// name; folders without the resources file, "cvs", ".svn" and plain files
// are skipped.
TEST_F(WorldDefTest, FactionPrecedenceAndSkippedFolders) {
    writeWorld(header(1));
    writeFaction("worlds/w/factions/Drifters", 700);
    writeFaction("worlds/w/factions/cvs", 1);
    writeFaction("worlds/w/factions/.svn", 1);
    sim.tree().write("worlds/w/factions/empty/readme.txt", "no resources here\n");
    sim.tree().write("worlds/w/factions/notes.txt", "a file, not a faction\n");
    // Announces three genes and lists none, so reading it fails and the faction is left out, while
    // the load as a whole still succeeds.
    sim.tree().write("worlds/w/factions/broken/starting_resources.txt",
                     "blood 10\nmaintenance 2\ngenePool 3\n");
    // Differs from the world's "Drifters" in case alone and is still shadowed, so names are
    // compared without case. The blood amounts, 700 and 2000, tell which of the two was kept.
    writeFaction("data/factions/drifters", 2000);
    writeFaction("data/factions/nomads", 1500);
    ASSERT_TRUE(world().load("w", WorldDef::FACTIONS, true));
    ASSERT_EQ(world().getNumFactions(), 2);
    EXPECT_STREQ(world().getFactionName(0), "Drifters");
    EXPECT_TRUE(world().isFactionLocal(0));
    EXPECT_EQ(world().getInitialBloodAmount(0), 700) << "the world's own version";
    EXPECT_EQ(world().getFactionIndex("DRIFTERS"), 0);
    EXPECT_STREQ(world().getFactionName(1), "nomads");
    EXPECT_FALSE(world().isFactionLocal(1));
    EXPECT_EQ(world().getStartMaintenanceLimit(1), 12);
    ASSERT_EQ(world().getInitialGenePool(1)->getSize(), 1);
    EXPECT_EQ(world().getInitialGenePool(1)->getGene(0)->index, int(Attribute::SPEED));
    EXPECT_EQ(world().getInitialGeneBlueprints(1)->getSize(), 2);
    EXPECT_EQ(world().getInitialGeneBlueprints(1)->findMaxLevel(), 3);
    // -1 is also what getFactionIndex gives for a name it does not find, so looking up that
    // result's name yields "random".
    EXPECT_STREQ(world().getFactionName(-1), "random");
    EXPECT_EQ(world().getFactionIndex("cvs"), -1);
    EXPECT_EQ(world().getFactionIndex("unknown"), -1);
}

TEST_F(WorldDefTest, AtMost30Factions) {
    writeWorld(header(1));
    // Numbering from 100 gives the names equally many digits, so their order as text is their
    // order as numbers; with plain numbers "own10" would come before "own2". The 20 own factions
    // then take places 0 to 19, and shared100 to shared109 take 20 to 29.
    for (int i = 0; i < 20; ++i)
        writeFaction("worlds/w/factions/own" + std::to_string(100 + i), i);
    for (int i = 0; i < 20; ++i)
        writeFaction("data/factions/shared" + std::to_string(100 + i), i);
    ASSERT_TRUE(world().load("w", WorldDef::FACTIONS, false));
    EXPECT_EQ(world().getNumFactions(), 30);
    int local = 0;
    for (int i = 0; i < 30; ++i)
        local += world().isFactionLocal(i);
    EXPECT_EQ(local, 20) << "all of the world's own, then shared ones up to 30";
    EXPECT_STREQ(world().getFactionName(19), "own119") << "in the order of their names";
    EXPECT_STREQ(world().getFactionName(29), "shared109");
    // A second load starts the count again.
    ASSERT_TRUE(world().load("w", WorldDef::FACTIONS, false));
    EXPECT_EQ(world().getNumFactions(), 30);
}

TEST_F(WorldDefTest, InitDefaultMakesAnEmptyWorldWithTheSharedFactions) {
    writeFaction("data/factions/nomads", 1500);
    // A world with slots and start positions is loaded first, so the checks below show that
    // initDefault replaces old contents rather than filling an empty definition. This world has no
    // factions of its own, which leaves the shared one.
    writeWorld(header(3) + STARTS);
    ASSERT_TRUE(world().load("w", WorldDef::ALL, false));
    world().initDefault("New world");
    EXPECT_TRUE(world().loaded);
    EXPECT_EQ(world().version, 0);
    EXPECT_EQ(world().freeId, 1000);
    EXPECT_STREQ(world().music, "");
    EXPECT_STREQ(world().background, "");
    EXPECT_STREQ(world().title, "New world");
    EXPECT_STREQ(world().author, "Nobody");
    EXPECT_STREQ(world().description, "");
    EXPECT_EQ(world().numStartPositions, 0);
    EXPECT_EQ(world().numSlots, 0);
    EXPECT_EQ(world().getNumFactions(), 1);
    EXPECT_FALSE(world().isFactionLocal(0));
    for (const Party& p : world().parties) {
        EXPECT_EQ(p.type, Party::UNUSED);
        EXPECT_EQ(p.blood, 1000);
        EXPECT_EQ(p.teamConstraint, Party::TEAM_UNIQUE);
    }
    world().clear();
    EXPECT_FALSE(world().loaded);
}

// What save writes reads back: header, start positions, hidden.
TEST_F(WorldDefTest, SaveReadsBack) {
    writeWorld(header(2) + STARTS + "hidden yes\n");
    // The parties are not loaded, so the slot count to be saved is the header's 2.
    ASSERT_TRUE(world().load("w", WorldDef::HEADER | WorldDef::START_POSITIONS, false));
    ASSERT_TRUE(world().save("copy"));
    std::string text = sim.tree().read("worlds/copy/def.txt");
    // Saving pads the index to three places and writes positions with two decimals and the
    // orientation with six, so this exact text holds the format and not just the values.
    EXPECT_NE(text.find("startPos   1  -4.00 0.00 9.50   0.707107 0.000000 0.707107 0.000000   750 outpost"),
              std::string::npos)
        << text;
    // Reads the copy into a second definition, so the values compared come from the saved file and
    // not from what world() still holds.
    auto back = std::make_unique<WorldDef>();
    ASSERT_TRUE(back->load("copy", WorldDef::HEADER | WorldDef::START_POSITIONS, true));
    EXPECT_EQ(back->version, 3);
    EXPECT_STREQ(back->music, "theme");
    EXPECT_STREQ(back->description, "A world for tests");
    EXPECT_EQ(back->numSlots, 2);
    EXPECT_EQ(back->numStartPositions, 2);
    EXPECT_STREQ(back->startPositions[1].substituteSet, "outpost");
    EXPECT_TRUE(back->hidden);
}

} // namespace
