// The modifier framework: the definition reader, the effect words, the
// shared definition re-levelled per ship, the life cycle and its patterns,
// the refusal texts within their buffer, and a ModifyInRange that names a
// modifier without a definition.
#include "ModifierFixture.h"

#include "core/EffectDefinitionTable.h"
#include "core/WeaponEffectParams.h"

#include <cstring>

namespace {

using ModifierFramework = ModifierFixture;

// Fields are filled by position, not by key: a line whose word does not match the field in turn is
// used up and leaves that field at 0. The cases cover lines out of order and a category that is 0
// or absent.
TEST_F(ModifierFramework, TheReaderTakesOneLineForEachFieldInItsTurn) {
    struct Case {
        const char* name;
        const char* category;
        const char* lines;
        int32_t wantCategory;
        float wantArmor, wantRange;
        std::size_t wantBoxes;
    };
    // In "nocategory" the line "armorIncrease 9" stands in the category's place, so the armor is 5
    // from the following line and not 9. "zero" and "nocategory" both end in category 4.
    const Case cases[] = {
        {"inorder", "category 2", "armorIncrease 5 additive 1\nrange 300\n", 2, 5.0f, 300.0f, 0},
        // each line goes to the field in whose turn it comes
        {"swapped", "category 2", "range 300\narmorIncrease 5\n", 2, 0.0f, 0.0f, 0},
        {"zero", "category 0", "armorIncrease 5\nrange 300\n", 4, 5.0f, 300.0f, 1},
        // the line that stood there is lost, whatever it held
        {"nocategory", "armorIncrease 9", "armorIncrease 5\nrange 300\n", 4, 5.0f, 300.0f, 1},
    };
    for (const Case& c : cases)
        modifier(c.name, "ArmorAura", c.lines, c.category);
    loadTables();
    EXPECT_EQ(boxes().size(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Modifier* m = definition(c.name);
        ASSERT_NE(m, nullptr);
        // The values are read after levelling. At level 1 the additive part counts zero times, so
        // "5 additive 1" stays 5.
        m->levelAndModify(1.0f);
        int total = 0, count = 0;
        Field* f = m->getFields(&total, &count);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(total, 3);
        EXPECT_EQ(m->category, c.wantCategory);
        EXPECT_FLOAT_EQ(f[0].real.value, c.wantArmor);
        EXPECT_FLOAT_EQ(f[1].real.value, c.wantRange);
    }
    // Joining the two texts makes the checks below independent of which box came first.
    const std::string both = boxes()[0] + boxes()[1];
    EXPECT_NE(both.find("zero.mdf\" is 0 (NONE)"), std::string::npos) << both;
    EXPECT_NE(both.find("Missing category for modifier: \"../data/objects/modifiers/nocategory.mdf"),
              std::string::npos)
        << both;
}

TEST_F(ModifierFramework, EffectWordsBecomeMasksAndTheStoredTextStays) {
    modifier("armoraura", "ArmorAura", "armorIncrease 5\nrange 300\n");
    // "birth" and "death" add a bit each, so the entry with both words gets 1 + 2 = 3, while
    // "mothership" gives 4. The word "hit" adds no bit, which leaves its entry at 0 like the empty
    // one.
    effects("armoraura", {"birth death", "mothership", "", "hit"});
    loadTables();
    Modifier* m = definition("armoraura");
    ASSERT_GE(m->effectDefinition, 0);
    EffectDefinition* d = EffectDefinitionTable::instance()->getDefinitionByValue(m->effectDefinition);
    ASSERT_EQ(d->count, 4);
    EXPECT_EQ(d->entries[0].eventMask, 3);
    EXPECT_EQ(d->entries[1].eventMask, 4);
    EXPECT_EQ(d->entries[2].eventMask, 0) << "an entry without a word is never fired";
    EXPECT_EQ(d->entries[3].eventMask, 0);
    // The text is split in a copy: the definition's other users read it whole.
    EXPECT_NE(std::strstr(d->entries[0].eventText, "birth death"), nullptr) << d->entries[0].eventText;
}

TEST_F(ModifierFramework, EachShipReLevelsTheSharedDefinitionBeforeReadingIt) {
    modifier("speed", "Speed", "speedBoostAbs 2 additive 3\nspeedBoostPercent 10 additive 10\n");
    loadTables();
    Ship* slow = ship(0, 0);
    Ship* fast = ship(0, 10);
    put(slow, "speed", 1);
    // The number given to put is the level. Level 3 makes 2 + 3 * (3 - 1) = 8 and 10 + 10 * (3 -
    // 1) = 30, while level 1 keeps 2 and 10. Both ships read one definition, so a level left over
    // from the other ship would show in the results.
    put(fast, "speed", 3);
    ticks(2);
    // the last tick's modifications, written again each tick
    EXPECT_EQ(ability(slow, Attribute::SPEED, false), 2);
    EXPECT_EQ(ability(slow, Attribute::SPEED, true), 10);
    EXPECT_EQ(ability(fast, Attribute::SPEED, false), 8);
    EXPECT_EQ(ability(fast, Attribute::SPEED, true), 30);
}

TEST_F(ModifierFramework, AStateAppliedAndNotRunInTheNextTickNeverStarts) {
    modifier("armorincrease", "ArmorIncrease", "armorIncrease 5\n");
    loadTables();
    Ship* s = ship(0, 0);
    put(s, "armorincrease", 1);
    EXPECT_EQ(state(s, "armorincrease").runState, ModifierState::TO_ACTIVATE);
    // Raising the count by hand lets the ticks in which the state could start go by without an
    // update. The three real ticks that follow come too late for it.
    sim.fw().tickCount += 2;
    ticks(3);
    EXPECT_EQ(state(s, "armorincrease").runState, ModifierState::TO_ACTIVATE);
    // The active flag and the run state are separate: this state still occupies its slot but adds
    // no armor.
    EXPECT_TRUE(state(s, "armorincrease").active);
    EXPECT_EQ(ability(s, Attribute::ARMOR, false), 0);
    // applied now, it starts in this tick's update or the next
    put(ship(0, 5), "armorincrease", 1);
    ticks(1);
    // The ship was made inside the put call and has no name here, so it is fetched as the last one
    // in the list.
    EXPECT_EQ(state(all.back(), "armorincrease").runState, ModifierState::RUNNING);
    EXPECT_EQ(ability(all.back(), Attribute::ARMOR, false), 5);
}

TEST_F(ModifierFramework, OriginOneExpiresAfterItsLifetimeWithItsDeathEffects) {
    modifier("armorincrease", "ArmorIncrease", "armorIncrease 5\n");
    effects("armorincrease", {"birth", "death"});
    loadTables();
    Ship* s = ship(0, 0);
    put(s, "armorincrease", 1);
    ticks(1);
    EXPECT_EQ(running(state(s, "armorincrease"), Modifier::BIRTH), 1);
    // With the tick before, this makes four ticks and the state still runs; the fifth ends it.
    ticks(3);
    EXPECT_TRUE(state(s, "armorincrease").active) << "2 s of lifetime is more than three ticks";
    ticks(1);
    // The slot stays readable after the expiry. Its birth effect has been stopped and one death
    // effect started in its place.
    const ModifierState& st = state(s, "armorincrease");
    EXPECT_FALSE(st.active);
    EXPECT_EQ(st.runState, ModifierState::IDLE);
    EXPECT_EQ(running(st, Modifier::BIRTH), 0);
    EXPECT_EQ(running(st, Modifier::DEATH), 1);
    EXPECT_EQ(st.caster, handle(s)) << "finishing keeps the caster for the death effects";
}

TEST_F(ModifierFramework, RemovalRunsTheExpiryForOriginOneOnly) {
    modifier("armorincrease", "ArmorIncrease", "armorIncrease 5\n");
    effects("armorincrease", {"birth", "death"});
    loadTables();
    // Both origins go through the same steps. Removal stops the birth effect for either, but
    // starts a death effect for FROM_EFFECT alone.
    for (int origin : {int(ModifierState::FROM_EFFECT), int(ModifierState::FROM_DEFINITION)}) {
        SCOPED_TRACE(origin);
        Ship* s = ship(0, float(origin) * 10);
        put(s, "armorincrease", 1, origin);
        // One tick is needed first, so that the birth effect is running when the removal comes.
        ticks(1);
        Attribute::removeModifier(s, index("armorincrease"));
        const ModifierState& st = state(s, "armorincrease");
        EXPECT_FALSE(st.active);
        EXPECT_EQ(running(st, Modifier::BIRTH), 0);
        EXPECT_EQ(running(st, Modifier::DEATH), origin == ModifierState::FROM_EFFECT ? 1 : 0);
        // a second removal finds nothing to take off
        Attribute::removeModifier(s, index("armorincrease"));
        EXPECT_EQ(running(st, Modifier::DEATH), origin == ModifierState::FROM_EFFECT ? 1 : 0);
    }
}

TEST_F(ModifierFramework, RefusalTextsStayWithinTheReasonBuffer) {
    modifier("cooldown", "Cooldown", "cooldownPercentage 50\n");
    loadTables();
    // Three times the buffer's size, so the text cannot fit and has to be cut.
    const std::string longText(3 * Modifier::REASON_SIZE, 'x');
    luafunctions::setGlobalText("TXT_GAME_TARGET_ALREADY_HAS_COOLDOWN", longText);
    Ship* s = ship(0, 0);
    // With the cooldown already on the ship, the canApply call below is refused and writes the
    // long text as its reason.
    put(s, "cooldown", 1);
    // The 16 bytes beyond REASON_SIZE are a guard. Filled with '#', they show a write past the
    // end, and the length of REASON_SIZE - 1 shows that the closing zero took the last permitted
    // byte.
    char reason[Modifier::REASON_SIZE + 16];
    std::memset(reason, '#', sizeof reason);
    EXPECT_EQ(definition("cooldown")->canApply(handle(s), index("cooldown"), handle(s), reason),
              Modifier::REFUSED);
    EXPECT_EQ(std::strlen(reason), std::size_t(Modifier::REASON_SIZE - 1));
    EXPECT_EQ(reason[Modifier::REASON_SIZE], '#');
    // The text is global, so it is emptied again before other tests run.
    luafunctions::setGlobalText("TXT_GAME_TARGET_ALREADY_HAS_COOLDOWN", "");
}

TEST_F(ModifierFramework, ModifyInRangeNamingNoDefinitionIsReportedOnceAndPutsNothingOn) {
    // 1 names BlueFog, which this world lacks
    modifier("modifyinrange", "ModifyInRange",
             "range 500\nmodifierEnumIndex 1\ntoWhom 0\nmodifyCaster yes\n");
    // A definition that does exist, so that a modifier put on in place of the missing one would be
    // noticed.
    modifier("armorincrease", "ArmorIncrease", "armorIncrease 5\n");
    loadTables();
    ASSERT_EQ(boxes().size(), 1u) << boxes().front();
    EXPECT_NE(boxes()[0].find("BlueFog"), std::string::npos) << boxes()[0];
    Ship* s = ship(0, 0);
    Ship* friendShip = ship(0, 10);
    put(s, "modifyinrange", 1);
    ticks(2);
    // The caster is checked too, because the definition says "modifyCaster yes". The one active
    // state allowed on either ship is modifyinrange itself.
    for (Ship* x : {s, friendShip})
        for (int i = 0; i < Attribute::getNumModifiers(); ++i)
            EXPECT_TRUE(i == index("modifyinrange") || !x->modifierStates[i].active);
    // The box from loading is still the sole one: two ticks of running added no second report.
    EXPECT_EQ(boxes().size(), 1u) << boxes().back();
}

} // namespace
