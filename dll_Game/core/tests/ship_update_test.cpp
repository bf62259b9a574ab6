// The genetics update of every tick: hit points from levels, modifiers,
// weapons with heat, cooldown and blood cost, the weapon range, buttons and
// stealth; order panels; gene transfers of each kind.
#include "GeneticsFixture.h"

#include "foundation/MSmartPtr.h"
#include "framework/Framework.h"
#include "platform/MessageBox.h"
#include "core/DNA.h"
#include "core/DefiniteOrder.h"
#include "core/ModifierState.h"
#include "core/Order.h"
#include "core/Ship.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Halves the ship's SPEED while it runs.
class HalfSpeed : public TestModifier {
public:
    // The change is subtracted from what is already in the record, so several modifiers add up:
    // -50 turns a SPEED of 4 into 2.
    void execute(Ship* ship, int) override {
        if (ship)
            ship->abilityRecords[Attribute::SPEED].percentChange -= 50;
    }
};

// The factory hands objects on as void*, which loses the type. The cast to Modifier* comes first
// so that the address is that of the Modifier part, whatever the layout of HalfSpeed.
void* makeHalfSpeed(void*) {
    return static_cast<Modifier*>(new HalfSpeed);
}

std::string boxes;
// Stands in for the real message box: the text is kept for the tests to search, and returning at
// once means that no dialog stops the run.
int recordBox(const char* text, const char* caption, int) {
    boxes += std::string(caption) + ": " + text + "\n";
    return 1;
}

// Ships on small tables written for these tests, with ticks of half a second. A test usually
// spawns a ship with ship(), adds genes with give(), steps it with ticks() and then reads its
// records. The weapon "drain" costs blood, "beam" heats the ship, "heal" belongs to reservoirs,
// and the modifier "slow" runs HalfSpeed.
class ShipUpdateTest : public GeneticsFixture {
protected:
    // The order matters: the class name is registered and the files are written before
    // loadTables() reads them, and the orders are set up after the tables.
    ShipUpdateTest() : testWorld(sim.fw()) {
        ObjectFactory::instance()->registerClass("HalfSpeed", "Modifier", makeHalfSpeed);
        writeArsenal();
        write("data/objects/modifiers/slow.mdf", modifierFile("HalfSpeed"));
        write("data/objects/weapons/drain.wpn",
              weaponFile("laser", "Drain", {{"bloodCostType", "1"}, {"bloodCost", "30"}}));
        write("data/objects/weapons/heal.wpn", weaponFile("laser", "Heal", {{"effectOnHP", "32"}}));
        write("data/objects/weapons/beam.wpn",
              weaponFile("laser", "Beam", {{"weaponType", "2"}, {"heating", "40"}, {"maxRange", "300"}}));
        loadTables();
        Order::init();
        // Two ticks make a second, so a cloning duration of 20 s takes 40 ticks.
        sim.fw().tickLength = 0.5f;
        sim.fw().tickCount = 10;
        for (int p = 0; p < 3; ++p)
            match->players[p].state = Player::HUMAN;
        boxes.clear();
        // The old handler is kept and put back by the destructor, so that boxes raised after this
        // test do not land in its string.
        previous = platform::setMessageBoxHandler(recordBox);
    }
    ~ShipUpdateTest() override {
        platform::setMessageBoxHandler(previous);
        Order::shutdown();
    }
    // Starts with current and maximum hit points equal to the base, so later changes can be read
    // directly against 100.
    Ship* ship(int party = 0, float base = 100.0f) {
        Ship* s = Ship::of(testWorld.spawn("ship", party));
        s->baseHitPoints = base;
        s->maxHitPoints = base;
        s->hitPoints = base;
        return s;
    }
    int weapon(const char* name) { return Attribute::getWeaponIndex(name); }
    // Adding a gene does not by itself bring the ship's records up to date; updateAttributes()
    // does that, so tests that add genes directly call it themselves or run an update.
    void give(Ship* s, AttributeType type, int index, int level) {
        s->genes->addGene(new Gene(type, index, level));
        s->updateAttributes(true);
    }
    // Updates this one ship but moves the shared tick count, so other ships in the test stand
    // still while time passes for them. Transfers rely on this: the sender and the destination are
    // stepped separately.
    void ticks(Ship* s, int n) {
        for (int i = 0; i < n; ++i) {
            s->update();
            ++sim.fw().tickCount;
        }
    }
    TestWorld testWorld;
    platform::MessageBoxHandler previous = nullptr;
};

TEST_F(ShipUpdateTest, MaximumHitPointsFromLevelsWithTheReserveBothWays) {
    Ship* s = ship();
    s->genes->addGene(new Gene(ATTRIBUTE_ABILITY, Attribute::SPEED, 2));
    s->genes->addGene(new Gene(ATTRIBUTE_WEAPON, weapon("laser"), 3));
    // Set to the coming maximum beforehand, 100 + (2 + 3) x 50 = 350, so that nothing moves to or
    // from the reserve yet.
    s->hitPoints = 350.0f;
    s->updateAttributes(true);
    EXPECT_FLOAT_EQ(s->maxHitPoints, 350.0f);
    // 50 above the maximum: the excess is moved to the reserve rather than lost.
    s->hitPoints = 400.0f;
    s->updateAttributes(false);
    EXPECT_FLOAT_EQ(s->hitPoints, 350.0f);
    EXPECT_FLOAT_EQ(s->hitPointReserve, 50.0f);
    s->genes->removeGene(1); // 100 + 2 x 50
    // The maximum falls from 350 to 200, and the 150 hit points cut off join the 50 already in
    // reserve.
    s->updateAttributes(true);
    EXPECT_FLOAT_EQ(s->hitPoints, 200.0f);
    EXPECT_FLOAT_EQ(s->hitPointReserve, 200.0f);
    s->genes->addGene(new Gene(ATTRIBUTE_WEAPON, weapon("laser"), 1));
    // One new level raises the maximum by 50, and the reserve fills the gap: 200 + 50 = 250 hit
    // points, 200 - 50 = 150 left in reserve.
    s->updateAttributes(true);
    EXPECT_FLOAT_EQ(s->hitPoints, 250.0f);
    EXPECT_FLOAT_EQ(s->hitPointReserve, 150.0f);
}

// The effective value is the level times (100 + percentChange) / 100, here 4 x 50 / 100 = 2. The
// ability still counts as present while it is reduced.
TEST_F(ShipUpdateTest, AModifierChangesAnAbilityByPercent) {
    Ship* s = ship();
    give(s, ATTRIBUTE_ABILITY, Attribute::SPEED, 4);
    s->update();
    EXPECT_FLOAT_EQ(s->abilityRecords[Attribute::SPEED].effectiveValue, 4.0f);
    s->modifierStates[Attribute::getModifierIndex("slow")].active = true;
    s->update();
    EXPECT_FLOAT_EQ(s->abilityRecords[Attribute::SPEED].effectiveValue, 2.0f);
    EXPECT_TRUE(s->abilityRecords[Attribute::SPEED].present);
}

TEST_F(ShipUpdateTest, BloodCostSwitchesAWeaponOffAndIsNeverCountedUsable) {
    Ship* s = ship();
    give(s, ATTRIBUTE_WEAPON, weapon("drain"), 1);
    give(s, ATTRIBUTE_WEAPON, weapon("laser"), 1);
    // Without blood the cost of 30 cannot be met, so "drain" is off and the laser alone is
    // counted.
    ticks(s, 2);
    EXPECT_FALSE(s->weaponRecords[weapon("drain")].enabled);
    EXPECT_EQ(s->usableWeapons, 1);
    // Blood equal to the cost is enough to switch the weapon on, yet the usable count stays at 1:
    // a weapon that costs blood is left out of it even when enabled.
    s->additionalBlood = 30.0f;
    ticks(s, 1);
    EXPECT_TRUE(s->weaponRecords[weapon("drain")].enabled);
    EXPECT_EQ(s->usableWeapons, 1);
    // the longest range of a usable firepower weapon
    EXPECT_NEAR(s->weaponRange, 750.9f, 0.01f);
}

TEST_F(ShipUpdateTest, HeatAndCooldownOfARunningWeapon) {
    Ship* s = ship();
    int beam = weapon("beam"), laser = weapon("laser");
    give(s, ATTRIBUTE_WEAPON, beam, 1);
    give(s, ATTRIBUTE_WEAPON, laser, 1);
    ticks(s, 1);
    ASSERT_EQ(s->weaponRecords[beam].runningWeapon, beam);
    Entity* shot = testWorld.spawn("shot", 0);
    // An entity in workTarget marks the beam as still firing. That makes it heat the ship and
    // keeps the ship revealed.
    s->weaponBlocks.edit(beam).workTarget = shot->getHandle();
    s->weaponBlocks.edit(laser).workTime = 5.0f; // clamped to the cooldown 2, then 0.5 a tick
    ticks(s, 1);
    EXPECT_FLOAT_EQ(s->weaponBlocks.edit(laser).workTime, 1.5f);
    // Half a second of beam adds 40 x 0.5 = 20, and cooling takes 0.5 x 0.5 = 0.25 in the same
    // tick.
    EXPECT_FLOAT_EQ(s->heat, 20.0f - 0.25f);
    EXPECT_FLOAT_EQ(s->secondsSinceRevealed(), 0.0f);
    // The heat gains 19.75 a tick: 98.75 after five ticks of firing, and the sixth would pass 100.
    // It is held at 100 and the beam's target is cleared in that tick.
    ticks(s, 5); // 40 a second up, 0.5 down: the beam is cut at 100
    EXPECT_FLOAT_EQ(s->heat, 100.0f);
    EXPECT_TRUE(s->weaponBlocks.edit(beam).workTarget.isDummy());
    // The laser's cooldown has run out by now, 1.5 s less five ticks of 0.5 s, so it is the heat
    // that keeps the ship from being ready.
    EXPECT_FALSE(s->hasWeaponReady());
    // 160 x 0.25 = 40 brings the heat to 60, where the beam's heating of 40 fits under 100 again.
    ticks(s, 160); // down by the beam's heating, 0.25 a tick: ready again
    EXPECT_LE(s->heat, 60.0f);
    EXPECT_TRUE(s->hasWeaponReady());
    EXPECT_FLOAT_EQ(s->weaponBlocks.edit(laser).workTime, 0.0f);
    // losing the gene loses the running block
    s->genes->clear();
    // No updateAttributes() is called here: the update itself has to notice that the genes are
    // gone.
    ticks(s, 1);
    EXPECT_EQ(s->weaponRecords[beam].runningWeapon, -1);
}

TEST_F(ShipUpdateTest, StealthAfterFiring) {
    Ship* s = ship();
    give(s, ATTRIBUTE_ABILITY, Attribute::STEALTH, 2);
    const int laser = weapon("laser");
    give(s, ATTRIBUTE_WEAPON, laser, 1);
    ticks(s, 1);
    // a shot alive reveals the ship
    s->weaponBlocks.edit(laser).workTarget = testWorld.spawn("shot", 0)->getHandle();
    ticks(s, 1);
    // With the target cleared the ship stops being revealed anew, and the delay can run out.
    s->weaponBlocks.edit(laser).workTarget = Handle();
    ticks(s, 7); // 4 s since: still within the delay
    EXPECT_FLOAT_EQ(s->abilityRecords[Attribute::STEALTH].effectiveValue, 0.0f);
    // The eighth tick gives the stealth back at its full level of 2, without any steps between.
    ticks(s, 1);
    EXPECT_FLOAT_EQ(s->abilityRecords[Attribute::STEALTH].effectiveValue, 2.0f);
}

// The category alone gives the weapon, with no gene behind it. Its level 1 counts toward the
// maximum like any other: 100 + 50 = 150.
TEST_F(ShipUpdateTest, AReservoirGetsHeal) {
    Ship* s = ship();
    s->category = Ship::RESERVOIR;
    s->updateAttributes(true);
    EXPECT_FLOAT_EQ(s->weaponRecords[weapon("heal")].level, 1.0f);
    EXPECT_FLOAT_EQ(s->maxHitPoints, 150.0f);
}

// Tables without "heal": a reservoir is given nothing, nothing is indexed out of range.
class NoHealTest : public GeneticsFixture {
protected:
    NoHealTest() : testWorld(sim.fw()) {
        writeArsenal();
        loadTables();
    }
    TestWorld testWorld;
};

// A missing weapon shows as a negative index, which must be tested before it is used on
// weaponRecords. The maximum stays at 100 because no level was added.
TEST_F(NoHealTest, AReservoirWithoutHealSkipsTheStep) {
    EXPECT_LT(Ship::healWeaponIndex(), 0);
    Ship* s = Ship::of(testWorld.spawn("ship", 0));
    s->category = Ship::RESERVOIR;
    s->baseHitPoints = 100.0f;
    s->updateAttributes(true);
    s->update();
    EXPECT_FLOAT_EQ(s->maxHitPoints, 100.0f);
}

// Helpers that build orders and put them on a ship's panels by hand. Template order 24 produces
// the object named by its value, and 29 is an upgrade chosen by a number.
class PanelTest : public ShipUpdateTest {
protected:
    int order(const char* name, int templateOrder, void* value) {
        // One entry for each fixed parameter the template may have (at most
        // ten); the first gets the value.
        void* values[10] = {value};
        return Order::createDefiniteOrder(name, ResourceHandle<ITexture>(), 'p', nullptr, 1,
                                          DefiniteOrder::OTHER, templateOrder, values);
    }
    int produce(const char* product) {
        char value[256] = {};
        std::snprintf(value, sizeof value, "%s", product);
        return order((std::string("produce_") + product).c_str(), 24, value);
    }
    // Appends a panel, so the first one added has index 0. Buttons keep the order of the vector,
    // and the tests address them by that position.
    void panel(Ship* s, const char* name, const std::vector<int>& orders) {
        OrderPanel& p = s->orderPanels[s->numOrderPanels++];
        std::snprintf(p.name, sizeof p.name, "%s", name);
        p.buttonCount = int(orders.size());
        for (std::size_t i = 0; i < orders.size(); ++i) {
            p.buttons[i] = OrderButton();
            p.buttons[i].definiteOrder = orders[i];
        }
    }
};

TEST_F(PanelTest, ProductionButtonsFollowThePermissionsAndWeightClasses) {
    // A production button is judged by the prototype of its product, so changing this one object
    // changes the verdict on the "ship" button.
    Ship* proto = Ship::of(testWorld.world->getPrototype("ship", false));
    ASSERT_NE(proto, nullptr);
    Ship* s = ship();
    panel(s, "Production", {produce("ship"), produce("shot"), produce("nothing")});
    struct Case {
        // Bits of the permissions: 1 laboratory, 2 reservoir, 4 builder, 8, 16 and 32 light,
        // medium and heavy fighters. A medium fighter needs 16, so 16 refuses both a light and a
        // heavy one. Stations and a fighter of weight class 7 need no bit.
        int category, weight, permissions;
        bool enabled;
    } cases[] = {{Ship::FIGHTER, Ship::LIGHT, 8, true},
                 {Ship::FIGHTER, Ship::LIGHT, 16, false},
                 {Ship::FIGHTER, Ship::MEDIUM, 16, true},
                 {Ship::FIGHTER, Ship::HEAVY, 16, false},
                 {Ship::FIGHTER, Ship::HEAVY, 32, true},
                 {Ship::FIGHTER, 7, 0, true},
                 {Ship::LABORATORY, 0, 1, true},
                 {Ship::LABORATORY, 0, 2, false},
                 {Ship::RESERVOIR, 0, 2, true},
                 {Ship::BUILDER, 0, 3, false},
                 {Ship::BUILDER, 0, 4, true},
                 {Ship::STATION, 0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.category << " " << c.weight << " " << c.permissions);
        proto->category = c.category;
        proto->weightClass = c.weight;
        match->players[0].productionFlags = c.permissions;
        // Starts from the opposite of the expected answer, so a button that nobody wrote to fails
        // the test. update() must leave it so; updateButtons() is what applies the permissions.
        s->orderPanels[0].buttons[0].enabled = !c.enabled;
        s->update();
        EXPECT_EQ(s->orderPanels[0].buttons[0].enabled, !c.enabled) << "the rules leave them";
        s->updateButtons();
        EXPECT_EQ(s->orderPanels[0].buttons[0].enabled, c.enabled);
        EXPECT_TRUE(s->orderPanels[0].buttons[1].enabled);  // not a ship: as it was
        EXPECT_FALSE(s->orderPanels[0].buttons[2].enabled); // no prototype
    }
    // weight class 0 leaves a fighter's button as it is
    proto->category = Ship::FIGHTER;
    proto->weightClass = 0;
    s->orderPanels[0].buttons[0].enabled = false;
    s->update();
    s->updateButtons();
    EXPECT_FALSE(s->orderPanels[0].buttons[0].enabled);
    // what the ship's own panel update decided in this tick stands
    proto->weightClass = Ship::LIGHT;
    match->players[0].productionFlags = 255;
    // All permission bits are set, so the button could stay off for one reason: it was already
    // decided in the current tick.
    s->orderPanels[0].buttons[0].decidedTick = Framework::framework->getTickCount();
    s->updateButtons();
    EXPECT_FALSE(s->orderPanels[0].buttons[0].enabled);
    s->orderPanels[0].buttons[0].decidedTick = Framework::framework->getTickCount() - 1;
    s->updateButtons();
    EXPECT_TRUE(s->orderPanels[0].buttons[0].enabled) << "decided in an earlier tick";
    // Panel names are found without regard to case, and an unknown name gives -1.
    EXPECT_EQ(s->findPanel("PRODUCTION"), 0);
    EXPECT_EQ(s->findPanel("main"), -1);
    // Enabled alone is not enough for canProduce(): the "shot" button is enabled too, but this is
    // the one made ready. A product without a button and a ship without panels are refused as
    // well.
    s->orderPanels[0].buttons[0].ready = true;
    EXPECT_TRUE(s->canProduce("ship"));
    EXPECT_FALSE(s->canProduce("shot"));
    EXPECT_FALSE(s->canProduce("unknown"));
    EXPECT_FALSE(ship()->canProduce("ship"));
}

TEST_F(PanelTest, UpgradeButtonsAndPanelOrders) {
    Ship* s = ship();
    // The upgrade number is not its permission bit: number 1 needs bit 1, number 4 needs bit 2 and
    // number 2 needs bit 4. Number 9 has no bit, so its button stays as it was.
    int32_t heavy = 2, lab = 1, mother = 4, other = 9;
    int stop = order("halt", 0, nullptr);
    panel(s, "main",
          {order("up_heavy", 29, &heavy), order("up_lab", 29, &lab), order("up_mother", 29, &mother),
           order("up_other", 29, &other), stop});
    struct Case {
        int permissions;
        bool heavy, lab, mother;
    } cases[] = {{0, false, false, false},
                 {1, false, true, false},
                 {2, false, false, true},
                 {4, true, false, false},
                 {7, true, true, true}};
    for (const Case& c : cases) {
        match->players[0].upgradeFlags = c.permissions;
        // Unlike the production buttons, these are set by update() itself, with no call to
        // updateButtons().
        s->update();
        EXPECT_EQ(s->orderPanels[0].buttons[0].enabled, c.heavy) << c.permissions;
        EXPECT_EQ(s->orderPanels[0].buttons[1].enabled, c.lab) << c.permissions;
        EXPECT_EQ(s->orderPanels[0].buttons[2].enabled, c.mother) << c.permissions;
        EXPECT_TRUE(s->orderPanels[0].buttons[3].enabled);
    }
    // The first argument is the button and the second the panel, where -1 is accepted as well.
    EXPECT_NE(s->getPanelOrder(4, -1), nullptr);
    EXPECT_TRUE(s->acceptsOrder(29));
    s->orderPanels[0].buttons[3].enabled = false;
    // A null order comes back for a disabled button, for one past the five in use, for a panel the
    // ship does not have and for negative numbers other than panel -1. Button 0 is enabled at this
    // point, so its refusals come from the panel number.
    EXPECT_EQ(s->getPanelOrder(3, -1), nullptr);
    EXPECT_EQ(s->getPanelOrder(5, 0), nullptr);
    EXPECT_EQ(s->getPanelOrder(12, 0), nullptr);
    EXPECT_EQ(s->getPanelOrder(0, 1), nullptr);
    EXPECT_EQ(s->getPanelOrder(0, 3), nullptr);
    EXPECT_EQ(s->getPanelOrder(0, -2), nullptr);
    EXPECT_EQ(s->getPanelOrder(-1, 0), nullptr);
    EXPECT_FALSE(s->acceptsOrder(24));
}

// Sets up transfers by hand, as they stand at the moment of departure. The leaving gene stays in
// the sender's DNA and shrinks while a ghost holds its place at the other end.
class TransferTest : public ShipUpdateTest {
protected:
    // A leaving gene of level 4 and cloning duration 20 s, and its ghost at the destination.
    Gene* send(Ship* from, Ship* to, int kind, bool ghost = true) {
        Gene* g = new Gene(ATTRIBUTE_ABILITY, Attribute::SPEED, 4);
        g->state = Gene::LEAVING;
        g->cloningDuration = 20.0f;
        g->currentLevel = 4.0f;
        g->transferKind = kind;
        if (to)
            g->otherShip = to->getEntity()->getHandle();
        from->genes->addGene(g);
        // The counters must agree with the genes: transit counts those under way on this ship,
        // incoming the ghosts that wait for one.
        ++from->geneTransfer.transit;
        if (to && ghost) {
            // The ghost carries the id of its gene and the handle of its sender, so each end can
            // find the other: the sender on arrival, the destination when it cancels.
            Gene* shadow = new Gene(ATTRIBUTE_ABILITY, Attribute::SPEED, 4);
            shadow->state = Gene::GHOST;
            shadow->ghostOf = g->id;
            shadow->ghostSender = from->getEntity()->getHandle();
            to->genes->addGene(shadow);
            ++to->geneTransfer.incoming;
        }
        return g;
    }
};

TEST_F(TransferTest, AGeneLeavesInItsCloningDurationAndGrowsAtTheDestination) {
    Ship* a = ship(0);
    Ship* b = ship(0);
    // The smart pointer keeps the gene readable after the sender's DNA has let go of it.
    MCore::MSmartPtr<Gene> g(send(a, b, Gene::TO_ENTITY));
    // Half of the 20 s leaves half of the level, 4 x 10 / 20 = 2, and the shrunken level still
    // counts toward the maximum hit points.
    ticks(a, 20); // 10 s
    EXPECT_NEAR(g->currentLevel, 2.0f, 1e-4f);
    EXPECT_GT(a->maxHitPoints, 100.0f);
    // 41 ticks in all, one more than the 40 that make 20 s, so that rounding cannot leave the gene
    // just short of its end.
    ticks(a, 21);
    EXPECT_EQ(a->genes->getSize(), 0);
    ASSERT_EQ(b->genes->getSize(), 1);
    Gene* arriving = b->genes->getGene(0);
    EXPECT_EQ(arriving->state, Gene::ARRIVING);
    EXPECT_EQ(b->geneTransfer.transit, 1);
    // The growth is driven by updates of the destination, which has not been stepped until now; it
    // takes the cloning duration once more.
    ticks(b, 41);
    EXPECT_EQ(arriving->state, Gene::STABLE);
    EXPECT_FLOAT_EQ(arriving->currentLevel, 4.0f);
    EXPECT_EQ(b->geneTransfer.transit, 0);
    EXPECT_EQ(b->geneTransfer.incoming, 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TransferTest, TheGeneTurnsBackWhenTheDestinationDiesAndAMissingGhostIsRepaired) {
    Ship* a = ship(0);
    Ship* b = ship(0);
    MCore::MSmartPtr<Gene> g(send(a, b, Gene::TO_ENTITY));
    ticks(a, 20);
    b->isDead = true;
    ticks(a, 1);
    EXPECT_EQ(g->state, Gene::ARRIVING);
    // On turning back the time is mirrored: 10.5 s of leaving count as 9.5 s of growth already
    // done. The level therefore goes on from 4 x 9.5 / 20 = 1.9 without a jump.
    EXPECT_NEAR(g->transferTime, 20.0f - 10.5f, 1e-4f);
    // The missing 10.5 s are exactly 21 ticks.
    ticks(a, 21);
    EXPECT_EQ(g->state, Gene::STABLE);
    EXPECT_FLOAT_EQ(g->currentLevel, 4.0f);

    Ship* c = ship(0);
    MCore::MSmartPtr<Gene> lost(send(a, c, Gene::TO_ENTITY, false));
    // With no ghost to replace, the error is reported and the travelling gene itself is put into
    // the destination, so it is not lost.
    ticks(a, 41);
    EXPECT_NE(boxes.find("Error!: Could not fing ghost of gene"), std::string::npos) << boxes;
    ASSERT_EQ(c->genes->getSize(), 1);
    EXPECT_EQ(c->genes->getGene(0), lost.get());
    EXPECT_EQ(lost->state, Gene::ARRIVING);
}

TEST_F(TransferTest, GenePoolSellBasketAndHealing) {
    Player& party = match->players[0];
    Ship* a = ship(0);
    MCore::MSmartPtr<Gene> pooled(send(a, nullptr, Gene::TO_GENE_POOL));
    // send() makes a ghost for a destination ship only, so the one in the player's gene pool is
    // added here. It is matched by the id in ghostOf.
    Gene* ghost = new Gene(ATTRIBUTE_ABILITY, Attribute::SPEED, 4);
    ghost->state = Gene::GHOST;
    ghost->ghostOf = pooled->id;
    party.genePool->addGene(ghost);
    MCore::MSmartPtr<Gene> sold(send(a, nullptr, Gene::TO_SELL_BASKET));
    MCore::MSmartPtr<Gene> healing(send(a, nullptr, Gene::TO_HEAL_SHIP));
    a->hitPoints = 10.0f;
    // All three genes end in the same tick. The pool's ghost becomes stable at its full level at
    // once, with no growing phase as on a ship.
    ticks(a, 41);
    EXPECT_EQ(a->genes->getSize(), 0);
    EXPECT_EQ(ghost->state, Gene::STABLE);
    EXPECT_FLOAT_EQ(ghost->currentLevel, 4.0f);
    EXPECT_GT(a->hitPoints, 10.0f);
    EXPECT_EQ(party.genePool->findGeneById(sold->id) == -1 || sold->state != Gene::LEAVING, true);
}

TEST_F(TransferTest, CompletionAndCancellation) {
    Ship* a = ship(0);
    Ship* b = ship(0);
    MCore::MSmartPtr<Gene> g(send(a, b, Gene::TO_ENTITY));
    ticks(a, 4); // 2 s
    // Completing a transfer that is 2 s old does not rush it to its destination: the gene turns
    // back with 20 - 2 = 18 s of growth, its kind becomes TO_GENE_POOL, and the ghost and its
    // count are taken from the other ship.
    a->completeGeneTransfers();
    EXPECT_EQ(g->state, Gene::ARRIVING);
    EXPECT_EQ(g->transferKind, Gene::TO_GENE_POOL);
    EXPECT_NEAR(g->transferTime, 18.0f, 1e-4f);
    EXPECT_EQ(b->genes->getSize(), 0);
    EXPECT_EQ(b->geneTransfer.incoming, 0);

    MCore::MSmartPtr<Gene> h(send(a, b, Gene::TO_ENTITY));
    ticks(a, 4);
    b->cancelGeneTransfers(); // the ghost's sender turns its gene back
    EXPECT_EQ(h->state, Gene::ARRIVING);
    EXPECT_EQ(b->genes->getSize(), 0);
    MCore::MSmartPtr<Gene> k(send(a, b, Gene::TO_ENTITY));
    // The same from the sender's side: the ghost at the destination has to go too.
    a->cancelGeneTransfers();
    EXPECT_EQ(k->state, Gene::ARRIVING);
    EXPECT_EQ(b->genes->getSize(), 0);
}

TEST_F(TransferTest, ADeadShipReleasesItsGenesOneByOne) {
    Ship* s = ship(0);
    Gene* g = new Gene(ATTRIBUTE_ABILITY, Attribute::SPEED, 1);
    g->cloningDuration = 10.0f; // one second each
    s->genes->addGene(g);
    s->inventory = new DNA(-1);
    Gene* item = new Gene(ATTRIBUTE_WEAPON, 0, -1);
    item->cloningDuration = 5.0f;
    s->inventory->addGene(item);
    MCore::MSmartPtr<Gene> out;
    // The results are 0 for nothing to release, 1 for still waiting and 2 for a gene handed out. A
    // living ship releases nothing.
    EXPECT_EQ(s->releaseNextGene(out), 0);
    s->isDead = true;
    // A gene takes a tenth of its cloning duration, and each call counts one tick length of 0.5 s.
    // 10 s give 1 s, so the second call releases it. The genes go before the inventory.
    EXPECT_EQ(s->releaseNextGene(out), 1);
    EXPECT_EQ(out.get(), nullptr);
    EXPECT_EQ(s->releaseNextGene(out), 2);
    EXPECT_EQ(out.get(), g);
    EXPECT_EQ(s->genes->getSize(), 0);
    EXPECT_EQ(s->releaseNextGene(out), 2); // 0.5 s for the item
    EXPECT_EQ(out.get(), item);
    EXPECT_EQ(s->releaseNextGene(out), 0);
}

// The results are compared bit for bit, so anything that depends on addresses, leftover state or
// uninitialised memory shows up as a difference. The second run spawns new ships beside the old
// ones, which must not affect them.
TEST_F(ShipUpdateTest, AWorldOfShipsTicksAlikeOnTwoRuns) {
    auto run = [&]() {
        std::vector<float> out;
        std::vector<Ship*> ships;
        for (int i = 0; i < 300; ++i) {
            Ship* s = ship(i % 3);
            // The remainders mix the kinds in a fixed way: ship 7 belongs to player 1 and gets a
            // beam of level 4 and ability 1 at level 2.
            s->genes->addGene(new Gene(ATTRIBUTE_WEAPON, weapon(i % 2 ? "beam" : "laser"), 1 + i % 4));
            s->genes->addGene(new Gene(ATTRIBUTE_ABILITY, i % 6, 1 + i % 3));
            s->updateAttributes(true);
            ships.push_back(s);
        }
        for (int t = 0; t < 30; ++t) {
            for (Ship* s : ships)
                s->update();
            ++sim.fw().tickCount;
        }
        for (Ship* s : ships) {
            out.push_back(s->hitPoints);
            out.push_back(s->maxHitPoints);
            out.push_back(s->heat);
            out.push_back(s->weaponRange);
            out.push_back(s->bloodCapacity);
        }
        return out;
    };
    std::vector<float> first = run();
    // Back to the value set by the fixture, so that both runs see the same tick numbers.
    sim.fw().tickCount = 10;
    EXPECT_EQ(run(), first);
}

} // namespace
