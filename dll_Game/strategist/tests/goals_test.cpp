// Goal constructors and defaults, serials, the base goal operations, the
// goal comparisons and the retreat.
#include "StrategistFixture.h"

#include "foundation/Random.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using G = Goal;

// Each test gets a fresh strategist in s. Goals built on the stack refer to it, and the ships they
// give back land in its own groups, fighters and motherships, so the tests look there to see
// whether a ship was really returned.
class GoalTest : public StrategistTest {
protected:
    void SetUp() override { s = strategist(); }
    Strategist* s = nullptr;
};

TEST_F(GoalTest, ConstructorValues) {
    Group none;
    // One row per kind: the goal, then the values its constructor must leave. The unique_ptr keeps
    // every goal alive to the end of the test, which reads two of them again after the loop.
    struct Case {
        std::unique_ptr<Goal> goal;
        int type;
        float priority, engagement, retreat, endurance, focus, minimum;
        bool always;
    };
    // Rows 8 and 19 are fetched by index further down and cast to DestroyPartyGoal and
    // HelpPartyGoal, so a new row belongs at the end, or those indexes must move with it.
    Case cases[] = {
        {std::make_unique<SetupOutpostGoal>(s, Handle()), G::SETUP_OUTPOST, 0.5f, 0, 0, -1, -1, 0, false},
        {std::make_unique<DestroyObjectGoal>(s, Handle(), 100.0f, false, false), G::DESTROY_OBJECT, 0.5f, 0,
         0, 0.2f, 0.2f, 0, false},
        {std::make_unique<DefendObjectGoal>(s, Handle(), 100.0f, false, 0), G::DEFEND_OBJECT, 0.5f, 0, 0,
         0.2f, 0.8f, 0, false},
        {std::make_unique<DefendRegionGoal>(s, Handle(), 0, false, false), G::DEFEND_REGION, 0.5f, 0, 0, 0.2f,
         -1, 0, false},
        {std::make_unique<DefendBaseGoal>(s, false, Handle()), G::DEFEND_BASE, 0.6f, 0, 0, 0.2f, -1, 0, true},
        {std::make_unique<PatrolRegionsGoal>(s, none, 5.0f), G::PATROL_REGIONS, 0.5f, 0.5f, 0.3f, 0.2f, -1, 0,
         true},
        {std::make_unique<GroupPatrolRegionsGoal>(s, &none, none, 1, 1), G::GROUP_PATROL_REGIONS, 0.5f, 0.5f,
         0, 0.2f, -1, 0, true},
        {std::make_unique<MoveGroupToWithAttackGoal>(s, &none, nullptr, 1, 1), G::MOVE_GROUP_TO_WITH_ATTACK,
         0.5f, 0.5f, 0, 0.2f, -1, 0, true},
        {std::make_unique<DestroyPartyGoal>(s, ENEMY), G::DESTROY_PARTY, 0.5f, 1.0f, 0.5f, 0.5f, 0.8f, 0,
         true},
        {std::make_unique<TradeGoal>(s), G::TRADE, 0.5f, 0, 0, -1, -1, 0, false},
        {std::make_unique<RespawnOutpostsGoal>(s), G::RESPAWN_OUTPOSTS, 0.5f, 0, 0, -1, -1, 0, false},
        {std::make_unique<AnswerHelpCallGoal>(s), G::ANSWER_HELP_CALL, 0.5f, 0, 0.5f, 0.2f, 0, 0, false},
        {std::make_unique<CollectResourcesGoal>(s, 1), G::COLLECT_RESOURCES, 0.5f, -1, -1, 0.2f, -1, 0,
         false},
        {std::make_unique<ProduceUnitsGoal>(s, 1), G::PRODUCE_UNITS, 0.7f, 0.5f, 0.2f, 0.2f, -1, -1, false},
        {std::make_unique<GeneticEngineerGoal>(s, 1), G::GENETIC_ENGINEER, 0.6f, 0.5f, 0.2f, 0.2f, -1, -1,
         false},
        {std::make_unique<HealFleetGoal>(s, 1), G::HEAL_FLEET, 0.65f, -1, -1, 0.5f, -1, -1, false},
        {std::make_unique<UpgradeFleetGoal>(s, 1), G::UPGRADE_FLEET, 0.5f, -1, -1, 0.2f, -1, -1, false},
        {std::make_unique<SalvageRemainsGoal>(s, G::SALVAGE_REMAINS, 1), G::SALVAGE_REMAINS, 0.3f, -1, -1, 0,
         -1, 0, false},
        {std::make_unique<ExpandGoal>(s, G::EXPAND, 1), G::EXPAND, 0.5f, 1.0f, 0.5f, 0.2f, 0.8f, 0, false},
        {std::make_unique<HelpPartyGoal>(s, 1), G::HELP_PARTY, 0.3f, 0.2f, 0, 0.2f, -1, 0, false},
    };
    for (const Case& c : cases) {
        const Goal& g = *c.goal;
        // The name comes from the expected type and not from the goal's, so a goal with a wrong
        // type cannot make the trace index outside the table.
        SCOPED_TRACE(G::KINDS[c.type].name);
        EXPECT_EQ(g.type, c.type);
        EXPECT_FLOAT_EQ(g.priority, c.priority);
        // A new goal starts with its working priority equal to the base one.
        EXPECT_FLOAT_EQ(g.basePriority, c.priority);
        EXPECT_FLOAT_EQ(g.engagement, c.engagement);
        EXPECT_FLOAT_EQ(g.retreatRatio, c.retreat);
        EXPECT_FLOAT_EQ(g.unitEndurance, c.endurance);
        EXPECT_FLOAT_EQ(g.focus, c.focus);
        EXPECT_FLOAT_EQ(g.minResources, c.minimum);
        EXPECT_EQ(g.alwaysEngaged, c.always);
        // Until the full sort renumbers the list, the serial is also the order, so goals not yet
        // sorted still have distinct places.
        EXPECT_EQ(g.order, g.serial);
        // The squad points back at the goal that contains it. The pointer must name this very
        // object, which a plain copy of a goal would not give.
        EXPECT_EQ(g.squad.goal, &g);
        // The radius is the constructor argument for three kinds: 100 for DestroyObject and 1 for
        // the two group moves. DefendObject is handed 100 as well, yet its radius is the common
        // 800.
        EXPECT_FLOAT_EQ(g.squad.radius,
                        c.type == G::DESTROY_OBJECT ? 100.0f
                        : c.type == G::GROUP_PATROL_REGIONS || c.type == G::MOVE_GROUP_TO_WITH_ATTACK
                            ? 1.0f
                            : 800.0f);
    }
    EXPECT_STREQ(G::KINDS[G::HELP_PARTY].name, "HelpParty");
    // The table has one entry more than there are kinds, so indexing it with NUM_TYPES is valid
    // and gives this closing name.
    EXPECT_STREQ(G::KINDS[G::NUM_TYPES].name, "maxGoals");
    // A load makes every kind a computer player keeps through its own line.
    for (int t = 0; t < G::NUM_TYPES; ++t)
        if (G::KINDS[t].makeEmpty) {
            // The maker is handed the type along with the strategist, and the goal it returns
            // belongs to the caller, hence the unique_ptr.
            const std::unique_ptr<Goal> made(G::KINDS[t].makeEmpty(s, t));
            EXPECT_EQ(made->type, t) << G::KINDS[t].name;
        }
    // An unchecked cast: it is valid only while row 8 holds a DestroyPartyGoal.
    const DestroyPartyGoal& d = static_cast<const DestroyPartyGoal&>(*cases[8].goal);
    EXPECT_EQ(d.squad.mode, Squad::ATTACK_PARTY_FIRST);
    EXPECT_EQ(d.squad.focusParty, ENEMY);
    EXPECT_EQ(d.minWaves, 4);
    EXPECT_FLOAT_EQ(d.activityPeriod, 60.0f);
    EXPECT_FLOAT_EQ(d.minEngagement, 0.25f);
    EXPECT_TRUE(static_cast<const HelpPartyGoal&>(*cases[19].goal).squad.includeNonHostile);
    // The policy defaults went into the records; HelpParty into record 8.
    EXPECT_FLOAT_EQ(s->policies[8].values[Strategist::PRIORITY], 0.3f);
    // Of the rows built with 1 as their last argument, only ProduceUnits has the priority 0.7, so
    // this value shows which goal filled record 1.
    EXPECT_FLOAT_EQ(s->policies[1].values[Strategist::PRIORITY], 0.7f);
}

// The serial counter is shared by all strategists, so goals of different players can be told apart
// and ordered by serial. The reset starts it over; goals made earlier keep their numbers, so
// serials are unique only between two resets.
TEST_F(GoalTest, SerialsCountAcrossStrategistsAndRestartWithAMatch) {
    Strategist* other = strategist(ENEMY);
    // b belongs to the other strategist but is built between a and c, so it must take the number
    // between theirs.
    AnswerHelpCallGoal a(s), b(other), c(s);
    EXPECT_EQ(b.serial, a.serial + 1);
    EXPECT_EQ(c.serial, a.serial + 2);
    Strategist::resetInstanceCounter();
    AnswerHelpCallGoal fresh(s);
    EXPECT_EQ(fresh.serial, 0);
    EXPECT_EQ(UnitInfo().unitId, 0);
    // The reset leaves -1 here, and making the next strategist puts in 3. The value is static, so
    // it holds for all of them.
    EXPECT_FLOAT_EQ(Strategist::appearDelay, -1.0f);
    strategist();
    EXPECT_FLOAT_EQ(Strategist::appearDelay, 3.0f);
}

TEST_F(GoalTest, RefreshCountsStrengths) {
    // The base refresh, without the war goal's own.
    Goal g(s, Goal::DESTROY_PARTY, false);
    // The last argument is the ship's strength. The numbers differ so that each sum below shows
    // which ships went into it.
    Entity* f = ship(OWN, Ship::FIGHTER, 0, 10);
    Entity* lab = ship(OWN, Ship::LABORATORY, 0, 50);
    Entity* disabledStation = ship(OWN, Ship::STATION, 0, 7);
    Entity* weak = ship(OWN, Ship::FIGHTER, 0, 4);
    Entity* e1 = ship(ENEMY, Ship::FIGHTER, 0, 20);
    Entity* e2 = ship(ENEMY, Ship::FIGHTER, 0, 6);
    g.squad.units.add(f->getHandle());
    g.squad.units.add(lab->getHandle());
    g.squad.disabled.add(disabledStation->getHandle());
    g.squad.disabled.add(weak->getHandle());
    g.squad.enemies.add(e1->getHandle());
    g.squad.enemies.add(e2->getHandle());
    // This handle names no entity. The refresh must drop it from the group and not merely skip it,
    // so three enemies become two.
    g.squad.enemies.add(Handle(-1, 4711));
    g.engagement = 0.5f;
    g.refresh();
    EXPECT_FLOAT_EQ(g.enemyStrength, 26.0f);
    EXPECT_EQ(g.squad.enemies.getSize(), 2);
    // Engagement times enemy strength: 0.5 * 26 = 13.
    EXPECT_FLOAT_EQ(g.requiredStrength, 13.0f);
    // The fighter counts 10, the laboratory twice its 50, and the disabled fighter still its 4.
    // The disabled station's 7 is left out.
    EXPECT_FLOAT_EQ(g.strength, 10.0f + 100.0f + 4.0f);
    // The disabled fighter sets the minimum. The station would not have, with 7, but it takes no
    // part in the sum either.
    EXPECT_FLOAT_EQ(g.weakestStrength, 4.0f);
    // 114 is far above the 13 required and the flag is still false, so it must not be read as a
    // plain comparison of strength with requiredStrength.
    EXPECT_FALSE(g.strengthEnough);
    // Twice in one tick computes once.
    g.squad.enemies.clear();
    // The enemies are gone, but this refresh falls in the same tick and returns without counting,
    // so the 26 stays. Code that changes a squad and needs new numbers has to wait for the next
    // tick.
    g.refresh();
    EXPECT_FLOAT_EQ(g.enemyStrength, 26.0f);
    // A squad of stations alone never has enough, even when nothing is asked.
    tickTo(now() + 1);
    keepStrengths();
    Goal base(s, Goal::DEFEND_BASE, false);
    // The station goes among the units here, not among the disabled, so it is the kind of ship and
    // not its state that keeps the flag false.
    base.squad.units.add(disabledStation->getHandle());
    base.refresh();
    EXPECT_FLOAT_EQ(base.requiredStrength, 0.0f);
    EXPECT_FALSE(base.strengthEnough);
    // The minimum resources stand in for a smaller requirement.
    base.minResources = 40.0f;
    // base was refreshed in this tick already. Without a new tick the changed minimum would not be
    // read.
    tickTo(now() + 1);
    keepStrengths();
    base.refresh();
    EXPECT_FLOAT_EQ(base.requiredStrength, 40.0f);
}

TEST_F(GoalTest, ReleaseAndUpdate) {
    DestroyPartyGoal g(s, ENEMY);
    Entity* kept = ship(OWN, Ship::FIGHTER, 0);
    Entity* lent = ship(OWN, Ship::FIGHTER, 0);
    Entity* hurt = ship(OWN, Ship::MOTHERSHIP, 0);
    // assign makes the ship the goal's own, while addShip only lends one. release(false) below
    // tells the two apart.
    g.assign(kept);
    g.addShip(lent);
    g.addShip(hurt);
    // The ship is moved to the injured by hand. The stored strength is not touched by this and
    // stays at three ships of 10 each.
    g.squad.units.remove(hurt->getHandle(), false);
    g.squad.injured.add(hurt->getHandle());
    g.engaged = true;
    EXPECT_FLOAT_EQ(g.strength, 30.0f);
    // Lent ships go back, from the units and from the injured alike; the assigned one stays. Each
    // returned ship goes to the strategist's group for its category.
    g.release(false);
    EXPECT_TRUE(g.squad.units.contains(kept->getHandle()));
    EXPECT_EQ(g.squad.units.getSize(), 1);
    EXPECT_EQ(g.squad.injured.getSize(), 0);
    EXPECT_TRUE(s->fighters.contains(lent->getHandle()));
    EXPECT_TRUE(s->motherships.contains(hurt->getHandle()));
    EXPECT_FALSE(s->fighters.contains(kept->getHandle()));
    EXPECT_FALSE(g.engaged);
    // The strength is counted again for what is left: one ship of 10.
    EXPECT_FLOAT_EQ(g.strength, 10.0f);
    // The party's ship list without the goal's ships: those no longer the
    // party's leave the assigned group.
    Group all;
    all.add(kept->getHandle());
    all.add(lent->getHandle());
    // The goal strikes its assigned ships from the list it is handed, so what remains in the group
    // afterwards is free for others. The caller's group is changed.
    g.update(&all);
    EXPECT_FALSE(all.contains(kept->getHandle()));
    EXPECT_TRUE(all.contains(lent->getHandle()));
    Group listed;
    listed.add(kept->getHandle());
    g.update(&listed);
    EXPECT_TRUE(g.assigned.contains(kept->getHandle()));
    // Listed but out of the squad: no longer assigned.
    g.squad.units.clear();
    // Added once more because the update before struck it from this list.
    listed.add(kept->getHandle());
    g.update(&listed);
    EXPECT_FALSE(g.assigned.contains(kept->getHandle()));
    g.assign(kept);
    // With true the assigned ships are given up as well, and the squad is marked dirty so that its
    // next update runs even within the same tick.
    g.release(true);
    EXPECT_EQ(g.assigned.getSize(), 0);
    EXPECT_EQ(g.squad.units.getSize(), 0);
    EXPECT_TRUE(g.squad.dirty);
    EXPECT_TRUE(s->fighters.contains(kept->getHandle()));
}

TEST_F(GoalTest, EngageDisengageRetreat) {
    DestroyObjectGoal g(s, Handle(), 100.0f, false, false);
    // The rule is strength >= engagement * enemy: 0.5 * 20 = 10, so 10 engages and 9 does not. An
    // enemy of strength 0 is no reason to engage unless the engagement is 0 too. alwaysEngaged
    // skips the comparison, so even 5.0 does not hold the goal back.
    struct Case {
        bool always;
        float engagement, strength, enemy;
        bool engages;
    } cases[] = {{false, 0.5f, 10, 20, true},
                 {false, 0.5f, 10, 0, false},
                 {false, 0.5f, 9, 20, false},
                 {false, 0.0f, 0, 0, true},
                 {true, 5.0f, 0, 0, true}};
    for (const Case& c : cases) {
        g.alwaysEngaged = c.always;
        g.engagement = c.engagement;
        g.strength = c.strength;
        g.enemyStrength = c.enemy;
        // Both flags start in the state of a withdrawn goal, so a positive answer must change both
        // and a refusal must leave both.
        g.engaged = false;
        g.withdrawn = true;
        EXPECT_EQ(g.mayEngage(), c.engages);
        EXPECT_EQ(g.engaged, c.engages);
        EXPECT_EQ(g.withdrawn, !c.engages);
    }
    // The last row left the goal engaged. A goal that is always engaged refuses to disengage and
    // keeps its flag.
    g.alwaysEngaged = true;
    EXPECT_FALSE(g.disengage());
    EXPECT_TRUE(g.engaged);
    g.alwaysEngaged = false;
    EXPECT_TRUE(g.disengage());
    EXPECT_FALSE(g.engaged);
    // No retreat area or base point: only the flags change.
    s->resortGoals = false;
    // The result tells whether the ships were sent anywhere, not whether the goal withdrew: it
    // withdraws in both cases.
    EXPECT_FALSE(g.retreat());
    EXPECT_TRUE(g.withdrawn);
    EXPECT_TRUE(s->resortGoals);
}

TEST_F(GoalTest, RetreatGoesWhereTheEnemyIsWeakestAndScattersThere) {
    const float a[3] = {0, 0, 0}, b[3] = {3000, 0, 0}, c[3] = {6000, 0, 0};
    s->basePoints.push_back(new StrategicArea(Handle(), a, StrategicArea::POINT, 500.0f, -1, 0));
    s->basePoints.push_back(new StrategicArea(Handle(), b, StrategicArea::POINT, 500.0f, -1, 0));
    s->basePoints.push_back(new StrategicArea(Handle(), c, StrategicArea::POINT, 500.0f, -1, 0));
    ship(ENEMY, Ship::FIGHTER, 100, 5);
    ship(ENEMY, Ship::STATION, 6100, 50);
    Entity* own = ship(OWN, Ship::FIGHTER, 1000, 5);
    EXPECT_FLOAT_EQ(s->basePoints[0]->enemyStrength(OWN), 5.0f);
    // The station at 6100 lies inside this area with strength 50 but is not counted. The areas at
    // 3000 and 6000 therefore tie at 0.
    EXPECT_FLOAT_EQ(s->basePoints[2]->enemyStrength(OWN), 0.0f);
    DestroyObjectGoal g(s, Handle(), 100.0f, false, false);
    g.addShip(own);
    Random* r = sim.fw().random;
    // A fixed seed lets the test foretell the random point the ship is sent to.
    r->setSeed(99);
    EXPECT_TRUE(g.retreat());
    // The later of the two empty areas; the draws in order.
    Random expect(99);
    float v[3];
    // This second generator must make the same draws in the same order as the retreat: first the
    // vector, then the length. Changing that order in the code under test changes the point.
    expect.genVec(-500.0f, v);
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // The vector gives only the direction. Its length is drawn anew up to 450, which is 0.9 of the
    // radius 500, so the point stays inside the area.
    const float scale = expect.genFloat(450.0f);
    const std::vector<const Message*> m = orders(own);
    ASSERT_EQ(m.size(), 1u);
    // Type 3 is an order given at once, and the 5 in the second parameter is the code of a move.
    EXPECT_EQ(m[0]->type, 3);
    EXPECT_EQ(m[0]->parameters[0].getInt(), -1);
    EXPECT_EQ(m[0]->parameters[1].getInt(), 5);
    EXPECT_FLOAT_EQ(m[0]->parameters[2].getFloat(), 6000.0f + v[0] / len * scale);
    // The height is always 0, although the vector's y part did count in its length.
    EXPECT_FLOAT_EQ(m[0]->parameters[3].getFloat(), 0.0f);
    EXPECT_FLOAT_EQ(m[0]->parameters[4].getFloat(), v[2] / len * scale);
    // One ship, one vector drawn.
    EXPECT_EQ(r->getUsageV(), 1);
    // Party strength counts the members hostile to the party.
    s->basePoints[0]->members.add(own->getHandle());
    s->basePoints[0]->members.add(match->players[ENEMY].shipsList[0]);
    s->basePoints[0]->members.add(match->players[ENEMY].shipsList[1]);
    s->basePoints[0]->members.add(Handle(-1, 31337));
    // 5 for the fighter and 50 for the station: unlike enemyStrength, this sum includes stations.
    // The own ship adds nothing.
    EXPECT_FLOAT_EQ(s->basePoints[0]->partyStrength(OWN, -1), 55.0f);
    EXPECT_FLOAT_EQ(s->basePoints[0]->partyStrength(OWN, FRIEND), 0.0f);
    // The handle without an entity was dropped while counting, so four members became three.
    EXPECT_EQ(s->basePoints[0]->members.getSize(), 3);
}

TEST_F(GoalTest, ScatterSparesShipsAlreadyMovingUnlessForced) {
    Entity* moving = ship(OWN, Ship::FIGHTER, 0);
    Entity* idle = ship(OWN, Ship::FIGHTER, 0);
    // A published move order is what marks a ship as already moving; no message is needed for it.
    Ship::of(moving)->publishedOrder.code = 5;
    Group both;
    both.add(moving->getHandle());
    both.add(idle->getHandle());
    const float centre[3] = {100, 50, 200};
    s->scatterShips(&both, centre, 300.0f, false);
    EXPECT_TRUE(orders(moving).empty());
    ASSERT_EQ(orders(idle).size(), 1u);
    const Message* m = orders(idle)[0];
    const float dx = m->parameters[2].getFloat() - 100.0f, dz = m->parameters[4].getFloat() - 200.0f;
    // 270 is 0.9 of the radius 300; the small addend allows for rounding in the subtraction above.
    EXPECT_LE(std::sqrt(dx * dx + dz * dz), 270.0f + 1e-3f);
    // The centre's height of 50 is not carried into the order.
    EXPECT_FLOAT_EQ(m->parameters[3].getFloat(), 0.0f);
    // Emptied so that the counts below see only what the forced call sends.
    idle->freeMessages();
    s->scatterShips(&both, centre, 300.0f, true);
    EXPECT_EQ(orders(moving).size(), 1u);
    EXPECT_EQ(orders(idle).size(), 1u);
}

TEST_F(GoalTest, AFinishedGoalIsReleasedAndDeletedByTheGoalLoop) {
    Entity* f = ship(OWN, Ship::FIGHTER, 0);
    // Made on the heap because the goal loop deletes it. After runGoals the pointer must not be
    // used, so the checks below ask the strategist only.
    DestroyPartyGoal* g = new DestroyPartyGoal(s, ENEMY);
    g->addShip(f);
    s->appendGoal(g);
    // The goal stands in two lists, and both must let go of it, or the second would keep a pointer
    // to a deleted goal.
    s->neededGoals.push_back(g);
    // Set before the loop runs, so this one pass already releases and deletes the goal.
    g->finished = true;
    s->runGoals();
    EXPECT_TRUE(s->goals.empty());
    EXPECT_TRUE(s->neededGoals.empty());
    EXPECT_TRUE(s->fighters.contains(f->getHandle()));
}

// The quick sort ranks by priority, highest first, then by order, then by serial. The last step
// leaves no two goals equal, so the result does not depend on how the list stood before, which the
// test shows by sorting every arrangement.
TEST_F(GoalTest, ComparisonsBreakEveryTieBySerial) {
    std::vector<Goal*> made;
    for (int i = 0; i < 6; ++i)
        made.push_back(new AnswerHelpCallGoal(s));
    made[0]->priority = 0.4f;
    made[1]->priority = 0.9f;
    made[2]->priority = 0.4f;
    made[3]->priority = 0.4f;
    // Plain comparisons with NaN are all false, which would break the ordering a sort relies on.
    // The comparison has to give such a goal a fixed place, and that is the end.
    made[4]->priority = std::nanf("");
    made[5]->priority = 0.9f;
    // Equal priority and equal order leave only the serial to decide between these two.
    made[2]->order = made[3]->order = 7;
    // The quick comparison ignores the enemy strength; this value matters only to the full sort at
    // the end.
    made[3]->enemyStrength = -1.0f;
    for (Goal* g : made)
        EXPECT_EQ(Strategist::compareGoalsQuick(&g, &g), 0);
    EXPECT_EQ(Strategist::compareGoalsQuick(&made[2], &made[3]), -1);
    EXPECT_EQ(Strategist::compareGoalsQuick(&made[3], &made[2]), 1);
    // Every order of the list sorts alike.
    std::vector<int> first;
    std::vector<Goal*> order(made);
    // next_permutation runs through all 720 arrangements only when it starts from the smallest, so
    // the pointers are sorted first.
    std::sort(order.begin(), order.end());
    do {
        s->goals = order;
        s->sortGoals(Strategist::compareGoalsQuick);
        std::vector<int> serials;
        for (Goal* g : s->goals)
            serials.push_back(g->serial);
        // The first arrangement supplies the result that the others are held against.
        if (first.empty())
            first = serials;
        EXPECT_EQ(serials, first);
    } while (std::next_permutation(order.begin(), order.end()));
    // 0.9 twice, then 0.4 three times, then the NaN. Within 0.9 the lower order leads; within 0.4
    // the last two share an order and fall back on the serial.
    EXPECT_EQ(first, (std::vector<int>{made[1]->serial, made[5]->serial, made[0]->serial, made[2]->serial,
                                       made[3]->serial, made[4]->serial}));
    // The full sort ranks by enemy strength after priority and renumbers.
    s->sortGoals(Strategist::compareGoalsFull);
    // At priority 0.4 the enemy strength of -1 is the lowest, so this goal moves ahead of made[0]
    // and made[2] to the third place.
    EXPECT_EQ(s->goals[2], made[3]);
    for (std::size_t i = 0; i < s->goals.size(); ++i)
        EXPECT_EQ(s->goals[i]->order, int(i + 1));
    // The strategist must hold no pointers to the goals when they are deleted here.
    s->goals.clear();
    for (Goal* g : made)
        delete g;
}

} // namespace
