// Producers: units made in their slots and born, refusals, refunds of
// aborted units and of a dying producer's line, upgrades, energy and the
// clone's faults.
#include "ShipLifeFixture.h"

#include "platform/MessageBox.h"
#include "core/GlobalMessages.h"
#include "core/Order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Function-local so that recordBox, a plain function with no fixture to reach, can write here. The
// list is shared by the tests of this process, so whoever counts boxes has to clear it first.
std::vector<std::string>& boxes() {
    static std::vector<std::string> shown;
    return shown;
}

// Takes the place of the real message box while a test runs, so nothing waits for a click. Only
// the text is kept, and the caller is told 1 as the answer.
int recordBox(const char* text, const char*, int) {
    boxes().push_back(text);
    return 1;
}

// Sets up a producer and the prototype it builds from. A unit costs 100 and takes two seconds.
// Tests rely on the player starting with 5000 blood, so one unit leaves 4900 and three leave 4700.
class ShipProductionTest : public ShipLifeTest {
protected:
    ShipProductionTest() {
        boxes().clear();
        // The handler is global, so the one found here is kept and put back by the destructor.
        // Without that, tests of other fixtures would go on writing to this list.
        previousBox = platform::setMessageBoxHandler(recordBox);
        Ship* p = proto();
        // The tests are tuned to these numbers: 99 blood or 99 energy is one short of the price,
        // and 96 maintenance in use plus 5 makes 101.
        p->baseValue = 100;
        p->maintenance = 5;
        p->productionTime = 2.0f;
        p->baseHitPoints = 200.0f;
        p->maxHitPoints = 300.0f;
    }
    ~ShipProductionTest() override { platform::setMessageBoxHandler(previousBox); }
    Ship* proto() { return Ship::of(world->getPrototype("unit", false)); }
    // Turns a living ship into a producer with one empty inner slot. The slot is reset before its
    // location is set, so nothing from an earlier use stays in it. A second unit therefore finds
    // no free place and has to wait in the line.
    S* producer(int category, int technology, int party = 0) {
        const float at[3] = {0, 0, 0};
        S* s = living(party, at);
        Ship* sh = shipOf(s);
        sh->category = category;
        sh->technology = technology;
        sh->numDockingTags = 1;
        sh->dockingTags[0] = DockingTag();
        sh->dockingTags[0].location = DockingTag::INNER;
        return s;
    }
    Player& owner() { return match->players[0]; }
    platform::MessageBoxHandler previousBox = nullptr;
};

// Each row spoils one condition and leaves the others good, so a refusal can be put down to its
// cause. Only the missing slot is reported with a box, as the other refusals are ordinary play.
TEST_F(ShipProductionTest, ProductionIsRefusedOnEachGround) {
    struct Case {
        const char* what;
        int category;
        int technology;
        int maintenance;
        float blood;
        float energy;
        int queued;
        bool slot;
        bool box;
    };
    const Case cases[] = {
        {"maintenance", Ship::MOTHERSHIP, Ship::ORGANID, 96, 5000.0f, 0.0f, 0, true, false},
        {"a full line", Ship::MOTHERSHIP, Ship::ORGANID, 0, 5000.0f, 0.0f, 15, true, false},
        {"energy", Ship::MOTHERSHIP, Ship::METAL, 0, 5000.0f, 99.0f, 0, true, false},
        {"blood", Ship::MOTHERSHIP, Ship::ORGANID, 0, 99.0f, 0.0f, 0, true, false},
        {"no slot", Ship::MOTHERSHIP, Ship::ORGANID, 0, 5000.0f, 0.0f, 0, false, true},
        {"a laboratory without its upgrade", Ship::LABORATORY, Ship::ORGANID, 0, 5000.0f, 0.0f, 0, true,
         false},
        {"a fighter", Ship::FIGHTER, Ship::ORGANID, 0, 5000.0f, 0.0f, 0, true, false},
    };
    for (const Case& c : cases) {
        // The ship is new in each round but the player is the same, so the loop writes maintenance
        // and blood every time and leaves nothing over from the row before.
        S* s = producer(c.category, c.technology);
        Ship* sh = shipOf(s);
        owner().maintenance = c.maintenance;
        owner().bloodAmount = c.blood;
        sh->pool = sh->poolCapacity = c.energy;
        {
            // The line is filled through the saved block, which gives 15 entries without paying
            // for or making 15 units. Loading returns the script to use from then on; the entity
            // and its Ship stay, so sh is still good.
            SavedBehaviour queued(s);
            for (int k = 0; k < c.queued; ++k)
                queued.add("production", {-1, -1, -1, 0});
            s = queued.loadInto(of(s));
        }
        if (!c.slot)
            sh->numDockingTags = 0;
        // The row without a slot leaves a box behind, and the two rows after it expect none, so
        // the list is emptied before each call.
        boxes().clear();
        EXPECT_EQ(s->createUnit("unit", Handle::dummy(), 7), nullptr) << c.what;
        // A refusal must leave no trace: blood, pool, producing flag, effect and line are all as
        // they were before the call. A price taken before the last check would show here.
        EXPECT_FLOAT_EQ(owner().bloodAmount, c.blood) << c.what << ": nothing paid";
        EXPECT_FLOAT_EQ(sh->pool, c.energy) << c.what;
        EXPECT_FALSE(sh->producing) << c.what;
        EXPECT_FALSE(SavedBehaviour(s).productionEffectStarted()) << c.what;
        EXPECT_EQ(s->productionLine().size(), std::size_t(c.queued)) << c.what;
        EXPECT_EQ(boxes().size(), c.box ? 1u : 0u) << c.what;
    }
}

// The same price of 100 comes from three places: organid takes it from the player's blood, metal
// from the ship's own pool (150 to 50), and stone takes nothing. All three belong to one player,
// so blood standing at 4900 after the first shows that the other two leave it alone.
TEST_F(ShipProductionTest, EachTechnologyPaysFromWhereItMay) {
    S* organid = producer(Ship::MOTHERSHIP, Ship::ORGANID);
    ASSERT_NE(organid->createUnit("unit", Handle::dummy(), 1), nullptr);
    EXPECT_FLOAT_EQ(owner().bloodAmount, 4900.0f);
    S* metal = producer(Ship::STATION, Ship::METAL);
    shipOf(metal)->pool = shipOf(metal)->poolCapacity = 150.0f;
    ASSERT_NE(metal->createUnit("unit", Handle::dummy(), 2), nullptr);
    EXPECT_FLOAT_EQ(shipOf(metal)->pool, 50.0f);
    EXPECT_FLOAT_EQ(owner().bloodAmount, 4900.0f);
    S* stone = producer(Ship::BUILDER, Ship::STONE);
    Entity* carved = stone->createUnit("unit", Handle::dummy(), 3);
    ASSERT_NE(carved, nullptr);
    EXPECT_FLOAT_EQ(owner().bloodAmount, 4900.0f) << "stone builds for nothing";
    EXPECT_TRUE(stone->productionLine().empty()) << "a carved unit sits in no slot";
    EXPECT_EQ(Ship::of(carved)->lifeState, int(Ship::BEING_CREATED));
}

TEST_F(ShipProductionTest, AUnitIsMadeInItsSlotBornAndLaunched) {
    S* s = producer(Ship::MOTHERSHIP, Ship::ORGANID);
    Messenger* m = sim.fw().messenger;
    // Registered before the unit is made, because the event that production started is sent by
    // that very call.
    m->registerListener(6);
    Entity* u = s->createUnit("unit", Handle::dummy(), 42);
    ASSERT_NE(u, nullptr);
    const Handle unit = u->getHandle();
    Ship* us = Ship::of(u);
    EXPECT_EQ(us->lifeState, int(Ship::BEING_CREATED));
    EXPECT_FALSE(u->isDrawable());
    EXPECT_TRUE(us->docking.docked);
    EXPECT_EQ(us->parent, of(s)->getHandle());
    EXPECT_TRUE(shipOf(s)->producing);
    ASSERT_EQ(s->productionLine().size(), 1u);
    EXPECT_FLOAT_EQ(s->productionLine()[0].price, 100.0f);
    EXPECT_EQ(countEvents(6, 2), 1) << "production started";
    m->unregisterListener(6);
    const int made = stat(0, Player::MSTAT_SHIPS_MADE);
    tick(40); // two seconds in the slot, then the birth
    // The handle is asked before u and us are used again. Had the unit been removed during the
    // ticks, both pointers would be dangling, so the test must stop here.
    ASSERT_FALSE(gone(unit));
    EXPECT_EQ(us->lifeState, int(Ship::COMPLETE));
    EXPECT_TRUE(u->isDrawable());
    EXPECT_TRUE(s->productionLine().empty());
    EXPECT_FALSE(shipOf(s)->producing);
    // At least one more and not exactly one: the test only requires that the birth is counted
    // after the value read before the ticks.
    EXPECT_GE(stat(0, Player::MSTAT_SHIPS_MADE), made + 1);
    EXPECT_TRUE(ShipScript::of(u)->action(S::MAINTENANCE).active);
}

// The abort order goes to the unit itself, not to its producer, yet the producer's line has to
// empty as well. The price of 100 returns to the player and the gene moves to the player's pool
// instead of being lost with the unit.
TEST_F(ShipProductionTest, AnAbortedUnitGivesItsPriceAndGenesBack) {
    S* s = producer(Ship::MOTHERSHIP, Ship::ORGANID);
    Entity* u = s->createUnit("unit", Handle::dummy(), 1);
    ASSERT_NE(u, nullptr);
    const Handle unit = u->getHandle();
    Ship::of(u)->genes->addGene(new Gene(ATTRIBUTE_WEAPON, laser(), 2));
    // Read after the gene went into the unit, so the one more found at the end can only come from
    // the abort.
    const int pool = owner().genePool->getSize();
    EXPECT_FLOAT_EQ(owner().bloodAmount, 4900.0f);
    Messenger* m = sim.fw().messenger;
    m->registerListener(24);
    tick(2);
    ShipScript* us = ShipScript::of(u);
    order(us, 27);
    const int aborted = countEvents(24, 4);
    EXPECT_EQ(aborted, 1);
    m->unregisterListener(24);
    EXPECT_TRUE(gone(unit));
    EXPECT_FLOAT_EQ(owner().bloodAmount, 5000.0f);
    EXPECT_EQ(owner().genePool->getSize(), pool + 1);
    EXPECT_TRUE(s->productionLine().empty());
}

// Three units are paid, 5000 to 4700, though the single slot holds only one of them. The
// producer's death must give back all 300, waiting units included, and must not send the event
// that a single aborted unit sends.
TEST_F(ShipProductionTest, AProducerThatDiesRefundsItsLineWithoutTheEvent) {
    S* s = producer(Ship::MOTHERSHIP, Ship::ORGANID);
    // Handles and not pointers are collected, since the units no longer exist when they are
    // checked.
    std::vector<Handle> units;
    for (int k = 0; k < 3; ++k)
        units.push_back(s->createUnit("unit", Handle::dummy(), k)->getHandle());
    EXPECT_FLOAT_EQ(owner().bloodAmount, 4700.0f);
    Messenger* m = sim.fw().messenger;
    m->registerListener(24);
    send(s, MSG_DIE, {i(1)});
    EXPECT_EQ(countEvents(24, 3), 0);
    m->unregisterListener(24);
    EXPECT_FLOAT_EQ(owner().bloodAmount, 5000.0f);
    for (const Handle& h : units)
        EXPECT_TRUE(gone(h));
}

// Price, growth and effect come at different times. The 1000 is paid when the order is taken, the
// base hit points grow by 1000 bit by bit, and the flag and the storage appear only at the end.
// Code that asks for the flag sees nothing of a half-made upgrade.
TEST_F(ShipProductionTest, AnUpgradeIsBoughtAdvancesAndFinishesWithItsBonus) {
    S* s = producer(Ship::LABORATORY, Ship::ORGANID);
    s->start();
    Ship* sh = shipOf(s);
    sh->hitPointReserve = 0.0f;
    // Taken before the order, as growth is measured against these values and not against fixed
    // ones.
    const float base = sh->baseHitPoints, hp = sh->hitPoints;
    order(s, 29, {Ship::UPGRADE_LAB_HARVEST, 0}, 5);
    tick(2);
    EXPECT_FLOAT_EQ(owner().bloodAmount, 4000.0f);
    ASSERT_EQ(sh->upgradeQueue.size(), 1u);
    EXPECT_TRUE(s->action(S::UPGRADING).active);
    tick(15 * 30); // half way
    // The wide tolerance of 20 allows for the few ticks around the start. About 450 ticks give
    // half of the bonus, so the whole needs about 900.
    EXPECT_NEAR(sh->baseHitPoints, base + 500.0f, 20.0f);
    EXPECT_LT(sh->upgradeFlags & Ship::UPGRADE_LAB_HARVEST, 1);
    // With the 2 and the 450 ticks before, this makes 917, a little past the end. By now the sum
    // must be exact, with no error piled up from the many small steps.
    tick(15 * 31);
    EXPECT_NEAR(sh->baseHitPoints, base + 1000.0f, 1e-2f);
    EXPECT_GE(sh->hitPoints, hp);
    EXPECT_TRUE(sh->upgradeFlags & Ship::UPGRADE_LAB_HARVEST);
    EXPECT_TRUE(sh->storage);
    EXPECT_TRUE(sh->upgradeQueue.empty());
    EXPECT_EQ(stat(0, 4), 1);
}

// The second word of order 29 chooses: 0 buys, 1 aborts. The blood goes 5000, 4000, 5000, and the
// full refund also shows that the second purchase, dropped while the first was running, was never
// charged.
TEST_F(ShipProductionTest, AnAbortedUpgradeReturnsItsPrice) {
    S* s = producer(Ship::MOTHERSHIP, Ship::ORGANID);
    s->start();
    Ship* sh = shipOf(s);
    order(s, 29, {Ship::UPGRADE_MOTHER_PRODUCE_MEDIUM, 0});
    tick(30);
    EXPECT_FLOAT_EQ(owner().bloodAmount, 4000.0f);
    order(s, 29, {Ship::UPGRADE_LAB_HARVEST, 0}); // one at a time
    tick(2);
    EXPECT_EQ(sh->upgradeQueue.size(), 1u);
    order(s, 29, {Ship::UPGRADE_MOTHER_PRODUCE_MEDIUM, 1});
    tick(2);
    EXPECT_FLOAT_EQ(owner().bloodAmount, 5000.0f);
    EXPECT_TRUE(sh->upgradeQueue.empty());
    EXPECT_FALSE(sh->upgradeFlags & Ship::UPGRADE_MOTHER_PRODUCE_MEDIUM);
    // A producing ship buys nothing.
    sh->producing = true;
    order(s, 29, {Ship::UPGRADE_MOTHER_PRODUCE_MEDIUM, 0});
    tick(2);
    EXPECT_TRUE(sh->upgradeQueue.empty());
    EXPECT_FLOAT_EQ(owner().bloodAmount, 5000.0f);
}

// Collecting needs three things at once: a halted ship, no production and no recent shot. Each row
// after the first breaks one of them. The action itself stays active; it just adds nothing.
TEST_F(ShipProductionTest, EnergyIsCollectedOnlyWhileIdleHaltedAndQuiet) {
    S* s = producer(Ship::MOTHERSHIP, Ship::METAL);
    s->start();
    Ship* sh = shipOf(s);
    sh->poolCapacity = 1000.0f;
    sh->pool = 0.0f;
    sh->poolRefill = 15.0f;
    ASSERT_TRUE(s->action(S::COLLECT_ENERGY).active);
    struct Case {
        const char* what;
        bool halted;
        bool producing;
        int firedTicksAgo;
        bool grows;
    };
    const Case cases[] = {
        {"idle", true, false, 100, true},
        {"moving", false, false, 100, false},
        {"producing", true, true, 100, false},
        {"shot a moment ago", true, false, 10, false},
    };
    for (const Case& c : cases) {
        // Emptied each round, so anything above 0 was added by this one think.
        sh->pool = 0.0f;
        sh->producing = c.producing;
        sh->lastFireTick = sim.fw().tickCount - c.firedTicksAgo;
        // The halted flag is private to the behaviour, so it is written into the saved block and
        // loaded back. That replaces the script, and s must be taken from the result.
        s = SavedBehaviour(s).set("targeting", 10, c.halted).loadInto(of(s));
        s->think();
        EXPECT_EQ(sh->pool > 0.0f, c.grows) << c.what;
    }
    // The ship is still in the state of the last row, where nothing was collected. The cap is
    // applied all the same: 2000 falls to 1000.
    sh->pool = 2000.0f;
    s->think();
    EXPECT_FLOAT_EQ(sh->pool, 1000.0f) << "capped at the maximum";
}

// Two ways to lose a clone. An abort asked for through its flag pays back clonePrice, the sum
// really taken, and not one worked out again from the changed hit points. A clone that just
// vanishes ends the cloning without a refund, but leaves the parent free to clone again.
TEST_F(ShipProductionTest, AnAbortedCloneRefundsItsPriceAndAVanishedOneEndsTheCloning) {
    const float at[3] = {0, 0, 0};
    S* s = living(0, at);
    Ship* sh = shipOf(s);
    sh->maxHitPoints = 777.0f; // not what was paid
    // Far longer than the few ticks of the test, so the clone cannot be finished before it is
    // aborted or removed.
    sh->gestationTime = 100.0f;
    order(s, 25, {-1});
    tick(2);
    ASSERT_TRUE(sh->cloning);
    const float paid = 5000.0f - owner().bloodAmount;
    EXPECT_FLOAT_EQ(paid, float(sh->clonePrice));
    Handle clone = childOf(s);
    ASSERT_FALSE(clone.isDummy());
    Ship::of(world->getEntity(clone))->abortProduction = true;
    tick(2);
    EXPECT_FALSE(sh->cloning);
    EXPECT_FLOAT_EQ(owner().bloodAmount, 5000.0f) << "the clone price comes back";
    EXPECT_TRUE(gone(clone));

    order(s, 25, {-1});
    tick(2);
    ASSERT_TRUE(sh->cloning);
    // Read after the second clone was paid for, so an unchanged value means that this price stays
    // lost.
    const float before = owner().bloodAmount;
    Handle second = childOf(s);
    ASSERT_FALSE(second.isDummy());
    world->getEntity(second)->setState(Entity::DEAD);
    tick(3);
    EXPECT_FALSE(sh->cloning) << "the clone is gone: the cloning ends";
    EXPECT_TRUE(sh->mayClone);
    EXPECT_FLOAT_EQ(owner().bloodAmount, before) << "nothing paid back";
}

// Builds a contradiction by hand: the ship claims to be inside a carrier while the handle of that
// carrier is a dummy. The clone must still be launched in both rounds, and the player sees only
// one box.
TEST_F(ShipProductionTest, TheCarrierlessCloneBoxIsShownOnce) {
    const float at[3] = {0, 0, 0};
    S* s = living(0, at);
    Ship* sh = shipOf(s);
    sh->gestationTime = 100.0f;
    boxes().clear();
    for (int round = 0; round < 2; ++round) {
        // The round before left the ship marked as inside, so it is put back into space before the
        // order to clone.
        sh->docking.inside = false;
        order(s, 25, {-1});
        tick(2);
        ASSERT_TRUE(sh->cloning) << round;
        // Makes the launch due at the next tick instead of after the 100 seconds of gestation.
        sh->cloneTimer = 0.0f;
        sh->docking.inside = true;
        sh->docking.dockedIn = -1;
        tick(2);
        EXPECT_FALSE(sh->cloning) << "the clone is launched all the same";
    }
    ASSERT_EQ(boxes().size(), 1u) << "shown once, then logged";
    EXPECT_EQ(boxes()[0], "dockingIn is dummy && isDockedInside is true!");
}

} // namespace

namespace {

// Adds an order table to the production fixture. Buttons refer to definite orders by index, so the
// names used by a panel have to be defined here before withPanel looks them up.
class ShipPanelTest : public ShipProductionTest {
protected:
    ShipPanelTest() {
        // The definite orders below are built on templates by number, so the templates must exist
        // first. The destructor shuts the table down, and each test defines its names anew.
        Order::initTemplateOrders();
        const int32_t medium = Ship::UPGRADE_MOTHER_PRODUCE_MEDIUM, heavy = Ship::UPGRADE_PRODUCE_HEAVY,
                      no = 0, yes = 1;
        const char* unitName = "unit";
        const char* panelName = "production";
        // Fixed values are passed by address: a number by a pointer to it, a text by a pointer to
        // its char pointer.
        define("produce_medium_unit", 24, {&unitName});
        define("upg_mother_produce", 29, {&medium, &no});
        define("abort_upg_mother_produce", 29, {&medium, &yes});
        define("upg_lab_produce", 29, {&heavy, &no});
        define("produce", 47, {&panelName});
        define("clone", 25, {});
        define("store", 20, {});
    }
    ~ShipPanelTest() override { Order::shutdown(); }
    void define(const char* name, int templateOrder, std::vector<const void*> fixed) {
        std::vector<void*> values;
        for (const void* v : fixed)
            values.push_back(const_cast<void*>(v));
        // An order without fixed values gets an explicit null, because data() of an empty vector
        // need not be null.
        Order::createDefiniteOrder(name, ResourceHandle<ITexture>(), 0, nullptr, 0, DefiniteOrder::OTHER,
                                   templateOrder, values.empty() ? nullptr : values.data());
    }
    // One panel holding a button of each order named.
    S* withPanel(int category, std::vector<const char*> orders) {
        // The position of a name in the list becomes the index of its button in panel 0, which is
        // the index the tests use afterwards.
        S* s = producer(category, Ship::ORGANID);
        s->start();
        Ship* sh = shipOf(s);
        sh->numOrderPanels = 1;
        OrderPanel& p = sh->orderPanels[0];
        p.buttonCount = int(orders.size());
        for (std::size_t k = 0; k < orders.size(); ++k) {
            p.buttons[k] = OrderButton();
            p.buttons[k].definiteOrder = Order::getDefiniteOrderIndex(orders[k]);
        }
        return s;
    }
    static OrderButton& button(S* s, int k) { return shipOf(s)->orderPanels[0].buttons[k]; }
};

// Each row looks at one button of a full panel. Where a button is refused and has a price, the
// tooltip gives the reason first and the price on the next line. Aborting is allowed with 10
// blood, since it costs nothing.
TEST_F(ShipPanelTest, TheButtonsOnATableOfStates) {
    struct Case {
        const char* what;
        int category;
        int upgrades;
        bool producing;
        float blood;
        int button;
        bool enabled;
        const char* tooltip;
    };
    // Buttons: 0 medium production, 1 upgrade, 2 abort, 3 panel switch, 4 clone, 5 store, 6 heavy.
    const Case cases[] = {
        {"medium needs the upgrade", Ship::MOTHERSHIP, 0, false, 5000.0f, 0, false,
         "TXT_GAME_UPGRADE_MOTHERSHIP_TO_ENBL_PR"},
        {"medium with the upgrade", Ship::MOTHERSHIP, Ship::UPGRADE_MOTHER_PRODUCE_MEDIUM, false, 5000.0f, 0,
         true, ""},
        {"an upgrade to buy", Ship::MOTHERSHIP, 0, false, 5000.0f, 1, true, "TXT_GAME_UPGRADE_PRICE 1000"},
        {"too little blood", Ship::MOTHERSHIP, 0, false, 10.0f, 1, false,
         "TXT_GAME_NOT_ENOUGH_BLOOD_FOR_THIS_UPG\nTXT_GAME_UPGRADE_PRICE 1000"},
        {"the abort button needs no blood", Ship::MOTHERSHIP, 0, false, 10.0f, 2, true,
         "TXT_GAME_UPGRADE_PRICE 1000"},
        {"not while producing", Ship::MOTHERSHIP, 0, true, 5000.0f, 1, false,
         "TXT_GAME_IS_NOT_AVAILABLE_BECAUSE_PROD\nTXT_GAME_UPGRADE_PRICE 1000"},
        {"a laboratory's production panel", Ship::LABORATORY, 0, false, 5000.0f, 3, false,
         "TXT_GAME_UPGRADE_LAB_TO_ENBL_PROD"},
        {"a laboratory with heavy production", Ship::LABORATORY, Ship::UPGRADE_PRODUCE_HEAVY, false, 5000.0f,
         3, true, ""},
        {"a laboratory's units", Ship::LABORATORY, 0, false, 5000.0f, 0, false,
         "TXT_GAME_UPGRADE_THE_LAB_TO_ENABLE_PROD"},
        {"heavy production needs the mothership's upgrade", Ship::LABORATORY, 0, false, 5000.0f, 6, false,
         "TXT_GAME_REQUIRES_MOTHERSHIP_PRDCTN_UPG\nTXT_GAME_UPGRADE_PRICE 1000"},
        {"a fighter clones", Ship::FIGHTER, 0, false, 5000.0f, 4, true, ""},
        {"nothing to store", Ship::FIGHTER, 0, false, 5000.0f, 5, false, ""},
    };
    for (const Case& c : cases) {
        // The order of these names must match the button numbers used in the table above.
        S* s = withPanel(c.category, {"produce_medium_unit", "upg_mother_produce", "abort_upg_mother_produce",
                                      "produce", "clone", "store", "upg_lab_produce"});
        Ship* sh = shipOf(s);
        sh->upgradeFlags = c.upgrades;
        sh->producing = c.producing;
        owner().bloodAmount = c.blood;
        // The ship's own upgrades come from the row, while the player's are cleared. That is why
        // heavy production is refused in a laboratory: it asks for an upgrade the player does not
        // have.
        owner().upgradeFlags = 0;
        s->updateOrderPanels();
        EXPECT_EQ(button(s, c.button).enabled, c.enabled) << c.what;
        EXPECT_EQ(s->orderTooltip(0, c.button), c.tooltip) << c.what;
    }
}

// One button goes through its whole life: buy, abort, buy again, and index -1 once the upgrade is
// made. The button is changed by the orders themselves, as the test never calls updateOrderPanels.
TEST_F(ShipPanelTest, BuyingAndAbortingTurnTheButtonsAndAFinishedUpgradeHidesIt) {
    S* s = withPanel(Ship::MOTHERSHIP, {"upg_mother_produce"});
    const int normal = Order::getDefiniteOrderIndex("upg_mother_produce");
    const int abort = Order::getDefiniteOrderIndex("abort_upg_mother_produce");
    order(s, 29, {Ship::UPGRADE_MOTHER_PRODUCE_MEDIUM, 0});
    tick(2);
    EXPECT_EQ(button(s, 0).definiteOrder, abort);
    order(s, 29, {Ship::UPGRADE_MOTHER_PRODUCE_MEDIUM, 1});
    tick(2);
    EXPECT_EQ(button(s, 0).definiteOrder, normal);
    EXPECT_FLOAT_EQ(owner().bloodAmount, 5000.0f);
    order(s, 29, {Ship::UPGRADE_MOTHER_PRODUCE_MEDIUM, 0});
    // 915 ticks, a little more than the 900 or so that an upgrade takes.
    tick(15 * 61);
    EXPECT_TRUE(shipOf(s)->upgradeFlags & Ship::UPGRADE_MOTHER_PRODUCE_MEDIUM);
    EXPECT_EQ(button(s, 0).definiteOrder, -1) << "made: the button is gone";
}

} // namespace
