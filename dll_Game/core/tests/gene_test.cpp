// Genes: the text form both ways, the weights, copies, comparisons and the
// choice between two genes for one slot.
#include "GeneticsFixture.h"

#include "foundation/File.h"
#include "core/Gene.h"

#include <cstring>
#include <string>

namespace {

// Checks how a gene is read from and written to a text line, what its level costs in time and
// blood, how it gets its id, and how two genes compare. The fixture writes the weapon files before
// it loads the attribute tables, because the tests look weapons up by name and need the index from
// those tables. Genes also draw on shared state: the match counter supplies the id and the
// framework's tick count the creation tick. A test that adds weapon files has to load the tables
// again.
class GeneRecordTest : public GeneticsFixture {
protected:
    GeneRecordTest() {
        writeArsenal();
        loadTables();
    }
    int weapon(const char* name) { return Attribute::getWeaponIndex(name); }
};

// The fields after reads matter only when reads is true. The level is a magnitude; a minus sign in
// the line shows up in item instead.
struct LineCase {
    const char* line;
    bool reads;
    int type;
    const char* name;
    float level;
    bool item;
};

TEST_F(GeneRecordTest, ReadsEachTypeTokenInAnyCase) {
    const LineCase cases[] = {
        {"gene a Speed 3", true, 0, "Speed", 3, false},
        {"GENE A harvesting 2", true, 0, "Harvesting", 2, false},
        {"gene 0 Armor 1", true, 0, "Armor", 1, false},
        {"gene w laser 4", true, 1, "laser", 4, false},
        {"gene W LASER 1", true, 1, "laser", 1, false},
        {"gene 1 mortar -2", true, 1, "mortar", 2, true},
        {"gene m burn 5", true, 2, "burn", 5, false},
        {"gene 2 burn 1", true, 2, "burn", 1, false},
        {"\tgene\ta\tStealth\t6", true, 0, "Stealth", 6, false},
        {"gene x Speed 3", true, 0, "Speed", 3, false}, // unknown token: the type stays ability
        {"gen a Speed 3", false, 0, nullptr, 0, false},
        {"gene a Speed", false, 0, nullptr, 0, false},
        {"gene a", false, 0, nullptr, 0, false},
        {"gene a MAX_ABILITIES 3", false, 0, nullptr, 0, false},
        {"gene w Speed 3", false, 0, nullptr, 0, false},
        {"gene m laser 3", false, 0, nullptr, 0, false},
        {"", false, 0, nullptr, 0, false},
    };
    for (const LineCase& c : cases) {
        Gene g;
        EXPECT_EQ(g.load(c.line), c.reads) << c.line;
        if (!c.reads)
            continue;
        EXPECT_EQ(g.type, c.type) << c.line;
        // The name is looked up in the table, so it has the table's spelling and not the line's:
        // LASER in the line comes back as laser.
        EXPECT_STREQ(Attribute::getName(g.type, g.index), c.name) << c.line;
        EXPECT_EQ(g.level, c.level) << c.line;
        EXPECT_EQ(g.currentLevel, c.level) << c.line;
        EXPECT_EQ(g.isItemFlag, c.item) << c.line;
        // The duration follows the magnitude, so mortar -2 takes 5 * 2 = 10 and not -10.
        EXPECT_EQ(g.cloningDuration, 5.0f * c.level) << c.line;
        EXPECT_EQ(g.state, Gene::STABLE);
    }
    Gene none;
    // The cast picks the text overload: load also takes a File pointer, and a bare nullptr would
    // fit both.
    EXPECT_FALSE(none.load(static_cast<const char*>(nullptr)));
}

TEST_F(GeneRecordTest, WritesTheLineWithItsPaddingAndReadsItBack) {
    Gene speed(ATTRIBUTE_ABILITY, Attribute::SPEED, 3);
    char text[Gene::TEXT_SIZE];
    speed.save(text);
    EXPECT_EQ(std::string(text), "gene  a Speed 3" + std::string(11, ' ') + std::string(22, ' '));
    // the minus sign only for a weapon that is an item
    Gene mortar(ATTRIBUTE_WEAPON, weapon("mortar"), -2);
    mortar.save(text);
    EXPECT_EQ(std::string(text).substr(0, 27), "gene  w mortar -2          ");
    Gene back;
    ASSERT_TRUE(back.load(text));
    EXPECT_TRUE(back.isItemFlag);
    EXPECT_EQ(back.level, 2);
    Gene laser(ATTRIBUTE_WEAPON, weapon("laser"), -2);
    laser.save(text);
    EXPECT_EQ(std::string(text).substr(0, 20), "gene  w laser 2     ");
    laser.toString(text);
    EXPECT_STREQ(text, "(laser 2)");

    {
        // The block ends the writer's life before the file is read back. The path starts from a
        // directory beside data, so it names the same file as data/out_genes.txt in the tree.
        File out("../data/out_genes.txt", File::WRITE, File::TEXT);
        speed.save(&out, 2);
    }
    EXPECT_EQ(sim.tree().read("data/out_genes.txt").substr(0, 14), "\t\tgene  a Spee");
    File in("../data/out_genes.txt", File::READ, File::TEXT);
    Gene read;
    ASSERT_TRUE(read.load(&in));
    EXPECT_TRUE(read == speed);
}

TEST_F(GeneRecordTest, WeightsGiveCloningTimeAndBlood) {
    EXPECT_EQ(Gene::HP_WEIGHT, 50);
    EXPECT_EQ(Gene::TIME_WEIGHT, 5);
    EXPECT_EQ(Gene::VALUE_IN_BLOOD, 300);
    EXPECT_FLOAT_EQ(Gene::PRODUCTION_TIME, 0.2f);
    Gene armor(ATTRIBUTE_ABILITY, Attribute::ARMOR, 3);
    EXPECT_EQ(armor.calcCloningDuration(), 15.0f);
    // Three levels at 300 each give 900. A level below zero is worth 0, not a negative amount.
    EXPECT_EQ(armor.calcValueInBlood(), 900);
    armor.level = -1;
    EXPECT_EQ(armor.calcValueInBlood(), 0);
    Gene laser(ATTRIBUTE_WEAPON, weapon("laser"), 2);
    EXPECT_EQ(laser.calcValueInBlood(), 400); // the weapon's price per level
    EXPECT_FALSE(laser.isItem());
    // The level passed here is positive, so the answer comes from the weapon and not from a minus
    // sign.
    EXPECT_TRUE(Gene(ATTRIBUTE_WEAPON, weapon("mortar"), 1).isItem());
}

TEST_F(GeneRecordTest, ConstructionCopyAndIdsFromTheMatchCounter) {
    // Each construction below takes the next id: fresh 40, item 41, copy 42, assigned 43, which
    // leaves the counter at 44. Assigning and clearing take none.
    match->nextGeneId = 40;
    sim.fw().tickCount = 12;
    Gene fresh;
    EXPECT_EQ(fresh.id, 40);
    EXPECT_EQ(fresh.orderTick, -1);
    EXPECT_EQ(fresh.cloningDuration, 3.0f);
    EXPECT_EQ(fresh.index, 1);
    EXPECT_EQ(fresh.creationTick, 12);
    EXPECT_TRUE(fresh.otherShip.isDummy());
    Gene item(ATTRIBUTE_ABILITY, Attribute::SPEED, -4);
    EXPECT_EQ(item.id, 41);
    EXPECT_TRUE(item.isItemFlag);
    EXPECT_EQ(item.spareLevel, 4);
    EXPECT_EQ(item.cloningDuration, 20.0f);

    item.state = Gene::LEAVING;
    item.currentLevel = 1.5f;
    sim.fw().tickCount = 30;
    // Copy construction makes a new gene: its own id, the present tick, a stable state and a
    // current level set back from 1.5 to the full 4.
    Gene copy(item);
    EXPECT_EQ(copy.id, 42);
    EXPECT_EQ(copy.state, Gene::STABLE);
    EXPECT_EQ(copy.currentLevel, 4);
    EXPECT_EQ(copy.creationTick, 30);
    EXPECT_EQ(copy.getRefCount(), 0);

    Gene assigned;
    // Assignment, unlike copy construction, takes over the id and the state, so two genes then
    // share id 41.
    assigned = item;
    EXPECT_EQ(assigned.id, item.id);
    EXPECT_EQ(assigned.state, Gene::LEAVING);
    assigned.clear();
    EXPECT_EQ(assigned.index, 1);
    EXPECT_EQ(assigned.level, 0);
    EXPECT_EQ(match->nextGeneId, 44);
}

TEST_F(GeneRecordTest, ComparesByTypeIndexAndLevel) {
    Gene a(ATTRIBUTE_ABILITY, 2, 3), b(ATTRIBUTE_ABILITY, 2, 3), c(ATTRIBUTE_ABILITY, 2, 4),
        w(ATTRIBUTE_WEAPON, 0, 1);
    b.state = Gene::GHOST;
    EXPECT_TRUE(a.equalTo(&b));
    EXPECT_TRUE(a.equalTo(0, 2, 3));
    EXPECT_FALSE(a.equalTo(&c));
    // With 3 against 3.7, a == c compares 3 with the truncated 3, while c == a compares 3.7 with
    // 3. Equality is therefore not symmetric, and a is both equal to c and less than it.
    c.level = 3.7f;
    EXPECT_TRUE(a == c); // the other's level is truncated
    EXPECT_FALSE(c == a);
    EXPECT_TRUE(a < c);
    // The type decides first: w has the lower index and level but still sorts after a.
    EXPECT_TRUE(a < w);
    EXPECT_FALSE(w < a);
    EXPECT_FALSE(a < b);
}

TEST_F(GeneRecordTest, StrongestThenWithinAWeaponCategory) {
    write("data/objects/weapons/cannon.wpn", weaponFile("laser", "Cannon", {{"category", "1"}}));
    write("data/objects/weapons/blaster.wpn",
          weaponFile("laser", "Blaster", {{"category", "0"}, {"carrierType", "1"}}));
    write("data/objects/weapons/beam.wpn",
          weaponFile("laser", "Beam", {{"category", "0"}, {"carrierType", "2"}}));
    // The fixture loaded the tables before these three files existed, so without a second load
    // their names would have no index.
    loadTables();
    struct Case {
        const char* mine;
        int myLevel;
        const char* theirs;
        int theirLevel;
        bool stronger;
    } cases[] = {
        {"mortar", 5, "cannon", 3, false}, {"mortar", 6, "cannon", 3, true},
        {"mortar", 4, "mortar", 3, true},  {"laser", 4, "blaster", 3, true},
        {"laser", 3, "blaster", 3, false}, {"laser", 9, "beam", 1, false},
        {"laser", 9, "mortar", 1, false},  {"healer", 9, "healer", 10, false},
    };
    for (const Case& c : cases) {
        // A higher level alone is not enough: mortar needs 6 and not 5 against cannon 3, and laser
        // 9 does not beat beam 1 at all.
        Gene mine(ATTRIBUTE_WEAPON, weapon(c.mine), c.myLevel);
        Gene theirs(ATTRIBUTE_WEAPON, weapon(c.theirs), c.theirLevel);
        EXPECT_EQ(mine.strongestThen(&theirs), c.stronger) << c.mine << " " << c.theirs;
    }
    Gene speed(ATTRIBUTE_ABILITY, 0, 5), slower(ATTRIBUTE_ABILITY, 0, 2), armor(ATTRIBUTE_ABILITY, 5, 1);
    EXPECT_TRUE(speed.strongestThen(&slower));
    // Different abilities do not compete, so level 5 does not win over level 1 here.
    EXPECT_FALSE(speed.strongestThen(&armor));
}

} // namespace
