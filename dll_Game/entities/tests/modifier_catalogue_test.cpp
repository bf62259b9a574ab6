// The fourteen modifier classes: a second application, scores and texts,
// what they write into the ship's per-tick fields, their ends, the order in
// which they meet damage, the auras and their sources, ModifyInRange and the
// two that end their carrier.
#include "ModifierFixture.h"

#include "core/Damage.h"
#include "core/EffectDefinitionTable.h"
#include "core/WeaponEffectParams.h"
#include "graphics/particles/CarriedParams.h"
#include "script/Type.h"
#include "core/DNA.h"
#include "core/Gene.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

// Every class over one file each, numbers easy to follow.
const char* const FILES[][3] = {
    {"amplify", "Amplify", "levelChange 2\n"},
    {"armorincrease", "ArmorIncrease", "armorIncrease 5\n"},
    {"bluefog", "BlueFog", "perceptionDecrease 30\nstealthIncrease 20\n"},
    {"cooldown", "Cooldown", "cooldownPercentage 50\n"},
    {"fog", "Fog", "efficiency 50\nperceptionEffect 10\n"},
    {"invulnerability", "Invulnerability", ""},
    {"speed", "Speed", "speedBoostAbs 2 additive 1\nspeedBoostPercent 10\n"},
    {"tranquilizer", "Tranquilizer", "speedEff 3\npercEff 7\nweapEff 25\n"},
    {"armoraura", "ArmorAura", "armorIncrease 20\nrange 100\n"},
    {"churchbellaura", "ChurchBellAura", "damageEffect 20\nrange 100\n"},
    {"temperaturemod", "TemperatureMod", "temperatureChange 4\nrange 100\nspreadIfGenetic yes\n"},
    {"modifyinrange", "ModifyInRange", "range 100\nmodifierEnumIndex 24\ntoWhom 0\nmodifyCaster no\n"},
    {"bloodrain", "BloodRain", "range 100\n"},
    {"oneforall", "OneForAll", "range 100\n"},
};

// The constructor registers each id as its own text and the destructor sets it back to an empty
// string. A refusal text that a test expects must be listed here, or the reason would not come
// back as its id.
const char* const TEXTS[] = {"TXT_GAME_TARGET_IS_NOT_SHIP",
                             "TXT_GAME_TARGET_IS_PROTECTED_BY_PURIFY",
                             "TXT_GAME_TARGET_IS_DEAD",
                             "TXT_GAME_TARGET_ALREADY_HAS_AMPLIFY",
                             "TXT_GAME_TARGET_ALREADY_HAS_BLOODRAIN",
                             "TXT_GAME_TARGET_ALREADY_HAS_COOLDOWN",
                             "TXT_GAME_TARGET_ALREADY_HAS_MODIFYINRNG",
                             "TXT_GAME_TARGET_ALREADY_HAS_ONEFORALL"};

// Fixture for the whole catalogue. The constructor writes modifier, effect and weapon files and
// then loads them, so a test starts with complete tables and works by putting modifiers or genes
// on ships, running ticks and reading the states.
class ModifierCatalogue : public ModifierFixture {
protected:
    ModifierCatalogue() {
        for (const auto& f : FILES)
            modifier(f[0], f[1], f[2]);
        // These classes get birth, death and mothership effects, so that tests can count the
        // effects left running in a state, such as the death effect after BlueFog ends.
        for (const char* name :
             {"armoraura", "churchbellaura", "bluefog", "amplify", "bloodrain", "oneforall"})
            effects(name, {"birth", "death", "mothership"});
        writeArsenal();
        // The two beams have the same type and cooldown and differ in name, so a difference in how
        // they recharge can come from the name alone.
        write("data/objects/weapons/beam.wpn",
              weaponFile("laser", "Beam", {{"weaponType", "2"}, {"cooldown", "9"}}));
        write("data/objects/weapons/weapon_frenzy.wpn",
              weaponFile("laser", "Frenzy", {{"weaponType", "2"}, {"cooldown", "9"}}));
        // The effects of parent age and target distance are set to 0, which leaves a plain 10 as
        // the damage that the bell and fog tests calculate from.
        write("data/objects/effects/weapon/hit.eff",
              "damage birth {\ntoWhom 0\nparentAgeEffect 0\n"
              "targetDistanceEffect 0\nconsiderArmor yes\namount 10\n}\n");
        // Loading comes after all the writes because the tables are filled from these files. A
        // test that rewrites a file has to uninitialize the attributes and load again.
        loadTables();
        // each text is its own id, so a reason names its case
        for (const char* id : TEXTS)
            luafunctions::setGlobalText(id, id);
    }
    // The texts are global and outlive the fixture, so they are emptied here to keep one test's
    // texts out of the next.
    ~ModifierCatalogue() override {
        for (const char* id : TEXTS)
            luafunctions::setGlobalText(id, "");
    }
    // Adds a gene to a ship the way its own DNA would carry it. Weapons are looked up in the
    // weapon index and everything else in the modifier index; the forced attribute update then
    // makes the ship take the new gene into account.
    void give(Ship* s, AttributeType type, const char* name, int level) {
        int i = type == ATTRIBUTE_WEAPON ? Attribute::getWeaponIndex(name) : index(name);
        s->genes->addGene(new Gene(type, i, level));
        s->updateAttributes(true);
    }
    // The damage entry of "weapon/hit".
    WeaponEffectParams* hitEntry() {
        // The lookup is repeated on each call instead of being kept, so it follows the tables that
        // are loaded at that moment. The file defines one entry, hence entry 0; the result is null
        // if there is no definition.
        Type* effects = Type::getType(Attribute::EFFECT_DEFINITION_TYPE_ID);
        int i = effects->elements.findIndex("weapon/hit", false);
        EffectDefinition* d = EffectDefinitionTable::instance()->getDefinition(i);
        return d ? &d->entries[0] : nullptr;
    }
    // Fires the damage entry from one ship at another, as its weapon's hit would.
    void shoot(Ship* from, Ship* at) {
        // Fills in by hand what a projectile would carry. Level 1 keeps the amount at the file's
        // 10, and the shooter is both owner and parent, so a bell on the shooter can be found. The
        // damage reaches the target as a message, which the tests read.
        CarriedParams c;
        c.level = 1.0f;
        c.word2 = from->getEntity()->getPlayer();
        c.owner = c.parent = handle(from);
        c.target = handle(at);
        FiredWeaponEffect out;
        hitEntry()->fire(&c, &out);
    }
};

// Each ship gets level 2 first and then a higher or lower level. The level and the elapsed time
// together tell the rules apart: a refresh restarts the clock but keeps level 2, while a raise
// restarts it and takes the new level.
TEST_F(ModifierCatalogue, ASecondApplicationFollowsEachClassesStackingRule) {
    // IGNORED and NOTHING_LOWER lead to the same checks. They are kept apart because a cooldown
    // does react to a higher level and only disregards a lower one, whereas amplify disregards
    // even a higher one.
    enum Rule { IGNORED, REFRESHED, RAISED, NOTHING_LOWER };
    struct Case {
        const char* name;
        float second;
        Rule rule;
    };
    // Speed and cooldown both rise from 2 to 3 but part ways below that: level 1 restarts the
    // clock of a running speed, still at level 2, and leaves a running cooldown untouched.
    const Case cases[] = {
        {"amplify", 3, IGNORED},
        {"modifyinrange", 3, IGNORED},
        {"bloodrain", 3, IGNORED},
        {"oneforall", 3, IGNORED},
        {"armoraura", 3, REFRESHED},
        {"armorincrease", 3, REFRESHED},
        {"bluefog", 3, REFRESHED},
        {"churchbellaura", 3, REFRESHED},
        {"fog", 3, REFRESHED},
        {"invulnerability", 3, REFRESHED},
        {"temperaturemod", 3, REFRESHED},
        {"cooldown", 3, RAISED},
        {"speed", 3, RAISED},
        {"cooldown", 1, NOTHING_LOWER},
        {"speed", 1, REFRESHED},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " then level " + std::to_string(c.second));
        // Ships are placed 1000 apart, far beyond the range of 100 in the files, so an aura from
        // one case cannot reach the ship of another.
        Ship* s = ship(0, x += 1000);
        put(s, c.name, 2);
        // The clock has to be past zero before the second application, otherwise a restarted clock
        // would look the same as an untouched one.
        ticks(2);
        ModifierState& st = state(s, c.name);
        ASSERT_TRUE(st.active);
        const float elapsed = st.elapsedTime;
        ASSERT_GT(elapsed, 0.0f);
        put(s, c.name, c.second);
        EXPECT_FLOAT_EQ(st.level, c.rule == RAISED ? c.second : 2.0f);
        // Elapsed time is compared with the value saved before the second application, with no
        // tick in between, so any change comes from that application.
        EXPECT_FLOAT_EQ(st.elapsedTime, c.rule == IGNORED || c.rule == NOTHING_LOWER ? elapsed : 0.0f);
        EXPECT_EQ(st.runState, ModifierState::RUNNING);
    }
}

// A stronger dose is not applied at once: it waits in work3 while the old level goes on, and is
// then added to it. Here 5 waits for two ticks at level 2, and the third tick makes 2 + 5 = 7.
TEST_F(ModifierCatalogue, TranquilizerAddsAStrongerDoseTwoTicksLater) {
    Ship* s = ship(0, 0);
    put(s, "tranquilizer", 2);
    ticks(2);
    ModifierState& st = state(s, "tranquilizer");
    put(s, "tranquilizer", 1);
    EXPECT_EQ(st.work3, 0) << "a weaker dose adds nothing";
    put(s, "tranquilizer", 5);
    EXPECT_EQ(st.work3, 5);
    ticks(2);
    EXPECT_FLOAT_EQ(st.level, 2.0f) << "the next update is too early";
    ticks(1);
    EXPECT_FLOAT_EQ(st.level, 7.0f);
    // The clock restarted when the dose was added. Five ticks have run in all, but only the last
    // one counts towards the new level's time.
    EXPECT_FLOAT_EQ(st.elapsedTime, 0.5f);
    EXPECT_EQ(st.work3, 0);
    EXPECT_EQ(st.workByte, 0);
}

// Checks canApply alone, without applying anything in the call. A refusal may come with a text or
// without one: amplify names the reason for a dead target, while bluefog refuses it silently, so
// score and text are compared separately.
TEST_F(ModifierCatalogue, ScoresAndRefusalTexts) {
    enum Case { NO_TARGET, FRESH, ACTIVE, DEAD, REFUSING, INORGANIC };
    struct Row {
        const char* name;
        Case on;
        int score;
        const char* text;
    };
    const int R = Modifier::REFUSED;
    // The rows also pin down exceptions between similar classes. Bloodrain and oneforall still
    // score 1 on a ship that refuses modifiers, where amplify and cooldown are turned down, and
    // churchbellaura scores 1 even on a dead ship.
    const Row rows[] = {
        {"amplify", NO_TARGET, R, ""},
        {"amplify", FRESH, 1, ""},
        {"amplify", ACTIVE, R, "TXT_GAME_TARGET_ALREADY_HAS_AMPLIFY"},
        {"amplify", DEAD, R, "TXT_GAME_TARGET_IS_DEAD"},
        {"amplify", REFUSING, R, "TXT_GAME_TARGET_IS_PROTECTED_BY_PURIFY"},
        {"cooldown", ACTIVE, R, "TXT_GAME_TARGET_ALREADY_HAS_COOLDOWN"},
        {"cooldown", REFUSING, R, "TXT_GAME_TARGET_IS_PROTECTED_BY_PURIFY"},
        {"modifyinrange", ACTIVE, R, "TXT_GAME_TARGET_ALREADY_HAS_MODIFYINRNG"},
        {"modifyinrange", DEAD, R, "TXT_GAME_TARGET_IS_DEAD"},
        {"bloodrain", ACTIVE, R, "TXT_GAME_TARGET_ALREADY_HAS_BLOODRAIN"},
        {"bloodrain", REFUSING, 1, ""},
        {"oneforall", ACTIVE, R, "TXT_GAME_TARGET_ALREADY_HAS_ONEFORALL"},
        {"oneforall", REFUSING, 1, ""},
        {"oneforall", DEAD, R, "TXT_GAME_TARGET_IS_DEAD"},
        {"speed", FRESH, 5, ""},
        {"speed", ACTIVE, 1, ""},
        {"speed", DEAD, R, "TXT_GAME_TARGET_IS_DEAD"},
        {"tranquilizer", FRESH, 1, ""},
        {"tranquilizer", ACTIVE, -1, ""},
        {"tranquilizer", REFUSING, R, "TXT_GAME_TARGET_IS_PROTECTED_BY_PURIFY"},
        {"bluefog", FRESH, 5, ""},
        {"bluefog", ACTIVE, 1, ""},
        {"bluefog", DEAD, R, ""},
        {"fog", FRESH, 1, ""},
        {"fog", REFUSING, R, ""},
        {"armorincrease", FRESH, 1, ""},
        {"armorincrease", INORGANIC, R, ""},
        {"armorincrease", DEAD, R, ""},
        {"invulnerability", INORGANIC, R, ""},
        {"armoraura", DEAD, R, ""},
        {"armoraura", ACTIVE, 1, ""},
        {"churchbellaura", DEAD, 1, ""},
        {"churchbellaura", INORGANIC, R, ""},
        {"temperaturemod", INORGANIC, 1, ""},
        {"temperaturemod", DEAD, R, ""},
    };
    float x = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " case " + std::to_string(r.on));
        Ship* s = ship(0, x += 1000);
        // The caster belongs to the same player and stands 10 away, so neither hostility nor
        // distance explains a refusal.
        Ship* caster = ship(0, x + 10);
        // The first application is made before the ship is marked dead, inorganic or refusing, and
        // at level 1, so an ACTIVE row differs from a FRESH one just by the running modifier.
        if (r.on == ACTIVE)
            put(s, r.name, 1);
        s->isDead = r.on == DEAD;
        s->isOrganic = r.on != INORGANIC;
        if (r.on == REFUSING)
            s->modifierMarks.accepted = 0;
        // The buffer starts zeroed, so a class that writes no reason compares equal to the empty
        // text.
        char reason[Modifier::REASON_SIZE] = {};
        // The made-up handle stands for a target that does not exist. Amplify then refuses without
        // any text, which differs from the answer for a dead ship.
        const Handle target = r.on == NO_TARGET ? Handle(1234, 98765) : handle(s);
        EXPECT_EQ(definition(r.name)->canApply(target, index(r.name), handle(caster), reason), r.score);
        EXPECT_STREQ(reason, r.text);
    }
}

// Reads the fields after two ticks, while the modifier is still running. The last argument of
// ability separates the absolute bonus from the percentage one, so an entry in the wrong sum fails
// too.
TEST_F(ModifierCatalogue, WhatEachClassWritesIntoTheShipEveryTick) {
    struct Case {
        const char* name;
        float level;
        std::function<void(Ship*)> check;
    };
    // Balance moves by two per level in the cases that check it: fog at 3 gives 6, speed at 2
    // gives 4, and the harmful tranquilizer at 1 gives -2. Amplify's levelChange of 2 lifts the
    // laser gene from 1 to 3.
    const Case cases[] = {
        {"armorincrease", 1, [&](Ship* s) { EXPECT_EQ(ability(s, Attribute::ARMOR, false), 5); }},
        {"armoraura", 1, [&](Ship* s) { EXPECT_EQ(ability(s, Attribute::ARMOR, true), 20); }},
        {"bluefog", 1,
         [&](Ship* s) {
             EXPECT_EQ(ability(s, Attribute::PERCEPTION, true), -30);
             EXPECT_EQ(ability(s, Attribute::STEALTH, true), 20);
         }},
        {"fog", 3,
         [&](Ship* s) {
             // The perception effect does not grow with the level: it is still the file's 10 at
             // level 3, whereas the balance does scale.
             EXPECT_EQ(ability(s, Attribute::PERCEPTION, true), 10);
             EXPECT_EQ(s->modifierMarks.balance, 6);
         }},
        {"speed", 2,
         [&](Ship* s) {
             // At level 2, speedBoostAbs 2 and additive 1 make 3 in the absolute sum; the 10
             // percent goes into the other sum unchanged.
             EXPECT_EQ(ability(s, Attribute::SPEED, false), 3);
             EXPECT_EQ(ability(s, Attribute::SPEED, true), 10);
             EXPECT_EQ(s->modifierMarks.balance, 4);
         }},
        {"tranquilizer", 1,
         [&](Ship* s) {
             EXPECT_EQ(ability(s, Attribute::SPEED, false), -3);
             EXPECT_EQ(s->modifierMarks.balance, -2);
             // the laser's cool-down of 2 grows by a quarter
             Weapon& laser = s->weaponBlocks.edit(Attribute::getWeaponIndex("laser"));
             // weapEff 25 lengthens the cooldown: 2 * 1.25 = 2.5.
             EXPECT_FLOAT_EQ(laser.value(Weapon::COOLDOWN), 2.5f);
         }},
        {"temperaturemod", 1,
         [&](Ship* s) {
             // two a tick from the modifier, the ship's own cooling after it
             EXPECT_FLOAT_EQ(s->heat, 2.0f * (2.0f - 0.25f));
             EXPECT_EQ(s->modifierMarks.balance, 2);
         }},
        {"invulnerability", 1, [&](Ship* s) { EXPECT_EQ(s->invulnerabilityCount, 1); }},
        {"amplify", 1, [&](Ship* s) { EXPECT_FLOAT_EQ(s->genes->getGene(0)->level, 3.0f); }},
        {"churchbellaura", 2, [&](Ship* s) { EXPECT_EQ(s->modifierMarks.balance, 4); }},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ship* s = ship(0, x += 1000);
        // Every ship carries a laser gene because amplify needs a gene to raise and tranquilizer
        // needs a weapon to slow; the other cases are not affected by it.
        give(s, ATTRIBUTE_WEAPON, "laser", 1);
        put(s, c.name, c.level);
        // The count matters: the heat check expects exactly two rounds of warming and cooling, 2 *
        // 1.75 = 3.5.
        ticks(2);
        c.check(s);
    }
}

// Compares two ships with the same weapons, one of them with the modifier, so the ordinary
// recharge cancels out and just the extra speed remains.
TEST_F(ModifierCatalogue, CooldownSpeedsTheBeamsButTheFrenzy) {
    Ship* plain = ship(0, 0);
    Ship* cooled = ship(0, 1000);
    for (Ship* s : {plain, cooled}) {
        give(s, ATTRIBUTE_WEAPON, "beam", 1);
        give(s, ATTRIBUTE_WEAPON, "weapon_frenzy", 1);
    }
    put(cooled, "cooldown", 1);
    ticks(2);
    const int beam = Attribute::getWeaponIndex("beam"), frenzy = Attribute::getWeaponIndex("weapon_frenzy");
    // Both work times are set to the same 5 after the modifier has started, so the single tick
    // that follows is the whole difference measured.
    for (Ship* s : {plain, cooled})
        for (int w : {beam, frenzy})
            s->weaponBlocks.edit(w).workTime = 5.0f;
    ticks(1);
    // The modifier keeps the index of the frenzy weapon in its state, and this is the weapon it
    // leaves out.
    EXPECT_EQ(state(cooled, "cooldown").extraWord(2), frenzy);
    EXPECT_FLOAT_EQ(plain->weaponBlocks.edit(beam).workTime - cooled->weaponBlocks.edit(beam).workTime,
                    0.25f);
    EXPECT_FLOAT_EQ(plain->weaponBlocks.edit(frenzy).workTime, cooled->weaponBlocks.edit(frenzy).workTime);
}

// A modifier put on as an effect lasts five ticks here: still active after four, gone after the
// fifth. Each part checks that what was changed is back to normal by then.
TEST_F(ModifierCatalogue, EndsGiveBackWhatTheyChanged) {
    // BlueFog: perception and stealth are normal in the very tick it ends
    Ship* fogged = ship(0, 0);
    put(fogged, "bluefog", 1);
    ticks(4);
    EXPECT_TRUE(state(fogged, "bluefog").active);
    ticks(1);
    EXPECT_FALSE(state(fogged, "bluefog").active);
    EXPECT_EQ(ability(fogged, Attribute::PERCEPTION, true), 0);
    EXPECT_EQ(ability(fogged, Attribute::STEALTH, true), 0);
    EXPECT_EQ(running(state(fogged, "bluefog"), Modifier::DEATH), 1);

    // Amplify: a gene added while it runs loses the change too
    Ship* amplified = ship(0, 1000);
    give(amplified, ATTRIBUTE_WEAPON, "laser", 1);
    put(amplified, "amplify", 1);
    ticks(1);
    // This gene arrives at level 4 after amplify has raised the others. The end takes levelChange
    // 2 off every gene, so it drops to 2 although it was not raised, while the laser goes from 1
    // to 3 and back to 1.
    give(amplified, ATTRIBUTE_WEAPON, "mortar", 4);
    ticks(4);
    EXPECT_FALSE(state(amplified, "amplify").active);
    EXPECT_FLOAT_EQ(amplified->genes->getGene(0)->level, 1.0f);
    EXPECT_FLOAT_EQ(amplified->genes->getGene(1)->level, 2.0f);

    // Invulnerability of an effect: 0, 1, 0
    Ship* shielded = ship(0, 2000);
    // Invulnerability is a count, not a flag, so the end must lower it by exactly what the start
    // added.
    EXPECT_EQ(shielded->invulnerabilityCount, 0);
    put(shielded, "invulnerability", 1);
    ticks(1);
    EXPECT_EQ(shielded->invulnerabilityCount, 1);
    ticks(4);
    EXPECT_EQ(shielded->invulnerabilityCount, 0);
}

// A modifier that comes from a gene is bound to the gene and not to a lifetime. Removing the gene
// has to lower the count in the same way as running out does for one from an effect.
TEST_F(ModifierCatalogue, AGeneGivenInvulnerabilityTakenOffLowersTheCount) {
    Ship* s = ship(0, 0);
    give(s, ATTRIBUTE_MODIFIER, "invulnerability", 1);
    ticks(3);
    ASSERT_TRUE(state(s, "invulnerability").active);
    EXPECT_EQ(state(s, "invulnerability").origin, ModifierState::FROM_GENES);
    EXPECT_EQ(s->invulnerabilityCount, 1);
    // Ten ticks is twice the lifetime of five that ended the effect-given one.
    ticks(10);
    EXPECT_EQ(s->invulnerabilityCount, 1) << "a gene-given one never expires";
    // the gene goes: the update takes the modifier off
    s->genes->removeGene(0);
    // Removing the gene alone is not what the test relies on; this update compares the modifiers
    // with the remaining genes and takes off the one without a source.
    s->updateAttributes(true);
    ticks(2);
    EXPECT_FALSE(state(s, "invulnerability").active);
    EXPECT_EQ(s->invulnerabilityCount, 0);
}

// Follows one shot through both modifiers: the bell on the shooter raises it when fired, and the
// fog on the target shrinks it on arrival. 10 * 1.2 = 12, and fog efficiency 50 leaves 6.
TEST_F(ModifierCatalogue, ChurchBellStrengthensFriendsShotsAndFogShrinksWhatArrives) {
    Ship* shooter = ship(0, 0);
    Ship* bell = ship(1, 2000);
    Ship* target = ship(2, 3000);
    // The caster's party decides whom the bell favours, so the bell ship is passed as caster:
    // player 1 is friendly to the shooter's player 0, player 2 is not.
    put(shooter, "churchbellaura", 1, ModifierState::FROM_EFFECT, bell);
    put(target, "fog", 1);
    ticks(1);
    shoot(shooter, target);
    ticks(2);
    // 10 and a fifth from the bell's friend, then half of it swallowed
    Message* m = nullptr;
    // Older messages may still be in the list, so the search takes the last damage message stamped
    // with the tick before the current count.
    for (Message* x = target->getEntity()->getMessages(); x; x = x->next)
        if (x->type == Modifier::MSG_TAKE_DAMAGE && x->tickNo == sim.fw().tickCount - 1)
            m = x;
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->parameters[0].getFloat(), 6.0f);
    // The tag stays 0 because the bell worked on the firing side. A bell on the receiver would
    // have set it to 1, as the next test shows.
    EXPECT_EQ(m->tag, 0);

    // a bell an enemy party put on the shooter leaves its shots alone
    Ship* other = ship(0, 4000);
    // The caster here is the enemy ship of player 2, so the shot keeps its plain 10. It is read
    // before another tick runs, hence before the bell still on the shooter could alter it.
    put(other, "churchbellaura", 1, ModifierState::FROM_EFFECT, target);
    ticks(1);
    shoot(other, shooter);
    ASSERT_FALSE(due(shooter, Modifier::MSG_TAKE_DAMAGE, 1).empty());
    EXPECT_FLOAT_EQ(due(shooter, Modifier::MSG_TAKE_DAMAGE, 1).back()->parameters[0].getFloat(), 10.0f);
}

// On the receiving side the bell lowers the damage and fog works on what is left: 10 * 0.8 = 8,
// then half is 4.
TEST_F(ModifierCatalogue, ABellOnTheReceiverHandlesTheMessageAndFogStillShrinksIt) {
    Ship* friendShip = ship(0, 0);
    put(friendShip, "churchbellaura", 1);
    put(friendShip, "fog", 1);
    ticks(1);
    Message* hit = damage(friendShip, 10.0f);
    Message* already = damage(friendShip, 40.0f);
    // A tag of 1 marks the message as already dealt with by a bell, which keeps two bells from
    // reducing it twice. Fog disregards the tag, so 40 becomes 20.
    already->tag = 1;
    ticks(1);
    EXPECT_EQ(hit->tag, 1);
    EXPECT_FLOAT_EQ(hit->parameters[0].getFloat(), 4.0f) << "a fifth by the bell, then half by the fog";
    EXPECT_FLOAT_EQ(already->parameters[0].getFloat(), 20.0f) << "handled: the bell leaves it, the fog not";
}

// A gene makes the ship a source that refreshes the aura on itself and on friends in range; a copy
// received this way comes from an effect and has a lifetime. The ships cover a friend at 50, a
// friend at 500 and an enemy at 50, with a range of 100.
TEST_F(ModifierCatalogue, AnAuraSourceSpreadsToFriendsInRangeAndCountsItself) {
    Ship* source = ship(0, 0);
    Ship* near = ship(1, 50);
    Ship* far = ship(1, 500);
    Ship* enemy = ship(2, 0, 50);
    give(source, ATTRIBUTE_MODIFIER, "armoraura", 1);
    ticks(3);
    const ModifierState& own = state(source, "armoraura");
    ASSERT_TRUE(own.active);
    EXPECT_EQ(own.origin, ModifierState::FROM_GENES);
    EXPECT_EQ(own.extra[0], 1) << "a source";
    EXPECT_EQ(running(own, Modifier::EXTRA_EVENT), 1);
    // The source is among the ships it refreshes, so this guards against its own bonus being
    // counted twice, which would give 40.
    EXPECT_EQ(ability(source, Attribute::ARMOR, true), 20) << "the source's own refresh adds nothing";
    EXPECT_TRUE(state(near, "armoraura").active);
    EXPECT_EQ(state(near, "armoraura").origin, ModifierState::FROM_EFFECT);
    EXPECT_EQ(state(near, "armoraura").caster, handle(source));
    // Were a receiver to spread the aura too, it would pass from ship to ship beyond the range of
    // the source.
    EXPECT_EQ(state(near, "armoraura").extra[0], 0) << "a receiver never spreads";
    EXPECT_EQ(ability(near, Attribute::ARMOR, true), 20);
    EXPECT_FALSE(state(far, "armoraura").active);
    EXPECT_FALSE(state(enemy, "armoraura").active);

    // no longer a friend, as if out of reach: the copy lasts its lifetime
    match->players[0].attitude[1] = Player::HOSTILE;
    ticks(3);
    EXPECT_TRUE(state(near, "armoraura").active);
    ticks(1);
    EXPECT_FALSE(state(near, "armoraura").active);
    ticks(1);
    EXPECT_EQ(ability(near, Attribute::ARMOR, true), 0) << "gone the tick after its last";
}

// The two auras choose their receivers differently. The bell lands on an enemy as well but has no
// effect on its balance, and temperaturemod skips friends that are cold or of ice technology.
TEST_F(ModifierCatalogue, TheBellSpreadsToEveryoneTemperatureOnlyToWarmFriends) {
    Ship* bell = ship(0, 0);
    Ship* enemy = ship(2, 50);
    give(bell, ATTRIBUTE_MODIFIER, "churchbellaura", 1);
    ticks(3);
    EXPECT_TRUE(state(enemy, "churchbellaura").active);
    EXPECT_EQ(enemy->modifierMarks.balance, 0) << "it shields the friends of the caster's party only";

    // The second group stands 5000 away, out of reach of the bell.
    Ship* stove = ship(0, 5000);
    Ship* warm = ship(0, 5050);
    Ship* cold = ship(0, 5060);
    Ship* ice = ship(0, 5070);
    ice->technology = Ship::ICE;
    // Warm and ice get the same heat, so the technology alone explains why ice is left out; cold
    // is left out for its lack of heat.
    warm->heat = ice->heat = 50.0f;
    give(stove, ATTRIBUTE_MODIFIER, "temperaturemod", 1);
    ticks(3);
    EXPECT_TRUE(state(warm, "temperaturemod").active);
    EXPECT_FALSE(state(cold, "temperaturemod").active);
    EXPECT_FALSE(state(ice, "temperaturemod").active);
}

// modifierEnumIndex 24 selects armorincrease, so the test looks for that modifier on the carrier,
// a friend and an enemy, all within range, to see whom toWhom reaches.
TEST_F(ModifierCatalogue, ModifyInRangeByToWhom) {
    struct Case {
        int toWhom;
        bool modifyCaster;
        bool carrier, friendShip, enemy;
    };
    // The second row differs from the first by modifyCaster alone. In the third the carrier goes
    // without despite modifyCaster yes, because toWhom still has to accept it.
    const Case cases[] = {
        {0, false, false, true, false},
        {0, true, true, true, false},
        // a party is friendly to its own ships: never hostile to the carrier
        {1, true, false, false, true},
        // visible to the party: the enemy is not seen
        {2, true, true, true, false},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.toWhom) + (c.modifyCaster ? " with the caster" : ""));
        modifier("modifyinrange", "ModifyInRange",
                 "range 100\nmodifierEnumIndex 24\ntoWhom " + std::to_string(c.toWhom) + "\nmodifyCaster " +
                     (c.modifyCaster ? "yes" : "no") + "\n");
        // The old tables must go before the rewritten file is loaded, or the case would run with
        // the settings of the one before.
        Attribute::uninitialize();
        loadTables();
        Ship* carrier = ship(0, x += 1000);
        Ship* friendShip = ship(1, x + 20);
        Ship* enemy = ship(2, x + 40);
        // Hides the enemy from player 0. This matters for toWhom 2; the hostile case still reaches
        // the hidden enemy, so it does not depend on sight.
        enemy->getEntity()->setVisibility(0, 0.0f);
        put(carrier, "modifyinrange", 1);
        ticks(1);
        EXPECT_EQ(state(carrier, "armorincrease").active, c.carrier);
        EXPECT_EQ(state(friendShip, "armorincrease").active, c.friendShip);
        EXPECT_EQ(state(enemy, "armorincrease").active, c.enemy);
        // the whole work is done in the first tick
        Attribute::removeModifier(carrier, index("modifyinrange"));
        EXPECT_FALSE(state(carrier, "modifyinrange").active);
    }
}

// The martyr gives its worth in blood to wounded friends when its time ends on the fifth tick, and
// dies of it. Nothing is healed before that.
TEST_F(ModifierCatalogue, BloodRainHealsTheWoundedFriendsAndEndsItsCarrier) {
    Ship* martyr = ship(0, 0);
    // The extra gene adds to the martyr's value, from which the healing is calculated.
    martyr->genes->addGene(new Gene(ATTRIBUTE_WEAPON, Attribute::getWeaponIndex("laser"), 3));
    Ship* wounded = ship(0, 20, 0, 100);
    // Belongs to another but friendly player, so healing follows friendship and not ownership.
    Ship* hurt = ship(1, 0, 20, 100);
    Ship* whole = ship(0, 30, 0, 100);
    Ship* enemy = ship(2, 10, 10, 100);
    wounded->hitPoints = 40;
    hurt->hitPoints = 60;
    enemy->hitPoints = 10;
    put(martyr, "bloodrain", 1);
    ticks(4);
    EXPECT_TRUE(due(wounded, Modifier::MSG_HEAL).empty());
    ticks(1);
    EXPECT_FALSE(state(martyr, "bloodrain").active);
    // The value is split evenly between the two wounded friends. The friend at full health and the
    // wounded enemy neither receive a share nor reduce the others'.
    const float share = float(martyr->calcValueInBlood()) / 2.0f;
    ASSERT_EQ(due(wounded, Modifier::MSG_HEAL).size(), 1u);
    EXPECT_FLOAT_EQ(due(wounded, Modifier::MSG_HEAL)[0]->parameters[0].getFloat(), share);
    EXPECT_EQ(due(hurt, Modifier::MSG_HEAL).size(), 1u);
    EXPECT_TRUE(due(whole, Modifier::MSG_HEAL).empty());
    EXPECT_TRUE(due(enemy, Modifier::MSG_HEAL).empty());
    ASSERT_EQ(due(martyr, Modifier::MSG_DIE).size(), 1u);
    EXPECT_EQ(due(martyr, Modifier::MSG_DIE)[0]->parameters[0].getInt(), 1);
    EXPECT_EQ(due(martyr, Modifier::MSG_DIE)[0]->parameters[3].getInt(), 0);
    EXPECT_FLOAT_EQ(martyr->wreckageTime, 0.0f);
    EXPECT_EQ(running(state(martyr, "bloodrain"), Modifier::DEATH), 1);
}

// With nobody wounded there is no one to divide the value among, and the modifier must still
// finish and end its carrier.
TEST_F(ModifierCatalogue, BloodRainAmongFriendsAtFullHealthHealsNobodyAndStillEnds) {
    Ship* martyr = ship(0, 0);
    Ship* whole = ship(0, 20);
    put(martyr, "bloodrain", 1);
    ticks(5);
    EXPECT_TRUE(due(whole, Modifier::MSG_HEAL).empty());
    EXPECT_EQ(due(martyr, Modifier::MSG_DIE).size(), 1u);
    EXPECT_FALSE(state(martyr, "bloodrain").active);
}

// The counterpart to BloodRain: the value is split among the enemies in range as damage. One that
// can bear its share gets a damage message, one that cannot gets a die message instead.
TEST_F(ModifierCatalogue, OneForAllHurtsTheEnemiesAndKillsTheWeak) {
    Ship* martyr = ship(0, 0);
    martyr->genes->addGene(new Gene(ATTRIBUTE_WEAPON, Attribute::getWeaponIndex("laser"), 3));
    // The large number of hit points keeps this ship above its share whatever the martyr is worth,
    // while the weak one is left with a single point.
    Ship* strong = ship(2, 20, 0, 100000);
    Ship* weak = ship(2, 0, 20, 100);
    Ship* friendShip = ship(0, 30);
    weak->hitPoints = 1;
    put(martyr, "oneforall", 1);
    ticks(5);
    const float share = float(martyr->calcValueInBlood()) / 2.0f;
    // The weak ship has 1 hit point, so a share of 1 or less would not prove that it is killed for
    // having too little.
    ASSERT_GT(share, 1.0f);
    ASSERT_EQ(due(strong, Modifier::MSG_TAKE_DAMAGE).size(), 1u);
    const Message* hit = due(strong, Modifier::MSG_TAKE_DAMAGE)[0];
    EXPECT_FLOAT_EQ(hit->parameters[0].getFloat(), share);
    EXPECT_EQ(hit->parameters[1].getInt(), 1);
    EXPECT_EQ(hit->parameters[4].getInt(), -1);
    EXPECT_EQ(due(weak, Modifier::MSG_DIE).size(), 1u);
    EXPECT_EQ(due(weak, Modifier::MSG_DIE)[0]->parameters[0].getInt(), 0);
    EXPECT_TRUE(due(friendShip, Modifier::MSG_TAKE_DAMAGE).empty());
    EXPECT_EQ(due(martyr, Modifier::MSG_DIE).size(), 1u);
    EXPECT_FALSE(martyr->wreckageStays);
}

// Adapt decides which running modifiers survive, depending on the type passed in: 1 follows the
// ship column, 256 the damage column, and type 2 ends all the classes listed here.
TEST_F(ModifierCatalogue, AdaptKeepsWhatEachRuleKeeps) {
    struct Case {
        const char* name;
        bool ship, damage;
    };
    // The columns are independent of each other: tranquilizer survives both types, amplify and
    // oneforall neither, and the rest exactly one.
    const Case cases[] = {{"amplify", false, false},       {"armoraura", true, false},
                          {"churchbellaura", false, true}, {"tranquilizer", true, true},
                          {"speed", true, false},          {"oneforall", false, false}};
    for (const Case& c : cases)
        for (int type : {1, 256, 2}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(type));
            // A fresh set of states for each type, because adapt may switch the modifier off and
            // the next type would then start from an inactive one.
            ModifierState states[Attribute::MAX_MODIFIERS];
            states[index(c.name)].active = true;
            definition(c.name)->adapt(states, index(c.name), type);
            EXPECT_EQ(states[index(c.name)].active, type == 1 ? c.ship : type == 256 ? c.damage : false);
        }
}

} // namespace
