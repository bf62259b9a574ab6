// The modifiers that drain, shield and heal through hit points and damage,
// with the stacking rules and scores of all nineteen later classes.
#include "CatalogueFixture.h"

#include "effects/ParticleBurst.h"
#include "view/particles/Burst.h"
#include "core/DNA.h"
#include "core/Gene.h"

#include <functional>
#include <string>

namespace {

// A hit of amount from one ship at another that no weapon fired, due this
// tick.
template <class Fw> void weaponlessHit(Fw& fw, const Handle& from, const Handle& to, float amount) {
    // Parameter 0 is the amount and parameter 4 the weapon, where -1 means none. The rest stay
    // zero, so the armour flag in parameter 1 is off. The current tick count makes the hit due in
    // the tick that runs next.
    Message::Parameter words[Message::NUM_PARAMETERS] = {};
    words[0].setFloat(amount);
    words[4].setInt(-1);
    fw.messenger->injectMessage(from, to, Modifier::MSG_TAKE_DAMAGE, fw.tickCount, words);
}

class Drains : public CatalogueFixture {};

// Puts each modifier on at level 2 and again at level 3 while it runs, then reads level, clock and
// run state to see which rule it follows.
TEST_F(Drains, ASecondApplicationFollowsEachClassesStackingRule) {
    // Ignored changes nothing. Refreshed restarts the clock. Raised restarts it and takes the
    // higher level. Again restarts it and repeats the activation at the old level. Dose takes the
    // level and counts, with the clock running on. Stacked keeps the dose pending.
    enum Rule { IGNORED, REFRESHED, RAISED, AGAIN, DOSE, STACKED };
    struct Case {
        const char* name;
        Rule rule;
    };
    const Case cases[] = {
        {"breeder", IGNORED},  {"punisher", IGNORED},  {"soften", IGNORED},    {"sacrifice", IGNORED},
        {"exchange", IGNORED}, {"embrace", REFRESHED}, {"freezer", RAISED},    {"hybernate", RAISED},
        {"petrifier", RAISED}, {"placenta", RAISED},   {"purify", RAISED},     {"return", RAISED},
        {"obey", AGAIN},       {"forbidden", DOSE},    {"parasites", STACKED},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ship* s = watched(0, x += 1000);
        put(s, c.name, 2);
        ticks(2);
        ModifierState& st = state(s, c.name);
        ASSERT_TRUE(st.active);
        ASSERT_EQ(st.runState, ModifierState::RUNNING);
        // Copied before the second application, since st refers to the live state and would show
        // the new value.
        const float elapsed = st.elapsedTime;
        ASSERT_GT(elapsed, 0.0f);
        put(s, c.name, 3);
        // The stacked class is among those still at 2: its 3 is held in work3 until a later update
        // adds it.
        EXPECT_FLOAT_EQ(st.level, c.rule == RAISED || c.rule == DOSE ? 3.0f : 2.0f);
        const bool restarted = c.rule == REFRESHED || c.rule == RAISED || c.rule == AGAIN;
        EXPECT_FLOAT_EQ(st.elapsedTime, restarted ? 0.0f : elapsed);
        EXPECT_EQ(st.runState, c.rule == AGAIN ? ModifierState::TO_ACTIVATE : ModifierState::RUNNING);
        if (c.rule == DOSE) {
            EXPECT_EQ(st.work3, 1) << "one amount a further dose";
        }
        if (c.rule == STACKED) {
            EXPECT_EQ(st.work3, 3) << "the dose waits as the pending level";
        }
    }
}

// One row for each pair of modifier and situation, with the score and the refusal text expected
// from it. A score can be low without being a refusal, so the number and the text are both
// compared.
TEST_F(Drains, ScoresAndRefusalTextsInTheirOrder) {
    enum Case { NO_TARGET, FRESH, ACTIVE, DEAD, REFUSING, INORGANIC, ICE, STONE, STATION, CARGO, ENEMY };
    struct Row {
        const char* name;
        Case on;
        int score;
        const char* text;
    };
    const int R = Modifier::REFUSED;
    const Row rows[] = {
        {"breeder", NO_TARGET, R, "TXT_GAME_NO_TARGET"},
        {"breeder", FRESH, 1, ""},
        {"breeder", REFUSING, R, "TXT_GAME_TARGET_IS_PROTECTED_BY_PURIFY"},
        {"breeder", DEAD, R, "TXT_GAME_TARGET_IS_DEAD"},
        {"breeder", INORGANIC, R, "TXT_GAME_TARGET_IS_NOT_ORGANIC"},
        {"breeder", ACTIVE, R, "TXT_GAME_TARGET_ALREADY_HAS_BREEDER"},
        {"freezer", FRESH, 5, ""},
        {"freezer", ACTIVE, 1, ""},
        {"freezer", ICE, R, "TXT_GAME_IS_MADE_OF_ICE"},
        {"parasites", NO_TARGET, R, ""},
        {"parasites", FRESH, 5, ""},
        {"parasites", REFUSING, 1, ""},
        {"punisher", ACTIVE, R, "TXT_GAME_TARGET_ALREADY_HAS_PUNISHER"},
        {"punisher", DEAD, R, "TXT_GAME_TARGET_IS_DEAD"},
        {"soften", DEAD, 5, ""},
        {"soften", INORGANIC, R, "TXT_GAME_TARGET_IS_NOT_ORGANIC"},
        {"soften", ACTIVE, 1, ""},
        {"return", FRESH, 5, ""},
        {"return", DEAD, R, "TXT_GAME_TARGET_IS_DEAD"},
        {"hybernate", ACTIVE, 1, ""},
        {"hybernate", REFUSING, R, "TXT_GAME_TARGET_IS_PROTECTED_BY_PURIFY"},
        {"embrace", NO_TARGET, R, ""},
        {"embrace", FRESH, 1, ""},
        {"embrace", ACTIVE, -1, ""},
        {"embrace", DEAD, 1, ""},
        {"sacrifice", FRESH, 1, ""},
        {"sacrifice", ENEMY, R, "TXT_GAME_TARGET_IS_NOT_A_FRIENDLY_UNIT"},
        {"sacrifice", DEAD, 1, ""},
        {"sacrifice", STATION, R, "TXT_GAME_TARGET_IS_STATION"},
        {"sacrifice", CARGO, R, "TXT_GAME_TARGET_IS_CARGO"},
        {"obey", FRESH, 1, ""},
        {"obey", DEAD, R, "TXT_GAME_TARGET_IS_DEAD"},
        {"forbidden", ACTIVE, 1, ""},
        {"petrifier", FRESH, 5, ""},
        {"petrifier", STONE, R, "TXT_GAME_IS_MADE_OF_STONE"},
        {"genetherapy", NO_TARGET, R, ""},
        {"genetherapy", REFUSING, R, "TXT_GAME_SHIP_HAS_MAXIMUM_HEALTH"},
        {"placenta", REFUSING, 5, ""},
        {"placenta", DEAD, R, "TXT_GAME_TARGET_IS_DEAD"},
        {"purify", ACTIVE, 1, ""},
        {"mirrorimage", STATION, R, "TXT_GAME_CANNOT_MIRROR_STATION"},
        {"mirrorimage", FRESH, 5, ""},
        {"exchange", STATION, R, "TXT_GAME_TARGET_IS_STATION"},
        {"exchange", FRESH, 1, ""},
        {"intruder", STATION, R, "TXT_GAME_TARGET_IS_STATION"},
        {"reconstruct", FRESH, R, "TXT_GAME_TARGET_IS_ALIVE"},
    };
    float x = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " case " + std::to_string(r.on));
        // The caster belongs to party 0. Targets share that party except in the enemy rows, where
        // the target belongs to party 2.
        Ship* s = ship(r.on == ENEMY ? 2 : 0, x += 1000);
        Ship* caster = ship(0, x + 10);
        if (r.on == ACTIVE)
            put(s, r.name, 1);
        s->isDead = r.on == DEAD;
        s->isOrganic = r.on != INORGANIC;
        s->technology = r.on == ICE ? Ship::ICE : r.on == STONE ? Ship::STONE : Ship::ORGANID;
        s->category = r.on == STATION ? Ship::STATION : Ship::FIGHTER;
        s->canCarryGoods = r.on == CARGO;
        // Closes the ship to new modifiers. The rows differ on purpose: breeder and hybernate
        // refuse such a ship, parasites still score 1, and placenta scores it like a fresh one.
        if (r.on == REFUSING)
            s->modifierMarks.accepted = 0;
        char reason[Modifier::REASON_SIZE] = {};
        // This handle names no entity. The ship made above is simply not the one asked about.
        const Handle target = r.on == NO_TARGET ? Handle(1234, 98765) : handle(s);
        EXPECT_EQ(score(r.name, target, caster, reason), r.score);
        EXPECT_STREQ(reason, r.text);
    }
}

// Runs each modifier alone at level 2 for one tick and checks the traces it leaves: hits sent,
// script messages, marks and disabling.
TEST_F(Drains, WhatEachClassDoesToTheShipEveryTick) {
    struct Case {
        const char* name;
        // Returns void because the ASSERT macros need that. A failed one leaves only the lambda,
        // so the remaining cases still run.
        std::function<void(Ship*)> check;
    };
    // Looked up once here; the lambdas capture by reference, which holds because they are called
    // before this function returns.
    const int breederWeapon = Attribute::getWeaponIndex("breeder");
    const int freezerWeapon = Attribute::getWeaponIndex("freezer");
    const Case cases[] = {
        {"breeder",
         [&](Ship* s) {
             auto bites = hits(s, 0);
             ASSERT_EQ(bites.size(), 1u);
             EXPECT_FLOAT_EQ(bites[0]->parameters[0].getFloat(), 1.0f);
             EXPECT_EQ(bites[0]->parameters[1].getInt(), 0) << "no armour";
             EXPECT_EQ(bites[0]->parameters[4].getInt(), breederWeapon);
             EXPECT_EQ(s->modifierMarks.balance, -4);
         }},
        {"freezer",
         [&](Ship* s) {
             // four a second from the freeze, the ship's own cooling after it
             EXPECT_FLOAT_EQ(s->heat, 10.0f - 2.0f - 0.25f);
             EXPECT_TRUE(s->disabled);
             auto bites = hits(s, 0);
             ASSERT_EQ(bites.size(), 1u);
             EXPECT_EQ(bites[0]->parameters[4].getInt(), freezerWeapon);
             EXPECT_EQ(script(s)->codes(), std::vector<int>{Modifier::MSG_STUN});
             EXPECT_EQ(s->modifierMarks.balance, -4);
         }},
        {"punisher",
         [&](Ship* s) {
             // standing still, no shot for long: the base damage alone, from itself
             auto bites = hits(s, 1);
             ASSERT_EQ(bites.size(), 1u);
             EXPECT_FLOAT_EQ(bites[0]->parameters[0].getFloat(), 1.0f);
             // The ship is named as the sender of its own punishment.
             EXPECT_EQ(bites[0]->sender, handle(s));
         }},
        {"hybernate",
         [&](Ship* s) {
             EXPECT_TRUE(s->disabled);
             EXPECT_EQ(script(s)->codes(), std::vector<int>{Modifier::MSG_STUN});
             EXPECT_EQ(s->modifierMarks.balance, -4);
         }},
        {"embrace",
         [&](Ship* s) {
             // Embrace is a help to the ship, so its balance mark is positive, as is that of
             // return; the stunning and draining ones above and below leave -4.
             EXPECT_EQ(s->modifierMarks.flags, 1);
             EXPECT_EQ(s->modifierMarks.balance, 4);
         }},
        {"return", [&](Ship* s) { EXPECT_EQ(s->modifierMarks.balance, 4); }},
        {"petrifier",
         [&](Ship* s) {
             EXPECT_EQ(ability(s, Attribute::ARMOR, true), 30);
             EXPECT_TRUE(s->disabled);
             EXPECT_EQ(script(s)->codes(), std::vector<int>{Modifier::MSG_STUN});
         }},
        {"obey",
         [&](Ship* s) {
             EXPECT_TRUE(s->disabled);
             EXPECT_EQ(s->modifierMarks.balance, -4);
         }},
        {"soften",
         [&](Ship* s) {
             EXPECT_FLOAT_EQ(s->lastingDamage.floatAmount, 0.0f) << "no hit, no bleeding";
             EXPECT_EQ(s->modifierMarks.balance, -4);
         }},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ship* s = watched(0, x += 1000);
        // Set for every case although the freezer check alone reads it.
        s->heat = 10.0f;
        put(s, c.name, 2);
        ticks(1);
        c.check(s);
    }
}

// A hit of 20 is changed by each modifier in turn. Fog halves it to 10, hybernate counts those 10,
// and return lets 40 percent through, which is 4, and sends 50 percent back, which is 5. Soften
// then starts the bleeding. With a breeder in front the others are left with 0.
TEST_F(Drains, OneTicksDamageMeetsBreederFogHybernateReturnAndSoftenInTurn) {
    // The expected numbers hold for this order alone, so the order of the indices is asserted
    // first. Were return to act before fog, it would work on 20 instead of 10.
    ASSERT_LT(index("breeder"), index("fog"));
    ASSERT_LT(index("fog"), index("hybernate"));
    ASSERT_LT(index("hybernate"), index("return"));
    ASSERT_LT(index("return"), index("soften"));
    for (bool breeder : {false, true}) {
        SCOPED_TRACE(breeder ? "with a breeder" : "without");
        Ship* s = watched(0, breeder ? 5000 : 0);
        Ship* attacker = ship(2, breeder ? 5100 : 100);
        for (const char* name : {"fog", "hybernate", "return", "soften"})
            put(s, name, 1);
        if (breeder)
            put(s, "breeder", 1);
        // A tick to activate them all, because a breeder does not absorb in its activation tick.
        ticks(1);
        Message::Parameter words[Message::NUM_PARAMETERS] = {};
        words[0].setFloat(20.0f);
        words[1].setInt(1);
        words[4].setInt(-1);
        sim.fw().messenger->injectMessage(handle(attacker), handle(s), Modifier::MSG_TAKE_DAMAGE,
                                          sim.fw().tickCount, words);
        // The tick below changes this message in place, so the pointer is kept in order to read
        // the amount left over.
        Message* hit = due(s, Modifier::MSG_TAKE_DAMAGE)[0];
        ticks(1);
        const float afterFog = breeder ? 0.0f : 10.0f;
        EXPECT_FLOAT_EQ(ModifierState::getFloat(state(s, "hybernate").extraWord(1)), afterFog);
        EXPECT_FLOAT_EQ(hit->parameters[0].getFloat(), afterFog * 0.4f);
        EXPECT_EQ(hit->tag, breeder ? 1 : 0) << "the breeder flags what it eats";
        auto back = hits(attacker, 1);
        // A hit is sent back even when the breeder has left nothing of it; its amount is then 0.
        ASSERT_EQ(back.size(), 1u);
        EXPECT_FLOAT_EQ(back[0]->parameters[0].getFloat(), afterFog * 0.5f);
        // Soften reacts to the fact of a hit, not to its amount, so the bleeding starts with the
        // breeder too.
        EXPECT_TRUE(ModifierState::getByte(state(s, "soften").extraWord(1))) << "any hit starts the bleeding";
        EXPECT_FLOAT_EQ(s->lastingDamage.floatAmount, 2.0f);
        EXPECT_FALSE(s->lastingDamage.floatArmored);
        if (breeder) {
            // The breeder began with 30 hit points and ate the full 20, before fog could halve
            // them.
            EXPECT_FLOAT_EQ(ModifierState::getFloat(state(s, "breeder").extraWord(1)), 10.0f);
        }
    }
}

// Follows one breeder through its life: no absorbing in the activation tick, then absorbing with
// an exception for the bites of other breeders, and last the death of the ship near half its hit
// points.
TEST_F(Drains, BreederEatsHitsFromItsSecondTickLetsAnotherBreedersBitePassAndKillsAtHalf) {
    Ship* s = watched(0, 0);
    Ship* other = watched(0, 1000);
    put(s, "breeder", 1);
    Message* early = damage(s, 5.0f);
    ticks(1);
    EXPECT_FLOAT_EQ(early->parameters[0].getFloat(), 5.0f) << "the activation tick eats nothing";
    EXPECT_EQ(early->tag, 0);
    // a breeder activating on another ship leaves this one's flag alone
    put(other, "breeder", 1);
    Message* plain = damage(s, 4.0f);
    Message::Parameter words[Message::NUM_PARAMETERS] = {};
    words[0].setFloat(7.0f);
    words[4].setInt(Attribute::getWeaponIndex("breeder"));
    sim.fw().messenger->injectMessage(handle(other), handle(s), Modifier::MSG_TAKE_DAMAGE, sim.fw().tickCount,
                                      words);
    Message* bite = nullptr;
    // Two hits are due for this ship in the same tick, so the bite is picked out by its amount of
    // 7.
    for (Message* m : due(s, Modifier::MSG_TAKE_DAMAGE))
        if (m->parameters[0].getFloat() == 7.0f)
            bite = m;
    ticks(1);
    EXPECT_FLOAT_EQ(plain->parameters[0].getFloat(), 0.0f);
    EXPECT_EQ(plain->tag, 1);
    EXPECT_FLOAT_EQ(bite->parameters[0].getFloat(), 7.0f) << "another breeder's bite is not eaten";
    EXPECT_EQ(bite->tag, 1) << "nor applied";
    // Only the plain hit of 4 was taken from the breeder's 30. The early 5 and the bite of 7 do
    // not count.
    EXPECT_FLOAT_EQ(ModifierState::getFloat(state(s, "breeder").extraWord(1)), 26.0f);

    // Just above half of 100, so that the breeder's next update is the one that kills.
    s->hitPoints = 50.5f;
    ticks(1);
    auto deaths = due(s, Modifier::MSG_DIE, -1);
    ASSERT_EQ(deaths.size(), 1u);
    // The death message names the breeder as the weapon, and the modifier ends in the same tick.
    EXPECT_EQ(deaths[0]->parameters[4].getInt(), Attribute::getWeaponIndex("breeder"));
    EXPECT_FALSE(state(s, "breeder").active);
    EXPECT_EQ(running(state(s, "breeder"), Modifier::EXTRA_EVENT), 1) << "destroy_target fired";
}

// The clock advances by 1 in a tick of half a second. After two ticks it stands at 2, which equals
// the lifetime and is not past it; the third makes it 3 and ends the freeze.
TEST_F(Drains, FreezerClockRunsTwiceAsFastAndReleasesTheShip) {
    Ship* s = watched(0, 0);
    put(s, "freezer", 1);
    ticks(2);
    EXPECT_TRUE(state(s, "freezer").active) << "two seconds of freeze clock: not yet over";
    ticks(1);
    EXPECT_FALSE(state(s, "freezer").active) << "a lifetime of 2 ends after 1.5 seconds of play";
    EXPECT_EQ(script(s)->codes(),
              (std::vector<int>{Modifier::MSG_STUN, Modifier::MSG_REGAIN_CONTROL_OF_SELF}));
}

// Uses two ships, one to time the bites and one to follow a further dose from pending to counted.
TEST_F(Drains, ParasitesBiteEveryCycleAndADoseCountsFromTheUpdateTwoTicksLater) {
    Ship* s = watched(0, 0);
    put(s, "parasites", 1);
    ticks(2);
    EXPECT_EQ(hits(s, 1).size(), 0u);
    ticks(1);
    auto bites = hits(s, 1);
    ASSERT_EQ(bites.size(), 1u) << "a cycle of a second";
    // The bites have no sender, so no ship is named as the cause of this damage.
    EXPECT_TRUE(bites[0]->sender.isDummy());
    EXPECT_FLOAT_EQ(bites[0]->parameters[0].getFloat(), 3.0f);

    Ship* dosed = watched(0, 1000);
    put(dosed, "parasites", 1);
    ticks(1);
    ModifierState& st = state(dosed, "parasites");
    // Kept by value, because st follows the running state and the expected time below is worked
    // out from this point.
    const float elapsed = st.elapsedTime;
    put(dosed, "parasites", 2);
    ticks(2);
    EXPECT_FLOAT_EQ(st.level, 1.0f) << "the next two updates are too early";
    ticks(1);
    // The waiting dose of 2 is added to the level of 1, not put in its place.
    EXPECT_FLOAT_EQ(st.level, 3.0f);
    // Starting from 0.5, two ticks bring the time to 1.5. The dose cuts that to 1.47, and the
    // update's own half second makes it 1.97. Cutting after the addition would give 1.96.
    EXPECT_FLOAT_EQ(st.elapsedTime, (elapsed + 1.0f) * 0.98f + 0.5f) << "two percent off the elapsed time";
}

// The damage is a sum of parts. A shot one tick ago adds 3 to the base of 1; a shot three ticks
// ago, 1.5 seconds, is too old and leaves the base alone.
TEST_F(Drains, PunisherHurtsForMovingAndFiring) {
    Ship* s = watched(0, 0);
    put(s, "punisher", 1);
    s->lastFireTick = sim.fw().tickCount - 1;
    ticks(1);
    EXPECT_FLOAT_EQ(hits(s, 1)[0]->parameters[0].getFloat(), 1.0f + 3.0f) << "base and firing";
    s->lastFireTick = sim.fw().tickCount - 3;
    ticks(1);
    EXPECT_FLOAT_EQ(hits(s, 1)[0]->parameters[0].getFloat(), 1.0f) << "more than a second since the shot";
}

// The bleeding is a lasting damage that armour does not reduce. It runs for a limited time after a
// hit, and a new hit starts that time again without adding to the amount of 2.
TEST_F(Drains, SoftenBleedsPastArmourAndAHitRestartsTheBleeding) {
    Ship* s = watched(0, 0);
    put(s, "soften", 1);
    ticks(1);
    damage(s, 1.0f);
    ticks(1);
    EXPECT_FLOAT_EQ(s->lastingDamage.floatAmount, 2.0f);
    ticks(1);
    EXPECT_FLOAT_EQ(s->lastingDamage.floatAmount, 2.0f);
    damage(s, 1.0f);
    // Without the restart this tick would be the second after the first hit, the point where the
    // bleeding is found to have stopped in the check below.
    ticks(1);
    EXPECT_FLOAT_EQ(s->lastingDamage.floatAmount, 2.0f) << "the bleeding time starts again";
    ticks(2);
    EXPECT_FLOAT_EQ(s->lastingDamage.floatAmount, 0.0f) << "a second without a hit: the bleeding stops";
    // The flag goes back together with the amount, so that other lasting damage is not left
    // passing through armour.
    EXPECT_TRUE(s->lastingDamage.floatArmored);
}

TEST_F(Drains, ReturnSendsTheWholeHitBackAndItsOwnReturnIsNotReflected) {
    // Redefined before the tables are loaded: nothing is taken and everything is sent back. That
    // makes an endless exchange between the two ships possible if a returned hit were returned
    // again.
    modifier("return", "Return",
             "damageTaken 0\ndamageReturned 100\nreactFreq 9\nreactSpeed 1 2\nreactLifetime 3 4\n");
    loadTables();
    Ship* a = watched(0, 0);
    Ship* b = watched(2, 100);
    put(a, "return", 1);
    put(b, "return", 1);
    ticks(1);
    Message::Parameter words[Message::NUM_PARAMETERS] = {};
    words[0].setFloat(12.0f);
    words[1].setInt(1);
    words[4].setInt(-1);
    sim.fw().messenger->injectMessage(handle(b), handle(a), Modifier::MSG_TAKE_DAMAGE, sim.fw().tickCount,
                                      words);
    Message* hit = due(a, Modifier::MSG_TAKE_DAMAGE)[0];
    ticks(1);
    EXPECT_FLOAT_EQ(hit->parameters[0].getFloat(), 0.0f) << "the ship takes nothing";
    auto back = due(b, Modifier::MSG_TAKE_DAMAGE);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_FLOAT_EQ(back[0]->parameters[0].getFloat(), 12.0f);
    // The returned hit carries the weapon of return. That index is how the other ship's modifier
    // recognises it.
    EXPECT_EQ(back[0]->parameters[4].getInt(), Attribute::getWeaponIndex("return"));
    ticks(1);
    // The same message is read again after b's own update. It still holds 12, so b takes the hit
    // in full.
    EXPECT_FLOAT_EQ(back[0]->parameters[0].getFloat(), 12.0f) << "b's Return lets the returned hit through";
    EXPECT_EQ(due(a, Modifier::MSG_TAKE_DAMAGE).size(), 0u) << "and sends nothing back";
}

// Word 2 of the state holds the damage it takes to wake the ship, here 25. The hit of 30 is above
// it, so the modifier ends before its lifetime is up and gives back control.
TEST_F(Drains, HybernateWokenByDamageReleasesTheShip) {
    Ship* s = watched(0, 0);
    put(s, "hybernate", 1);
    ticks(1);
    EXPECT_FLOAT_EQ(ModifierState::getFloat(state(s, "hybernate").extraWord(2)), 25.0f);
    damage(s, 30.0f);
    ticks(1);
    EXPECT_FALSE(state(s, "hybernate").active);
    EXPECT_EQ(script(s)->codes(),
              (std::vector<int>{Modifier::MSG_STUN, Modifier::MSG_REGAIN_CONTROL_OF_SELF}));
}

// A living friend and a wreck are drained in different ways: the friend through a negative heal
// message, the wreck by changing its fields directly. In both cases the hit points are spread over
// the time left.
TEST_F(Drains, SacrificeFromAFriendAndFromAnEnemyWreck) {
    // lifetime 2: the first update has 1.5 seconds left
    Ship* caster = watched(0, 0);
    Ship* friendShip = watched(1, 100);
    caster->hitPoints = 10.0f;
    put(friendShip, "sacrifice", 1, ModifierState::FROM_EFFECT, caster);
    ticks(1);
    auto given = due(friendShip, Modifier::MSG_HEAL);
    auto got = due(caster, Modifier::MSG_HEAL);
    ASSERT_EQ(given.size(), 1u);
    ASSERT_EQ(got.size(), 1u);
    // The friend's 100 hit points divided by the 1.5 seconds left give about 66.7, taken from one
    // ship and given to the other.
    EXPECT_FLOAT_EQ(given[0]->parameters[0].getFloat(), -100.0f / 1.5f);
    EXPECT_FLOAT_EQ(got[0]->parameters[0].getFloat(), 100.0f / 1.5f);

    Ship* wreck = watched(2, 200);
    wreck->isDead = true;
    wreck->hitPoints = 30.0f;
    // Set so that the end of the test can show it being cleared once the wreck is used up.
    wreck->wreckageStays = true;
    Ship* healer = watched(0, 300);
    healer->hitPoints = 95.0f;
    char reason[Modifier::REASON_SIZE] = {};
    EXPECT_EQ(score("sacrifice", handle(wreck), healer, reason), 1) << "an enemy wreck may be eaten";
    put(wreck, "sacrifice", 1, ModifierState::FROM_EFFECT, healer);
    ticks(1);
    // The share would be 30 over 1.5, or 20, but the healer has 95 of 100 and can use only 5. The
    // wreck goes from 30 to 25.
    EXPECT_FLOAT_EQ(wreck->hitPoints, 25.0f) << "at most what the caster lacks";
    EXPECT_FLOAT_EQ(wreck->additionalBlood, 25.0f);
    EXPECT_FLOAT_EQ(due(healer, Modifier::MSG_HEAL)[0]->parameters[0].getFloat(), 5.0f);
    // Now the healer lacks 90, so the cap no longer matters and the full share of 25 is taken.
    healer->hitPoints = 10.0f;
    ticks(1);
    EXPECT_FLOAT_EQ(wreck->hitPoints, 0.0f) << "25 over the second left";
    // An emptied wreck is not kept: its remaining time drops to 0 and the flag that made it stay
    // is cleared.
    EXPECT_FLOAT_EQ(wreck->wreckageTime, 0.0f);
    EXPECT_FALSE(wreck->wreckageStays);
}

// With no creature to end it, the clock alone decides. After four ticks it reads 2 seconds and the
// modifier still runs; the fifth ends it.
TEST_F(Drains, EmbraceWithoutACreatureRunsItsLifetime) {
    Ship* s = watched(0, 0);
    put(s, "embrace", 1);
    ticks(4);
    EXPECT_TRUE(state(s, "embrace").active);
    ticks(1);
    EXPECT_FALSE(state(s, "embrace").active);
}

} // namespace

namespace {

// A world without the weapons "breeder" and "return".
class WithoutTheirWeapons : public ModifierFixture {
protected:
    // Built on the plain modifier fixture, so it must supply its own tables. The two modifiers are
    // defined first, then the arsenal is written, and loading comes last because it reads what the
    // others prepared.
    WithoutTheirWeapons() {
        modifier("breeder", "Breeder", "eatBlood 2\nbreederHP 30\n");
        modifier("return", "Return",
                 "damageTaken 40\ndamageReturned 50\nreactFreq 9\nreactSpeed 1 2\nreactLifetime 3 4\n");
        writeArsenal();
        loadTables();
    }
};

// A missing weapon has a negative index, and a hit without a weapon carries -1. Comparing the two
// alone would take such a hit for a breeder's bite or a returned hit, and it would pass without
// being eaten or reflected.
TEST_F(WithoutTheirWeapons, AHitWithoutAWeaponIsEatenAndReflectedAsAnyOther) {
    ASSERT_LT(Attribute::getWeaponIndex("breeder"), 0);
    Ship* eaten = ship(0, 0);
    Ship* shielded = ship(0, 1000);
    Ship* attacker = ship(2, 1100);
    put(eaten, "breeder", 1);
    put(shielded, "return", 1);
    ticks(1);
    Message* bite = damage(eaten, 5.0f);
    weaponlessHit(sim.fw(), handle(attacker), handle(shielded), 10.0f);
    ticks(1);
    EXPECT_FLOAT_EQ(bite->parameters[0].getFloat(), 0.0f) << "eaten, not let through unapplied";
    // The hit of 5 came off the breeder's 30.
    EXPECT_FLOAT_EQ(ModifierState::getFloat(state(eaten, "breeder").extraWord(1)), 25.0f);
    EXPECT_EQ(due(attacker, Modifier::MSG_TAKE_DAMAGE).size(), 1u) << "reflected";
}

} // namespace

namespace {

// A particle effect on the ship that the state's first running record names.
Burst& burstFor(Ship* s, ModifierState& st) {
    // The effect is handed to the ship's entity and the number that comes back is stored in the
    // state, which is how the modifier finds it. The reference returned is good as long as the
    // entity keeps the effect.
    ParticleBurst* effect = new ParticleBurst;
    const int number = s->getEntity()->addEffect(effect);
    st.runningEffects.edit().entries[0].active = true;
    st.runningEffects.edit().entries[0].kind = 4;
    st.runningEffects.edit().entries[0].visualId = number;
    return effect->burst;
}

// The modifier overwrites the look while it reacts and must remember the values it replaced. The
// test compares with the frequency read before the hit, so a fixed default put in its place would
// not do.
TEST_F(Drains, ReturnShowsItsReactionOnlyWhileItReactsAndPutsTheLooksBack) {
    Ship* s = watched(0, 0);
    Ship* attacker = ship(2, 100);
    put(s, "return", 1);
    ticks(1);
    // Attached after the activation tick, so entry 0 of the state's running effects is replaced by
    // one the test can read.
    Burst& burst = burstFor(s, state(s, "return"));
    const float frequency = burst.fields[Burst::SPAWN_FREQ].real.base;
    weaponlessHit(sim.fw(), handle(attacker), handle(s), 10.0f);
    ticks(1);
    // The 9 and the lifetime of 3 to 4 are the reactFreq and reactLifetime of the modifier's
    // table.
    EXPECT_FLOAT_EQ(burst.fields[Burst::SPAWN_FREQ].real.base, 9.0f);
    EXPECT_FLOAT_EQ(burst.fields[Burst::LIFETIME].range.min, 3.0f);
    EXPECT_FLOAT_EQ(burst.fields[Burst::LIFETIME].range.max, 4.0f);
    ticks(1);
    EXPECT_FLOAT_EQ(burst.fields[Burst::SPAWN_FREQ].real.base, frequency) << "no hit: the saved look is back";
}

// Whether it reacted is what the hits did, not whether its look exists: a
// loaded match makes no effect again, and the flag is the match's state.
TEST_F(Drains, ReturnReactsToAHitWithoutItsLook) {
    Ship* s = watched(0, 0);
    Ship* attacker = ship(2, 100);
    put(s, "return", 1);
    ticks(1);
    // With the effects gone the modifier has no look to change, and the flag must still follow the
    // hits.
    s->getEntity()->removeAllEffects();
    weaponlessHit(sim.fw(), handle(attacker), handle(s), 10.0f);
    ticks(1);
    enum { REACTED = 2 };
    EXPECT_EQ(ModifierState::getByte(state(s, "return").extraWord(REACTED)), 1);
    ticks(1);
    EXPECT_EQ(ModifierState::getByte(state(s, "return").extraWord(REACTED)), 0) << "no hit";
}

// The factor of 3 is applied when the damage switches on, not in every tick that it stays on.
// Otherwise the second tick would show nine times the frequency and the way back would miss the
// starting value.
TEST_F(Drains, PunisherChangesItsLooksOnlyWhenTheDamageSwitches) {
    // The base damage is 0, so a ship that neither moves nor fires is not hurt and the quiet look
    // is its normal one.
    modifier(
        "punisher", "Punisher",
        "movingDamage 4\nfiringDamage 6\nbaseDamage 0\ncycleLength 1\nsizeFactor 2\nfrequencyFactor 3\n");
    loadTables();
    Ship* s = watched(0, 0);
    put(s, "punisher", 1);
    ticks(1);
    Burst& burst = burstFor(s, state(s, "punisher"));
    const float frequency = burst.fields[Burst::SPAWN_FREQ].real.base;
    s->lastFireTick = sim.fw().tickCount - 1;
    ticks(1);
    EXPECT_FLOAT_EQ(burst.fields[Burst::SPAWN_FREQ].real.base, frequency * 3.0f) << "firing: it hurts";
    // Moved along with the tick count, so the ship counts as still firing and the damage does not
    // switch.
    s->lastFireTick = sim.fw().tickCount - 1;
    ticks(1);
    EXPECT_FLOAT_EQ(burst.fields[Burst::SPAWN_FREQ].real.base, frequency * 3.0f) << "still on: unchanged";
    ticks(2);
    EXPECT_FLOAT_EQ(burst.fields[Burst::SPAWN_FREQ].real.base, frequency)
        << "a second after the shot: quiet again";
}

} // namespace
