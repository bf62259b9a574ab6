// Genes and DNA: the gene's text form read and written, its values, copies
// and order; the DNA's file form, copies, queries and edits.
#include "SimFramework.h"

#include "foundation/File.h"
#include "core/GameState.h"
#include "core/Attribute.h"
#include "core/DNA.h"
#include "core/Gene.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// These tests check single genes and then lists of them, using the built-in ability names without
// loading a weapon or modifier table. The fixture links a GameState into the framework first,
// because new genes take their ids from it, and unlinks it at the end. Text forms are tested in
// both directions: lines and files are read, written and read again, and the results are compared
// with the starting values. The helpers loadDna() and saved() go through real files in the
// fixture's tree.
class GeneTest : public ::testing::Test {
protected:
    GeneTest() { sim.fw().engineState = &state; }
    ~GeneTest() override { sim.fw().engineState = nullptr; }

    // The counter gives each call a file of its own. The file is written under bin/ and opened by
    // its bare name, as bin is the working directory. A file that cannot be opened and a list that
    // does not load both give false.
    bool loadDna(DNA& dna, const std::string& text) {
        static int n = 0;
        std::string name = "dna" + std::to_string(++n) + ".txt";
        sim.tree().write("bin/" + name, text);
        File f;
        return f.open(name.c_str(), File::READ, File::TEXT) && dna.load(&f);
    }
    std::string saved(const DNA& dna, int indent) {
        static int n = 0;
        std::string name = "out" + std::to_string(++n) + ".txt";
        {
            // The file has to be closed before its text is read back, hence the inner block.
            File f;
            f.open(name.c_str(), File::WRITE, File::TEXT);
            dna.save(&f, indent);
        }
        return sim.tree().read("bin/" + name);
    }

    // The destructor's body clears the engineState pointer before either member is destroyed, so
    // the framework never holds the address of a dead state.
    SimFramework sim;
    GameState state;
};

TEST_F(GeneTest, AbilityNamesAndTypeLetters) {
    const char* names[] = {"Speed", "Perception", "Stealth", "Invasion", "Harvesting", "Armor"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(Attribute::getName(ATTRIBUTE_ABILITY, i), names[i]);
        EXPECT_EQ(Attribute::getIndex(ATTRIBUTE_ABILITY, names[i]), i);
    }
    EXPECT_EQ(Attribute::getAbilityIndex("HARVESTING"), 4);
    // The name of the counting constant is not an ability, so it must not be found.
    EXPECT_EQ(Attribute::getAbilityIndex("MAX_ABILITIES"), -1);
    EXPECT_EQ(Attribute::getIndex(ATTRIBUTE_WEAPON, "laser"), -1);
    EXPECT_EQ(Attribute::getIndex(7, "Speed"), -1);
    EXPECT_EQ(Attribute::getName(ATTRIBUTE_MODIFIER, 0), nullptr);
    // Types and letters beyond the known ones are not refused but fall to the last kind: type 9
    // gives 'm' and the letter 'x' gives 2.
    EXPECT_EQ(Attribute::getCharFromType(0), 'a');
    EXPECT_EQ(Attribute::getCharFromType(1), 'w');
    EXPECT_EQ(Attribute::getCharFromType(9), 'm');
    EXPECT_EQ(Attribute::getTypeFromChar('w'), 1);
    EXPECT_EQ(Attribute::getTypeFromChar('x'), 2);
}

TEST_F(GeneTest, TextFormRead) {
    // A minus sign in the text marks an item and is not kept in the level: "Armor -2" gives level
    // 2 with the item flag set. The limit of 1000000 is itself still allowed, with either sign.
    struct Case {
        const char* line;
        bool ok;
        int index;
        float level;
        bool item;
    } cases[] = {
        {"gene  a Speed 3", true, 0, 3, false},
        {"GENE A speed 3", true, 0, 3, false},
        {"\tgene 0 Armor -2", true, 5, 2, true},
        {"gene x Stealth 1", true, 2, 1, false}, // an unknown type word keeps the type
        {"gene a Harvesting 1000000", true, 4, 1000000.0f, false},
        {"gene a Harvesting -1000000", true, 4, 1000000.0f, true},
        // Past the level limit a gene is refused, never cut to the limit.
        {"gene a Harvesting 1000001", false, 0, 0, false},
        {"gene a Harvesting -1000001", false, 0, 0, false},
        {"gene a Harvesting 99999999999", false, 0, 0, false},
        {"gene a Harvesting many", false, 0, 0, false},
        {"gene w Laser 1", false, 0, 0, false}, // no weapon is known
        {"gene m Shield 1", false, 0, 0, false},
        {"gen a Speed 1", false, 0, 0, false},
        {"gene a Speed", false, 0, 0, false},
        {"gene a", false, 0, 0, false},
        {"gene a Flying 1", false, 0, 0, false},
        {"", false, 0, 0, false},
    };
    for (const Case& c : cases) {
        Gene g;
        // Set to something other than STABLE beforehand, to show that load() resets the state even
        // for a line it then refuses.
        g.state = Gene::GHOST;
        EXPECT_EQ(g.load(c.line), c.ok) << c.line;
        EXPECT_EQ(g.state, Gene::STABLE);
        // After a refusal only the state is defined for the caller, so the other fields are not
        // compared.
        if (!c.ok)
            continue;
        EXPECT_EQ(g.type, ATTRIBUTE_ABILITY) << c.line;
        EXPECT_EQ(g.index, c.index) << c.line;
        EXPECT_FLOAT_EQ(g.level, c.level) << c.line;
        EXPECT_FLOAT_EQ(g.currentLevel, c.level);
        EXPECT_EQ(g.isItemFlag, c.item) << c.line;
    }
    Gene g;
    EXPECT_FALSE(g.load(static_cast<const char*>(nullptr)));
}

// "gene", two blanks, the type letter, name and level padded to 20, then
// two empty fields; every written gene reads back.
TEST_F(GeneTest, TextFormWrittenAndReadBack) {
    Gene g(ATTRIBUTE_ABILITY, Attribute::SPEED, 3);
    char text[Gene::TEXT_SIZE];
    g.save(text);
    // The width of 20 counts the type letter as well: "a Speed 3" has 9 characters, so 11 blanks
    // follow, then a separator, an empty field of 20 and a last separator.
    EXPECT_EQ(std::string(text), "gene  a Speed 3" + std::string(11, ' ') + " " + std::string(20, ' ') + " ");
    Gene item(ATTRIBUTE_ABILITY, Attribute::ARMOR, -2);
    item.save(text);
    EXPECT_EQ(std::string(text).substr(0, 15), "gene  a Armor 2") << "only weapon items keep the minus";
    for (int i = 0; i < Attribute::MAX_ABILITIES; ++i) {
        // The level differs from the index for every ability, so a mix-up of the two fields would
        // show.
        Gene a(ATTRIBUTE_ABILITY, i, i + 1);
        a.save(text);
        Gene back;
        ASSERT_TRUE(back.load(text)) << text;
        EXPECT_TRUE(back.equalTo(&a));
    }
    g.toString(text);
    EXPECT_STREQ(text, "(Speed 3)");
}

TEST_F(GeneTest, ValuesCopiesAndOrder) {
    Gene three(ATTRIBUTE_ABILITY, Attribute::STEALTH, 3);
    EXPECT_FLOAT_EQ(three.cloningDuration, 15.0f);
    EXPECT_FLOAT_EQ(three.calcCloningDuration(), 15.0f);
    // Level 3 gives 3 * 300 = 900, and the duration above is 3 * 5 = 15. A level below zero counts
    // as 0 and never gives a negative price.
    EXPECT_EQ(three.calcValueInBlood(), 900);
    EXPECT_FALSE(three.isItem());
    Gene negative;
    negative.level = -1;
    EXPECT_EQ(negative.calcValueInBlood(), 0);

    // Puts the gene in the middle of a change, because that is where copying and assigning differ:
    // the copy is stable at level 3, the assigned gene stays LEAVING.
    three.state = Gene::LEAVING;
    three.currentLevel = 1.5f;
    Gene copy(three);
    EXPECT_NE(copy.id, three.id) << "a copy has a new id";
    EXPECT_EQ(copy.state, Gene::STABLE);
    EXPECT_FLOAT_EQ(copy.currentLevel, 3.0f);
    Gene assigned;
    assigned = three;
    EXPECT_EQ(assigned.id, three.id) << "assignment copies every field";
    EXPECT_EQ(assigned.state, Gene::LEAVING);
    // The count of references belongs to the object and is not taken over, since nobody holds the
    // assigned gene yet.
    EXPECT_EQ(assigned.getRefCount(), 0);
    assigned.clear();
    // A cleared gene has the index 1 and not 0, so the index alone cannot tell whether a gene is
    // empty.
    EXPECT_EQ(assigned.index, 1);
    EXPECT_FLOAT_EQ(assigned.level, 0.0f);

    Gene speed1(ATTRIBUTE_ABILITY, Attribute::SPEED, 1), speed2(ATTRIBUTE_ABILITY, Attribute::SPEED, 2);
    Gene armor1(ATTRIBUTE_ABILITY, Attribute::ARMOR, 1);
    // The index decides before the level: Speed 2 comes before Armor 1.
    EXPECT_TRUE(speed1 < speed2);
    EXPECT_TRUE(speed2 < armor1);
    EXPECT_FALSE(speed1 < speed1);
    Gene half(ATTRIBUTE_ABILITY, Attribute::SPEED, 1);
    half.level = 1.5f;
    // The comparison depends on its sides. With 1.5 on the right it is cut to 1 and matches; with
    // 1.5 on the left it is compared with 1 as it stands and does not.
    EXPECT_TRUE(speed1 == half) << "the other's level is truncated";
    EXPECT_FALSE(half == speed1);
    EXPECT_TRUE(speed1.equalTo(0, 0, 1));
    EXPECT_NE(speed1.id, speed2.id);
    EXPECT_GT(state.nextGeneId, 1);
}

TEST_F(GeneTest, DnaFileForm) {
    DNA dna;
    ASSERT_TRUE(loadDna(dna, "3\ngene a Speed 1\ngene a Armor 2\ngene a Speed 4\n"));
    ASSERT_EQ(dna.getSize(), 3);
    EXPECT_EQ(dna.findMaxLevel(), 4);
    EXPECT_EQ(dna.findMaxLevel(ATTRIBUTE_ABILITY, Attribute::ARMOR), 2);
    EXPECT_EQ(dna.findMaxLevel(ATTRIBUTE_ABILITY, Attribute::STEALTH), 0);
    // The second argument is the number of tabs before the count and before each gene line;
    // reading skips them again.
    std::string text = saved(dna, 2);
    EXPECT_EQ(text.substr(0, 3), "\t\t3");
    EXPECT_NE(text.find("\n\t\tgene  a Armor 2"), std::string::npos);
    DNA back;
    ASSERT_TRUE(loadDna(back, text));
    EXPECT_TRUE(back == dna);

    DNA small(2);
    EXPECT_TRUE(loadDna(small, "3\ngene a Speed 1\ngene a Armor 2\ngene a Speed 4\n"))
        << "the rest is dropped";
    EXPECT_EQ(small.getSize(), 2);

    // The second value is the number of genes left in the list after the failure: whatever was
    // read before the fault stays.
    struct Case {
        const char* text;
        int kept;
    } broken[] = {
        {"2\ngene a Speed 1\ngene w Laser 2\n", 1}, // a line that does not read ends the load
        {"4\ngene a Speed 1\n", 1},                 // more than the file holds
        {"-1\n", 0},
        {"many\n", 0},
        {"", 0},
    };
    for (const Case& c : broken) {
        DNA d;
        EXPECT_FALSE(loadDna(d, c.text)) << c.text;
        EXPECT_EQ(d.getSize(), c.kept) << c.text;
    }
}

TEST_F(GeneTest, DnaCopiesQueriesAndEdits) {
    DNA a;
    // The plain pointer is kept to compare identities later. It remains usable after the gene
    // leaves the list a, because the list named shared still refers to it by then.
    Gene* speed = new Gene(ATTRIBUTE_ABILITY, Attribute::SPEED, 2);
    a.addGene(speed);
    a.addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::SPEED, 2));
    a.addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::ARMOR, 1));
    EXPECT_FALSE(a.addGene(nullptr));
    EXPECT_EQ(a.countGenes(ATTRIBUTE_ABILITY, Attribute::SPEED, 2), 2);
    EXPECT_EQ(a.countGenes(speed), 2);
    EXPECT_EQ(a.getGeneById(speed->id), speed);
    EXPECT_EQ(a.findGeneById(-5), -1);
    EXPECT_EQ(a.getGene(ATTRIBUTE_ABILITY, Attribute::ARMOR, 1), a.getGene(2));
    EXPECT_EQ(a.calcValueInBlood(), 1500);
    // The levels are 2 + 2 + 1 = 5, giving 5 * 5 = 25 here and 5 * 300 = 1500 above.
    EXPECT_FLOAT_EQ(a.calcCloningDuration(), 25.0f);

    DNA copy(a);
    ASSERT_EQ(copy.getSize(), 3);
    EXPECT_NE(copy.getGene(0), speed) << "a copy holds new genes";
    EXPECT_NE(copy.getGene(0)->id, speed->id);
    EXPECT_TRUE(copy.getGene(2)->equalTo(a.getGene(2)));
    DNA shared;
    shared = a;
    EXPECT_EQ(shared.getGene(0), speed) << "assignment shares them";
    EXPECT_EQ(speed->getRefCount(), 2);

    DNA full(1);
    full.addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::SPEED, 1));
    // A gene on the stack will do here because the full list refuses it and so does not hold on to
    // it.
    Gene spare(ATTRIBUTE_ABILITY, Attribute::SPEED, 1);
    EXPECT_FALSE(full.addGene(&spare));
    EXPECT_FALSE(full.hasRoom());

    // {A, A} equals {A, B}: two matching pairs for a count of two.
    DNA aa, ab;
    aa.addGene(new Gene(ATTRIBUTE_ABILITY, 0, 1));
    aa.addGene(new Gene(ATTRIBUTE_ABILITY, 0, 1));
    ab.addGene(new Gene(ATTRIBUTE_ABILITY, 0, 1));
    ab.addGene(new Gene(ATTRIBUTE_ABILITY, 3, 1));
    EXPECT_TRUE(aa == ab);

    DNA armorOnly;
    armorOnly.addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::ARMOR, 1));
    // The argument only describes what to remove: its gene is another object than the one in a,
    // and armorOnly keeps its own gene for the checks below.
    EXPECT_EQ(a.remove(&armorOnly), 1);
    EXPECT_FALSE(a.contains(armorOnly.getGene(0)));
    a.removeGeneById(speed->id);
    EXPECT_EQ(a.getSize(), 1);
    EXPECT_EQ(a.getGeneById(speed->id), nullptr);
    EXPECT_EQ(shared.getSize(), 3) << "the shared list is its own";
    // set() replaces the content, so the remaining Speed gene is gone and the size is 1 rather
    // than 2.
    a.set(&armorOnly);
    ASSERT_EQ(a.getSize(), 1);
    EXPECT_TRUE(a.contains(armorOnly.getGene(0)));
    a.clear();
    EXPECT_EQ(a.getSize(), 0);
}

} // namespace
