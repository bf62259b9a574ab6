// The Strategist's first tick in each mode, its turn slots, pauses, the
// role sets, the unit catalogue and its destruction.
#include "StrategistFixture.h"

#include "drivers/ISystem.h"

namespace {

using G = Goal;

std::vector<int> typesOf(const Strategist* s) {
    std::vector<int> out;
    for (const Goal* g : s->goals)
        out.push_back(g->type);
    return out;
}

TEST_F(StrategistTest, StartInEachMode) {
    // A passive party: an outpost goal for each own region that is neither
    // unspecified nor a rally point, then the respawn and the help goals.
    {
        Entity* outpost = region(100, 200, OWN, Region::UNIT_GROUP);
        region(300, 200, OWN, Region::RALLY_POINT);
        region(500, 200, OWN, Region::UNSPECIFIED);
        region(700, 200, ENEMY, Region::ALIEN_OUTPOST);
        Entity* alien = region(900, 200, OWN, Region::ALIEN_OUTPOST);
        Strategist* s = strategist(OWN, Strategist::PASSIVE);
        s->start();
        EXPECT_EQ(typesOf(s), (std::vector<int>{G::SETUP_OUTPOST, G::SETUP_OUTPOST, G::RESPAWN_OUTPOSTS,
                                                G::ANSWER_HELP_CALL}));
        EXPECT_EQ(static_cast<SetupOutpostGoal*>(s->goals[0])->region, outpost->getHandle());
        EXPECT_EQ(static_cast<SetupOutpostGoal*>(s->goals[1])->region, alien->getHandle());
        EXPECT_EQ(static_cast<SetupOutpostGoal*>(s->goals[0])->outpostState, 3);
        EXPECT_EQ(s->allRegions.getSize(), 5);
    }
    // A trader with two stations: both stations' blood and genes go to the
    // party; only the last station gets the fighters as its defence.
    {
        match->players[2].bloodAmount = 50.0f;
        Entity* a = ship(2, Ship::STATION, 0);
        Entity* b = ship(2, Ship::STATION, 1000);
        Entity* f1 = ship(2, Ship::FIGHTER, 10);
        Entity* f2 = ship(2, Ship::FIGHTER, 20);
        Ship::of(a)->blood = 100.0f;
        Ship::of(b)->blood = 200.0f;
        Ship::of(a)->genes->addGene(new Gene(ATTRIBUTE_ABILITY, 1, 2));
        Ship::of(b)->genes->addGene(new Gene(ATTRIBUTE_ABILITY, 2, 3));
        Strategist* s = strategist(2, Strategist::TRADER);
        s->start();
        EXPECT_FLOAT_EQ(match->players[2].bloodAmount, 350.0f);
        EXPECT_EQ(match->players[2].genePool->getSize(), 2);
        EXPECT_EQ(s->fighters.getSize(), 0);
        std::vector<DefendBaseGoal*> bases;
        for (Goal* g : s->goals)
            if (g->type == G::DEFEND_BASE)
                bases.push_back(static_cast<DefendBaseGoal*>(g));
        ASSERT_EQ(bases.size(), 2u);
        EXPECT_EQ(bases[1]->station, b->getHandle());
        EXPECT_TRUE(bases[1]->alwaysEngaged);
        EXPECT_TRUE(bases[1]->squad.units.contains(f1->getHandle()));
        EXPECT_TRUE(bases[1]->squad.units.contains(f2->getHandle()));
        EXPECT_FALSE(bases[0]->squad.units.contains(f1->getHandle()));
        EXPECT_NE(s->findGoalOfType(G::TRADE), nullptr);
        EXPECT_EQ(s->managedShipCount, 0);
    }
    // A full computer player: a base defence for every station, the
    // thresholds and the counts of the first tick.
    {
        Entity* st = ship(3, Ship::STATION, 0);
        ship(3, Ship::FIGHTER, 10);
        ship(3, Ship::MOTHERSHIP, 10);
        ship(3, Ship::RESERVOIR, 10);
        Strategist* s = strategist(3);
        s->start();
        ASSERT_EQ(typesOf(s), (std::vector<int>{G::DEFEND_BASE, G::ANSWER_HELP_CALL}));
        DefendBaseGoal* d = static_cast<DefendBaseGoal*>(s->goals[0]);
        EXPECT_EQ(d->station, st->getHandle());
        EXPECT_TRUE(d->squad.units.contains(st->getHandle()));
        EXPECT_FLOAT_EQ(d->squad.radius, 1000.0f);
        ASSERT_EQ(s->basePoints.size(), 1u);
        EXPECT_EQ(s->basePoints[0]->kind, StrategicArea::STATION);
        EXPECT_EQ(s->managedShipCount, 3);
        EXPECT_FLOAT_EQ(s->upgradeThresholds[1], 1000.0f);
        EXPECT_TRUE(s->mothershipsDefendBase);
        EXPECT_TRUE(s->resortGoals);
        EXPECT_FALSE(s->defaultGoalsCreated);
    }
}

TEST_F(StrategistTest, InstanceIndicesAndTurnTicks) {
    std::vector<Strategist*> all;
    for (int i = 0; i < 17; ++i) {
        all.push_back(strategist(OWN));
        all.back()->start();
    }
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(all[std::size_t(i)]->instanceIndex, i % 16) << i;
    Strategist* third = all[3];
    for (int t : {3, 16, 19, 34, 35}) {
        tickTo(t);
        third->handleEvents();
        EXPECT_EQ(third->myTurn, t % 16 == 3) << t;
    }
    // A match started without the reset goes on counting.
    Strategist* next = strategist(OWN);
    next->start();
    EXPECT_EQ(next->instanceIndex, 1);
    Strategist::resetInstanceCounter();
    Strategist* fresh = strategist(OWN);
    fresh->start();
    EXPECT_EQ(fresh->instanceIndex, 0);
}

TEST_F(StrategistTest, UnitActivityPausesAndResumesOneLevelAtATime) {
    Strategist* s = strategist();
    s->start();
    messenger()->registerListener(57);
    struct Case {
        std::vector<int> values;
        int pauses;
    } cases[] = {{{0}, 1}, {{0, 0}, 3}, {{5}, 2}, {{5, 5, 5}, 0}, {{1}, 0}};
    int t = now();
    for (const Case& c : cases) {
        for (int v : c.values)
            event(57, {v}, t + 1);
        tickTo(++t);
        keepStrengths();
        s->think();
        EXPECT_EQ(s->pauseCount, c.pauses);
        messenger()->advance();
    }
}

TEST_F(StrategistTest, RoleSetsAndAwayShips) {
    Strategist* s = strategist();
    Entity* ships[] = {ship(OWN, Ship::FIGHTER, 0),    ship(OWN, Ship::STATION, 0),
                       ship(OWN, Ship::MOTHERSHIP, 0), ship(OWN, Ship::LABORATORY, 0),
                       ship(OWN, Ship::RESERVOIR, 0),  ship(OWN, Ship::BUILDER, 0)};
    Group* sets[] = {&s->fighters,     &s->stations,    &s->motherships,
                     &s->laboratories, &s->workerShips, &s->carrierShips};
    for (int i = 0; i < 6; ++i) {
        s->registerShip(Ship::of(ships[i]));
        EXPECT_TRUE(sets[i]->contains(ships[i]->getHandle())) << i;
    }
    EXPECT_NE(s->findBaseDefence(ships[1]), nullptr);
    // Registered twice, a ship stands once in its set.
    s->registerShip(Ship::of(ships[0]));
    EXPECT_EQ(s->fighters.getSize(), 1);
    // A ship still being created is ignored; one of another category joins no set.
    Entity* embryo = ship(OWN, Ship::FIGHTER, 0);
    Ship::of(embryo)->lifeState = Ship::BEING_CREATED;
    s->registerShip(Ship::of(embryo));
    EXPECT_FALSE(s->fighters.contains(embryo->getHandle()));
    s->unregisterShip(Ship::of(ships[3]));
    EXPECT_FALSE(s->laboratories.contains(ships[3]->getHandle()));
    // Ships gone through a gate stay away on the turns until they come back.
    Group gone;
    gone.add(ships[0]->getHandle());
    s->releaseShips(&gone);
    EXPECT_TRUE(s->awayShips.contains(ships[0]->getHandle()));
    EXPECT_FALSE(s->fighters.contains(ships[0]->getHandle()));
    s->instanceIndex = now() % 16;
    s->think();
    EXPECT_FALSE(s->fighters.contains(ships[0]->getHandle()));
    EXPECT_TRUE(s->awayShips.contains(ships[0]->getHandle()));
    s->addShips(&gone);
    EXPECT_TRUE(s->fighters.contains(ships[0]->getHandle()));
    EXPECT_FALSE(s->awayShips.contains(ships[0]->getHandle()));
    // A dead ship falls out of its role set.
    Ship::of(ships[0])->isDead = true;
    s->handleEvents();
    EXPECT_FALSE(s->fighters.contains(ships[0]->getHandle()));
    EXPECT_TRUE(s->fallenShips.contains(ships[0]->getHandle()));
}

TEST_F(StrategistTest, TheCatalogueTellsTypesApart) {
    auto make = [&](int category, float productionTime, int upgrades, int gene) {
        Entity* e = ship(OWN, category, 0);
        Ship* s = Ship::of(e);
        s->productionTime = productionTime;
        s->upgradeFlags = upgrades;
        if (gene)
            s->genes->addGene(new Gene(ATTRIBUTE_ABILITY, gene, 1));
        return e;
    };
    Entity* a = make(Ship::FIGHTER, 10, 0, 0);
    make(Ship::FIGHTER, 10, 0, 0);
    make(Ship::FIGHTER, 12, 0, 0);
    make(Ship::FIGHTER, 10, 1, 0);
    make(Ship::FIGHTER, 10, 0, 2);
    Entity* lab = make(Ship::LABORATORY, 10, 0, 0);
    make(Ship::STATION, 10, 0, 0);
    make(Ship::MOTHERSHIP, 10, 0, 0);
    Entity* dead = make(Ship::FIGHTER, 10, 0, 0);
    Ship::of(dead)->isDead = true;
    Strategist* s = strategist();
    s->start();
    ASSERT_EQ(s->unitTypes.size(), 5u);
    // Sorted by category, highest first; equal categories keep their order.
    EXPECT_EQ(s->unitTypes[0]->category, Ship::LABORATORY);
    EXPECT_TRUE(s->unitTypes[0]->ships.contains(lab->getHandle()));
    UnitInfo* first = s->unitTypes[1];
    EXPECT_EQ(first->producible, 3);
    EXPECT_EQ(first->ships.getSize(), 2);
    EXPECT_TRUE(first->ships.contains(a->getHandle()));
    EXPECT_FALSE(first->ships.contains(dead->getHandle()));
    EXPECT_EQ(dead->getState(), Entity::DEAD);
    for (std::size_t i = 2; i < 5; ++i)
        EXPECT_EQ(s->unitTypes[i]->producible, 1);
    EXPECT_EQ(s->findUnitInfo(first->unitId), first);
    EXPECT_EQ(s->findUnitInfoOfShip(a->getHandle()), first);
    first->producers.add(a->getHandle());
    EXPECT_TRUE(s->removeProducer(a->getHandle()));
    EXPECT_FALSE(s->removeProducer(a->getHandle()));
}

TEST_F(StrategistTest, DestructionDeletesTheOutpostFiles) {
    write("temp/outpost.1.0.blp", "x");
    const std::string path = "../temp/outpost.1.0.blp";
    ASSERT_TRUE(ISystem::filePathExists(path.c_str()));
    // The log is opened again by the first Strategist after it was closed.
    Strategist::closeLog();
    strategist();
    Strategist* s = new Strategist(controllers.back(), nullptr);
    s->start();
    s->outpostBlueprints.push_back(new OutpostBlueprint(path));
    EXPECT_TRUE(messenger()->hasListeners(2));
    delete s;
    EXPECT_FALSE(ISystem::filePathExists(path.c_str()));
    EXPECT_EQ(messenger()->hasListeners(2), false);
    // The log was opened beside the run's bin folder.
    EXPECT_TRUE(ISystem::filePathExists("../StrategistLog.txt"));
}

} // namespace
