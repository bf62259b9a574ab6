// Party files: the optional lines, the team rule, writing with and without
// comments; the party table's slots and fixed-team counts; the crafted
// worlds that used to write past the slot and team tables; the authored
// worlds loaded in full.
#include "WorldFixture.h"

#include "core/VersionInfo.h"
#include "foundation/File.h"
#include "script/EnumElement.h"
#include "core/TParty.h"
#include "session/Game.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// Helpers that take a party through real files of the simulated tree instead of calling the parser
// on a string, so the file name, the line count and the message texts are tested along with the
// values. Party files for read and written live under bin, whole worlds under worlds/w.
class PartyTest : public WorldFixture {
protected:
    // Reads the text as a party file.
    bool read(const std::string& text, Party& p, bool show = false) {
        // The tree names the file bin/p.party while File opens plain p.party, because bin is the
        // working folder. Messages therefore begin with p.party, and paths to a world start with
        // ../worlds.
        sim.tree().write("bin/p.party", text);
        File f;
        // A file that does not open and a text that does not parse both give false. Pass show as
        // true when the test looks for the message afterwards.
        return f.open("p.party", File::READ, File::TEXT) && p.load(&f, show);
    }
    // Saves the party and hands back the file's text, or an empty string if the file could not be
    // opened for writing. The static counter gives each call its own file, out1.party, out2.party
    // and so on, so two saved forms can be compared side by side.
    std::string written(const Party& p, bool comments) {
        static int n = 0;
        std::string name = "out" + std::to_string(++n) + ".party";
        {
            // The inner block destroys the File before the tree reads the text back. Without it
            // the read could meet a file still open for writing.
            File f;
            if (!f.open(name.c_str(), File::WRITE, File::TEXT))
                return "";
            p.save(&f, comments);
        }
        return sim.tree().read("bin/" + name);
    }
    // Writes the definition of world w, which the tests then load by that name. The slot count
    // given here is only what the file says; loading with ENUMERATIONS replaces it by the number
    // of slots the parties take.
    void writeWorld(int numSlots) {
        sim.tree().write("worlds/w/def.txt", "version 1\nfreeId 1\nmusic \"\"\nbackground \"\"\ntitle \"t\"\n"
                                             "author \"a\"\ndescription \"d\"\nnumSlots " +
                                                 std::to_string(numSlots) + "\n");
    }
    // Takes the name without its extension. A world without a parties.ids still loads the files of
    // this folder, but a test that indexes parties by number writes the ids first to fix the
    // order.
    void writeParty(const std::string& name, const PartyText& p) {
        sim.tree().write("worlds/w/parties/" + name + ".party", p.text());
    }
};

// Each row pairs the lines put into the file with the values expected after the load. A row that
// leaves a line out shows which value stands in for it.
TEST_F(PartyTest, OptionalLinesAndTheTeamRule) {
    struct Case {
        PartyText text;
        int ordinal, team, blood, genes;
        const char* image;
    } cases[] = {
        {{}, 4, -1, 1000, 0, "trader"},                            // the team is not fixed
        {{0, "F", 1, false}, 0, -1, 1000, 0, "trader"},            // no ordinal line
        {{0, "F", 1, true, 1, 3}, 4, 3, 1000, 0, "trader"},        // a fixed team
        {{0, "F", 1, true, 2, 3}, 4, -1, 1000, 0, "trader"},       // a unique team
        {{0, "F", 1, true, 0, 0, true}, 4, -1, 2500, 2, "trader"}, // the blood section
        {{0, "F", 1, true, 0, 0, true, "raiders"}, 4, -1, 2500, 2, "raiders"},
        {{0, "F", 1, true, 0, 0, false, "raiders"}, 4, -1, 1000, 0, "raiders"}, // image without blood
        {{0, "F", 1, true, 0, 0, false, "a_much_longer_image_name"}, 4, -1, 1000, 0, "a_much_longer_i"},
    };
    for (const Case& c : cases) {
        Party p;
        // The defaults go in before the load, since a file without the blood section leaves blood
        // at 1000 and maintenance at 14, the values setDefault gave.
        p.setDefault();
        ASSERT_TRUE(read(c.text.text(), p)) << c.text.text();
        EXPECT_EQ(p.type, 0);
        EXPECT_TRUE(p.hasDisplayName);
        EXPECT_EQ(p.aiType, 2);
        EXPECT_EQ(p.color, 3);
        EXPECT_EQ(p.ordinal, c.ordinal) << c.text.text();
        // The team survives only under constraint 1. Team 3 with constraint 1 stays 3, while team
        // 3 with constraint 2 and team 0 with constraint 0 both read as -1.
        EXPECT_EQ(p.team, c.team) << c.text.text();
        EXPECT_EQ(p.blood, c.blood);
        EXPECT_EQ(p.maintenance, c.blood == 1000 ? 14 : 16);
        EXPECT_EQ(p.genePool.getSize(), c.genes);
        // The blood section brings everything at once: 2500 blood, maintenance 16, two genes in
        // the pool and one blueprint. Without it both gene lists stay empty.
        EXPECT_EQ(p.blueprints.getSize(), c.genes ? 1 : 0);
        // The image name is cut, not refused, when it is too long: of the 24 characters of the
        // last row the first 15 are kept.
        EXPECT_STREQ(p.displayImage, c.image);
        EXPECT_FALSE(p.attitudeImprovable);
    }
    Party p;
    PartyText empty;
    empty.name = "";
    // The displayName line is present here but holds an empty string. That is valid input, and it
    // clears hasDisplayName instead of failing the load.
    ASSERT_TRUE(read(empty.text(), p));
    EXPECT_FALSE(p.hasDisplayName);
}

// Takes one required line out at a time and expects the load to fail, then ends a file inside its
// gene pool, then renames a key. Lines that may be left out, such as ordinal, are not in the list.
TEST_F(PartyTest, MissingOrWrongLinesFail) {
    std::string full = PartyText{}.text();
    const char* lines[] = {"type",     "displayName", "isDiplomat", "slotConstraint",
                           "required", "aiType",      "team",       "attitudeDegradable"};
    for (const char* key : lines) {
        std::string text = full;
        // The space after the key keeps team from matching at teamConstraint.
        size_t at = text.find(std::string(key) + " ");
        ASSERT_NE(at, std::string::npos) << key;
        // Erases the line together with its newline, so no blank line stays behind. For "type 0"
        // at position 0 the newline is at 6 and 7 characters go.
        text.erase(at, text.find('\n', at) - at + 1);
        Party p;
        EXPECT_FALSE(read(text, p)) << key;
    }
    PartyText blood;
    blood.bloodSection = true;
    std::string cut = blood.text();
    cut = cut.substr(0, cut.find("gene a Armor")); // the gene pool ends early
    Party p;
    EXPECT_FALSE(read(cut, p));
    boxes().clear();
    std::string renamed = full;
    renamed.replace(renamed.find("aiType"), 6, "aiKind");
    // This is the one load here that shows its message. The fields come in a fixed order, so a
    // wrong key is told with both the name expected at that place and the name found.
    EXPECT_FALSE(read(renamed, p, true));
    EXPECT_TRUE(shown("Error loading field: expected aiType, found aiKind"));
}

// Every number of a party file has the range of the table it indexes or of
// the economy it starts: one outside is refused with the file, line and
// value (never wrapped, cut or kept for a silently different match); the
// limits themselves read.
TEST_F(PartyTest, NumbersOutsideTheirRangesAreRefused) {
    // The blood section is switched on because the blood and maintenance rows need a line to
    // replace.
    PartyText blood;
    blood.bloodSection = true;
    const std::string full = blood.text();
    // The large values are chosen to look harmless once narrowed: 4294967297 is 2^32 + 1 and would
    // become team 1 in 32 bits, and 256 would become 0 in a byte. Both must be refused before any
    // narrowing. A word such as lots is refused in the same terms as a number out of range. Rows
    // that should read carry no message.
    struct Case {
        const char* line; // replaces the line of that name
        const char* value;
        bool ok;
        const char* message;
    } cases[] = {
        {"type", "3", false, "p.party(1): type 3 is outside 0..2"},
        {"type", "-1", false, "type -1 is outside 0..2"},
        {"slotConstraint", "4", false, "p.party(4): slotConstraint 4 is outside 0..3"},
        {"ordinal", "256", false, "ordinal 256 is outside 0..255"},
        {"aiType", "4", false, "aiType 4 is outside 0..3"},
        {"startPosConstraint", "3", false, "startPosConstraint 3 is outside 0..2"},
        {"startPos", "256", false, "startPos 256 is outside -1..255"},
        {"startPos", "-2", false, "startPos -2 is outside -1..255"},
        {"factionConstraint", "-1", false, "factionConstraint -1 is outside 0..2"},
        {"faction", "30", false, "faction 30 is outside -1..29"},
        {"faction", "-2147483648", false, "faction -2147483648 is outside -1..29"},
        {"colorConstraint", "3", false, "colorConstraint 3 is outside 0..2"},
        {"color", "100", false, "color 100 is outside 0..99"},
        {"color", "-1", false, "color -1 is outside 0..99"},
        {"teamConstraint", "3", false, "teamConstraint 3 is outside 0..2"},
        {"team", "256", false, "team 256 is outside -1..255"},
        {"team", "4294967297", false, "team 4294967297 is outside -1..255"},
        {"attitude", "2", false, "attitude 2 is outside 0..1"},
        {"blood", "-1", false, "p.party(19): blood -1 is outside 0..10000000"},
        {"blood", "10000001", false, "blood 10000001 is outside 0..10000000"},
        {"blood", "99999999999", false, "blood 99999999999 is outside 0..10000000"},
        {"blood", "lots", false, "blood lots is outside 0..10000000"},
        {"maintenance", "-14", false, "maintenance -14 is outside 0..1000000"},
        {"maintenance", "1000001", false, "maintenance 1000001 is outside 0..1000000"},
        // The limits read.
        {"type", "2", true, nullptr},
        {"ordinal", "255", true, nullptr},
        {"startPos", "-1", true, nullptr},
        {"startPos", "255", true, nullptr},
        {"faction", "29", true, nullptr},
        {"color", "99", true, nullptr},
        {"team", "255", true, nullptr},
        {"blood", "10000000", true, nullptr},
        {"blood", "0", true, nullptr},
        {"maintenance", "1000000", true, nullptr},
    };
    for (const Case& c : cases) {
        // The newline put in front lets the first line be found like the others, as newline, key,
        // space. The newline pins the key to the start of a line, and the space keeps startPos
        // apart from startPosConstraint.
        std::string text = "\n" + full;
        const std::size_t at = text.find(std::string("\n") + c.line + " ");
        ASSERT_NE(at, std::string::npos) << c.line;
        // The search starts one past at, because at is itself a newline and would be found again.
        const std::size_t end = text.find('\n', at + 1);
        // Only the text between the two newlines is replaced. With type in front, at is 0 and the
        // new text starts at 1, so the number of lines stays the same.
        text.replace(at + 1, end - at - 1, std::string(c.line) + " " + c.value);
        text.erase(0, 1);
        // Messages pile up across loads. Without clearing them, a row could pass on the message of
        // the row before, and the rows that expect silence would fail.
        boxes().clear();
        Party p;
        EXPECT_EQ(read(text, p, true), c.ok) << c.line << " " << c.value;
        if (c.message) {
            // The failure text adds the first message shown, and asks for empty first because
            // there may be none to index.
            EXPECT_TRUE(shown(c.message)) << c.message << (boxes().empty() ? "" : "; shown: " + boxes()[0]);
        } else {
            EXPECT_TRUE(boxes().empty()) << c.line << " " << c.value;
        }
    }
}

// A world whose party holds a number outside its range gives that party no
// slot and no team: the refused value takes no part in the match.
TEST_F(PartyTest, APartyWithAHostileNumberTakesNoPart) {
    writeWorld(2);
    // The ids pin hostile to number 0 and fine to number 1, so the checks below can look up the
    // refused party directly.
    sim.tree().write("worlds/w/ids/parties.ids", "0 hostile\n1 fine\n");
    // Type 0 with a fixed team would take a slot and a team count if it were read, so the absence
    // of both comes from the refused number alone.
    std::string text = PartyText(0, "F", 1, true, 1, 3).text();
    text.replace(text.find("team 3"), 6, "team 9999");
    sim.tree().write("worlds/w/parties/hostile.party", text);
    writeParty("fine", PartyText(0, "G", 1, true, 1, 2));
    boxes().clear();
    ASSERT_TRUE(world().load("w", WorldDef::ENUMERATIONS, true));
    EXPECT_EQ(world().parties[0].type, Party::UNUSED);
    // The definition said 2 slots, yet the count is 1: only the fine party took one. The load as a
    // whole still succeeds.
    EXPECT_EQ(world().numSlots, 1);
    EXPECT_TRUE(shown("team 9999 is outside -1..255"));
    // All teams are checked, not just team 3. Cut to a byte, 9999 would be 15 (9999 - 39 * 256), a
    // team that can be counted, so a wrapped value would show up here.
    for (int t = 0; t < WorldDef::MAX_TEAMS; ++t)
        EXPECT_EQ(world().fixedTeamCounts[t], t == 2 ? 1 : 0) << t;
}

// Every line carries its comment after a tab when asked, blood and
// maintenance none; both forms read back to the same party.
TEST_F(PartyTest, SavedWithAndWithoutCommentsReadsBack) {
    // Constraint 1 is needed for team 5 to survive the first load; under any other constraint used
    // in these tests the value would be -1 before it was ever saved.
    PartyText t;
    t.bloodSection = true;
    t.teamConstraint = 1;
    t.team = 5;
    t.image = "raiders";
    Party p;
    ASSERT_TRUE(read(t.text(), p));
    std::string with = written(p, true);
    std::string without = written(p, false);
    EXPECT_NE(with.find("\t// 0 = SHOWN, 1 = HIDDEN\n"), std::string::npos) << with;
    EXPECT_NE(with.find("\t// declares war if attacked?\n"), std::string::npos);
    EXPECT_NE(with.find("displayImage              \"raiders\"\t// a string containing Party image name"),
              std::string::npos)
        << with;
    // Values are padded to five characters, so 2500 is followed by one space and the ordinal 4 by
    // four. Blood has the padding but goes straight to the newline, even when comments are asked
    // for.
    EXPECT_NE(with.find("blood                     2500 \n"), std::string::npos) << "no comment on blood";
    EXPECT_NE(with.find("ordinal                   4    \t// for sorting displayed slots"),
              std::string::npos);
    EXPECT_EQ(without.find("//"), std::string::npos) << without;
    // The blueprints come first, then the gene pool.
    EXPECT_LT(without.find("a Speed 1"), without.find("a Invasion 2"));
    // Reading the commented form as well proves that the reader skips what follows the tab. Each
    // form is read into a new party, so nothing can carry over from the other.
    for (const std::string& text : {with, without}) {
        Party back;
        ASSERT_TRUE(read(text, back)) << text;
        EXPECT_STREQ(back.displayName, p.displayName);
        EXPECT_EQ(back.team, 5);
        EXPECT_EQ(back.ordinal, 4);
        EXPECT_EQ(back.slotConstraint, p.slotConstraint);
        EXPECT_EQ(back.attitudeDegradable, p.attitudeDegradable);
        EXPECT_EQ(back.blood, 2500);
        EXPECT_TRUE(back.genePool == p.genePool);
        EXPECT_TRUE(back.blueprints == p.blueprints);
        EXPECT_STREQ(back.displayImage, "raiders");
    }
}

// A party has two starting states. A new one is unused, closed and has no blood, so a table entry
// without a file takes no part; setDefault turns it into one that can be played.
TEST_F(PartyTest, NewAndDefaultParties) {
    Party fresh;
    EXPECT_EQ(fresh.type, Party::UNUSED);
    EXPECT_EQ(fresh.slotConstraint, Party::CLOSED);
    EXPECT_EQ(fresh.startPosConstraint, 1);
    EXPECT_EQ(fresh.attitude, 1);
    EXPECT_TRUE(fresh.attitudeImprovable && fresh.attitudeDegradable);
    EXPECT_STREQ(fresh.displayImage, "trader");
    EXPECT_EQ(fresh.blood, 0);
    // The same object is reused, so setDefault has to overwrite what the constructor chose:
    // attitude goes from 1 to 0, blood from 0 to 1000.
    fresh.setDefault();
    EXPECT_TRUE(fresh.isDiplomat);
    EXPECT_EQ(fresh.slotConstraint, Party::CHANGABLE);
    EXPECT_EQ(fresh.startPos, -1);
    EXPECT_EQ(fresh.faction, -1);
    EXPECT_EQ(fresh.team, -1);
    EXPECT_EQ(fresh.aiType, 1);
    EXPECT_EQ(fresh.factionConstraint, 1);
    EXPECT_EQ(fresh.teamConstraint, Party::TEAM_UNIQUE);
    EXPECT_EQ(fresh.attitude, 0);
    EXPECT_EQ(fresh.blood, 1000);
    EXPECT_EQ(fresh.maintenance, 14);
}

// Shown parties take the slots in load order; open parties with a fixed
// team count into it. The description's first line is read too.
TEST_F(PartyTest, SlotsAndFixedTeamsFromTheParties) {
    // The 9 is deliberately not the number of slots the four parties take, so the 2 expected below
    // can only come from counting them.
    writeWorld(9);
    sim.tree().write("worlds/w/ids/parties.ids", "0 alpha\n1 beta\n2 gamma\n3 delta\n");
    writeParty("alpha", PartyText{0, "A", 1, true, 1, 2});
    writeParty("beta", PartyText{1, "B", 2, true, 1, 2});  // hidden and closed: no slot, no count
    writeParty("gamma", PartyText{0, "C", 2, true, 1, 2}); // shown but closed: a slot, no count
    writeParty("delta", PartyText{1, "D", 3, true, 1, 7}); // hidden computer: no slot, counted
    sim.tree().write("worlds/w/texts/party_descriptions/alpha.txt", "First of all\nnot read\n");
    ASSERT_TRUE(world().load("w", WorldDef::ENUMERATIONS, true));
    EXPECT_EQ(world().numSlots, 2);
    // Slots hold party numbers, not copies of the parties. Alpha is party 0 in slot 0; beta is
    // skipped, so gamma, party 2, moves up into slot 1.
    EXPECT_EQ(world().slotParties[0], 0);
    EXPECT_EQ(world().slotParties[1], 2);
    // Alpha, beta and gamma all name team 2, but the two closed ones are left out, which gives 1.
    EXPECT_EQ(world().fixedTeamCounts[2], 1);
    EXPECT_EQ(world().fixedTeamCounts[7], 1);
    EXPECT_STREQ(world().getSlotParty(1)->displayName, "C");
    // The first slot past the count answers null, so callers have to test the result before using
    // it.
    EXPECT_EQ(world().getSlotParty(2), nullptr);
    EXPECT_STREQ(world().parties[0].description.getLine(0), "First of all");
    // Beta has no description file. That leaves the text empty and, as the last check of this test
    // confirms, shows no message.
    EXPECT_EQ(world().parties[1].description.getNumLines(), 0);
    EXPECT_EQ(world().parties[4].type, Party::UNUSED);
    // The party type's elements are the files.
    Type* type = Type::getType(TParty::ID);
    // Asserted rather than expected, because the next line indexes element 3.
    ASSERT_EQ(type->elements.getSize(), 4);
    EXPECT_STREQ(type->elements[3].name, "delta");
    EXPECT_EQ(type->externTable, world().getPartyTable());
    // Reloading starts the counts again.
    ASSERT_TRUE(world().load("w", WorldDef::ENUMERATIONS, true));
    // Were the counts carried over from the first load, there would be 4 slots and 2 parties in
    // team 2.
    EXPECT_EQ(world().numSlots, 2);
    EXPECT_EQ(world().fixedTeamCounts[2], 1);
    EXPECT_TRUE(boxes().empty());
}

// A party file that does not read leaves its party unused.
TEST_F(PartyTest, ABrokenPartyFileTakesNoPart) {
    // There is no parties.ids here, so the test does not rely on which number each file gets. It
    // counts the unused entries instead: 256 less the one good party is 255.
    writeWorld(1);
    writeParty("good", PartyText{});
    sim.tree().write("worlds/w/parties/bad.party", "type 0\n");
    ASSERT_TRUE(world().load("w", WorldDef::ENUMERATIONS, false));
    EXPECT_EQ(world().numSlots, 1);
    int unused = 0;
    for (const Party& p : world().parties)
        unused += p.type == Party::UNUSED;
    EXPECT_EQ(unused, 255);
    char message[PartyTable::MESSAGE_SIZE] = "";
    // check tries a single file and reports through the caller's buffer, which must hold
    // MESSAGE_SIZE characters. The path is seen from bin, hence the two dots.
    EXPECT_FALSE(world().getPartyTable()->check("../worlds/w/parties/bad.party", message));
    // The three ways to fail differ in their words: a missing line gives this general text, a
    // number out of range gives the reader's own message, and a missing file gives its path.
    EXPECT_STREQ(message, "unknown error loading party");
    // A number outside its range is told with the reader's own words.
    std::string wide = PartyText{}.text();
    wide.replace(wide.find("aiType 2"), 8, "aiType 99");
    sim.tree().write("worlds/w/parties/wide.party", wide);
    EXPECT_FALSE(world().getPartyTable()->check("../worlds/w/parties/wide.party", message));
    EXPECT_STREQ(message, "../worlds/w/parties/wide.party(7): aiType 99 is outside 0..3");
    EXPECT_FALSE(world().getPartyTable()->check("../worlds/w/parties/none.party", message));
    EXPECT_STREQ(message, "can't load file ../worlds/w/parties/none.party");
    EXPECT_TRUE(world().getPartyTable()->check("../worlds/w/parties/good.party", message));
    // Removing a party puts its entry back to unused, whichever of the two files held number 0.
    world().getPartyTable()->remove(0);
    EXPECT_EQ(world().parties[0].type, Party::UNUSED);
}

// Seventeen shown parties: the first sixteen take the slots, the last is
// told it gets none. Teams above 15 are not counted. Before, both wrote
// past their tables.
TEST_F(PartyTest, SlotsAndTeamsStayInsideTheirTables) {
    writeWorld(0);
    std::string ids;
    for (int i = 0; i < 17; ++i) {
        // Counting from 100 gives all names three digits, p100 to p116, so their order by name and
        // by number is the same.
        std::string name = "p" + std::to_string(100 + i);
        ids += std::to_string(i) + " " + name + "\n";
        // The first sixteen parties take teams 0 to 15, one each. The last gets 200, which a party
        // file may hold (up to 255) but which lies past the team counts.
        writeParty(name, PartyText{0, name, 1, true, 1, i == 16 ? 200 : i});
    }
    sim.tree().write("worlds/w/ids/parties.ids", ids);
    ASSERT_TRUE(world().load("w", WorldDef::ENUMERATIONS, true));
    EXPECT_EQ(world().numSlots, 16);
    EXPECT_EQ(world().slotParties[15], 15);
    // Running out of slots is told to the user but does not fail the load, and the slots already
    // given stay as they are.
    EXPECT_TRUE(shown("Party p116: a world has at most 16 slots, this party gets none"));
    for (int t = 0; t < 16; ++t)
        EXPECT_EQ(world().fixedTeamCounts[t], 1) << t;
    EXPECT_EQ(world().parties[16].team, 200) << "the party keeps its team, only the count skips it";
}

// Party numbers come from the world's ids: one beyond the 256 parties is
// refused rather than read past the table.
TEST_F(PartyTest, PartyNumbersBeyondTheTableAreRefused) {
    writeWorld(0);
    sim.tree().write("worlds/w/ids/parties.ids", "0 first\n300 far\n");
    writeParty("first", PartyText{});
    writeParty("far", PartyText{});
    ASSERT_TRUE(world().load("w", WorldDef::ENUMERATIONS, true));
    // Party far is left out entirely and takes no slot, while the world still loads with the first
    // party.
    EXPECT_EQ(world().numSlots, 1);
    EXPECT_TRUE(shown("Party far: a world holds at most 256 parties"));
}

// A party name that leads out of the world's folder is a missing file,
// under the world and as a path by itself.
TEST_F(PartyTest, PartyNamesOutsideTheWorldAreMissing) {
    // The table is used directly here, without loading a world, so the folder it builds its paths
    // from has to be set by hand.
    setWorldFolder("../worlds/w");
    // Both files are complete and readable, placed where the names would lead. From
    // worlds/w/parties, ../../secret is worlds/secret.party; from bin, ../secret is secret.party.
    // A load that followed either name would succeed and fail the test.
    sim.tree().write("worlds/secret.party", PartyText{}.text());
    sim.tree().write("secret.party", PartyText{}.text());
    Type* type = Type::getType(TParty::ID);
    // Emptied first, so that the indexes used below belong to these four names. The last one uses
    // backslashes, which must count as separators too.
    type->elements.clear();
    for (const char* name : {"../../secret", "../secret", "/etc/secret", "sub\\..\\..\\secret"})
        type->addElementToEnumeration(-1, name, EnumElement::WORLD, "party");
    for (int i = 0; i < type->elements.getSize(); ++i)
        EXPECT_FALSE(world().getPartyTable()->load(i, EnumElement::WORLD)) << type->elements[i].name;
    EXPECT_EQ(world().numSlots, 0);
}

// The authored worlds load whole in every mode.
TEST_F(PartyTest, TheAuthoredWorldsLoadInEveryMode) {
    copyAuthoredData();
    for (const char* name : {"first", "crossing"})
        for (int mode = 1; mode <= WorldDef::ALL; ++mode) {
            // Each mode gets a new world, so nothing left by an earlier mode can stand in for
            // something this mode did not load.
            auto w = std::make_unique<WorldDef>();
            EXPECT_TRUE(w->load(name, mode, true)) << name << " " << mode;
        }
    EXPECT_TRUE(boxes().empty()) << (boxes().empty() ? "" : boxes().front());
    ASSERT_TRUE(world().load("first", WorldDef::ALL, true));
    EXPECT_STREQ(world().title, "First Light");
    EXPECT_STREQ(world().music, "first");
    EXPECT_FALSE(world().hidden);
    EXPECT_EQ(world().numSlots, 1) << "a single-player world";
    const Party& human = *world().getSlotParty(0);
    EXPECT_STREQ(human.displayName, "Wardens of the Rim");
    EXPECT_NE(human.description.getNumLines(), 0);
    EXPECT_EQ(world().fixedTeamCounts[0], 1);
    EXPECT_EQ(world().parties[1].type, Party::HIDDEN);
    EXPECT_EQ(world().parties[1].aiType, 2) << "the trader";
    EXPECT_EQ(world().parties[2].attitude, 0) << "the raiders are hostile";
    EXPECT_EQ(world().parties[2].genePool.getSize(), 2);
    EXPECT_EQ(world().numStartPositions, 3);
    EXPECT_TRUE(world().startPositions[1].hasSubstituteSet());
    ASSERT_EQ(world().getNumFactions(), 2);
    EXPECT_STREQ(world().getFactionName(0), "wardens");
    EXPECT_TRUE(world().isFactionLocal(0));
    EXPECT_STREQ(world().getFactionName(1), "drifters");
    EXPECT_GT(world().getInitialGenePool(0)->getSize(), 0);
    EXPECT_GT(world().getInitialGeneBlueprints(1)->getSize(), 0);
    // Loads over the world already held. The slot count goes from 1 to 3, so nothing of the first
    // world is added in.
    ASSERT_TRUE(world().load("crossing", WorldDef::ALL, true));
    EXPECT_EQ(world().numSlots, 3) << "a world for the multiplayer list";
    EXPECT_EQ(world().getSlotParty(2)->ordinal, 2);
}

TEST_F(PartyTest, TheGameAnswersThePartyOfASlot) {
    copyAuthoredData();
    VersionInfo info;
    std::memset(&info, 0, sizeof info);
    // Game brings its own state, so the fixture's one has to go first. The framework's pointer is
    // cleared before the delete, so it does not point at freed memory, and state is set to null so
    // that a later delete of it does nothing.
    sim.fw().engineState = nullptr;
    delete state;
    state = nullptr;
    Game game(&info);
    // Taken after Game is built, so this is the state Game made. Loading the world into it is what
    // game.getParty then answers from.
    GameState* match = GameState::current();
    ASSERT_NE(match, nullptr);
    match->initAppStart();
    ASSERT_TRUE(match->worldDef->load("crossing", WorldDef::ALL, false));
    ASSERT_NE(game.getParty(1), nullptr);
    EXPECT_STREQ(game.getParty(1)->displayName, "Eastern Lane");
    // The crossing world has three slots, 0 to 2, so 3 is the first one past the end. It and a
    // negative slot both give null.
    EXPECT_EQ(game.getParty(3), nullptr);
    EXPECT_EQ(game.getParty(-1), nullptr);
}

} // namespace
