// The production goal's choice of producer and of the type to build.
#include "StrategistFixture.h"

#include "core/Gene.h"
#include "core/Order.h"
#include "core/OrderPanel.h"
#include "strategist/GoalSupport.h"

namespace {

// Production needs three things to agree: the registered order carries the name "ship", a
// producer's button refers to that order, and a unit type's prototype is the same name. SetUp
// makes the first, producer() the second and entry() the third.
class ProductionTest : public StrategistTest {
protected:
    void SetUp() override {
        s = strategist();
        // The template orders must exist before a definite order is created from them.
        Order::initTemplateOrders();
        const char* unitName = "ship";
        // The list holds pointers to the values, and the value here is itself a pointer to text,
        // hence the address of unitName.
        void* values[] = {&unitName};
        Order::createDefiniteOrder("produce_ship", ResourceHandle<ITexture>(), 0, nullptr, 0,
                                   DefiniteOrder::OTHER, 24, values);
        g = new ProduceUnitsGoal(s, 1);
        // The goal joins the strategist's list, so the tests use it through g but do not delete
        // it.
        s->appendGoal(g);
        // Two separate purses: an organic unit is paid from resources and a metal one from
        // shipBlood.
        s->resources = 1000.0f;
        s->shipBlood = 1000.0f;
    }
    // The registered orders outlive a single test, so they are removed here and SetUp can register
    // them again.
    void TearDown() override { Order::shutdown(); }
    // A ship of the party that offers "ship" on its production panel.
    Entity* producer(int category, int material, float x) {
        Entity* e = ship(OWN, category, x);
        Ship* sh = Ship::of(e);
        // The technology decides which material the ship can build; its category matters too, as
        // the metal units come from motherships.
        sh->technology = material;
        sh->numOrderPanels = 1;
        OrderPanel& p = sh->orderPanels[0];
        std::snprintf(p.name, sizeof p.name, "production");
        p.buttonCount = 1;
        p.buttons[0] = OrderButton();
        // Looked up by name, since the index depends on what was registered before.
        p.buttons[0].definiteOrder = Order::getDefiniteOrderIndex("produce_ship");
        p.buttons[0].ready = true;
        return e;
    }
    // producible is the number of units wanted of the type. Ids count from 1 in the order of the
    // list, so they are unique as long as types are added only here.
    UnitInfo* entry(int material, float cost, int producible = 1) {
        auto* u = new UnitInfo();
        u->unitId = int(s->unitTypes.size()) + 1;
        u->prototype = "ship";
        u->material = material;
        u->cost = cost;
        u->category = Ship::FIGHTER;
        u->producible = producible;
        s->unitTypes.push_back(u);
        return u;
    }
    Strategist* s = nullptr;
    ProduceUnitsGoal* g = nullptr;
};

TEST_F(ProductionTest, ProducersOfEachMaterial) {
    Entity* organic = producer(Ship::FIGHTER, Ship::ORGANID, 0);
    Entity* poorMetal = producer(Ship::MOTHERSHIP, Ship::METAL, 100);
    // With 10 in its pool this mothership cannot afford any metal unit below, though it comes
    // first in line. The other one, with 100, can pay for 50 but not for 500.
    Ship::of(poorMetal)->pool = 10.0f;
    Entity* metal = producer(Ship::MOTHERSHIP, Ship::METAL, 200);
    Ship::of(metal)->pool = 100.0f;
    struct Case {
        const char* name;
        int material;
        float cost;
        bool ordered;
        Entity* by;
    } cases[] = {
        {"an organic unit", Ship::ORGANID, 50, true, organic},
        {"dearer than the blood", Ship::ORGANID, 5000, false, nullptr},
        {"a metal unit passes over the mothership without the energy", Ship::METAL, 50, true, metal},
        {"no metal mothership has the energy", Ship::METAL, 500, false, nullptr},
        {"ice: no producer", Ship::ICE, 5, false, nullptr},
    };
    for (const Case& c : cases) {
        // A producer busy from the row before would be passed over, so every row starts with none
        // in production and with empty order lists.
        s->producingShips.clear();
        for (Entity* e : {organic, poorMetal, metal})
            e->freeMessages();
        UnitInfo* u = entry(c.material, c.cost);
        // The purses run down from row to row, so the price is measured from the balance just
        // before the order.
        const float resources = s->resources, shipBlood = s->shipBlood;
        EXPECT_EQ(g->orderUnit(u), c.ordered) << c.name;
        // Asked after the order was placed: the producer is busy by now and the answer is still
        // yes, so canProduce does not depend on a free producer.
        EXPECT_EQ(g->canProduce(u), c.ordered || c.material == Ship::STONE) << c.name;
        if (c.by) {
            EXPECT_EQ(orders(c.by).size(), 1u) << c.name;
            EXPECT_TRUE(s->producingShips.isMember(c.by->getHandle())) << c.name;
            EXPECT_TRUE(u->producers.isMember(c.by->getHandle())) << c.name;
            const float paid =
                c.material == Ship::ORGANID ? resources - s->resources : shipBlood - s->shipBlood;
            EXPECT_FLOAT_EQ(paid, c.cost) << c.name;
        }
        EXPECT_TRUE(orders(poorMetal).empty()) << c.name;
    }
}

TEST_F(ProductionTest, ExactTypesCountOrderedUnitsUntilNothingIsInProduction) {
    Entity* p = producer(Ship::FIGHTER, Ship::ORGANID, 0);
    UnitInfo* u = entry(Ship::ORGANID, 10, 3);
    u->ships.add(ship(OWN, Ship::FIGHTER, 50)->getHandle());
    u->ships.add(ship(OWN, Ship::FIGHTER, 60)->getHandle());
    u->ordered = 1;
    // One ship in production is enough to keep the ordered count as it is. Here 2 ships and 1
    // ordered reach the 3 wanted, so nothing is built.
    Entity* busy = ship(OWN, Ship::FIGHTER, 70);
    s->producingShips.add(busy->getHandle());
    g->produce();
    EXPECT_TRUE(orders(p).empty()) << "two ships and one ordered make three";
    EXPECT_EQ(u->ordered, 1);
    // A lost order no longer blocks its type once nothing is in production.
    s->producingShips.clear();
    // With nobody producing, the ordered count goes back to 0. Two ships are fewer than the three
    // wanted, so one order goes out and the count is 1 again.
    g->produce();
    EXPECT_EQ(orders(p).size(), 1u);
    EXPECT_EQ(u->ordered, 1) << "reset, then one new order";
    // One unit a turn.
    entry(Ship::ORGANID, 10, 5);
    p->freeMessages();
    s->producingShips.clear();
    g->produce();
    EXPECT_EQ(orders(p).size(), 1u);
}

TEST_F(ProductionTest, FreeStyleWorkersFirstThenTheCheapestFighter) {
    g->style = 3;
    Entity* p = producer(Ship::FIGHTER, Ship::ORGANID, 0);
    // The dear fighter is added before the cheap one, so taking the first in the list would fail
    // the last row.
    UnitInfo* dear = entry(Ship::ORGANID, 50);
    UnitInfo* cheap = entry(Ship::ORGANID, 10);
    UnitInfo* worker = entry(Ship::ORGANID, 5);
    worker->category = Ship::RESERVOIR;
    // Each row is one turn. The first is late in the match and still orders nothing without the
    // go-ahead. At tick 100, two workers satisfy the need for workers but it is too early for
    // fighters; at 200 the fighter comes.
    struct Case {
        const char* name;
        int tick;
        bool allowed;
        UnitInfo* ordered;
        int flags;
    } cases[] = {
        {"no go-ahead", 1000, false, nullptr, 0},
        {"workers first", 100, true, worker, 2},
        {"two workers: the early match waits", 100, true, nullptr, 0},
        {"then the cheapest fighter", 200, true, cheap, 13},
    };
    for (const Case& c : cases) {
        tickTo(c.tick);
        s->productionAllowed = c.allowed;
        s->producingShips.clear();
        p->freeMessages();
        // In the waiting row the two workers are put in before the turn, so the need for workers
        // is met from here on.
        if (c.ordered == nullptr && c.allowed)
            for (float x : {500.0f, 600.0f})
                worker->ships.add(ship(OWN, Ship::RESERVOIR, x)->getHandle());
        // Read before the turn, because a row must add exactly one to its own type's count.
        const int before = c.ordered ? c.ordered->ordered : 0;
        g->produce();
        EXPECT_EQ(orders(p).size(), c.ordered ? 1u : 0u) << c.name;
        if (c.ordered) {
            EXPECT_EQ(c.ordered->designFlags, c.flags) << c.name;
            EXPECT_EQ(c.ordered->ordered, before + 1) << c.name;
            EXPECT_FALSE(s->productionAllowed) << "an organic order takes the go-ahead";
        }
    }
    // The dear type has not been chosen so far, so its flags are still untouched.
    EXPECT_EQ(dear->designFlags, 0);
    // Its ships invade already: the dearest fighter instead.
    Entity* invader = ship(OWN, Ship::FIGHTER, 700);
    // One ship of the cheap type with the invasion ability is enough to turn the choice to the
    // dearest type, with different design flags.
    Ship::of(invader)->genes->addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::INVASION, 2));
    cheap->ships.add(invader->getHandle());
    // The organic order before used up the go-ahead, so it has to be given again.
    s->productionAllowed = true;
    s->producingShips.clear();
    p->freeMessages();
    g->produce();
    EXPECT_EQ(orders(p).size(), 1u);
    EXPECT_EQ(dear->designFlags, 8);
}

TEST_F(ProductionTest, ProductionStartedBooksTheShipAndItsUpgrades) {
    UnitInfo* u = entry(Ship::ORGANID, 10);
    u->upgradeFlags = Ship::UPGRADE_LAB_HARVEST;
    u->ordered = 1;
    Entity* unit = ship(OWN, Ship::FIGHTER, 0);
    const Handle h = unit->getHandle();
    // The event carries the ship's handle as index and id, and the unit type's id as the last
    // value.
    event(6, {h.getIndex(), h.getId(), 0, 0, u->unitId}, now());
    // No unit type has this id. The event must be passed over without booking the ship a second
    // time.
    event(6, {h.getIndex(), h.getId(), 0, 0, 999}, now());
    // One event moves the unit from ordered to existing: ordered falls from 1 to 0, count rises to
    // 1, and the ship joins its type. The type's upgrades are queued with the ship's handle for
    // later.
    g->collectStartedShips();
    EXPECT_TRUE(u->reserved.isMember(h));
    EXPECT_TRUE(u->ships.isMember(h));
    EXPECT_EQ(u->ordered, 0);
    EXPECT_EQ(u->count, 1);
    ASSERT_EQ(s->pendingUpgrades.size(), 1u);
    EXPECT_EQ(s->pendingUpgrades[0].ship, h);
    EXPECT_EQ(s->pendingUpgrades[0].flags, int(Ship::UPGRADE_LAB_HARVEST));
}

TEST_F(ProductionTest, CarversTakeTheNearestFreeRockAndResumeUnitsLeftInCreation) {
    UnitInfo* stone = entry(Ship::STONE, 0);
    // A carver has to stand in carrierShips to be found. The order takes it out again, so each
    // case below needs a new one.
    auto carver = [&](float x) {
        Entity* e = producer(Ship::BUILDER, Ship::STONE, x);
        Ship::of(e)->hitPoints = 100.0f;
        s->carrierShips.add(e->getHandle());
        return e;
    };
    auto solid = [&](float x, float scale) {
        Entity* r = rock(x, false);
        r->setInstScaling(scale);
        match->solids->add(r->getHandle());
        return r;
    };
    // The three unsuitable rocks lie at 100, 150 and 200, all nearer than this one at 300, so
    // distance alone would pick one of them.
    Entity* nearRock = solid(300.0f, 3.0f);
    Entity* farRock = solid(900.0f, 3.0f);
    Entity* small = solid(100.0f, 0.5f);
    Entity* hard = solid(150.0f, 3.0f);
    Solid::of(hard)->carvable = false;
    Entity* taken = solid(200.0f, 3.0f);
    // Any handle that is set marks the rock as being carved. Another rock's serves here, as the
    // test needs no real carver for it.
    Solid::of(taken)->carvingShip = nearRock->getHandle();
    struct Case {
        const char* name;
        Entity* rock;
    } cases[] = {{"the nearest carvable rock larger than the unit, carved by nobody", nearRock},
                 {"a rock sent to is not taken twice", farRock},
                 {"no rock left", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The carver of the previous row is busy, and the rock it was sent to stays claimed, so
        // the second row falls to the far rock and the third finds none.
        Entity* e = carver(0.0f);
        const bool ordered = g->orderUnit(stone);
        EXPECT_EQ(ordered, c.rock != nullptr);
        EXPECT_EQ(orderCodes(e), c.rock ? std::vector<int>{31} : std::vector<int>{});
        if (!c.rock)
            continue;
        // The claim on the rock is kept by the goal itself, which is how the next row knows to
        // leave it alone.
        EXPECT_TRUE(g->carvingTargets().isMember(c.rock->getHandle()));
        EXPECT_FALSE(s->carrierShips.isMember(e->getHandle())) << "the carver is busy";
        EXPECT_TRUE(s->producingShips.isMember(e->getHandle()));
    }
    for (Entity* r : {small, hard, taken})
        EXPECT_FALSE(g->carvingTargets().isMember(r->getHandle()));
    // A unit left in creation gets the next free carver, which carves it on.
    s->carrierShips.clear();
    Entity* unfinished = ship(OWN, Ship::FIGHTER, 50.0f);
    Ship::of(unfinished)->technology = Ship::STONE;
    // The unit is found through its type's ship list, and this state is what makes it need a
    // carver.
    Ship::of(unfinished)->lifeState = Ship::BEING_CREATED;
    stone->ships.add(unfinished->getHandle());
    Entity* free = carver(60.0f);
    g->resumeCarving();
    EXPECT_EQ(orderCodes(free), (std::vector<int>{31}));
    EXPECT_FALSE(s->carrierShips.isMember(free->getHandle()));
    // Only the state changes; the unit stays in its type's list and must now be passed over.
    Ship::of(unfinished)->lifeState = Ship::COMPLETE;
    Entity* idle = carver(70.0f);
    g->resumeCarving();
    EXPECT_TRUE(orderCodes(idle).empty()) << "a finished unit needs no carver";
}

} // namespace
