// Effect definitions: every entry kind with its parsing rules, the table
// beside its enumeration, Damage::compute and the weapon block levelled.
#include "../../core/tests/GeneticsFixture.h"

#include "core/Damage.h"
#include "core/EffectDefinition.h"
#include "core/EffectDefinitionTable.h"
#include "core/Temperature.h"
#include "core/Weapon.h"
#include "foundation/File.h"
#include "sound/SilentSoundManager.h"
#include "graphics/Effect.h"
#include "view/particles/Burst.h"

#include <memory>
#include <string>

namespace {

// The lines a damage entry needs below its own line, in the order the parser expects them. The
// closing brace is part of the text, so a caller appends the next entry straight after it.
const char* const DAMAGE_BLOCK = "toWhom 1\nparentAgeEffect 2\ntargetDistanceEffect 50\nconsiderArmor yes\n"
                                 "amount 10 additive 5\n}\n";

// A visual effect class of the tests; it reads nothing itself.
class TestVisual : public Effect {
public:
    explicit TestVisual(File*) {}
};

// The pointer is turned into an Effect* before it becomes void*, because whoever casts the void*
// back must name the same type that went in.
void* makeTestVisual(void* file) {
    return static_cast<Effect*>(new TestVisual(static_cast<File*>(file)));
}

class EffectDefinitionTest : public GeneticsFixture {
protected:
    EffectDefinitionTest() {
        ObjectFactory::instance()->registerClass("TestVisual", "Effect", makeTestVisual);
        // Registered under another base on purpose: EndsAndRefusals names this class in a visual
        // entry, which must leave no entry behind.
        ObjectFactory::instance()->registerClass("NotAnEffect", "Modifier", makeTestModifier);
    }
    // Reads text as one ".eff" file.
    std::unique_ptr<EffectDefinition> read(const std::string& text) {
        // The fixture writes from the root of its run tree, while the loader's path starts one
        // level below it; both lines name the same file.
        write("data/objects/effects/test.eff", text);
        std::unique_ptr<EffectDefinition> d(new EffectDefinition);
        // load is expected to succeed even when no entry survives, so a test that cares about
        // refused entries has to look at count or the log.
        EXPECT_TRUE(EffectDefinitionTable::load(*d, "../data/objects/effects/test.eff"));
        return d;
    }
};

TEST_F(EffectDefinitionTest, EveryEntryKind) {
    // The modifier's file must exist before the tables are loaded, or the name burn would have no
    // index for the "modifier burn" line to find.
    write("data/objects/modifiers/burn.mdf", modifierFile("TestModifier"));
    loadTables();
    auto d = read("// fire effect\ncarrier shot birth hit {\nspawnTime 0\n}\n"
                  "damage hit (a comment) {\n" +
                  std::string(DAMAGE_BLOCK) +
                  "ignore modifier burn death\n"
                  "temperature birth {\ntoWhom 0\nparentAgeEffect 1\ntargetDistanceEffect 0\namount -4\n}\n"
                  "visual TestVisual target birth {\n}\n"
                  "quaker owner death {\nradius 250\nsomething 3\n}\n");
    // The comment line takes no place, so the six entry lines land at indices 0 to 5. ASSERT stops
    // the test here, as everything below reads those entries.
    ASSERT_EQ(d->count, 6);
    const WeaponEffectParams* e = d->entries;
    EXPECT_EQ(e[0].kind, WeaponEffectParams::CARRIER);
    EXPECT_STREQ(e[0].name, "shot");
    // The event text is the rest of the line after the words already used, with its leading space
    // and the opening brace kept.
    EXPECT_STREQ(e[0].eventText, " birth hit {");
    EXPECT_NE(e[0].burst, nullptr);
    EXPECT_EQ(e[1].kind, WeaponEffectParams::DAMAGE);
    // A damage line has no name of its own, so the keyword serves as the entry's name.
    EXPECT_STREQ(e[1].name, "damage");
    EXPECT_STREQ(e[1].eventText, " hit (a comment) {");
    ASSERT_NE(e[1].damage, nullptr);
    EXPECT_EQ(e[1].damage->fields[Damage::TO_WHOM].flags, 1);
    EXPECT_FLOAT_EQ(e[1].damage->fields[Damage::AMOUNT].real.base, 10);
    // The word "ignore" sets a flag and the rest of the line is parsed as usual: the entry keeps
    // its kind and its modifier index.
    EXPECT_TRUE(e[2].ignore);
    EXPECT_EQ(e[2].kind, WeaponEffectParams::MODIFIER);
    EXPECT_EQ(e[2].modifier, Attribute::getModifierIndex("burn"));
    EXPECT_EQ(e[3].kind, WeaponEffectParams::TEMPERATURE);
    ASSERT_NE(e[3].temperature, nullptr);
    EXPECT_FLOAT_EQ(e[3].temperature->fields[Temperature::AMOUNT].real.base, -4);
    EXPECT_EQ(e[4].kind, WeaponEffectParams::VISUAL);
    EXPECT_EQ(e[4].placement, WeaponEffectParams::TARGET);
    EXPECT_NE(dynamic_cast<TestVisual*>(e[4].visual), nullptr);
    EXPECT_EQ(e[5].kind, WeaponEffectParams::QUAKER);
    EXPECT_EQ(e[5].placement, WeaponEffectParams::OWNER);
    EXPECT_FLOAT_EQ(e[5].quakerRadius, 250);
    // The block names neither strength nor scaling, so these hold 1 and 0; the line "something 3"
    // does not stop the entry from loading.
    EXPECT_FLOAT_EQ(e[5].quakerStrength, 1.0f);
    EXPECT_FLOAT_EQ(e[5].quakerLifetime, 3.0f);
    EXPECT_FLOAT_EQ(e[5].quakerScaling, 0.0f);
    for (int i = 0; i < d->count; ++i) {
        EXPECT_TRUE(e[i].enabled) << i;
        // The lines name events such as birth and hit, yet loading leaves the masks at 0. Whoever
        // needs event bits has to set them afterwards.
        EXPECT_EQ(e[i].eventMask, 0) << i;
    }
}

TEST_F(EffectDefinitionTest, PlacementAndTheLoopWord) {
    EXPECT_EQ(WeaponEffectParams::parseTarget("owner"), 0);
    EXPECT_EQ(WeaponEffectParams::parseTarget("parent"), 1);
    EXPECT_EQ(WeaponEffectParams::parseTarget("target"), 2);
    // The words are matched by case: "Target" gets the same 1 as "parent", and so does a null
    // pointer.
    EXPECT_EQ(WeaponEffectParams::parseTarget("Target"), 1);
    EXPECT_EQ(WeaponEffectParams::parseTarget(nullptr), 1);
    // The first line shows the fallback to the parent inside a real entry, the second a placement
    // that is recognised. Neither has a loop word, so both play once.
    struct Case {
        const char* line;
        int placement;
        bool once;
    } cases[] = {
        {"visual TestVisual Target\n}", 1, true},
        {"quaker target\n}", 2, true},
    };
    for (const Case& c : cases) {
        auto d = read(c.line);
        EXPECT_EQ(d->entries[0].placement, c.placement) << c.line;
        EXPECT_EQ(d->entries[0].playOnce, c.once) << c.line;
    }
}

// Sounds that load, except the one named "missing".
class Sounds : public SilentSoundManager {
public:
    // A buffer of 0 stands for a sound that could not be loaded, which makes the parser drop the
    // entry.
    unsigned createBuffer(const char* name) override {
        return std::string(name) == "missing" ? 0 : SilentSoundManager::createBuffer(name);
    }
};

TEST_F(EffectDefinitionTest, SoundEntriesAndTheirLoopWord) {
    Sounds sounds;
    sim.fw().soundManager = &sounds;
    // The loop word counts when it follows the placement after exactly one space and in lower
    // case: a second space or "Loop" leaves playOnce true. An unknown placement does not disturb
    // it, since "Target loop" falls back to 1 and still loops.
    struct Case {
        const char* line;
        int placement;
        bool once;
    } cases[] = {
        {"sound boom target loop birth", 2, false},
        {"sound boom target  loop birth", 2, true},
        {"sound boom target Loop", 2, true},
        {"sound boom Target loop", 1, false},
        {"sound boom owner", 0, true},
    };
    for (const Case& c : cases) {
        auto d = read(c.line);
        ASSERT_EQ(d->count, 1) << c.line;
        EXPECT_EQ(d->entries[0].kind, WeaponEffectParams::SOUND);
        EXPECT_EQ(d->entries[0].placement, c.placement) << c.line;
        EXPECT_EQ(d->entries[0].playOnce, c.once) << c.line;
        EXPECT_GE(d->entries[0].sound, 0) << c.line;
    }
    // The loop word is used up by the parser, so the event text begins behind it. The definition
    // is a temporary that lives until the comparison is done.
    EXPECT_STREQ(read("sound boom target loop birth")->entries[0].eventText, " birth");
    auto missing = read("quaker owner\n}\nsound missing owner\n");
    // The quaker read before the missing sound stays; the sound itself leaves a log line and no
    // entry.
    EXPECT_EQ(missing->count, 1);
    EXPECT_NE(sim.log().find("Unexisting sound file: \"missing\""), std::string::npos);
    sim.fw().soundManager = nullptr;
}

TEST_F(EffectDefinitionTest, EndsAndRefusals) {
    // a definition of one "}" has one disabled entry
    auto closed = read("}\n");
    // A disabled entry is still counted, so code that walks the entries must test enabled as well
    // as count.
    EXPECT_EQ(closed->count, 1);
    EXPECT_FALSE(closed->entries[0].enabled);
    // after a comment "}" is an entry line: an unknown keyword ends the file
    auto commented = read("damage {\n" + std::string(DAMAGE_BLOCK) + "// note\n}\ndamage\n");
    // The damage line after the stray brace is not reached, which leaves the first entry alone.
    EXPECT_EQ(commented->count, 1);
    EXPECT_NE(sim.log().find("Unrecognized weapon effect: \"}\""), std::string::npos);
    auto unknownVisual = read("visual Nothing owner\n}\nvisual NotAnEffect owner\n}\n");
    // Neither a class that nobody registered nor one registered under another base leaves an
    // entry.
    EXPECT_EQ(unknownVisual->count, 0);
    EXPECT_NE(sim.log().find("Unrecognized visual effect: \"Nothing\""), std::string::npos);
    // the 21st entry line is not read
    std::string many;
    for (int i = 0; i < 21; ++i)
        many += "quaker owner\n}\n";
    EXPECT_EQ(read(many)->count, 20);
    // a damage block is positional: a line naming another field is lost
    auto shifted = read("damage\namount 7\ntoWhom 1\n}\n");
    ASSERT_NE(shifted->entries[0].damage, nullptr);
    EXPECT_EQ(shifted->entries[0].damage->fields[Damage::TO_WHOM].flags, 0);
    EXPECT_FLOAT_EQ(shifted->entries[0].damage->fields[Damage::AMOUNT].real.base, 0);
    // names and event texts are cut to their fields
    auto longNames = read("carrier " + std::string(80, 'n') + " " + std::string(400, 'e') + "\n}\n");
    EXPECT_EQ(std::string(longNames->entries[0].name).size(), 49u);
    // The leading space counts too: 301 characters are that space and 300 of the 400 letters.
    EXPECT_EQ(std::string(longNames->entries[0].eventText).size(), 301u);
    std::unique_ptr<EffectDefinition> none(new EffectDefinition);
    EXPECT_FALSE(EffectDefinitionTable::load(*none, "../data/objects/effects/missing.eff"));
}

TEST_F(EffectDefinitionTest, ReadAgainKeepsMasksAndNeverKeepsAClosedEntryEnabled) {
    write("data/objects/effects/again.eff",
          "damage birth\n" + std::string(DAMAGE_BLOCK) + "quaker owner\n}\n");
    // One object is read twice below, since the test is about what a second load keeps from the
    // first.
    std::unique_ptr<EffectDefinition> d(new EffectDefinition);
    ASSERT_TRUE(EffectDefinitionTable::load(*d, "../data/objects/effects/again.eff"));
    // Set by hand, as loading leaves masks at 0; the values merely have to be recognisable after
    // the second load.
    d->entries[0].eventMask = 5;
    d->entries[1].eventMask = 3;
    write("data/objects/effects/again.eff", "damage birth\n" + std::string(DAMAGE_BLOCK) + "}\n");
    ASSERT_TRUE(EffectDefinitionTable::load(*d, "../data/objects/effects/again.eff"));
    // The lone brace counts as the second entry, just as it does in a definition that holds
    // nothing else.
    EXPECT_EQ(d->count, 2);
    EXPECT_EQ(d->entries[0].eventMask, 5);
    EXPECT_TRUE(d->entries[0].enabled);
    // the quaker's place now holds "}": its objects are gone and it must not fire
    EXPECT_FALSE(d->entries[1].enabled);
}

TEST_F(EffectDefinitionTest, TheTableFollowsItsEnumeration) {
    // The three files must be there before the tables are loaded. An element is named by its path
    // below the effects directory without the extension, hence "weapon/b".
    write("data/objects/effects/weapon/a.eff", "quaker owner\n}\n");
    write("data/objects/effects/weapon/b.eff", "damage\n" + std::string(DAMAGE_BLOCK));
    write("data/objects/effects/c.eff", "}\n");
    loadTables();
    EffectDefinitionTable* table = EffectDefinitionTable::instance();
    Type* type = Type::getType(Attribute::EFFECT_DEFINITION_TYPE_ID);
    ASSERT_EQ(table->getCount(), 3);
    int b = type->elements.findIndex("weapon/b", false);
    ASSERT_GE(b, 0);
    // The element's index in the enumeration is also the definition's index in the table. Its
    // value is a second, separate key, used by getDefinitionByValue.
    EXPECT_EQ(table->getDefinition(b)->entries[0].kind, WeaponEffectParams::DAMAGE);
    EXPECT_EQ(table->getDefinitionByValue(type->elements[b].value), table->getDefinition(b));
    // With three definitions the indices run from 0 to 2, so -1 and 3 are the nearest ones
    // outside.
    EXPECT_EQ(table->getDefinition(-1), nullptr);
    EXPECT_EQ(table->getDefinition(3), nullptr);
    EXPECT_EQ(table->getDefinitionByValue(-7), nullptr);
    // remove takes the element's value, not its index.
    table->remove(type->elements[0].value);
    EXPECT_EQ(table->getCount(), 2);
    char message[64] = {};
    EXPECT_FALSE(table->check("../data/objects/effects/none.eff", message));
    EXPECT_STREQ(message, "error loading effect");
    EXPECT_TRUE(table->check("../data/objects/effects/c.eff", message));
}

TEST_F(EffectDefinitionTest, DamageComputeAndTheWeaponBlockLevelled) {
    TestWorld testWorld(sim.fw());
    // A 3-4-5 triangle: the two points lie 500 apart.
    float here[3] = {0, 0, 0}, there[3] = {300, 400, 0};
    Entity* a = testWorld.world->createEntity("shot", -1, 0, here, nullptr, nullptr, nullptr, 1.0f, "",
                                              nullptr, nullptr);
    Entity* b = testWorld.world->createEntity("shot", -1, 0, there, nullptr, nullptr, nullptr, 1.0f, "",
                                              nullptr, nullptr);
    ASSERT_TRUE(a && b);
    auto d = read("damage\n" + std::string(DAMAGE_BLOCK));
    Damage* damage = d->entries[0].damage;
    damage->levelAndModify(3); // amount 10 + 2 x 5
    float amount = 0;
    bool armor = false;
    damage->compute(a->getHandle(), b->getHandle(), 1.5f, &amount, &armor);
    // At a distance of 500 this is 500 x 50 x 0.01 + 1.5 x 2 + 20 = 273. The distance is asked
    // from the entity, so the expectation follows that method's own measure.
    EXPECT_FLOAT_EQ(amount, a->distanceTo(b) * 50 * 0.01f + 1.5f * 2 + 20);
    EXPECT_TRUE(armor);
    // The handle names no entity; compute must still give the age and amount parts, 3 + 20 = 23.
    damage->compute(a->getHandle(), Handle(500, 99999), 1.5f, &amount, &armor);
    EXPECT_FLOAT_EQ(amount, 1.5f * 2 + 20); // a missing entity counts as distance 0

    write("data/weapon.txt", weaponBlock({{"cooldown", "2 additive 0.5"},
                                          {"price", "100 percent 10"},
                                          {"isItem", "yes"},
                                          {"effectOnHP", "32 | 1"}}));
    File file("../data/weapon.txt", File::READ, File::TEXT);
    Weapon w;
    // A value other than 0, so that the reset done by load shows.
    w.workTime = 4;
    ASSERT_TRUE(w.load(&file, Weapon::DEFINITION_MODE));
    EXPECT_TRUE(w.loaded);
    // Loading alone does not make a weapon valid; that comes with resetLevels below.
    EXPECT_FALSE(w.valid);
    EXPECT_EQ(w.workTime, 0);
    EXPECT_TRUE(w.yes(Weapon::IS_ITEM));
    // The flags are written as numbers joined by a bar, and 32 | 1 is 33.
    EXPECT_EQ(w.flags(Weapon::EFFECT_ON_HP), 33);
    w.levelAndModify(3);
    // Level 3 takes two steps. The additive field gives 2 + 2 x 0.5 = 3; the percentage compounds,
    // so the price is 100 x 1.1 x 1.1 = 121 and not 120.
    EXPECT_FLOAT_EQ(w.fields[Weapon::COOLDOWN].real.value, 3.0f);
    EXPECT_EQ(w.fields[Weapon::PRICE].integer.value, 121);
    // A modifier's share left on the field, which resetLevels has to clear.
    w.fields[Weapon::COOLDOWN].real.modPercent = 50;
    w.resetLevels();
    EXPECT_TRUE(w.valid);
    EXPECT_EQ(w.fields[Weapon::COOLDOWN].real.modPercent, 0);
    Weapon copy;
    copy = w;
    // Assignment carries the base value and the field's kind along, not just the levelled result.
    EXPECT_EQ(copy.fields[Weapon::PRICE].integer.base, 100);
    EXPECT_EQ(copy.fields[Weapon::PRICE].kind, Field::INT);
}

} // namespace
