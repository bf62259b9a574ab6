// The script types of genes and of the attribute and effect tables.
#include "../../core/tests/GeneticsFixture.h"

#include "foundation/File.h"
#include "core/ModifierTable.h"
#include "core/WeaponTable.h"
#include "scriptlib/types/TGene.h"

#include <cstring>
#include <string>

namespace {

class AttributeTypesTest : public GeneticsFixture {
protected:
    AttributeTypesTest() {
        // The arsenal's files must exist before the tables are loaded from them.
        writeArsenal();
        loadTables();
    }
    Type& type(int id) { return *Type::getType(id); }
};

TEST_F(AttributeTypesTest, GeneValuesArePlainRecordsWithTheGenesOperations) {
    Type& gene = type(34);
    ASSERT_NE(dynamic_cast<TGene*>(&gene), nullptr);
    EXPECT_EQ(gene.size, 88);
    // Raw memory in which newValue builds the values, so the size checked above has to be exact.
    alignas(4) unsigned char a[88], b[88];
    gene.newValue(a);
    gene.newValue(b);
    // This refers into the buffer a, so it shows every later load, assignment and initialisation
    // without being fetched again.
    const GeneRecord& ra = reinterpret_cast<GeneValue*>(a)->gene;
    EXPECT_EQ(ra.index, 1);
    EXPECT_EQ(ra.state, Gene::STABLE);
    write("data/gene.txt", "gene w laser 3\n");
    File in("../data/gene.txt", File::READ, File::TEXT);
    ASSERT_TRUE(gene.loadValue(a, &in));
    EXPECT_EQ(ra.type, ATTRIBUTE_WEAPON);
    EXPECT_EQ(ra.level, 3);
    char text[Type::TEXT_SIZE];
    gene.toString(a, text, true);
    EXPECT_STREQ(text, "(laser 3)");
    // Only a was loaded; b still holds the default gene until the assignment copies a over it.
    EXPECT_FALSE(gene.valueEqual(a, b));
    gene.assignValue(b, a);
    EXPECT_TRUE(gene.valueEqual(a, b));
    {
        // The inner scope closes the file, so its text is complete when it is read back below.
        File out("../data/out_gene.txt", File::WRITE, File::TEXT);
        gene.saveValue(a, &out, 1);
    }
    // Sixteen characters are the tab of indentation level 1 and the gene up to its level; what
    // follows on the line is not compared.
    EXPECT_EQ(sim.tree().read("data/out_gene.txt").substr(0, 16), "\tgene  w laser 3");
    gene.initValue(a); // ability 1 at level 0
    EXPECT_EQ(ra.type, ATTRIBUTE_ABILITY);
    EXPECT_EQ(ra.index, 1);
    EXPECT_EQ(ra.level, 0);
    // The flag tells whether the memory goes too: false for a buffer on the stack, true below for
    // a block that newValue allocated itself.
    gene.deleteValue(a, false);
    void* owned = gene.newValue(nullptr);
    ASSERT_NE(owned, nullptr);
    gene.deleteValue(owned, true);
}

TEST_F(AttributeTypesTest, EnumerationsOfAbilitiesWeaponsAndModifiers) {
    Type& attributes = type(45);
    Type& abilities = type(46);
    Type& weapons = type(47);
    Type& modifiers = type(52);
    attributes.initEnumeration(nullptr);
    abilities.initEnumeration(nullptr);
    ASSERT_EQ(abilities.elements.getSize(), 6);
    EXPECT_STREQ(abilities.elements[4].name, "Harvesting");
    // The attributes are the six abilities followed by the three weapons, and values run on
    // without a gap, so weapon 0 is attribute 6 and weapon 2 is attribute 8.
    ASSERT_EQ(attributes.elements.getSize(), 6 + 3);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(attributes.elements[6 + j].value, 6 + j);
        EXPECT_STREQ(attributes.elements[6 + j].name, Attribute::getWeaponName(j));
    }
    // The types must point at the very tables the game uses, not at copies, so the addresses are
    // compared.
    EXPECT_EQ(weapons.externTable, static_cast<ExternTable*>(Attribute::getWeaponTable()));
    EXPECT_EQ(modifiers.externTable, static_cast<ExternTable*>(Attribute::getModifierTable()));
    EXPECT_EQ(type(44).externTable, static_cast<ExternTable*>(EffectDefinitionTable::instance()));
    EXPECT_STREQ(weapons.folder, "objects/weapons");
    EXPECT_STREQ(type(44).folder, "objects/effects");
    EXPECT_EQ(modifiers.elements.getSize(), 1);
    // the four weapon kinds build nothing of their own
    for (int id = 48; id <= 51; ++id) {
        type(id).initEnumeration(nullptr);
        EXPECT_EQ(type(id).elements.getSize(), 0) << id;
    }
}

} // namespace
