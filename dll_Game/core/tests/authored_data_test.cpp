// Our own arsenal, ability texts and symbols load without a message.
#include "GeneticsFixture.h"

#include "platform/MessageBox.h"
#include "core/DNA.h"
#include "core/SymbolShapes.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// These tests copy the project's own data folders into the fixture's file tree, run the real table
// and symbol loaders over them and check what came out. A handler replaces the platform's message
// box and stores each message in the list that boxes() returns, so a complaint from a loader turns
// into a failed expectation showing its text. The list is a function static and outlives a single
// test, so the fixture empties it before each one.
std::vector<std::string>& boxes() {
    static std::vector<std::string> shown;
    return shown;
}

// Answers IDOK at once, so a loader that reports a problem carries on instead of waiting for a
// user.
int recordBox(const char* text, const char* caption, int) {
    boxes().push_back(std::string(caption) + ": " + text);
    return IDOK;
}

class AuthoredDataTest : public GeneticsFixture {
protected:
    AuthoredDataTest() {
        namespace fs = std::filesystem;
        const fs::path source(VX_SOURCE_DIR);
        for (const char* folder : {"data/objects", "data/symbols", "data/texts"})
            fs::copy(source / folder, sim.tree().path(folder), fs::copy_options::recursive);
        boxes().clear();
        platform::setMessageBoxHandler(recordBox);
    }
    // Takes the handler away again, so that messages from later tests in the same program do not
    // land in this list.
    ~AuthoredDataTest() override { platform::setMessageBoxHandler(nullptr); }
};

TEST_F(AuthoredDataTest, TheArsenalLoadsWhole) {
    loadTables();
    loadSymbolShapes();
    EXPECT_TRUE(boxes().empty()) << (boxes().empty() ? "" : boxes().front());
    EXPECT_EQ(Attribute::getNumWeapons(), 30);
    bool categories[5] = {};
    for (int i = 0; i < Attribute::getNumWeapons(); ++i) {
        const Attribute::WeaponInfo* info = Attribute::getWeaponInfo(i);
        ASSERT_NE(info, nullptr);
        EXPECT_GE(info->fireEffect, 0) << info->displayName;
        EXPECT_NE(info->displayName[0], 0);
        EXPECT_NE(info->tooltip.getNumLines(), 0);
        int category = info->definition.flags(Weapon::CATEGORY);
        // An ASSERT, because the category indexes the array of five on the next line.
        ASSERT_TRUE(category >= 0 && category < 5);
        categories[category] = true;
    }
    for (bool seen : categories)
        EXPECT_TRUE(seen);
    EXPECT_TRUE(Attribute::isItem(Attribute::WEAPON, Attribute::getWeaponIndex("spore_mine")));
    EXPECT_NE(Attribute::getWeapon(Attribute::getWeaponIndex("leech"))->flags(Weapon::BLOOD_COST_TYPE), 0);
    // All three genes have level 1, so only the kind of weapon can make "heal" the answer.
    DNA dna;
    for (const char* name : {"needle", "heal", "mortar"})
        dna.addGene(new Gene(ATTRIBUTE_WEAPON, Attribute::getWeaponIndex(name), 1));
    ASSERT_NE(dna.GetBestHealWeaponGene(), nullptr);
    EXPECT_STREQ(Attribute::getWeaponName(dna.GetBestHealWeaponGene()->index), "heal");
    for (int i = 0; i < Attribute::MAX_ABILITIES; ++i)
        EXPECT_STRNE(Attribute::getAbilityTooltip(i)->getLine(0), "") << i;
    EXPECT_EQ(symbolSets[0].count, 3);
    EXPECT_EQ(symbolSets[1].count, 6);
    EXPECT_EQ(symbolSets[2].count, 4);
}

TEST_F(AuthoredDataTest, OurModifiersLoadWithTheirClassesAndWeapons) {
    loadTables();
    EXPECT_TRUE(boxes().empty()) << (boxes().empty() ? "" : boxes().front());
    EXPECT_EQ(Attribute::getNumModifiers(), 35);
    for (int i = 0; i < Attribute::getNumModifiers(); ++i)
        EXPECT_NE(Attribute::getModifier(i), nullptr) << Attribute::getModifierName(i);
    // the auras announce their sources; the two that end their carrier show it
    for (const char* name : {"armoraura", "churchbellaura", "invulnerability", "bloodrain", "oneforall",
                             "breeder", "freezer", "forbidden", "obey", "sacrifice", "embrace"})
        EXPECT_GE(Attribute::getModifier(Attribute::getModifierIndex(name))->effectDefinition, 0) << name;
}

} // namespace
