// The attribute tables: abilities, weapons and modifiers loaded beside their
// enumerations, their queries, capacities and the weapon rating.
#include "GeneticsFixture.h"

#include "core/ModifierTable.h"
#include "core/Ship.h"
#include "core/WeaponTable.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/World.h"

#include <cstring>
#include <string>

namespace {

class AttributeTableTest : public GeneticsFixture {
protected:
    // Weapon indices follow the enumeration, so tests look them up by file name instead of
    // assuming a position. An unknown name gives -1.
    int index(const char* name) { return Attribute::getWeaponIndex(name); }
};

TEST_F(AttributeTableTest, AbilityTableNamesAndTooltips) {
    write("data/texts/global_tooltips/abilities/harvesting.txt", "Gathers blood\nsecond line\n");
    // Abilities need no enumeration, so initialize alone is enough here. The tooltip file has to
    // be written before it.
    Attribute::initialize();
    const char* names[] = {"Speed", "Perception", "Stealth", "Invasion", "Harvesting", "Armor"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(Attribute::getAbilityName(i), names[i]);
        EXPECT_STREQ(Attribute::abilityInfos[i].name, names[i]);
        EXPECT_EQ(Attribute::getAbilityIndex(names[i]), i);
    }
    // Lower case finds "Harvesting" as well: the lookup ignores case.
    EXPECT_EQ(Attribute::getAbilityIndex("harvesting"), 4);
    EXPECT_EQ(Attribute::getAbilityIndex("MAX_ABILITIES"), -1);
    // There are six abilities, 0 to 5, so 6 is the first index past the end.
    EXPECT_EQ(Attribute::getAbilityName(6), nullptr);
    EXPECT_EQ(Attribute::getAbilityName(-1), nullptr);
    ASSERT_NE(Attribute::getTooltip(0, 4), nullptr);
    EXPECT_STREQ(Attribute::getTooltip(0, 4)->getLine(0), "Gathers blood");
    EXPECT_EQ(Attribute::getTooltip(0, 7), nullptr);
    EXPECT_EQ(Attribute::getCharFromType(0), 'a');
    EXPECT_EQ(Attribute::getCharFromType(1), 'w');
    // Types other than 0 and 1 give 'm', so even 7 counts as a modifier. The way back is as
    // lenient: a letter other than 'a' and 'w', here 'x', gives type 2.
    EXPECT_EQ(Attribute::getCharFromType(7), 'm');
    EXPECT_EQ(Attribute::getTypeFromChar('a'), 0);
    EXPECT_EQ(Attribute::getTypeFromChar('w'), 1);
    EXPECT_EQ(Attribute::getTypeFromChar('x'), 2);
    // Room for two letters and the terminator: "Harvesting" becomes "Ha". An index outside the
    // table leaves an empty string.
    char symbol[3];
    Attribute::getSymbol(0, 4, symbol);
    EXPECT_STREQ(symbol, "Ha");
    Attribute::getSymbol(0, 9, symbol);
    EXPECT_STREQ(symbol, "");
    EXPECT_TRUE(Attribute::getIcon(0, 0, 1).isNull()); // no renderer in the tests
    EXPECT_TRUE(Attribute::getIcon(5, 0, 1).isNull());
}

TEST_F(AttributeTableTest, WeaponFilesFillTheTable) {
    writeArsenal();
    loadTables();
    ASSERT_EQ(Attribute::getNumWeapons(), 3);
    int laser = index("laser");
    ASSERT_GE(laser, 0);
    Attribute::WeaponInfo* info = Attribute::getWeaponInfo(laser);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->displayName, "Laser");
    EXPECT_STREQ(info->rawTooltip, "A weapon");
    EXPECT_STREQ(Attribute::getBeautifiedName(1, laser), "Laser");
    EXPECT_STREQ(Attribute::getName(1, laser), "laser");
    Type* effects = Type::getType(Attribute::EFFECT_DEFINITION_TYPE_ID);
    // The weapon keeps the effect element's value, not its position in the list. The element's
    // name includes the sub-folder, hence "weapon/laser".
    EXPECT_EQ(info->fireEffect, effects->elements[effects->elements.findIndex("weapon/laser", false)].value);
    EXPECT_TRUE(info->definition.loaded);
    EXPECT_EQ(info->definition.baseInt(Weapon::PRICE), 200);
    // the fire effect's modifier entries are the weapon's applied modifiers
    ASSERT_EQ(info->numAppliedModifiers, 1);
    EXPECT_EQ(info->appliedModifiers[0], Attribute::getModifierIndex("burn"));

    char range[16], cooldown[16], heating[16];
    // Each flag starts as the opposite of what the laser should give, so a flag that was left
    // unwritten would fail the test.
    bool self = true, friendly = true, enemy = false;
    EXPECT_TRUE(Attribute::getWeaponProperties(1, laser, range, cooldown, heating, self, friendly, enemy));
    EXPECT_STREQ(range, "750");
    EXPECT_STREQ(cooldown, "2");
    EXPECT_STREQ(heating, "3");
    EXPECT_FALSE(self);
    EXPECT_FALSE(friendly);
    EXPECT_TRUE(enemy);
    // Type 0 is an ability, so the call returns false. It still clears its outputs: the range
    // becomes empty and enemy, true from the call before, turns false.
    EXPECT_FALSE(Attribute::getWeaponProperties(0, laser, range, cooldown, heating, self, friendly, enemy));
    EXPECT_STREQ(range, "");
    EXPECT_FALSE(enemy);
    EXPECT_TRUE(Attribute::isItem(1, index("mortar")));
    EXPECT_FALSE(Attribute::isItem(0, index("mortar")));

    // Sized for the full table rather than the three loaded weapons. The copies keep the table's
    // order, so the laser has the same index in both.
    Weapon ships[Attribute::MAX_WEAPONS];
    Attribute::cloneWeapons(ships);
    EXPECT_EQ(ships[laser].baseInt(Weapon::PRICE), 200);

    // queries with indices from outside answer nothing
    for (int bad : {-1, 3, 55, 1000}) {
        // With three weapons loaded, 3 is the first free index, and 55 is the first past the
        // table's capacity. A bounds check against capacity alone would let 3 through.
        EXPECT_EQ(Attribute::getWeaponInfo(bad), nullptr);
        EXPECT_EQ(Attribute::getWeapon(bad), nullptr);
        EXPECT_EQ(Attribute::getWeaponName(bad), nullptr);
        EXPECT_EQ(Attribute::getTooltip(1, bad), nullptr);
        EXPECT_TRUE(Attribute::getWeaponIcon(bad, 1).isNull());
        EXPECT_FALSE(Attribute::isItem(1, bad));
        EXPECT_EQ(Attribute::getModifier(bad), nullptr);
        EXPECT_EQ(Attribute::getBeautifiedName(2, bad), nullptr);
    }
    // A valid type with an unknown name and an unknown type with a known name both give -1.
    EXPECT_EQ(Attribute::getIndex(1, "nothing"), -1);
    EXPECT_EQ(Attribute::getIndex(4, "laser"), -1);
    EXPECT_EQ(Attribute::getName(3, 0), nullptr);
}

TEST_F(AttributeTableTest, AWeaponWithoutItsFireEffectLoadsAndNeverFires) {
    // Two ways to end up without an effect: dud has no fireEffect line at all, and lost names an
    // effect that does not exist. Both get fireEffect -1, and the rest of the file is still read,
    // as the prices 9 and 8 show.
    write("data/objects/weapons/dud.wpn",
          "icon global dud.dds\nname Dud\ntooltip none\n" + weaponBlock({{"price", "9"}}));
    write("data/objects/weapons/lost.wpn", weaponFile("nowhere", "Lost", {{"price", "8"}}));
    loadTables();
    Attribute::WeaponInfo* dud = Attribute::getWeaponInfo(index("dud"));
    Attribute::WeaponInfo* lost = Attribute::getWeaponInfo(index("lost"));
    ASSERT_NE(dud, nullptr);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(dud->fireEffect, -1);
    EXPECT_STREQ(dud->displayName, "Dud");
    EXPECT_EQ(dud->definition.baseInt(Weapon::PRICE), 9);
    EXPECT_EQ(lost->fireEffect, -1);
    EXPECT_EQ(lost->definition.baseInt(Weapon::PRICE), 8);
    EXPECT_EQ(lost->numAppliedModifiers, 0);
}

TEST_F(AttributeTableTest, LoadsReplacesAppendsAndRemovesByIndex) {
    writeArsenal();
    loadTables();
    WeaponTable* table = Attribute::getWeaponTable();
    Type* weapons = Type::getType(Attribute::WEAPON_TYPE_ID);
    int mortar = index("mortar");
    Attribute::WeaponInfo* before = Attribute::getWeaponInfo(mortar);
    // Only the file changes here; the table keeps the old mortar until load reads the file again.
    write("data/objects/weapons/mortar.wpn", weaponFile("laser", "Heavy", {{"price", "77"}}));
    // Loading at an index already in use replaces that entry, so the count stays at 3 while the
    // display name becomes "Heavy".
    EXPECT_TRUE(table->load(mortar, EnumElement::DATA));
    EXPECT_EQ(Attribute::numWeapons, 3);
    EXPECT_STREQ(Attribute::getWeaponInfo(mortar)->displayName, "Heavy");
    (void)before;
    // an index past the count is refused: the engine loads in order
    EXPECT_FALSE(table->load(5, EnumElement::DATA));
    EXPECT_EQ(Attribute::numWeapons, 3);
    // remove by value moves the later entries down
    int first = 0;
    // Copied into a string because the removal shifts the entries, after which a pointer into
    // entry 1 could show another weapon's name.
    std::string second = Attribute::getWeaponInfo(1)->displayName;
    // The argument is the element's value, not its index. With entry 0 gone, the former entry 1
    // answers at index 0.
    table->remove(weapons->elements[first].value);
    EXPECT_EQ(Attribute::numWeapons, 2);
    EXPECT_EQ(std::string(Attribute::getWeaponInfo(0)->displayName), second);
    // No element has this value, so nothing is removed and the count stays at 2.
    table->remove(12345);
    EXPECT_EQ(Attribute::numWeapons, 2);
    char message[64] = {};
    EXPECT_TRUE(table->check("../data/objects/weapons/laser.wpn", message));
    table->clear();
    EXPECT_EQ(Attribute::numWeapons, 0);
}

TEST_F(AttributeTableTest, ModifierFilesMakeTheirClassAndReadTheDefinition) {
    write("data/objects/modifiers/fire_storm.mdf", modifierFile("TestModifier", "Storm"));
    // This effect belongs to the modifier by name alone: for "fire_storm" it is
    // "weapon/fire_storm_mdf". The modifier file does not mention it.
    write("data/objects/effects/weapon/fire_storm_mdf.eff",
          "sound none owner\ndamage death birth {\n"
          "toWhom 0\nparentAgeEffect 0\ntargetDistanceEffect 0\n"
          "considerArmor no\namount 1\n}\n");
    // Two failures with different messages: broken names a class that was not registered, while
    // classless has no class line, so its first line is something else.
    write("data/objects/modifiers/broken.mdf", "class NoSuchModifier\ncategory 1\n");
    write("data/objects/modifiers/classless.mdf", "displayName X\nicon none x.dds\ntooltip t\ncategory 0\n");
    loadTables();
    int storm = Attribute::getModifierIndex("fire_storm");
    ASSERT_GE(storm, 0);
    Attribute::ModifierInfo* info = Attribute::modifierInfos[storm];
    // The name is made from the file name, with the underscore as a space and a capital first
    // letter. The displayName line is kept separately as "Storm".
    EXPECT_STREQ(info->name, "Fire storm");
    EXPECT_STREQ(info->displayName, "Storm");
    EXPECT_STREQ(info->className, "TestModifier");
    EXPECT_STREQ(info->rawTooltip, "Makes things");
    // The text from the file is kept in rawTooltip, yet asking for the modifier's tooltip gives
    // null here.
    EXPECT_EQ(Attribute::getTooltip(2, storm), nullptr);
    EXPECT_STREQ(Attribute::getBeautifiedModifierName(storm), "Fire storm");
    // The cast succeeds only if the class named in the file was really created; a plain Modifier
    // would give null.
    TestModifier* m = dynamic_cast<TestModifier*>(Attribute::getModifier(storm));
    ASSERT_NE(m, nullptr);
    // These are the numbers modifierFile writes: category 2, weight factor 1.5, lifetime 4 and
    // strength 7. The first three belong to every modifier, strength to the test class alone.
    EXPECT_EQ(m->category, 2);
    EXPECT_FLOAT_EQ(m->weightFactor.real.base, 1.5f);
    EXPECT_FLOAT_EQ(m->lifetime.real.base, 4.0f);
    EXPECT_FLOAT_EQ(m->strength.real.base, 7.0f);
    Type* effects = Type::getType(Attribute::EFFECT_DEFINITION_TYPE_ID);
    int element = effects->elements.findIndex("weapon/fire_storm_mdf", false);
    EXPECT_EQ(m->effectDefinition, effects->elements[element].value);

    int broken = Attribute::getModifierIndex("broken");
    // A modifier whose class cannot be made leaves no object behind, so users of getModifier must
    // be ready for null.
    EXPECT_EQ(Attribute::getModifier(broken), nullptr);
    std::string log = sim.log();
    EXPECT_NE(log.find("Cannot load modifier NoSuchModifier"), std::string::npos);
    EXPECT_NE(log.find("Missing class name in file: ../data/objects/modifiers/classless.mdf"),
              std::string::npos);
    char message[64] = {};
    // The check tries a single file and reports through its return value and the message.
    EXPECT_FALSE(Attribute::getModifierTable()->check("../data/objects/modifiers/broken.mdf", message));
    EXPECT_STREQ(message, "error loading modifier");
    EXPECT_TRUE(Attribute::getModifierTable()->check("../data/objects/modifiers/fire_storm.mdf", message));
}

TEST_F(AttributeTableTest, CapacitiesAreRefusedWithAMessage) {
    for (int i = 0; i < 57; ++i) {
        char name[64];
        // Two digits keep the order by name equal to the order by number. Of the 57 files, w00 to
        // w54 fill the 55 places, w55 is the first refused and so the one named in the log, and
        // w56 has no index either.
        std::snprintf(name, sizeof name, "data/objects/weapons/w%02d.wpn", i);
        write(name, weaponFile("none", "W", {}));
    }
    loadTables();
    EXPECT_EQ(Attribute::numWeapons, Attribute::MAX_WEAPONS);
    EXPECT_EQ(Attribute::getNumWeapons(), Attribute::MAX_WEAPONS);
    EXPECT_NE(sim.log().find("Too many weapons (at most 55): ../data/objects/weapons/w55.wpn"),
              std::string::npos);
    EXPECT_EQ(Attribute::getWeaponIndex("w56"), -1);

    std::string eff;
    // Eleven entries for a limit of ten: the first ten are kept, and the overflow goes to the log
    // instead of past the array.
    for (int i = 0; i < 11; ++i)
        eff += "modifier burn hit\n";
    write("data/objects/effects/weapon/many.eff", eff);
    write("data/objects/modifiers/burn.mdf", modifierFile("TestModifier"));
    // Overwrites the first weapon so that it fires the new effect. The second loadTables rebuilds
    // everything from the changed files, and w00 is again at index 0.
    write("data/objects/weapons/w00.wpn", weaponFile("many", "W", {}));
    loadTables();
    EXPECT_EQ(Attribute::getWeaponInfo(0)->numAppliedModifiers, Attribute::MAX_APPLIED_MODIFIERS);
    EXPECT_NE(sim.log().find("applies more than 10 modifiers"), std::string::npos);
}

TEST_F(AttributeTableTest, ColorsComeFromTheName) {
    write("data/objects/weapons/zap.wpn", weaponFile("none", "Zap", {}));
    write("data/objects/weapons/q.wpn", weaponFile("none", "Q", {}));
    loadTables();
    float rgb[3];
    Attribute::getColor(1, index("zap"), rgb);
    // Each of the first three letters gives one color channel, a being 0 and z being 1. For "zap",
    // z is 25/25 = 1, a is 0/25 = 0 and p is 15/25 = 0.6.
    EXPECT_FLOAT_EQ(rgb[0], 1.0f);
    EXPECT_FLOAT_EQ(rgb[1], 0.0f);
    EXPECT_FLOAT_EQ(rgb[2], 0.6f);
    Attribute::getColor(1, index("q"), rgb);
    // "q" has no second letter, so green falls back to 0.
    EXPECT_FLOAT_EQ(rgb[1], 0.0f);
    char symbol[3];
    Attribute::getSymbol(1, index("zap"), symbol);
    EXPECT_STREQ(symbol, "Za");
}

// Ships of several parties in a world; the match state's attitudes of the
// owner's party 0: party 1 friendly, 2 hostile, 3 neutral.
class RatingTest : public AttributeTableTest {
protected:
    // The base fixture is complete by now, so its framework can be handed to the test world. As a
    // member of this class, testWorld is also destroyed before the base destructor shuts down the
    // types and deletes the match state.
    RatingTest() : testWorld(sim.fw()) {
        match->players[0].attitude[1] = Player::FRIENDLY;
        match->players[0].attitude[2] = Player::HOSTILE;
        match->players[0].attitude[3] = Player::NEUTRAL;
        // The owner counts as its own friend. That is why a weapon for both self and friends adds
        // up both effects when aimed at the owner.
        match->players[0].attitude[0] = Player::FRIENDLY;
        writeArsenal();
        // The applicableToEnemy field is left at 0 although an enemy effect is given; the blood
        // weapon test relies on this.
        write("data/objects/weapons/drain.wpn",
              weaponFile("laser", "Drain",
                         {{"bloodCostType", "1"}, {"bloodCost", "30"}, {"onEnemyEffect", "4"}}));
        // It fires no effect and therefore applies no modifiers, so its rating comes from its own
        // fields alone, whatever TestModifier answers.
        write("data/objects/weapons/self.wpn", weaponFile("none", "Self",
                                                          {{"applicableToSelf", "yes"},
                                                           {"onSelfEffect", "2"},
                                                           {"applicableToFriend", "yes"},
                                                           {"onFriendEffect", "1"}}));
        loadTables();
        owner = ship(0);
        // Enough for the drain, which costs 30. Tests lower it to reach the refusal.
        Ship::of(find(owner))->blood = 50;
    }
    Handle ship(int party) {
        Entity* e = testWorld.spawn("ship", party);
        // A failed spawn gives an empty handle rather than a crash here; the first rating test
        // asserts that the owner exists.
        return e ? e->getHandle() : Handle();
    }
    // Tests keep handles and look the entity up at each use, as evaluateWeaponOnTarget takes
    // handles too.
    Entity* find(Handle h) { return testWorld.world->getEntity(h); }
    int rate(const char* weapon, Handle target, char* reason = nullptr) {
        // The size is passed as 64 even when reason is null, so the evaluation has to test the
        // pointer and not only the size. A buffer given here must hold at least 64 characters.
        return Attribute::evaluateWeaponOnTarget(index(weapon), target, owner, reason, 64);
    }

    TestWorld testWorld;
    Handle owner;
};

TEST_F(RatingTest, SelfFriendEnemyAndNeutral) {
    ASSERT_NE(find(owner), nullptr);
    char reason[64] = "";
    EXPECT_EQ(rate("laser", owner, reason), Attribute::NOT_APPLICABLE);
    EXPECT_STREQ(reason, "");          // refused on itself without a reason
    EXPECT_EQ(rate("self", owner), 3); // on itself and, as its own friend, on a friend
    Handle enemy = ship(2), friendly = ship(1), neutral = ship(3);
    // The modifier's answer is added to the weapon's own effect, so it differs from the default 1
    // to be recognizable in the sums below.
    TestModifier::answer = 2;
    EXPECT_EQ(rate("laser", enemy, reason), 7); // onEnemyEffect 5 and the burn modifier's 2
    EXPECT_EQ(rate("laser", friendly, reason), Attribute::NOT_APPLICABLE);
    EXPECT_STREQ(reason, "not aplicable to friend");
    EXPECT_EQ(rate("healer", enemy, reason), Attribute::NOT_APPLICABLE);
    EXPECT_STREQ(reason, "not aplicable to enemies");
    EXPECT_EQ(rate("healer", friendly), 3); // onFriendEffect 1 and the modifier's 2
    // A neutral target is neither friend nor enemy, so neither effect is added and no applicable
    // flag is asked for. Only the burn modifier's 2 remains.
    EXPECT_EQ(rate("laser", neutral), 2);
    // One count of invulnerability is enough to refuse a target that was rated 2 just before.
    Ship::of(find(neutral))->invulnerabilityCount = 1;
    EXPECT_EQ(rate("laser", neutral), Attribute::NOT_APPLICABLE);
    // A single modifier that cannot apply refuses the whole weapon, even though the laser itself
    // has 5 to offer against an enemy. The modifier's own words become the reason.
    TestModifier::answer = Attribute::NOT_APPLICABLE;
    TestModifier::said = "shielded";
    EXPECT_EQ(rate("laser", enemy, reason), Attribute::NOT_APPLICABLE);
    EXPECT_STREQ(reason, "shielded");
    // a missing target skips the attitude and the modifiers
    EXPECT_EQ(rate("laser", Handle(77, 12345)), 0);
    // Index 99 is outside the table and is refused before a weapon is looked at; a null reason
    // with size 0 is accepted.
    EXPECT_EQ(Attribute::evaluateWeaponOnTarget(99, enemy, owner, nullptr, 0), Attribute::NOT_APPLICABLE);
}

TEST_F(RatingTest, BloodWeaponsAskForLivingOrganicShipsAndBlood) {
    Handle friendly = ship(1), enemy = ship(2);
    char reason[64] = "";
    // With an answer of 1 the drain rates 1 on friend and enemy alike. Its onEnemyEffect of 4 is
    // not added, or the enemy would give 5.
    TestModifier::answer = 1;
    // no attitude test: the drain works on an enemy without applicableToEnemy
    EXPECT_EQ(rate("drain", enemy, reason), 1);
    EXPECT_EQ(rate("drain", friendly, reason), 1);
    Ship::of(find(enemy))->isOrganic = false;
    EXPECT_EQ(rate("drain", enemy, reason), Attribute::NOT_APPLICABLE);
    EXPECT_STREQ(reason, "applicable to organic ships only");
    // The friendly ship is still organic, so being dead is the only thing that can refuse it.
    Ship::of(find(friendly))->isDead = true;
    EXPECT_EQ(rate("drain", friendly, reason), Attribute::NOT_APPLICABLE);
    EXPECT_STREQ(reason, "not applicable to carcasses");
    // A fresh enemy, because the first one is no longer organic and would be refused for that
    // instead of for the missing blood.
    Handle other = ship(2);
    // One less than the drain's cost of 30, so the comparison is tested right at its edge.
    Ship::of(find(owner))->blood = 29;
    EXPECT_EQ(rate("drain", other, reason), Attribute::NOT_APPLICABLE);
    EXPECT_STREQ(reason, "not enough blood");
    // the reason is cut to the caller's buffer
    char small[6] = "xxxxx";
    EXPECT_EQ(Attribute::evaluateWeaponOnTarget(index("drain"), other, owner, small, sizeof small),
              Attribute::NOT_APPLICABLE);
    EXPECT_STREQ(small, "not e");
}

} // namespace
