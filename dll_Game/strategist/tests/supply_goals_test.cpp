// The outposts, the collection of blood and energy, and the steps the supply
// goals share (the facing rotation, shipment paths, the new-genes text, the
// catalogue by supply).
#include "StrategistFixture.h"

#include "shipai/ShipScript.h"
#include "strategist/GoalSupport.h"

#include <algorithm>
#include <cmath>

namespace {

// `deadShips()` is a static list that outlives a test. It is emptied before and after each one, so
// that carcasses of one test are not found by the next.
class SupplyGoalTest : public StrategistTest {
protected:
    void SetUp() override {
        s = strategist();
        ShipScript::deadShips().clear();
    }
    void TearDown() override { ShipScript::deadShips().clear(); }
    Strategist* s = nullptr;
};

// The rotation is judged by where it takes +Z, which must be the unit vector of the input: (1, 0,
// -1) has length 1.414, giving 0.7071 and -0.7071. Directions along Z, and the zero vector, leave
// no cross product to take an axis from and need their own answer.
TEST(FacingRotation, TurnsPlusZOntoTheDirectionAlsoAlongZ) {
    struct Case {
        float v[3];
        float expected[3];
    } cases[] = {
        {{0, 0, 5}, {0, 0, 1}},   // along +Z: the identity
        {{0, 0, -5}, {0, 0, -1}}, // along -Z: the half turn about +Y
        {{3, 0, 0}, {1, 0, 0}},   // a quarter turn
        {{0, 0, 0}, {0, 0, 1}},   // no direction: the identity
        {{1, 0, -1}, {0.70710677f, 0, -0.70710677f}},
    };
    for (const Case& c : cases) {
        const Quaternion q = strategist::facingRotation(c.v);
        float z[3] = {0, 0, 1};
        q.rotateVector(z);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(std::isfinite(z[i]));
            EXPECT_NEAR(z[i], c.expected[i], 1e-5f) << c.v[0] << " " << c.v[1] << " " << c.v[2];
        }
        // Only the -Z case gets here. Its +Z result would be the same for a half turn about X, so
        // +X is turned as well: about Y it becomes -X, about X it would stay.
        if (c.v[2] < 0 && c.v[0] == 0) {
            float x[3] = {1, 0, 0};
            q.rotateVector(x);
            EXPECT_NEAR(x[0], -1.0f, 1e-5f) << "a turn about +Y";
            EXPECT_NEAR(x[1], 0.0f, 1e-5f);
        }
    }
}

TEST(ShipmentPath, OnlyPlainNamesBecomeSetsOfTheWorld) {
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {{"convoy.set", true}, {"../../etc/passwd", false},
                 {"a/b.set", false},   {"/abs.set", false},
                 {"", false},          {"..", false}};
    for (const Case& c : cases) {
        // The output is written on success only; a refused name must leave the caller's string as
        // it was.
        std::string path = "untouched";
        EXPECT_EQ(strategist::shipmentSetPath(c.name, path), c.ok) << c.name;
        EXPECT_EQ(path, c.ok ? std::string("sets/") + c.name : "untouched") << c.name;
    }
}

// The limit counts the terminator, and an entry is measured together with its ", ", which is then
// cut from the end of the result. Values are printed as whole numbers, so 7.4 gives 7.
TEST(GeneListText, CutAfterTheLastEntryThatFits) {
    const std::vector<strategist::GeneListEntry> genes = {{"Speed", 3}, {"Armor", 12}, {"Laser", 7.4f}};
    EXPECT_EQ(strategist::geneListText(genes, 100), "Speed 3, Armor 12, Laser 7");
    // "Speed 3, Armor 12, " is 19 characters and its terminator 20.
    EXPECT_EQ(strategist::geneListText(genes, 20), "Speed 3, Armor 12");
    // "Speed 3, " and its terminator take 10 of the 12; with "Armor 12, " it would be 20. At a
    // limit of 5 not even the first entry fits, and the text is empty.
    EXPECT_EQ(strategist::geneListText(genes, 12), "Speed 3");
    EXPECT_EQ(strategist::geneListText(genes, 5), "");
    // An entry with its separator is 15 characters, so 400 of them come to 6000. 66 entries take
    // 990 and the terminator, 67 would pass 1000. The last 13 characters being a whole "Perception
    // 99" shows that the cut falls between entries.
    std::vector<strategist::GeneListEntry> many(400, {"Perception", 99});
    const std::string cut = strategist::geneListText(many, 1000);
    EXPECT_LT(cut.size(), 1000u);
    EXPECT_EQ(cut.substr(cut.size() - 13), "Perception 99");
}

TEST_F(SupplyGoalTest, AnEntryWantedNoMoreSortsLastAndTiesKeepTheirOrder) {
    std::vector<UnitInfo*> types;
    // Supply is ships over `producible` in whole numbers: 3 / 2 and 2 / 2 both give 1, so ids 1
    // and 3 tie, and 5 / 1 gives 5. In floating point 1.5 would put id 1 behind id 3. A
    // `producible` of 0 means not wanted, and there is nothing to divide by.
    const int producible[] = {0, 2, 1, 2, 0};
    const int ships[] = {0, 3, 5, 2, 4};
    for (int i = 0; i < 5; ++i) {
        auto* u = new UnitInfo();
        u->unitId = i;
        u->producible = producible[i];
        for (int k = 0; k < ships[i]; ++k)
            u->ships.add(Handle(k, 1000 * i + k));
        types.push_back(u);
    }
    strategist::sortBySupply(types);
    std::vector<int> ids;
    for (UnitInfo* u : types)
        ids.push_back(u->unitId);
    // Supplies 1, 5, 1: ids 1 and 3 keep their order, the two unwanted last.
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 2, 0, 4}));
    // After the sort these are ids 0 and 4. They compare equal in spite of having 0 and 4 ships,
    // which is what keeps two unwanted entries in their old order.
    EXPECT_EQ(strategist::compareSupply(types[3], types[4]), 0);
    for (UnitInfo* u : types)
        delete u;
}

// A finished setup leaves up to two things behind: a defend goal, for an alien outpost, and a
// blueprint, if that outpost also respawns. A unit group gets neither, even with `respawn` set.
TEST_F(SupplyGoalTest, AnOutpostIsSetUpOnTheThirdExecute) {
    struct Case {
        int type;
        bool respawn;
        bool defended;
        bool blueprint;
    } cases[] = {{Region::ALIEN_OUTPOST, true, true, true},
                 {Region::ALIEN_OUTPOST, false, true, false},
                 {Region::UNIT_GROUP, true, false, false}};
    for (const Case& c : cases) {
        // Goals and blueprints of the previous case are deleted by hand, as the lists hold plain
        // pointers. Without this the search below could find an older defend goal.
        for (Goal* x : s->goals)
            delete x;
        s->goals.clear();
        for (OutpostBlueprint* b : s->outpostBlueprints)
            delete b;
        s->outpostBlueprints.clear();
        Entity* r = region(5000.0f, 600.0f, -1, c.type);
        Region::of(r)->respawn = c.respawn;
        // Both ships lie within the region, at its centre and 100 from it with a radius of 600, so
        // only the party tells them apart: ours joins the garrison, the other does not.
        Entity* guard = ship(OWN, Ship::FIGHTER, 5000.0f);
        Entity* foreign = ship(ENEMY, Ship::FIGHTER, 5100.0f);
        auto* g = new SetupOutpostGoal(s, r->getHandle());
        for (int i = 0; i < 2; ++i) {
            g->execute();
            EXPECT_FALSE(g->finished);
        }
        g->execute();
        EXPECT_TRUE(g->finished);
        DefendRegionGoal* d = nullptr;
        for (Goal* x : s->goals)
            if (auto* y = dynamic_cast<DefendRegionGoal*>(x))
                d = y;
        ASSERT_EQ(d != nullptr, c.defended);
        if (d) {
            EXPECT_TRUE(d->squad.units.isMember(guard->getHandle()));
            EXPECT_FALSE(d->squad.units.isMember(foreign->getHandle()));
            EXPECT_EQ(d->squad.guard, r->getHandle());
            EXPECT_EQ(d->style, 0);
        }
        ASSERT_EQ(s->outpostBlueprints.size(), c.blueprint ? 1u : 0u);
        if (c.blueprint) {
            const OutpostBlueprint* b = s->outpostBlueprints[0];
            // The serial is the link from blueprint to defend goal, by which the respawning later
            // finds the squad. `d` is not null here, since a case with a blueprint is also a
            // defended one and the assertion above has checked that.
            EXPECT_EQ(b->goalSerial, d->serial);
            EXPECT_FALSE(b->hasStation);
            EXPECT_FLOAT_EQ(b->position[0], 5000.0f);
            // `rfind` with position 0 can match at the start only, so this tests the prefix and
            // leaves the rest of the name open.
            EXPECT_EQ(b->path.rfind("../temp/outpost.", 0), 0u);
        }
        delete g;
    }
}

// A record goes from watching to respawning when its squad is empty, to settling when the timer
// runs out, and back to watching two executes later. The first execute only loads the timer with
// the region's 0.2; the next two count it down and the fourth finds it run out.
TEST_F(SupplyGoalTest, ALostOutpostWithoutStationRespawnsAfterItsTime) {
    Entity* r = region(5000.0f, 600.0f, -1, Region::ALIEN_OUTPOST);
    Region::of(r)->respawnTime = 0.2f;
    auto* d = new DefendRegionGoal(s, r->getHandle(), 0, false, false);
    s->appendGoal(d);
    d->squad.guard = r->getHandle();
    auto* b = new OutpostBlueprint("../temp/none.blp");
    b->goalSerial = d->serial;
    s->outpostBlueprints.push_back(b);
    RespawnOutpostsGoal g(s);
    g.execute();
    EXPECT_EQ(b->state, OutpostBlueprint::RESPAWNING) << "an empty squad is a lost garrison";
    EXPECT_FLOAT_EQ(b->respawnTimer, 0.2f);
    g.execute();
    g.execute();
    EXPECT_EQ(b->state, OutpostBlueprint::RESPAWNING);
    g.execute();
    EXPECT_EQ(b->state, OutpostBlueprint::SETTLING) << "the timer ran out after three ticks";
    // The test writes no `none.blp`, so the returning ship is made by hand and put into the squad.
    // It starts at 5 of 50 hit points to show when settling fills it up.
    Entity* back = ship(OWN, Ship::FIGHTER, 5000.0f);
    Ship::of(back)->maxHitPoints = 50.0f;
    Ship::of(back)->hitPoints = 5.0f;
    d->squad.units.add(back->getHandle());
    g.execute();
    EXPECT_EQ(b->state, OutpostBlueprint::SETTLING);
    EXPECT_FLOAT_EQ(Ship::of(back)->hitPoints, 5.0f) << "not at once";
    g.execute();
    EXPECT_EQ(b->state, OutpostBlueprint::WATCHING);
    EXPECT_FLOAT_EQ(Ship::of(back)->hitPoints, 50.0f) << "two ticks later";
    // Its goal gone, the record goes too.
    s->removeGoal(d->serial);
    g.execute();
    EXPECT_TRUE(s->outpostBlueprints.empty());
}

// A garrison blueprint of one ship, saved at x.
static std::string garrison(float x, float z) {
    // Only x and z vary, y is written as 0. `snprintf` would cut a line longer than the buffer,
    // which the short numbers used here do not reach.
    char line[200];
    std::snprintf(line, sizeof line, "ship  guard  0  %d  %g 0 %g   1 0 0 0  0 0 0  0 0 0  1\n0\n", 1, x, z);
    return std::string("no\nno\n1\n\n") + line;
}

// Without a station the saved place (100, 0, 200) is first moved 3000 back along Z, to (100, 0,
// -2800), and then turned by the rotation that takes +Z to the direction of the blueprint's
// position. For -Z that half turn negates x and z, giving (-100, 0, 2800). With a station, or with
// no direction, both steps are left out.
TEST_F(SupplyGoalTest, AGarrisonRespawnsDockedInItsStationOrTurnedInFromOutside) {
    struct Case {
        const char* name;
        bool station;
        float region[3];
        float expected[3];
    } cases[] = {
        // Beside its station the ships come back where they were.
        {"with a station", true, {0, 0, 0}, {100, 0, 200}},
        // Along +Z the turn has no axis: none, and 3000 in from outside.
        {"along +Z", false, {0, 0, 5000}, {100, 0, -2800}},
        // Along -Z: the half turn about +Y.
        {"along -Z", false, {0, 0, -5000}, {-100, 0, 2800}},
        // At the origin: where it was.
        {"at the origin", false, {0, 0, 0}, {100, 0, 200}},
    };
    for (const Case& c : cases) {
        write("temp/garrison.blp", garrison(100, 200));
        // The region entity stays at 0 in all cases. What moves the arrival point is
        // `b->position`, set by hand below.
        Entity* r = region(0.0f, 600.0f, -1, Region::ALIEN_OUTPOST);
        Region::of(r)->respawnTime = 0.0f;
        auto* d = new DefendRegionGoal(s, r->getHandle(), 0, false, false);
        s->appendGoal(d);
        d->squad.guard = r->getHandle();
        Entity* station = c.station ? ship(OWN, Ship::STATION, 0) : nullptr;
        if (station)
            d->squad.units.add(station->getHandle());
        auto* b = new OutpostBlueprint("../temp/garrison.blp");
        b->goalSerial = d->serial;
        b->hasStation = c.station;
        for (int i = 0; i < 3; ++i)
            b->position[i] = c.region[i];
        // Starting in this state skips the loss of the garrison, so a single execute has to bring
        // the ship back.
        b->state = OutpostBlueprint::RESPAWNING;
        s->outpostBlueprints.push_back(b);
        RespawnOutpostsGoal g(s);
        g.execute();
        ASSERT_EQ(b->state, OutpostBlueprint::SETTLING) << c.name;
        Entity* back = nullptr;
        // The squad may hold the station too, so the returned ship is the member that is not the
        // station.
        for (int i = 0; i < d->squad.units.getSize(); ++i)
            if (Entity* e = d->squad.units.getEntity(i))
                if (e != station)
                    back = e;
        ASSERT_NE(back, nullptr) << c.name;
        float at[3];
        back->getPosition(at, 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(std::isfinite(at[i])) << c.name;
            EXPECT_NEAR(at[i], c.expected[i], 0.05f) << c.name << " " << i;
        }
        EXPECT_EQ(back->getPlayer(), OWN) << c.name;
        // In the station case the ship comes back docked: hidden, and with `dockedIn` holding the
        // station's id. Otherwise it is out in space and drawn.
        EXPECT_EQ(Ship::of(back)->docking.docked, c.station) << c.name;
        EXPECT_EQ(back->isDrawable(), !c.station) << c.name;
        if (station) {
            EXPECT_EQ(Ship::of(back)->docking.dockedIn, station->getHandle().getId()) << c.name;
        }
        for (OutpostBlueprint* x : s->outpostBlueprints)
            delete x;
        s->outpostBlueprints.clear();
    }
}

TEST_F(SupplyGoalTest, MothershipsAndWorkersSentToCollect) {
    auto* g = new CollectResourcesGoal(s, 0);
    s->appendGoal(g);
    // `execute()` is called directly here and not through `think()`, so the turn flag is set by
    // hand.
    s->myTurn = true;
    struct Case {
        const char* name;
        float target;
        int parked;
    } cases[] = {{"below the target", 100.0f, 1}, {"target reached", 0.0f, 0}};
    for (const Case& c : cases) {
        // Ships of the previous case still exist, so the lists are emptied to leave only this
        // case's ships to choose from.
        s->motherships.clear();
        s->workerShips.clear();
        g->collectors().clear();
        g->sentWorkers().clear();
        s->harvestTarget = c.target;
        Entity* full = ship(OWN, Ship::MOTHERSHIP, 0.0f);
        Ship::of(full)->technology = Ship::METAL;
        // With its pool at capacity, 10 of 10, this mothership has nothing to fill up. It must get
        // no order and stay out of the collectors, although it is first in the list.
        Ship::of(full)->pool = Ship::of(full)->poolCapacity = 10.0f;
        Entity* empty1 = ship(OWN, Ship::MOTHERSHIP, 100.0f);
        Entity* empty2 = ship(OWN, Ship::MOTHERSHIP, 200.0f);
        for (Entity* e : {empty1, empty2}) {
            Ship::of(e)->technology = Ship::ICE;
            Ship::of(e)->poolCapacity = 10.0f;
            Ship::of(e)->poolRefill = 2.0f;
        }
        Entity* carrying = ship(OWN, Ship::RESERVOIR, 300.0f);
        Ship::of(carrying)->blood = 5.0f;
        for (Entity* e : {full, empty1, empty2})
            s->motherships.add(e->getHandle());
        s->workerShips.add(carrying->getHandle());
        g->execute();
        EXPECT_EQ(g->collectors().getSize(), c.parked) << c.name;
        EXPECT_FALSE(g->collectors().isMember(full->getHandle())) << c.name;
        EXPECT_TRUE(orderCodes(full).empty()) << c.name;
        if (c.parked) {
            EXPECT_TRUE(g->collectors().isMember(empty1->getHandle())) << "one a turn, the first";
            std::vector<int> got = orderCodes(empty1);
            // Sorted because only the set of orders matters, not which of the two was sent first.
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, (std::vector<int>{22, 23})) << "HoldPosition and HoldFire";
        }
        EXPECT_TRUE(orderCodes(empty2).empty()) << c.name;
        // Idle workers store whatever the target says.
        EXPECT_EQ(orderCodes(carrying), (std::vector<int>{20})) << c.name;
        EXPECT_TRUE(g->sentWorkers().isMember(carrying->getHandle())) << c.name;
        if (c.parked) {
            // Filled up while parked: back to the motherships at the next review.
            Ship::of(empty1)->pool = 10.0f;
            // `reviewShips()` moves ships between lists by their state: a collector whose pool is
            // full leaves the collectors and becomes available as a mothership again.
            g->reviewShips();
            EXPECT_TRUE(s->motherships.isMember(empty1->getHandle()));
            EXPECT_FALSE(g->collectors().isMember(empty1->getHandle()));
        }
    }
}

TEST_F(SupplyGoalTest, ACarcassNearestWithSomethingLeft) {
    auto* g = new CollectResourcesGoal(s, 0);
    s->appendGoal(g);
    Entity* far = ship(ENEMY, Ship::FIGHTER, 900.0f);
    Entity* nearEmpty = ship(ENEMY, Ship::FIGHTER, 100.0f);
    Entity* nearFull = ship(ENEMY, Ship::FIGHTER, 400.0f);
    Entity* alive = ship(ENEMY, Ship::FIGHTER, 50.0f);
    for (Entity* e : {far, nearEmpty, nearFull}) {
        Ship::of(e)->isDead = true;
        Ship::of(e)->blood = e == nearEmpty ? 0.0f : 3.0f;
        // Genes count as something left as well, so they are cleared and only the blood set above
        // decides: 0 for the nearest carcass, 3 for the other two.
        if (Ship::of(e)->genes)
            Ship::of(e)->genes->clear();
        ShipScript::deadShips().add(e->getHandle());
    }
    // A live ship is put on the list on purpose. At 50 it would be the nearest, so the search has
    // to skip it, and it also removes it from the static list.
    ShipScript::deadShips().add(alive->getHandle());
    const float at[3] = {0, 0, 0};
    EXPECT_EQ(g->findCarcass(at, 15000.0f, false), nearFull->getHandle());
    EXPECT_FALSE(ShipScript::deadShips().isMember(alive->getHandle())) << "a live ship leaves the list";
    // Within 300 there is only the emptied carcass at 100; the next one is at 400. A dummy handle
    // is the answer for finding nothing.
    EXPECT_TRUE(g->findCarcass(at, 300.0f, false).isDummy());
    // A hostile of the dead ship's party beside it makes it unsafe.
    ship(OWN, Ship::FIGHTER, -300.0f, 10.0f);
    // The guard at -300 is 700 away from the carcass at 400 and 1200 from the one at 900. The
    // first counts as guarded and the second does not, so the safe search takes the farther one.
    EXPECT_EQ(g->findCarcass(at, 15000.0f, true), far->getHandle());
}

TEST_F(SupplyGoalTest, IdleWorkersHarvestASafeCarcassAndComeBackWhenDone) {
    auto* g = new CollectResourcesGoal(s, 0);
    s->appendGoal(g);
    s->myTurn = true;
    s->harvestTarget = 0.0f; // no station harvest: only the idle workers' round
    Entity* carcass = ship(ENEMY, Ship::FIGHTER, 2000.0f);
    Ship::of(carcass)->isDead = true;
    Ship::of(carcass)->additionalBlood = 30.0f;
    ShipScript::deadShips().add(carcass->getHandle());
    struct Case {
        const char* name;
        bool guarded;
        std::vector<int> orders;
    } cases[] = {{"safe: it goes", false, {19}}, {"a hostile beside it: the worker waits", true, {}}};
    // The order of the cases matters: the hostile at 1900, only 100 from the carcass, stays in the
    // world, so the guarded case has to come last.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.guarded)
            ship(OWN, Ship::FIGHTER, 1900.0f, 10.0f);
        Entity* worker = ship(OWN, Ship::RESERVOIR, 0.0f);
        s->workerShips.clear();
        g->sentWorkers().clear();
        s->workerShips.add(worker->getHandle());
        g->execute();
        EXPECT_EQ(orderCodes(worker), c.orders);
        // A worker that got its order moves from `workerShips` to `sentWorkers`; one that waits
        // stays where it was. The two checks together make sure it is in one list and not in both.
        EXPECT_EQ(g->sentWorkers().isMember(worker->getHandle()), !c.orders.empty());
        EXPECT_EQ(s->workerShips.isMember(worker->getHandle()), c.orders.empty());
        if (c.orders.empty())
            continue;
        // Harvesting it is a collector; with no order left it is idle again.
        Ship::of(worker)->publishedOrder.code = 19;
        g->reviewShips();
        EXPECT_TRUE(g->collectors().isMember(worker->getHandle()));
        Ship::of(worker)->publishedOrder.code = -1;
        g->reviewShips();
        EXPECT_FALSE(g->collectors().isMember(worker->getHandle()));
        EXPECT_TRUE(s->workerShips.isMember(worker->getHandle()));
    }
}

} // namespace
