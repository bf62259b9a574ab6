// A squad's upkeep and tactics on test ships: its groups and flags, feeding,
// recall and the goal loop.
#include "StrategistFixture.h"

#include "graphics/body/Body.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "shipai/ShipScript.h"
#include "strategist/RegionWatch.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>

namespace {

// Order codes as they stand in the second parameter of an order message.
enum { MOVE = 5, HARVEST = 19, ATTACK = 0 };

// Ships, goals and turns for the squad tests. Units are put straight into the squad's group, so
// the squad does not know it changed: a test must force the update or move to a new tick to see
// them.
class SquadTest : public StrategistTest {
protected:
    void SetUp() override {
        s = strategist();
        ASSERT_NE(s, nullptr);
        s->instanceIndex = 0;
        // The list of dead ships is static and shared by all tests, so it is emptied both before
        // and after each one; a carcass left over would be food for the next test's ships.
        ShipScript::deadShips().clear();
    }
    void TearDown() override { ShipScript::deadShips().clear(); }
    Entity* unit(Goal& g, float x, float hp = 100.0f, float z = 0.0f) {
        Entity* e = ship(OWN, Ship::FIGHTER, x, 10.0f, z);
        Ship* sh = Ship::of(e);
        // With a maximum of 100 the hit points read as percentages, which the injury thresholds
        // rely on.
        sh->maxHitPoints = 100.0f;
        sh->hitPoints = hp;
        g.squad.units.add(e->getHandle());
        return e;
    }
    Entity* foe(float x, int category = Ship::FIGHTER, float strength = 10.0f) {
        Entity* e = ship(ENEMY, category, x, strength);
        // Fully visible to the own party, so that a target passed over is never passed over for
        // want of sight.
        e->setVisibility(OWN, 1.0f);
        return e;
    }
    // Some checks and decisions are made only on the strategist's turn; this switches them on or
    // off without running the clock.
    void turn(bool on) { s->myTurn = on; }
    // The order codes the ship holds, oldest first.
    static std::vector<int> codes(Entity* e) {
        std::vector<int> out;
        for (const Message* m : orders(e))
            if (m->type == 3 || m->type == 4)
                out.insert(out.begin(), m->parameters[1].getInt());
        return out;
    }
    // Leaves out unchanged when the ship holds no move, so check the codes first. With several
    // moves the oldest wins, being read last.
    static void point(Entity* e, float out[3]) {
        for (const Message* m : orders(e))
            if (m->parameters[1].getInt() == MOVE)
                for (int k = 0; k < 3; ++k)
                    out[k] = m->parameters[2 + k].getFloat();
    }

    Strategist* s = nullptr;
};

TEST_F(SquadTest, FlagsOfEmptyAndDisabledSquads) {
    Goal g(s, Goal::DESTROY_PARTY, false);
    EXPECT_TRUE(g.squad.update(false));
    // An empty squad is also unarmed and quiet: the flags are set together, not one in place of
    // the other.
    EXPECT_EQ(g.squad.flags, Squad::EMPTY | Squad::UNARMED | Squad::QUIET);
    // The squad was updated in this tick already, and adding to the group directly does not mark
    // it dirty.
    tickTo(now() + 1);
    Entity* d = ship(OWN, Ship::FIGHTER, 0);
    Ship::of(d)->disabled = true;
    g.squad.units.add(d->getHandle());
    g.squad.update(false);
    // A squad whose only ship is disabled is no longer EMPTY but ONLY_DISABLED. QUIET is masked
    // out, as it is not the point here.
    EXPECT_EQ(g.squad.flags & ~Squad::QUIET, Squad::ONLY_DISABLED | Squad::UNARMED);
    EXPECT_TRUE(g.squad.disabled.contains(d->getHandle()));
    EXPECT_EQ(g.squad.units.getSize(), 0);
    // Back on its feet, it is a unit again.
    Ship::of(d)->disabled = false;
    // Forced, since the tick is still the same. The update moves the ship back as readily as it
    // took it out.
    g.squad.update(true);
    EXPECT_TRUE(g.squad.units.contains(d->getHandle()));
    EXPECT_EQ(g.squad.disabled.getSize(), 0);
}

TEST_F(SquadTest, TheInjuryThresholdBothWays) {
    Goal g(s, Goal::DESTROY_PARTY, false);
    g.unitEndurance = 0.5f;
    // The threshold is 0.5 * 100 = 50, and a ship exactly on it counts as injured.
    struct Case {
        float hp;
        bool injured;
    } cases[] = {{50.0f, true}, {49.0f, true}, {51.0f, false}, {100.0f, false}};
    std::vector<Entity*> ships;
    for (const Case& c : cases)
        ships.push_back(unit(g, 0.0f, c.hp));
    g.squad.update(true);
    for (std::size_t i = 0; i < ships.size(); ++i) {
        EXPECT_EQ(g.squad.injured.contains(ships[i]->getHandle()), cases[i].injured) << cases[i].hp;
        EXPECT_TRUE(g.squad.units.contains(ships[i]->getHandle())) << "an injured unit stays a unit";
    }
    // Healed above the threshold, it leaves the injured.
    Ship::of(ships[0])->hitPoints = 80.0f;
    g.squad.update(true);
    EXPECT_FALSE(g.squad.injured.contains(ships[0]->getHandle()));
    // -1 means 0.7.
    g.unitEndurance = -1.0f;
    // 0.7 * 100 = 70, again exactly on the threshold. This ship had 51 before and was not injured
    // at the 0.5 then in force.
    Ship::of(ships[2])->hitPoints = 70.0f;
    g.squad.update(true);
    EXPECT_TRUE(g.squad.injured.contains(ships[2]->getHandle()));
}

TEST_F(SquadTest, UnarmedShipsWaitBehindTheObject) {
    Goal g(s, Goal::DESTROY_OBJECT, false);
    // In this mode the object of the attack comes first. The armed station stays an enemy and the
    // reservoir, which is no threat, is taken out.
    g.squad.mode = Squad::ATTACK_OBJECT;
    unit(g, 0.0f);
    Entity* object = foe(100.0f, Ship::STATION);
    Entity* worker = foe(200.0f, Ship::RESERVOIR);
    g.squad.object = object->getHandle();
    g.squad.enemies.add(object->getHandle());
    g.squad.enemies.add(worker->getHandle());
    g.squad.update(true);
    ASSERT_EQ(g.squad.enemies.getSize(), 1);
    EXPECT_EQ(g.squad.enemies.getMember(0), object->getHandle());
    // The mask covers only the enemies kept, so the reservoir's category must not show.
    EXPECT_EQ(g.squad.enemyCategories, int(Ship::STATION));
    // The object gone, the unarmed become the enemies.
    Ship::of(object)->isDead = true;
    // The update before removed the worker from the group, so it has to be offered again.
    g.squad.enemies.add(worker->getHandle());
    g.squad.update(true);
    EXPECT_TRUE(g.squad.flags & Squad::ENEMIES);
    EXPECT_FALSE(g.squad.flags & Squad::QUIET);
    EXPECT_TRUE(g.squad.enemies.contains(worker->getHandle()));
    EXPECT_EQ(g.squad.enemyCategories, int(Ship::RESERVOIR));
}

TEST_F(SquadTest, AForbiddenTargetingAreaDropsTheEnemyButCountsItsCategory) {
    Goal g(s, Goal::DESTROY_PARTY, false);
    unit(g, 0.0f);
    Entity* inside = foe(1000.0f, Ship::MOTHERSHIP);
    Entity* outside = foe(-1000.0f);
    Entity* r = region(1000.0f, 300.0f);
    // The region covers 700 to 1300, which holds the ship at 1000 but not the one at -1000.
    s->forbiddenTargetingAreas.add(r->getHandle());
    for (bool myTurn : {false, true}) {
        turn(myTurn);
        // An update removes the enemies it rejects, so the group is filled anew for each round.
        g.squad.enemies.clear();
        g.squad.enemies.add(inside->getHandle());
        g.squad.enemies.add(outside->getHandle());
        g.squad.update(true);
        EXPECT_EQ(g.squad.enemies.contains(inside->getHandle()), !myTurn) << "asked on the turn only";
        EXPECT_TRUE(g.squad.enemies.contains(outside->getHandle()));
        // The mask is the same on both turns: the ship dropped on the own turn has still left its
        // category in it.
        EXPECT_EQ(g.squad.enemyCategories, Ship::MOTHERSHIP | Ship::FIGHTER);
    }
}

TEST_F(SquadTest, OnceATickUnlessForcedOrDirty) {
    Goal g(s, Goal::DESTROY_PARTY, false);
    unit(g, 0.0f);
    EXPECT_TRUE(g.squad.update(false));
    EXPECT_FALSE(g.squad.update(false));
    tickTo(now() + 1);
    // A forced update does its work without using up the normal one of the tick, so the order of
    // these calls matters.
    EXPECT_TRUE(g.squad.update(true));
    EXPECT_TRUE(g.squad.update(false)) << "a forced update leaves the normal one of the tick";
    EXPECT_FALSE(g.squad.update(false));
    // addUnit, unlike adding to the group, marks the squad dirty and so buys one more update
    // within the tick.
    g.squad.addUnit(ship(OWN, Ship::FIGHTER, 5)->getHandle());
    EXPECT_TRUE(g.squad.update(false)) << "dirty";
    EXPECT_EQ(g.squad.units.getSize(), 2);
}

TEST_F(SquadTest, StragglersAreKeptBetweenTurnsAndRecalledIntoTheArea) {
    Goal g(s, Goal::DESTROY_PARTY, false);
    // The height is given on purpose: setArea must flatten it, as areas are compared on the plane.
    const float centre[3] = {0.0f, 300.0f, 0.0f};
    g.squad.setArea(centre, 500.0f);
    EXPECT_EQ(g.squad.centre[1], 0.0f);
    Entity* near = unit(g, 100.0f);
    Entity* far = unit(g, 2000.0f);
    Entity* harvesting = unit(g, -2000.0f);
    // What the ship is doing is read from its published order. A harvesting ship counts as a
    // straggler but is left to its work.
    Ship::of(harvesting)->publishedOrder.code = HARVEST;
    Entity* going = unit(g, 0.0f, 100.0f, 3000.0f);
    Ship::PublishedOrder& o = Ship::of(going)->publishedOrder;
    o.code = MOVE;
    const float inside[3] = {100.0f, 0.0f, 100.0f};
    // The first three arguments of a move are its destination. (100, 0, 100) is about 141 from the
    // centre, well inside the 500.
    std::memcpy(o.arguments, inside, sizeof inside);
    g.squad.update(true);
    EXPECT_TRUE(g.squad.flags & Squad::STRAGGLERS);
    // All three ships outside are stragglers, including the two that will not be recalled. The
    // recall makes that distinction, not the update.
    EXPECT_EQ(g.squad.stragglers.getSize(), 3);
    EXPECT_TRUE(Ship::of(far)->tacticalFlags & Squad::OUT_OF_AREA);
    EXPECT_FALSE(Ship::of(near)->tacticalFlags & Squad::OUT_OF_AREA);
    g.squad.recallStragglers();
    EXPECT_EQ(codes(far), std::vector<int>{MOVE});
    EXPECT_TRUE(codes(harvesting).empty()) << "a harvesting ship is never recalled";
    EXPECT_TRUE(codes(going).empty()) << "already on its way into the area";
    float to[3];
    point(far, to);
    EXPECT_EQ(to[1], 0.0f);
    // The recall picks a point within 0.9 of the radius, here 450, so the ship does not stop right
    // at the edge; 0.01 covers rounding.
    EXPECT_LT(std::sqrt(to[0] * to[0] + to[2] * to[2]), 0.9f * 500.0f + 0.01f);
}

TEST_F(SquadTest, InjuredFightersFeedOnCarcassesTheThreatAllows) {
    Goal g(s, Goal::DESTROY_PARTY, false);
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    g.squad.setArea(centre, 300.0f);
    // Outside the area, organic and with 20 of 100 hit points, so below the default threshold of
    // 0.7.
    Entity* hungry = unit(g, 3000.0f, 20.0f);
    Ship::of(hungry)->isOrganic = true;
    g.unitEndurance = -1.0f;
    Entity* carcass = ship(ENEMY, Ship::FIGHTER, 3800.0f);
    Ship::of(carcass)->isDead = true;
    Ship::of(carcass)->blood = 50.0f;
    // Food is looked for in this list, so a dead ship that is not entered here would not be found.
    ShipScript::deadShips().add(carcass->getHandle());
    // The guard stands 100 from the carcass. A strength of 100 is still accepted and 150 is not.
    struct Case {
        float guard;
        bool feeds;
    } cases[] = {{100.0f, true}, {150.0f, false}};
    for (const Case& c : cases) {
        Entity* guard = foe(3900.0f, Ship::FIGHTER, c.guard);
        hungry->freeMessages();
        // A ship ordered once in a tick is left alone for the rest of it. The rows share a tick,
        // so the record is cleared, and the flags with it, since a set HARVESTING would carry
        // over.
        g.squad.orderedThisTick.clear();
        g.squad.flags = 0;
        g.squad.feedInjured();
        EXPECT_EQ(codes(hungry).size(), c.feeds ? 1u : 0u) << c.guard;
        EXPECT_EQ((g.squad.flags & Squad::HARVESTING) != 0, c.feeds);
        // The dead guard no longer counts as a threat, so the next row is judged by its own guard
        // alone.
        Ship::of(guard)->isDead = true;
    }
    // Inside the area no threat is asked.
    const float there[3] = {3800.0f, 0.0f, 0.0f};
    g.squad.setArea(there, 300.0f);
    // Far above what was refused before, yet the carcass is still found, because the area now lies
    // around it.
    foe(3900.0f, Ship::FIGHTER, 500.0f);
    EXPECT_EQ(g.squad.findFood(hungry, false), carcass->getHandle());
    EXPECT_TRUE(g.squad.findFood(hungry, true).isDummy());
}

TEST_F(SquadTest, AFinishedGoalIsDeletedInTheNextTicksLoop) {
    // A goal that finishes itself while it runs. The loop looks for finished goals before it
    // executes them, so the goal survives the pass in which it finishes and goes in the next one.
    struct Finishing : Goal {
        explicit Finishing(Strategist* s) : Goal(s, Goal::DESTROY_PARTY, false) {}
        void execute() override {
            ++runs;
            finished = true;
        }
        int runs = 0;
    };
    Finishing* g = new Finishing(s);
    s->appendGoal(g);
    // Kept because the goal is gone after the second pass; the lookup by serial never touches the
    // deleted object.
    const int serial = g->serial;
    s->runGoals();
    EXPECT_EQ(g->runs, 1);
    EXPECT_NE(s->findGoal(serial), nullptr);
    s->runGoals();
    EXPECT_EQ(s->findGoal(serial), nullptr);
}

TEST_F(SquadTest, WeaponsAreDueOnEveryThirdFightStepOnly) {
    Goal g(s, Goal::DESTROY_PARTY, false);
    unit(g, 0.0f);
    turn(true);
    std::vector<bool> due;
    // Seven steps cover two full cycles and the start of a third, so the count is seen to begin
    // again after each due step.
    for (int i = 0; i < 7; ++i) {
        tickTo(now() + 16);
        keepStrengths();
        g.squad.fight();
        // The counter returns to 0 on the step when weapons are due. The flag itself is cleared by
        // then, so it cannot be used to tell.
        due.push_back(g.squad.callCounter == 0);
        EXPECT_FALSE(g.squad.weaponsDue) << "cleared after the step that used it";
    }
    EXPECT_EQ(due, (std::vector<bool>{false, false, true, false, false, true, false}));
}

TEST_F(SquadTest, TargetsSpreadAndStationsOnlyWhenAlone) {
    // The weapon files must be on disk before the tables are loaded, and an index is only known
    // after loading.
    writeArsenal();
    loadTables();
    const int laser = Attribute::getWeaponIndex("laser");
    ASSERT_GE(laser, 0);
    Goal g(s, Goal::DESTROY_PARTY, false);
    std::vector<Entity*> own;
    for (int i = 0; i < 3; ++i) {
        Entity* e = unit(g, float(100 * i));
        Ship* sh = Ship::of(e);
        sh->weaponRecords[laser].present = 1;
        // The ship gets its own copy of the table's weapon. The levels are reset first and then
        // worked out, so nothing is left from the table's copy.
        sh->weaponBlocks.edit(laser) = *Attribute::getWeapon(laser);
        sh->weaponBlocks.edit(laser).resetLevels();
        sh->weaponBlocks.edit(laser).levelAndModify(1.0f);
        own.push_back(e);
    }
    // The targets of each own ship, by the enemies' order.
    auto targets = [&](std::vector<Entity*> foes) {
        g.squad.enemies.clear();
        for (Entity* f : foes)
            g.squad.enemies.add(f->getHandle());
        for (Entity* e : own)
            e->freeMessages();
        // The update has to come before the assignment: it sorts out the enemies and their
        // categories. It is forced because the calls of this lambda share one tick.
        g.squad.update(true);
        g.squad.orderedThisTick.clear();
        g.squad.assignTargets(g.squad.units, g.squad.enemies, true);
        std::vector<int> out;
        for (Entity* e : own) {
            // The position of the target in foes, or -1 for a ship without an attack order. An
            // attack names its target's id in the fourth parameter.
            int at = -1;
            for (const Message* m : orders(e))
                if (m->parameters[1].getInt() == ATTACK)
                    for (std::size_t k = 0; k < foes.size(); ++k)
                        if (foes[k]->getHandle().getId() == m->parameters[3].getInt())
                            at = int(k);
            out.push_back(at);
        }
        return out;
    };
    Entity* a = foe(1000.0f);
    Entity* b = foe(1100.0f);
    Entity* station = foe(1200.0f, Ship::STATION);
    // The first ship takes b, the second a, and the third gets nothing: the two fighters are
    // spread one to a ship, and the station is not used to fill the gap.
    EXPECT_EQ(targets({a, b, station}), (std::vector<int>{1, 0, -1})) << "stations passed over";
    Entity* c = foe(1300.0f);
    EXPECT_EQ(targets({a, b, c}), (std::vector<int>{2, 1, 0})) << "spread from the last";
    Entity* other = foe(1400.0f, Ship::STATION);
    // The same spread from the last, now over two stations, because the group holds nothing else.
    EXPECT_EQ(targets({station, other}), (std::vector<int>{1, 0, -1})) << "stations alone are attacked";
}

TEST_F(SquadTest, ACleanserSupportsTheOwnShipUnderHarmfulModifiers) {
    writeArsenal();
    // The file starts from the laser's fields with these replaced. It must be written before
    // loadTables, or the weapon has no index.
    write("data/objects/weapons/cleanser.wpn", weaponFile("laser", "Cleanser",
                                                          {{"weaponType", "2"},
                                                           {"category", "3"},
                                                           {"applicableToFriend", "yes"},
                                                           {"applicableToSelf", "yes"},
                                                           {"effectOnWeapons", "8"},
                                                           {"maxRange", "1000"}}));
    loadTables();
    const int cleanser = Attribute::getWeaponIndex("cleanser");
    ASSERT_GE(cleanser, 0);
    Goal g(s, Goal::DESTROY_PARTY, false);
    Entity* shooter = unit(g, 0.0f);
    Ship* sh = Ship::of(shooter);
    sh->weaponRecords[cleanser].present = 1;
    sh->weaponBlocks.edit(cleanser) = *Attribute::getWeapon(cleanser);
    sh->weaponBlocks.edit(cleanser).resetLevels();
    sh->weaponBlocks.edit(cleanser).levelAndModify(1.0f);
    Entity* afflicted = unit(g, 100.0f);
    Entity* well = unit(g, 200.0f);
    // A negative balance stands for more harmful than helpful modifiers. The other ship has none
    // and must not be chosen.
    Ship::of(afflicted)->modifierMarks.balance = -2;
    g.squad.update(true);
    struct Case {
        float heat, cooldown;
        bool fires;
    } cases[] = {{0.0f, 0.0f, true}, {99.0f, 0.0f, true}, {0.0f, 1.0f, false}};
    for (const Case& c : cases) {
        sh->heat = c.heat;
        sh->weaponBlocks.edit(cleanser).workTime = c.cooldown;
        shooter->freeMessages();
        // The afflicted ship was claimed in the row before. Without this it would already count as
        // supported and the next row would not fire.
        g.squad.clearTargetSets();
        g.squad.orderedThisTick.clear();
        g.squad.supportOwn(g.squad.units);
        const std::vector<int> sent = codes(shooter);
        EXPECT_EQ(sent.size(), c.fires ? 1u : 0u) << c.heat << " " << c.cooldown;
        if (c.fires && !sent.empty()) {
            // The order for a special weapon aimed at a target.
            EXPECT_EQ(sent[0], 15);
            EXPECT_TRUE(g.squad.supportTargets.contains(afflicted->getHandle()));
            EXPECT_FALSE(g.squad.supportTargets.contains(well->getHandle()));
        }
    }
}

// ---- destroy-party watches ----

class WatchTest : public SquadTest {
protected:
    DestroyPartyGoal* war() {
        DestroyPartyGoal* g = new DestroyPartyGoal(s, ENEMY);
        s->appendGoal(g);
        return g;
    }
};

TEST_F(WatchTest, PointsMergeArePushedAndNeverNearOwnShips) {
    DestroyPartyGoal* g = war();
    Entity* a = foe(0.0f);
    Entity* b = foe(1500.0f);
    Entity* c = foe(500.0f);
    RegionWatch* first = g->watchFor(a);
    ASSERT_NE(first, nullptr);
    // 500 from the first point: no second watch is made, and the caller gets the existing one.
    EXPECT_EQ(g->watchFor(c), first) << "inside the first area";
    RegionWatch* second = g->watchFor(b);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    float at[3];
    second->position(at);
    // At 1500 the new point would lie too near the first, so it is pushed straight away from it
    // until the two are 2000 apart.
    EXPECT_NEAR(at[0], 2000.0f, 0.01f);
    ship(OWN, Ship::FIGHTER, 10000.0f);
    Entity* guarded = foe(10500.0f);
    // An own ship stands 500 away, so no watch is made at all and the caller must expect null. The
    // count below shows that nothing was left in the list.
    EXPECT_EQ(g->watchFor(guarded), nullptr);
    EXPECT_EQ(g->watches.size(), 2u);
}

TEST_F(WatchTest, ScoresAndTheirStableOrder) {
    DestroyPartyGoal* g = war();
    // The four enemies stand at least 5000 apart, so each gets a watch of its own.
    foe(0.0f, Ship::FIGHTER, 10.0f);
    foe(5000.0f, Ship::LABORATORY, 10.0f);
    Entity* station = foe(-20000.0f, Ship::STATION, 10.0f);
    Ship::of(station)->blood = 1500.0f;
    foe(20000.0f, Ship::FIGHTER, 10.0f);
    // With the countdown at the full period the search runs in the very next execute.
    g->searchCountdown = int(g->activityPeriod);
    turn(true);
    g->execute();
    ASSERT_EQ(g->watches.size(), 4u);
    std::vector<float> scores;
    for (RegionWatch* w : g->watches)
        scores.push_back(w->score);
    // The station's blood, then the laboratory, then the two fighters in list order.
    EXPECT_FLOAT_EQ(scores[0], 1500.0f);
    EXPECT_GT(scores[1], scores[2]);
    // The two fighters are equal in strength but 20000 apart, so the place does not enter the
    // score.
    EXPECT_FLOAT_EQ(scores[2], scores[3]);
    float first[3], second[3];
    g->watches[2]->position(first);
    g->watches[3]->position(second);
    // Equal scores make the order depend on the sort. Only a stable one keeps the watch at 0
    // before the one at 20000.
    EXPECT_LT(first[0], second[0]) << "equal scores keep their list order";
}

TEST_F(WatchTest, AWaveCountOfNoneIsOneWave) {
    DestroyPartyGoal* g = war();
    g->wavesOn = true;
    // No waves at all would leave nothing to divide by, and the engagement would not be finite. It
    // counts as one wave, and with none done the engagement is the minimum.
    g->minWaves = 0;
    g->wavesDone = 0;
    turn(false);
    g->execute();
    EXPECT_TRUE(std::isfinite(g->engagement));
    EXPECT_FLOAT_EQ(g->engagement, g->minEngagement);
}

TEST_F(WatchTest, ReinforcementTakesTheNearestAndMothershipsLast) {
    DestroyPartyGoal* g = war();
    Entity* target = foe(0.0f, Ship::FIGHTER, 30.0f);
    RegionWatch* w = g->watchFor(target);
    ASSERT_NE(w, nullptr);
    // The nearest and the strongest of the three, so it would be taken first if distance or
    // strength alone decided.
    Entity* mother = ship(OWN, Ship::MOTHERSHIP, 2000.0f, 50.0f);
    Entity* nearF = ship(OWN, Ship::FIGHTER, 3000.0f, 10.0f);
    Entity* farF = ship(OWN, Ship::FIGHTER, 6000.0f, 10.0f);
    for (Entity* e : {mother, nearF, farF})
        g->squad.units.add(e->getHandle());
    // Both values are filled in by hand, since nothing here refreshes the watch.
    w->neededStrength = 10.0f;
    w->enemyCount = 1;
    g->reinforce(w);
    EXPECT_TRUE(w->squad.units.contains(nearF->getHandle()));
    // The near fighter's 10 already equals the needed strength, and the far one joins all the
    // same.
    EXPECT_TRUE(w->squad.units.contains(farF->getHandle()));
    EXPECT_FALSE(w->squad.units.contains(mother->getHandle())) << "not while others are left";
}

TEST_F(WatchTest, WatchesGoIntoTheSaveAndComeBack) {
    DestroyPartyGoal* g = war();
    RegionWatch* w = g->watchFor(foe(0.0f));
    ASSERT_NE(w, nullptr);
    Entity* u = ship(OWN, Ship::FIGHTER, 100.0f);
    w->addUnit(u->getHandle());
    std::vector<int32_t> words;
    g->saveOwn(words);
    // Built without a party, so whatever it knows afterwards comes from the words and not from its
    // constructor.
    DestroyPartyGoal back(s, -1);
    std::size_t at = 0;
    ASSERT_TRUE(back.loadOwn(words, at));
    // The reader must stop exactly behind its own block, as the position is handed on to whatever
    // is read next.
    EXPECT_EQ(at, words.size());
    ASSERT_EQ(back.watches.size(), 1u);
    EXPECT_TRUE(back.watches[0]->squad.units.contains(u->getHandle()));
    std::vector<int32_t> again;
    back.saveOwn(again);
    // Saving the loaded goal must give the same words, which catches a field that is written but
    // not read back, or read into the wrong place.
    EXPECT_EQ(again, words);
    // A cut block does not read.
    words.resize(words.size() - 3);
    DestroyPartyGoal cut(s, -1);
    at = 0;
    // The words run out before the block is complete, and the load has to report it and not read
    // past the end.
    EXPECT_FALSE(cut.loadOwn(words, at));
}

// ---- goals ----

TEST_F(SquadTest, ASolidTargetAsksATenthOfItsHitPoints) {
    Entity* r = rock(500.0f, false);
    Solid::of(r)->hitPoints = 500.0f;
    DestroyObjectGoal g(s, r->getHandle(), 800.0f, false, false);
    // The minimum would stand in for a smaller requirement, so it is set to 0 to let the 500 / 10
    // = 50 show.
    g.minResources = 0.0f;
    g.refresh();
    EXPECT_FLOAT_EQ(g.requiredStrength, 50.0f);
}

TEST_F(SquadTest, ADeadStationStillHoldingBloodIsDefended) {
    Entity* station = ship(OWN, Ship::STATION, 0.0f);
    Entity* r = region(0.0f, 500.0f);
    // Station and region come first, because the constructor looks for the station in the region
    // it is given.
    DefendBaseGoal g(s, true, r->getHandle());
    ASSERT_EQ(g.station, station->getHandle());
    turn(true);
    Ship::of(station)->isDead = true;
    Ship::of(station)->blood = 10.0f;
    g.execute();
    EXPECT_FALSE(g.finished);
    Ship::of(station)->blood = 0.0f;
    // The goal has already run in this tick; the next execute needs a later one to look at the
    // station afresh.
    tickTo(now() + 16);
    g.execute();
    EXPECT_TRUE(g.finished);
}

TEST_F(SquadTest, AMovingGroupFightsWhereItMeetsEnemiesAndGoesOn) {
    Group ships;
    Entity* u = ship(OWN, Ship::FIGHTER, 0.0f);
    ships.add(u->getHandle());
    const float to[3] = {5000.0f, 0.0f, 0.0f};
    // The destination is 5000 away and the enemy 200, so the squad's area tells which of the two
    // the goal is following.
    MoveGroupToWithAttackGoal g(s, &ships, to, 400.0f, 0.0f);
    turn(true);
    Entity* enemy = foe(200.0f);
    g.execute();
    EXPECT_FALSE(g.flag) << "fighting";
    // While fighting, the area lies around the ships where they are and not around the
    // destination.
    EXPECT_NEAR(g.squad.centre[0], 0.0f, 1.0f);
    Ship::of(enemy)->isDead = true;
    tickTo(now() + 16);
    keepStrengths();
    g.execute();
    EXPECT_TRUE(g.flag) << "travelling again";
    EXPECT_FLOAT_EQ(g.squad.centre[0], 5000.0f);
    // The ship has not moved from 0, so the destination is not reached and the goal must go on.
    EXPECT_FALSE(g.finished);
}

TEST_F(SquadTest, APatrolOfOneRegionDoesNothing) {
    Group one;
    // With a single region there is no other to move on to, so the goal stays in its waiting step
    // and picks no next one.
    one.add(region(0.0f, 300.0f)->getHandle());
    PatrolRegionsGoal g(s, one, 5.0f);
    turn(true);
    g.execute();
    EXPECT_EQ(g.step, int(PatrolRegionsGoal::WAITING));
    EXPECT_TRUE(g.nextRegion.isDummy());
}

TEST_F(SquadTest, AHelpCallAskedAgainOnlyMovesTheArea) {
    AnswerHelpCallGoal g(s);
    Entity* place = ship(FRIEND, Ship::FIGHTER, 100.0f);
    const float a[3] = {100.0f, 0.0f, 0.0f}, b[3] = {900.0f, 0.0f, 0.0f};
    // The goal's state and the player's helpCallState change together: 0 is ready, 1 answering and
    // 2 reloading.
    g.answerCall(a, place->getHandle(), FRIEND);
    EXPECT_EQ(g.state, 1);
    EXPECT_EQ(s->player()->helpCallState, 1);
    const float timer = s->player()->helpCallTime;
    // Moves the time off its starting value, so that a restarted timer would show in the
    // comparison below.
    s->player()->helpCallTime -= 5.0f;
    g.answerCall(b, place->getHandle(), FRIEND);
    EXPECT_FLOAT_EQ(s->player()->helpCallTime, timer - 5.0f) << "the call runs on";
    EXPECT_FLOAT_EQ(g.squad.centre[0], 900.0f);
    // Dismissed when the time is up, then ready again after the reload.
    s->player()->helpCallTime = 0.01f;
    g.execute();
    EXPECT_EQ(g.state, 2);
    EXPECT_EQ(s->player()->helpCallState, 2);
    s->player()->helpCallTime = 0.01f;
    g.execute();
    EXPECT_EQ(g.state, 0);
    EXPECT_EQ(s->player()->helpCallState, 0);
}

TEST_F(SquadTest, HelpGoesToFriendsUnderAttackOnly) {
    HelpPartyGoal g(s, 0);
    g.helpAllies = true;
    Entity* friendly = ship(FRIEND, Ship::FIGHTER, 0.0f);
    Entity* stranger = ship(ENEMY, Ship::FIGHTER, 3000.0f);
    match->players[FRIEND].slotKind = 0;
    match->players[ENEMY].slotKind = 0;
    // The enemy's ship has been hit, the friend's has not, and a hit enemy gives no cause to help.
    Ship::of(stranger)->lastDamageTick = now();
    turn(true);
    g.execute();
    EXPECT_FALSE(g.flag) << "no friend is under attack";
    Ship::of(friendly)->lastDamageTick = now();
    Entity* attacker = foe(300.0f);
    // The damage is now one tick old and still counts as an attack. The new tick lets the goal
    // count again.
    tickTo(now() + 1);
    keepStrengths();
    g.execute();
    EXPECT_TRUE(g.flag);
    EXPECT_EQ(g.partyInNeed, int(FRIEND));
    EXPECT_TRUE(g.squad.enemies.contains(attacker->getHandle()));
    // This goal's squad includes ships that are not hostile, so it is worth checking that the
    // friend is not among the targets.
    EXPECT_FALSE(g.squad.enemies.contains(friendly->getHandle()));
}

} // namespace

// ---- special weapons, invasions, cover and the sidestep ----

namespace {

// Special weapons (fired by the player's kind, type 2) that the passes tell
// apart by their effects; every one reaches 1000.
class SupportTest : public SquadTest {
protected:
    void SetUp() override {
        // The base SetUp comes first, as it makes the strategist and clears the dead ships.
        SquadTest::SetUp();
        writeArsenal();
        const std::map<std::string, std::string> special = {
            {"weaponType", "2"},        {"targetType", "1"},          {"category", "3"},
            {"maxRange", "1000"},       {"applicableToEnemy", "yes"}, {"applicableToFriend", "yes"},
            {"applicableToSelf", "yes"}};
        const std::pair<const char*, std::pair<const char*, const char*>> kinds[] = {
            {"mending", {"effectOnHP", "32"}},
            {"soothing", {"effectOnBehavior", "2"}},
            {"boosting", {"effectOnDamage", "4"}},
            {"shielding", {"effectOnWeapons", "1"}},
            {"blinding", {"effectOnHP", "1"}}};
        for (const auto& k : kinds) {
            std::map<std::string, std::string> fields = special;
            // Each weapon is the shared set of fields plus one effect, and this one field decides
            // which pass will use it.
            fields[k.second.first] = k.second.second;
            write(std::string("data/objects/weapons/") + k.first + ".wpn",
                  weaponFile("laser", k.first, fields));
        }
        // Once, after all the files are written; a weapon written later would not be in the
        // tables.
        loadTables();
    }
    // Gives the ship the weapon, cooled and ready.
    int arm(Entity* e, const char* weapon) {
        const int w = Attribute::getWeaponIndex(weapon);
        // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT.
        EXPECT_GE(w, 0) << weapon;
        Ship* sh = Ship::of(e);
        sh->weaponRecords[w].present = 1;
        sh->weaponBlocks.edit(w) = *Attribute::getWeapon(w);
        sh->weaponBlocks.edit(w).resetLevels();
        sh->weaponBlocks.edit(w).levelAndModify(1.0f);
        return w;
    }
    // The target of each special-weapon order the ship holds (-1 for one
    // without a target), and its slot.
    static std::vector<std::pair<int, int>> specials(Entity* e) {
        std::vector<std::pair<int, int>> out;
        for (const Message* m : orders(e)) {
            const int code = m->parameters[1].getInt();
            // Code 15 is aimed and has the target's id in the fifth parameter; 17 has no target.
            // Both keep the slot in the third.
            if (code == 15)
                out.push_back({m->parameters[4].getInt(), m->parameters[2].getInt()});
            else if (code == 17)
                out.push_back({-1, m->parameters[2].getInt()});
        }
        return out;
    }
    // The id of the ship the first invasion order names, or -1 without one.
    static int invaded(Entity* e) {
        for (const Message* m : orders(e))
            if (m->parameters[1].getInt() == 26)
                return m->parameters[3].getInt();
        return -1;
    }
    // One round of special weapons. The update must come first, since the passes use the groups
    // and flags it sets. Clearing the record of ordered ships lets the same ship act again within
    // the tick.
    void pass(Goal& g) {
        g.squad.update(true);
        g.squad.orderedThisTick.clear();
        g.squad.useSpecialWeapons(g.squad.units, g.squad.enemies, true);
    }
};

TEST_F(SupportTest, HealingBehaviourAndDamagePassesChooseTheirTargets) {
    Goal g(s, Goal::DESTROY_PARTY, false);
    // 20 hit points are below the threshold of 50 and 100 are above it.
    g.unitEndurance = 0.5f;
    // Healing: the injured own ship, not the whole one.
    Entity* medic = unit(g, 0.0f);
    const int mending = arm(medic, "mending");
    Entity* hurt = unit(g, 100.0f, 20.0f);
    Entity* whole = unit(g, 200.0f);
    pass(g);
    EXPECT_EQ(specials(medic), (std::vector<std::pair<int, int>>{{hurt->getHandle().getId(), mending}}));
    EXPECT_TRUE(g.squad.healTargets.contains(hurt->getHandle()));
    EXPECT_FALSE(g.squad.healTargets.contains(whole->getHandle()));

    // Behaviour: the strongest enemy, an invading one before any other.
    Goal b(s, Goal::DESTROY_PARTY, false);
    Entity* calmer = unit(b, 0.0f);
    const int soothing = arm(calmer, "soothing");
    Entity* weak = foe(300.0f, Ship::FIGHTER, 10.0f);
    Entity* strong = foe(400.0f, Ship::FIGHTER, 50.0f);
    for (Entity* f : {weak, strong})
        b.squad.enemies.add(f->getHandle());
    pass(b);
    EXPECT_EQ(specials(calmer), (std::vector<std::pair<int, int>>{{strong->getHandle().getId(), soothing}}));
    calmer->freeMessages();
    // Invading multiplies the weak ship's 10 to 10000, well past the strong one's 50.
    Ship::of(weak)->invasion.invading = true;
    keepStrengths();
    pass(b);
    EXPECT_EQ(specials(calmer), (std::vector<std::pair<int, int>>{{weak->getHandle().getId(), soothing}}))
        << "an invader counts a thousand times";

    // Damage: an own ship hit in the last 150 ticks; one hit before that is left.
    Goal d(s, Goal::DESTROY_PARTY, false);
    Entity* booster = unit(d, 0.0f);
    const int boosting = arm(booster, "boosting");
    Entity* late = unit(d, 100.0f);
    Entity* early = unit(d, 200.0f);
    tickTo(1000);
    keepStrengths();
    // The booster may be applied to itself, so its own last hit is put far back to keep it out of
    // the choice.
    Ship::of(booster)->lastDamageTick = -1000;
    Ship::of(early)->lastDamageTick = 1000 - 151;
    Ship::of(late)->lastDamageTick = 1000 - 150;
    pass(d);
    EXPECT_EQ(specials(booster), (std::vector<std::pair<int, int>>{{late->getHandle().getId(), boosting}}));

    // A weapon still cooling down or too hot is not used.
    booster->freeMessages();
    // The late ship would still qualify, so an empty result can only come from the weapon.
    Ship::of(booster)->weaponBlocks.edit(boosting).workTime = 1.0f;
    pass(d);
    EXPECT_TRUE(specials(booster).empty());
}

TEST_F(SupportTest, TheOtherSpecialsClaimTheBestRatedEnemyAndPassStationsAmongOthers) {
    Goal g(s, Goal::DESTROY_PARTY, false);
    Entity* shooter = unit(g, 0.0f);
    const int blinding = arm(shooter, "blinding");
    // The station stands nearer than the fighter, so nearness alone would choose it.
    Entity* station = foe(300.0f, Ship::STATION);
    Entity* fighter = foe(350.0f);
    for (Entity* f : {station, fighter})
        g.squad.enemies.add(f->getHandle());
    pass(g);
    EXPECT_EQ(specials(shooter),
              (std::vector<std::pair<int, int>>{{fighter->getHandle().getId(), blinding}}));
    // The claim is written on the target and the last use on the shooter. Later shooters read the
    // first to avoid the same target.
    EXPECT_EQ(Ship::of(fighter)->specialClaim.slot, blinding) << "claimed";
    EXPECT_EQ(Ship::of(shooter)->specialClaim.lastSlot, blinding);
    EXPECT_EQ(Ship::of(shooter)->specialClaim.lastTick, now());
    // Claimed, the fighter is no target of a second weapon; the station
    // alone is.
    Entity* second = unit(g, 50.0f);
    arm(second, "blinding");
    shooter->freeMessages();
    g.squad.enemies.remove(fighter->getHandle(), true);
    pass(g);
    // Both ships can reach the station, but one order is enough for it. Which of the two gives it
    // is left open.
    EXPECT_EQ(specials(second).size() + specials(shooter).size(), 1u);
}

TEST_F(SupportTest, InvadersTakeStationsFirstThenFightersThenReservoirs) {
    Goal g(s, Goal::DESTROY_PARTY, false);
    Entity* invader = unit(g, 0.0f);
    Ship* inv = Ship::of(invader);
    // The level of 3 must exceed the target's own, as the last case shows with 3 against 3.
    inv->abilityRecords[Attribute::INVASION].effectiveValue = 3.0f;
    inv->readyTick = -1;
    match->players[OWN].state = Player::COMPUTER;
    // Room for the ships taken over. Fighters and reservoirs need it, so with a limit of 0 below
    // the fighter is refused.
    match->players[OWN].maintenanceLimit = 100;
    inv->maintenance = 1;
    Entity* reservoir = foe(300.0f, Ship::RESERVOIR);
    Entity* fighter = foe(350.0f);
    Entity* station = foe(400.0f, Ship::STATION);
    // The enemies are listed, and placed by distance, in the reverse of the wanted order, so
    // neither list order nor nearness can give the right answer.
    struct Case {
        std::vector<Entity*> foes;
        Entity* taken;
        const char* why;
    } cases[] = {{{reservoir, fighter, station}, station, "a station first"},
                 {{reservoir, fighter}, fighter, "then a fighter"},
                 {{reservoir}, reservoir, "then a reservoir"}};
    for (const Case& c : cases) {
        invader->freeMessages();
        g.squad.enemies.clear();
        for (Entity* f : c.foes)
            g.squad.enemies.add(f->getHandle());
        pass(g);
        EXPECT_EQ(invaded(invader), c.taken->getHandle().getId()) << c.why;
    }
    // Without maintenance room only a station is taken; an equal invasion
    // ability holds the enemy off.
    g.squad.enemies.clear();
    g.squad.enemies.add(fighter->getHandle());
    match->players[OWN].maintenanceLimit = 0;
    invader->freeMessages();
    pass(g);
    EXPECT_EQ(invaded(invader), -1) << "no room";
    match->players[OWN].maintenanceLimit = 100;
    Ship::of(fighter)->abilityRecords[Attribute::INVASION].effectiveValue = 3.0f;
    pass(g);
    EXPECT_EQ(invaded(invader), -1) << "as able as the invader";
}

TEST_F(SupportTest, AStationSoothesTheThreatInItsReachOnly) {
    Goal g(s, Goal::DEFEND_BASE, false);
    Entity* station = ship(OWN, Ship::STATION, 0.0f);
    g.squad.units.add(station->getHandle());
    const int soothing = arm(station, "soothing");
    // The weapon reaches 1000, so this enemy is beyond it and the one at 600 is within.
    Entity* far = foe(1500.0f);
    Entity* near = foe(600.0f);
    Group threats;
    threats.add(far->getHandle());
    g.squad.update(true);
    g.squad.protectStations(g.squad.units, threats);
    EXPECT_TRUE(specials(station).empty()) << "out of reach";
    threats.add(near->getHandle());
    // The first call gave no order, but the record is cleared anyway so that the station is free
    // for the second.
    g.squad.orderedThisTick.clear();
    g.squad.protectStations(g.squad.units, threats);
    EXPECT_EQ(specials(station), (std::vector<std::pair<int, int>>{{near->getHandle().getId(), soothing}}));
    EXPECT_TRUE(g.squad.behaviourTargets.contains(near->getHandle()));
}

TEST_F(SupportTest, AShieldCoversAShipWithAShotCloseAndOtherwiseItSidesteps) {
    Goal g(s, Goal::DESTROY_PARTY, false);
    Entity* shield = unit(g, 0.0f);
    const int shielding = arm(shield, "shielding");
    Entity* target = unit(g, 100.0f);
    // Another ship stands for the shot: only its place is read.
    Entity* shot = foe(2000.0f);
    Ship::of(target)->incomingProjectiles.add(shot->getHandle());
    g.squad.update(true);
    g.squad.defendAgainstProjectiles(g.squad.units, g.squad.units);
    EXPECT_TRUE(specials(shield).empty()) << "the shot is still far";
    // Within the ship's radius and 500 of it.
    TickPhysicsObject* po = shot->getBody()->getPhysicsObject(0);
    // The shot is now 400 from the target at 100.
    const float closer[3] = {500.0f, 0.0f, 0.0f}, none[3] = {0.0f, 0.0f, 0.0f};
    const Quaternion level;
    po->set(closer, none, &level, none, 1.0f);
    g.squad.orderedThisTick.clear();
    g.squad.defendAgainstProjectiles(g.squad.units, g.squad.units);
    EXPECT_EQ(specials(shield), (std::vector<std::pair<int, int>>{{target->getHandle().getId(), shielding}}));

    // Without a usable shield a quiet squad steps aside, across the shot's
    // path.
    Goal q(s, Goal::DESTROY_PARTY, false);
    Entity* dodger = unit(q, 0.0f, 100.0f, 300.0f);
    // The sidestep also needs the point the ship was going to, so this ship gets its script.
    ASSERT_TRUE(dodger->setAiScript("ShipScript", nullptr));
    Ship::of(dodger)->incomingProjectiles.add(shot->getHandle());
    const float from[3] = {400.0f, 0.0f, 300.0f}, to[3] = {300.0f, 0.0f, 300.0f};
    po->set(from, none, &level, none, 1.0f);
    // Setting one place, updating to the next and advancing gives the shot a path: from 400 to 300
    // along x, straight at the ship at 0.
    po->positionUpdate(to);
    po->advance();
    q.squad.update(true);
    // Set after the update, which works the flags out anew and would overwrite it.
    q.squad.flags |= Squad::QUIET;
    q.squad.orderedThisTick.clear();
    q.squad.dodgeProjectiles(q.squad.units);
    // The point it was going to, queued, and the side step given at once.
    std::vector<std::array<float, 3>> queued, now;
    for (const Message* m : orders(dodger))
        if (m->parameters[1].getInt() == MOVE)
            (m->type == 4 ? queued : now)
                .push_back(
                    {m->parameters[2].getFloat(), m->parameters[3].getFloat(), m->parameters[4].getFloat()});
    ASSERT_EQ(queued.size(), 1u);
    ASSERT_EQ(now.size(), 1u);
    // Across the shot's path (along x), so along z, by (1000 - distance) / 4.
    EXPECT_NEAR(now[0][0], 0.0f, 0.01f);
    // (1000 - 400) / 4 = 150. Either side will do, hence the absolute value.
    EXPECT_NEAR(std::fabs(now[0][2] - 300.0f), (1000.0f - 400.0f) / 4.0f, 0.5f);
    // Entered as ordered, so that a later step of the same tick does not send it elsewhere.
    EXPECT_TRUE(q.squad.orderedThisTick.contains(dodger->getHandle()));
    // A shot a thousand away or more is no reason to move.
    dodger->freeMessages();
    // Both places are more than 1000 away, where the formula above would give a step of less than
    // nothing.
    const float remote[3] = {1300.0f, 0.0f, 300.0f}, nearer[3] = {1200.0f, 0.0f, 300.0f};
    po->set(remote, none, &level, none, 1.0f);
    po->positionUpdate(nearer);
    po->advance();
    q.squad.orderedThisTick.clear();
    q.squad.dodgeProjectiles(q.squad.units);
    EXPECT_TRUE(orders(dodger).empty());
}

} // namespace
