// Planning on a turn: the goal ranking, the cut and release, and the
// distribution of free ships by budget and nearness.
#include "StrategistFixture.h"

namespace {

using G = Goal;

// Checks how a strategist shares its ships out among goals on a turn. The tests build goals and
// ships by hand, let planGoals() rank the goals and release ships, and then, where the handing out
// matters, call assignFreeShips() or assignShips() on what is left in the fighters set. SetUp()
// runs start(), which puts goals of its own in the list, so a test's goals are added to those
// unless it takes them out first.
class AllocationTest : public StrategistTest {
protected:
    void SetUp() override {
        s = strategist();
        s->start();
    }
    // A goal that asks for `required` and fights only when strong enough
    // (or must fight), holding ships of the given strengths.
    Goal* goal(float priority, float required, std::vector<float> held, bool mustFight = false) {
        // A goal with the base steps alone.
        Goal* g = new Goal(s, Goal::DESTROY_PARTY, false);
        g->priority = g->basePriority = priority;
        g->minResources = required;
        g->engagement = mustFight ? 0.0f : 1.0f;
        g->alwaysEngaged = false;
        // These ships go straight into the goal and are not registered as free, so they turn up in
        // the fighters set only when planning releases them.
        for (float v : held)
            g->addShip(ship(OWN, Ship::FIGHTER, 0, v));
        s->appendGoal(g);
        return g;
    }
    Entity* freeFighter(float strength, float x = 0.0f) {
        Entity* e = ship(OWN, Ship::FIGHTER, x, strength);
        s->registerShip(Ship::of(e));
        return e;
    }
    Strategist* s = nullptr;
};

TEST_F(AllocationTest, WhenTheMothershipsMayLeaveTheBase) {
    Entity* station = ship(OWN, Ship::STATION, 0);
    Entity* mother = ship(OWN, Ship::MOTHERSHIP, 0);
    s->registerShip(Ship::of(station));
    s->registerShip(Ship::of(mother));
    // The station's blood decides first: at 900 the motherships may leave in both cases, whatever
    // the rest says. At 2000 they stay if resources are low (800), a ship is producing or
    // production is planned, and leave only when none of the three holds.
    struct Case {
        float resources, stationBlood;
        bool producing, planned, defend;
    } cases[] = {{1500, 2000, false, false, false}, {800, 2000, false, false, true},
                 {800, 900, false, false, false},   {1500, 2000, true, false, true},
                 {1500, 2000, false, true, true},   {1500, 900, true, true, false}};
    for (const Case& c : cases) {
        s->resources = c.resources;
        Ship::of(station)->blood = c.stationBlood;
        // One strategist runs through all the cases, so each case must set every input again; a
        // producing mothership left over from the case before would change the answer.
        s->producingShips.clear();
        if (c.producing)
            s->producingShips.add(mother->getHandle());
        s->productionPlanned = c.planned;
        s->planGoals();
        EXPECT_EQ(s->mothershipsDefendBase, c.defend) << c.resources << " " << c.stationBlood;
        // A mothership is either kept for defence or free, never both, and the cases switch back
        // and forth, so planning must also take it out of the free ships again.
        EXPECT_EQ(s->freeShips.contains(mother->getHandle()), !c.defend);
        EXPECT_GE(s->harvestTarget, 1000.0f);
    }
}

TEST_F(AllocationTest, AShortGoalTakesTheShipsOfTheGoalsBelowIt) {
    Goal* first = goal(3.0f, 10.0f, {});
    Goal* second = goal(2.0f, 30.0f, {10, 10, 10});
    Entity* spare = freeFighter(4.0f);
    s->planGoals();
    EXPECT_EQ(s->goals[0], first);
    EXPECT_EQ(s->goals[1], second);
    EXPECT_EQ(second->squad.units.getSize(), 0);
    // The three released ships of strength 10 join the spare one of strength 4.
    EXPECT_EQ(s->fighters.getSize(), 4);
    s->assignFreeShips();
    // The first goal is served first, once by its shortage and once more by
    // its whole requirement; the second waits for enough strength.
    EXPECT_EQ(first->squad.units.getSize(), 2);
    EXPECT_FALSE(first->squad.units.contains(spare->getHandle()));
    // Of the 34 free, the first goal takes 10 for its shortage and 10 for its requirement. The 14
    // left over are below the 30 this goal asks for, and it need not fight, so it gets nothing
    // rather than a part.
    EXPECT_EQ(second->squad.units.getSize(), 0);
    EXPECT_EQ(s->fighters.getSize(), 2);
    EXPECT_TRUE(s->fighters.contains(spare->getHandle()));
    ASSERT_EQ(s->neededGoals.size(), 2u);
    EXPECT_EQ(s->neededGoals[0], first);
}

TEST_F(AllocationTest, AMustFightGoalShortOfStrengthReleasesEveryLaterGoal) {
    goal(3.0f, 10.0f, {}, true);
    Goal* second = goal(2.0f, 0.0f, {5}, false);
    second->squad.memberCategories = Ship::STATION;
    Goal* third = goal(1.0f, 5.0f, {5}, false);
    freeFighter(40.0f);
    s->planGoals();
    // Both goals lose their ships although the third holds exactly the 5 it needs, and although
    // the free fighter's 40 would cover the first goal's shortage of 10.
    EXPECT_EQ(second->squad.units.getSize(), 0);
    EXPECT_EQ(third->squad.units.getSize(), 0);
}

TEST_F(AllocationTest, NothingIsReleasedWithoutACutGoal) {
    Goal* held = goal(3.0f, 5.0f, {5});
    goal(2.0f, 50.0f, {});
    Goal* help = s->findGoalOfType(G::ANSWER_HELP_CALL);
    // Erased before it is deleted, so the list never holds a dead pointer. The goal must be in the
    // list, since erase() needs a valid position; start() has put it there.
    s->goals.erase(std::find(s->goals.begin(), s->goals.end(), help));
    delete help;
    s->planGoals();
    // The goal below is short by 50, but the goal above has just what it needs and keeps it.
    EXPECT_EQ(held->squad.units.getSize(), 1);
}

TEST_F(AllocationTest, AGoalThatNeedsNothingButHoldsShipsStartsTheRelease) {
    Goal* idle = goal(3.0f, 0.0f, {5});
    idle->squad.memberCategories = Ship::FIGHTER;
    Goal* needy = goal(2.0f, 3.0f, {}, false);
    s->planGoals();
    EXPECT_EQ(idle->squad.units.getSize(), 0);
    s->assignFreeShips();
    // The released ship of strength 5 covers the need of 3 and is handed over whole, which leaves
    // no free fighter.
    EXPECT_EQ(needy->squad.units.getSize(), 1);
    EXPECT_EQ(s->fighters.getSize(), 0);
    // A shortage larger than what may be released keeps the ships in place.
    Goal* holder = goal(1.5f, 0.0f, {5});
    holder->squad.memberCategories = Ship::FIGHTER;
    goal(1.0f, 50.0f, {}, false);
    tickTo(now() + 1);
    keepStrengths();
    s->planGoals();
    // The goal below lacks 50 and this one could give only 5, so releasing it would not help.
    EXPECT_EQ(holder->squad.units.getSize(), 1);
}

TEST_F(AllocationTest, ScoresAndPicks) {
    Entity* near = freeFighter(8.0f, 400.0f);
    Entity* mid = freeFighter(12.0f, 2750.0f);
    Entity* far = freeFighter(30.0f, 6000.0f);
    Entity* nothing = freeFighter(0.0f, 0.0f);
    const float origin[3] = {0, 0, 0};
    // A copy of the set: the removals below must leave fighters whole, because the assignment
    // further down draws from all four.
    Group g(s->fighters);
    // Nearness outweighs strength here: 8 at distance 400 beats 12 at 2750, which in turn beats 30
    // at 6000. The last argument names a ship to pass over.
    EXPECT_EQ(s->pickBestShip(&g, origin, Handle()), near->getHandle());
    EXPECT_EQ(s->pickBestShip(&g, origin, near->getHandle()), mid->getHandle());
    g.remove(near->getHandle(), false);
    g.remove(mid->getHandle(), false);
    EXPECT_EQ(s->pickBestShip(&g, origin, Handle()), far->getHandle());
    g.remove(far->getHandle(), false);
    // The ship of strength 0 stands right at the origin and is still not picked; the answer is an
    // empty handle.
    EXPECT_TRUE(s->pickBestShip(&g, origin, Handle()).isDummy());
    (void)nothing;
    // Budget 0 and two units wanted: two ships, best first.
    DestroyObjectGoal* d = new DestroyObjectGoal(s, Handle(), 100.0f, false, false);
    d->squad.setArea(origin, 100.0f);
    d->minUnits = 2;
    s->appendGoal(d);
    float budget = 0.0f;
    s->assignShips(d, budget, &s->fighters);
    EXPECT_EQ(d->squad.units.getSize(), 2);
    EXPECT_TRUE(d->squad.units.contains(near->getHandle()));
    EXPECT_TRUE(d->squad.units.contains(mid->getHandle()));
    // The minimum of two units is met even without budget, and the budget is passed by reference
    // and goes below zero: 0 - 8 - 12 = -20.
    EXPECT_FLOAT_EQ(budget, -20.0f);
    EXPECT_EQ(s->fighters.getSize(), 2);
}

TEST_F(AllocationTest, TheDefendedShipAndMothershipsLast) {
    Entity* guarded = freeFighter(50.0f);
    Entity* other = freeFighter(5.0f);
    Entity* mother = ship(OWN, Ship::MOTHERSHIP, 0, 100.0f);
    s->registerShip(Ship::of(mother));
    DefendObjectGoal* d = new DefendObjectGoal(s, guarded->getHandle(), 100.0f, false, 0);
    s->appendGoal(d);
    Group mixed;
    mixed.add(mother->getHandle());
    mixed.add(guarded->getHandle());
    mixed.add(other->getHandle());
    // Practically endless, so a ship left behind is left by rule and not for lack of budget.
    float budget = 1e11f;
    s->assignShips(d, budget, &mixed);
    EXPECT_FALSE(d->squad.units.contains(guarded->getHandle()));
    EXPECT_TRUE(d->squad.units.contains(other->getHandle()));
    // The mothership waits while the group holds more ships than the set.
    EXPECT_FALSE(d->squad.units.contains(mother->getHandle()));
    EXPECT_EQ(mixed.getSize(), 2);
    Entity* small = freeFighter(1.0f);
    Group two;
    two.add(mother->getHandle());
    two.add(small->getHandle());
    s->assignShips(d, budget, &two);
    EXPECT_TRUE(d->squad.units.contains(small->getHandle()));
    EXPECT_TRUE(d->squad.units.contains(mother->getHandle()));
    // In the first call the guarded ship could not be taken, so the group stayed at two and the
    // mothership waited. Here the mothership is alone once the small ship is gone, and the group
    // runs empty.
    EXPECT_EQ(two.getSize(), 0);
}

TEST_F(AllocationTest, TheFullSortsOrderSurvivesQuickSorts) {
    // The goals from start() go, so that the positions and order numbers below count just the two
    // made here.
    for (Goal* g : s->goals)
        delete g;
    s->goals.clear();
    Goal* a = goal(1.0f, 0.0f, {});
    Goal* b = goal(1.0f, 0.0f, {});
    a->enemyStrength = 5.0f;
    b->enemyStrength = 1.0f;
    s->resortGoals = true;
    s->planGoals();
    EXPECT_FALSE(s->resortGoals);
    // Both have priority 1, so the full sort decides by enemy strength: 1 comes before 5, although
    // the stronger one was added first.
    ASSERT_EQ(s->goals[0], b);
    EXPECT_EQ(b->order, 1);
    EXPECT_EQ(a->order, 2);
    for (int i = 0; i < 3; ++i) {
        tickTo(now() + 1);
        s->planGoals();
        // The later passes run without resortGoals and must keep the tie as the full sort left it.
        EXPECT_EQ(s->goals[0], b);
    }
}

} // namespace
