// The ship behaviour's actions and the road of an order: switching,
// reception in both modes, the queue, OrderDone, suspension, the tick's
// message moves, the saved behaviour lines and the ghost's countdown.
#include "../../core/tests/GeneticsFixture.h"
#include "foundation/FloatBits.h"

#include "core/Solid.h"
#include "foundation/File.h"
#include "foundation/Random.h"
#include "shipai/GhostScript.h"
#include "shipai/ShipScript.h"
#include "shipai/tests/SavedBehaviour.h"
#include "shipai/tests/ShipScriptInside.h"
#include "core/DNA.h"
#include "world/EntityParams.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/SpecificParams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using S = ShipScript;

// One OrderDone event, its first three words in the order in which done() reads them.
struct Done {
    int code, status, waiter;
};

// Runs ships by hand, one step at a time: order() puts a message in a ship's list, tick() lets the
// ship act on it, and done() then reads the events which that tick raised. A second tick() before
// done() moves on to the next tick's events.
class ShipOrdersTest : public GeneticsFixture {
protected:
    ShipOrdersTest() : testWorld(sim.fw()) {
        writeArsenal();
        loadTables();
        // Half a second a tick; expected times in the tests rest on it, such as the clone timer of
        // 12.0 - 0.5.
        sim.fw().tickLength = 0.5f;
        sim.fw().tickCount = 10;
        // Registered before the first order is given and taken back in the destructor, so the
        // events can be polled for the whole life of a test.
        sim.fw().messenger->registerListener(S::EVENT_ORDER_DONE);
    }
    ~ShipOrdersTest() override { sim.fw().messenger->unregisterListener(S::EVENT_ORDER_DONE); }

    S* ship(int party = 0, int category = Ship::FIGHTER) {
        Entity* e = testWorld.spawn("ship", party);
        EXPECT_TRUE(e->setAiScript("ShipScript", nullptr));
        Ship* s = Ship::of(e);
        // Category and hit points are set before start(), because start() chooses stance and
        // enabled actions by category, and a ship without hit points dies in its first tick. A
        // test that changes life state, technology or docking afterwards has to call start()
        // again.
        s->category = category;
        s->baseHitPoints = 200.0f;
        s->maxHitPoints = 300.0f;
        s->hitPoints = 300.0f;
        S* script = S::of(e);
        script->start();
        return script;
    }
    // An order message of this tick: waiter, code, then argument words.
    Message* order(S* s, int kind, int waiter, int code, std::vector<int32_t> args = {}, int party = -1) {
        Message::Parameter words[Message::NUM_PARAMETERS] = {};
        words[0].setInt(waiter);
        words[1].setInt(code);
        for (std::size_t i = 0; i < args.size(); ++i)
            words[2 + i].setInt(args[i]);
        Message* m = new Message(Handle(), kind, sim.fw().tickCount, words, 0);
        // A party of -1 marks an order given on this machine; any other number makes it one that
        // came over the network from that party, which is held to stricter rules.
        m->party = party;
        s->getOwner()->receiveMessage(m);
        return m;
    }
    static int32_t f(float v) { return FloatBits::signedOf(v); }
    std::vector<int32_t> point(float x, float y, float z) { return {f(x), f(y), f(z)}; }
    std::vector<int32_t> handle(Entity* e) { return {e->getHandle().getIndex(), e->getHandle().getId()}; }
    // The order of steps matters: think() reads the messages, which are then cleared so that no
    // order is taken twice, and advance() makes the events raised by think() ready for done(). The
    // tick count goes up last, so messages sent next carry the new number.
    void tick(S* s) {
        s->think();
        s->getOwner()->clearMessages();
        sim.fw().messenger->advance();
        ++sim.fw().tickCount;
    }
    // The OrderDone events raised in the tick just run.
    std::vector<Done> done() {
        std::vector<Done> out;
        Messenger* m = sim.fw().messenger;
        const int n = m->pollEvent(S::EVENT_ORDER_DONE);
        for (int i = 0; i < n; ++i) {
            const Message* e = m->getEventCollection()[i];
            // The words are copied out because the collected events are cleared right after the
            // loop.
            out.push_back({e->parameters[0].getInt(), e->parameters[1].getInt(), e->parameters[2].getInt()});
        }
        m->clearResultEvents();
        return out;
    }
    TestWorld testWorld;
};

// ---- switching ----

TEST_F(ShipOrdersTest, SwitchingFollowsTheActionsFlags) {
    S* s = ship();
    EXPECT_EQ(s->getNumQueuedOrders(), 0);
    // An idle ship still has a front entry to read; its code of -1 is what the tests below take as
    // no order.
    EXPECT_EQ(s->getQueuedOrder(0)->code, -1);
    EXPECT_EQ(SavedBehaviour(s).stance(), S::GUARD_POINT) << "the default stance";
    EXPECT_TRUE(s->getQueuedOrder(0)->issuer.isDummy()) << "an entry starts with the null handle";
    EXPECT_TRUE(s->isActionRunning(S::MAINTENANCE));
    EXPECT_TRUE(s->action(S::MAINTENANCE).sticky);
    EXPECT_TRUE(s->isActionRunning(S::GUARD_POINT));

    s->switchOn(S::MOVING, false);
    // Starting marks an action that is switched on but has not run yet. The first tick clears it,
    // and switching on a running action sets it again without passing through stopping.
    EXPECT_TRUE(s->action(S::MOVING).active && s->action(S::MOVING).starting);
    tick(s); // its first run
    ASSERT_TRUE(s->action(S::MOVING).active && !s->action(S::MOVING).starting);
    s->switchOn(S::MOVING, false); // a restart
    EXPECT_TRUE(s->action(S::MOVING).starting && !s->action(S::MOVING).stopping);

    EXPECT_FALSE(s->switchOff(S::MAINTENANCE, false)) << "sticky without force";
    S* station = ship(0, Ship::STATION); // a station cannot move
    ASSERT_FALSE(station->action(S::HALTING).enabled);
    station->switchOn(S::HALTING, false);
    EXPECT_FALSE(station->action(S::HALTING).active) << "disabled";
    // Force overrides stickiness but gives a disabled action nothing to switch off, so the answer
    // is still false.
    EXPECT_FALSE(station->switchOff(S::HALTING, true));
    S* piloted = ship();
    // CHASE belongs to the PILOT subsystem, so suspending that raises its count to 1, and an
    // action with a count above zero cannot be switched on.
    piloted->suspendSubsystems(S::PILOT);
    ASSERT_EQ(piloted->action(S::CHASE).suspendCount, 1);
    piloted->switchOn(S::CHASE, false);
    EXPECT_FALSE(piloted->action(S::CHASE).active) << "suspended";

    // The second argument makes the action sticky. That is why the switchOver below neither ends
    // LAUNCH nor starts STOP, while the same call from MOVING, which is not sticky, does both.
    s->switchOn(S::LAUNCH, true);
    s->switchOver(S::LAUNCH, S::STOP);
    EXPECT_TRUE(s->action(S::LAUNCH).active);
    EXPECT_FALSE(s->action(S::STOP).active) << "a sticky action is not switched over";
    s->switchOver(S::MOVING, S::STOP);
    EXPECT_FALSE(s->action(S::MOVING).active);
    EXPECT_TRUE(s->action(S::STOP).active);

    // Without force the sticky LAUNCH and MAINTENANCE survive; with 1 they go as well.
    s->stopActions(0);
    EXPECT_TRUE(s->action(S::LAUNCH).active && s->action(S::MAINTENANCE).active);
    EXPECT_FALSE(s->action(S::STOP).active || s->action(S::GUARD_POINT).active);
    s->stopActions(1);
    for (int id = 0; id < S::NUM_ACTIONS; ++id) {
        EXPECT_FALSE(s->action(id).active) << id;
        // A forced stop marks the whole table as stopping, including actions that were not
        // running.
        EXPECT_TRUE(s->action(id).stopping) << id;
    }
    EXPECT_FALSE(s->isActionRunning(53));
    // The trailing space is part of the stored name.
    EXPECT_STREQ(S::actionTable[0].name, "maintenance ");
    EXPECT_EQ(S::actionTable[52].categories, int(CAT_MOVEMENT));
}

TEST_F(ShipOrdersTest, DefaultStanceNames) {
    // An unknown name falls back to 18, the same stance as holdPosition, while holdFire gives -1,
    // no stance at all.
    const struct {
        const char* name;
        int stance;
    } cases[] = {
        {"holdPosition", 18}, {"guardLocation", 21}, {"fireAtWill", 11}, {"holdFire", -1}, {"x", 18}};
    for (const auto& c : cases)
        EXPECT_EQ(S::stanceOfName(c.name), c.stance) << c.name;
}

// ---- reception ----

TEST_F(ShipOrdersTest, TwoStackedOrdersInOneTickStartTheFirstAndQueueTheSecond) {
    S* s = ship();
    order(s, S::MSG_QUEUE_ORDER, 5, 5, point(1, 2, 3));
    order(s, S::MSG_QUEUE_ORDER, 6, 5, point(4, 5, 6));
    tick(s);
    ASSERT_EQ(s->getNumQueuedOrders(), 2);
    EXPECT_TRUE(s->isActionRunning(S::MOVING));
    float next[3];
    ASSERT_TRUE(s->getNextMovePoint(next));
    const float first = SavedBehaviour(s).destination(0);
    // Which of the two orders starts first is left open. What counts is that the running one and
    // the waiting one differ: flying to x = 1 with 4 waiting, or to 4 with 1 waiting.
    EXPECT_TRUE((first == 1.0f && next[0] == 4.0f) || (first == 4.0f && next[0] == 1.0f));
    // The code of the running order is also published on the ship itself.
    EXPECT_EQ(s->getOwner() ? Ship::of(s->getOwner())->publishedOrder.code : 0, 5);

    // A plain order interrupts both: each waiting one is reported, and a
    // Stop given at rest ends in the tick it starts.
    order(s, S::MSG_ORDER, 7, 1);
    tick(s);
    const std::vector<Done> d = done();
    // Two interrupted moves and the Stop that replaced them. The reports of the interrupted orders
    // come first, so the Stop is at index 2.
    ASSERT_EQ(d.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(d[std::size_t(i)].code, 5);
        EXPECT_EQ(d[std::size_t(i)].status, int(S::INTERRUPTED));
    }
    EXPECT_EQ(d[2].code, 1);
    EXPECT_EQ(d[2].status, int(S::SUCCESS));
    EXPECT_EQ(s->getQueuedOrder(0)->code, -1);
    EXPECT_FALSE(s->getNextMovePoint(next));
}

TEST_F(ShipOrdersTest, AStationFailsAMoveAtOnceAndKeepsItsOrder) {
    S* s = ship(0, Ship::STATION);
    // A station takes another default stance than a fighter, which starts with GUARD_POINT.
    EXPECT_EQ(SavedBehaviour(s).stance(), int(S::FIRE_AT_WILL));
    EXPECT_FALSE(s->action(S::MOVING).enabled);
    EXPECT_FALSE(s->action(S::HALTING).enabled);
    EXPECT_TRUE(s->action(S::MOVE_TO_ENTITY).enabled);
    order(s, S::MSG_ORDER, -1, 5, point(1, 2, 3));
    tick(s);
    const std::vector<Done> d = done();
    ASSERT_EQ(d.size(), 1u) << "settled at once: reported whatever the waiter";
    EXPECT_EQ(d[0].status, int(S::FAILED));
    EXPECT_EQ(s->getQueuedOrder(0)->code, -1);
}

TEST_F(ShipOrdersTest, BerserkShipsObeyOnlyTheirFewOrders) {
    S* s = ship();
    order(s, S::MSG_ORDER, -1, 43);
    tick(s);
    EXPECT_EQ(SavedBehaviour(s).orderMode(), 1);
    EXPECT_TRUE(s->action(S::BERSERK).active);
    match->activePlayer = 0;
    // The id of the newest announcement serves as a marker: it changes when a new one comes in and
    // stays when none does.
    const int before = match->announcements[0].id;
    order(s, S::MSG_ORDER, 3, 0, handle(s->getOwner()));
    tick(s);
    EXPECT_EQ(s->getQueuedOrder(0)->code, 43) << "refused";
    EXPECT_NE(match->announcements[0].id, before) << "the owner is told";
    const int told = match->announcements[0].id;
    // The same refusal again, but the player at this machine is now 1 and the ship belongs to 0,
    // so no announcement may appear.
    match->activePlayer = 1;
    order(s, S::MSG_ORDER, 3, 0, handle(s->getOwner()));
    tick(s);
    EXPECT_EQ(match->announcements[0].id, told) << "only the owner is told";
    // Order 44 is one of those a berserk ship still obeys; it brings back order mode 0 and ends
    // the action.
    order(s, S::MSG_ORDER, 4, 44);
    tick(s);
    EXPECT_EQ(SavedBehaviour(s).orderMode(), 0);
    EXPECT_FALSE(s->action(S::BERSERK).active);
}

TEST_F(ShipOrdersTest, SuspensionsCountAndActivateUndoesOneAtATime) {
    S* s = ship();
    s->switchOn(S::ATTACK, false);
    // Order 34 takes a mask of subsystems to suspend; order 35 takes back one suspension and needs
    // no mask. The count of ATTACK goes 2, then 1, where switching on still fails, then 0, where
    // it works.
    order(s, S::MSG_ORDER, -1, 34, {S::SWAT});
    tick(s);
    order(s, S::MSG_ORDER, -1, 34, {S::SWAT});
    tick(s);
    EXPECT_EQ(s->action(S::ATTACK).suspendCount, 2);
    EXPECT_FALSE(s->action(S::ATTACK).active);
    // Counters are kept for each subsystem beside those of the actions: index 2 is SWAT, index 0
    // PILOT.
    EXPECT_EQ(SavedBehaviour(s).suspensions(2), 2);
    order(s, S::MSG_ORDER, -1, 35);
    tick(s);
    s->switchOn(S::ATTACK, false);
    EXPECT_FALSE(s->action(S::ATTACK).active) << "still suspended once";
    order(s, S::MSG_ORDER, -1, 35);
    tick(s);
    s->switchOn(S::ATTACK, false);
    EXPECT_TRUE(s->action(S::ATTACK).active);

    // With upgrades waiting no action is suspended; the counter still counts.
    Ship::of(s->getOwner())->queuedUpgrades = 1;
    s->switchOff(S::HALTING, true); // the guard stance's, not sticky
    s->suspendSubsystems(S::PILOT);
    EXPECT_EQ(s->action(S::MOVING).suspendCount, 0);
    EXPECT_EQ(SavedBehaviour(s).suspensions(0), 1);
    // HALTING was switched off just above, so it is the suspension itself that leaves it sticky
    // when upgrades are waiting.
    EXPECT_TRUE(s->action(S::HALTING).sticky);
}

TEST_F(ShipOrdersTest, InstantOrdersRunBesideTheQueue) {
    S* s = ship();
    // The first argument of order 16 below is 0, the weapon block made valid here; the point
    // follows it.
    Ship::of(s->getOwner())->weaponBlocks.edit(0).valid = true;
    order(s, S::MSG_ORDER, -1, 5, point(9, 0, 0));
    tick(s);
    std::vector<int32_t> words = {0};
    for (int32_t w : point(1, 1, 1))
        words.push_back(w);
    order(s, S::MSG_ORDER, 2, 16, words);
    tick(s);
    // An instant order has an entry of its own outside the queue. While it is current, index 0
    // shows that entry and index 1 gives null, although the move still waits behind it.
    EXPECT_EQ(SavedBehaviour(s).current(), int(SavedBehaviour::INSTANT));
    EXPECT_EQ(s->getQueuedOrder(0)->code, 16);
    EXPECT_EQ(s->getQueuedOrder(1), nullptr);
    s->finishOrder(S::SUCCESS, true);
    EXPECT_EQ(s->getQueuedOrder(0)->code, 5) << "the move is current again";
}

TEST_F(ShipOrdersTest, AStackedInstantOrderLeavesTheMoveUnrestartedAndAnInterruptionReportsIt) {
    S* s = ship();
    Ship::of(s->getOwner())->weaponBlocks.edit(1).valid = true;
    order(s, S::MSG_ORDER, 6, 5, point(9, 0, 0));
    tick(s);
    // Sent with waiter -1, so its interruption below raises no event; the argument 1 is the weapon
    // block made valid above.
    order(s, S::MSG_ORDER, -1, 17, {1});
    tick(s);
    ASSERT_EQ(SavedBehaviour(s).current(), int(SavedBehaviour::INSTANT));
    order(s, S::MSG_ORDER, -1, 13, point(1, 1, 1)); // replaces both
    tick(s);
    const std::vector<Done> d = done();
    // Two orders are interrupted, the instant one and the move under it, but only the move had a
    // waiter.
    ASSERT_EQ(d.size(), 1u) << "the move's waiter hears of its end";
    EXPECT_EQ(d[0].code, 5);
    EXPECT_EQ(d[0].status, int(S::INTERRUPTED));
    EXPECT_EQ(s->getQueuedOrder(0)->code, 13);
}

TEST_F(ShipOrdersTest, AHeldOrderRunsOnceTheCreationEndsAndDropsWhatWasQueued) {
    S* s = ship();
    order(s, S::MSG_QUEUE_ORDER, 1, 22);
    order(s, S::MSG_QUEUE_ORDER, 2, 22);
    tick(s);
    ASSERT_EQ(s->getNumQueuedOrders(), 2);
    // The order a ship in creation holds, as its saved block has it.
    s = SavedBehaviour(s)
            .setEntryCode(SavedBehaviour::HELD, 13)
            .setEntryWaiter(SavedBehaviour::HELD, 3)
            .loadInto(s->getOwner());
    // Loading the changed block must keep both queued orders; the held one is not counted among
    // them.
    ASSERT_EQ(s->getNumQueuedOrders(), 2);
    // Ending the front order makes the held one current and throws out the second queued order.
    // The one entry left in the queue is the idle one with code -1.
    s->finishOrder(S::SUCCESS, true);
    EXPECT_EQ(SavedBehaviour(s).current(), int(SavedBehaviour::HELD));
    EXPECT_EQ(SavedBehaviour(s).queuedOrders(), 1u);
    EXPECT_EQ(SavedBehaviour(s).entryCode(SavedBehaviour::QUEUED), -1);
    EXPECT_EQ(s->getQueuedOrder(0)->code, 13);
    // Ending the held order empties its entry and hands control back to the queue, which has
    // nothing left but the idle entry.
    s->finishOrder(S::SUCCESS, true);
    EXPECT_EQ(SavedBehaviour(s).entryCode(SavedBehaviour::HELD), -1);
    EXPECT_EQ(SavedBehaviour(s).current(), int(SavedBehaviour::QUEUED));
    EXPECT_TRUE(s->isActionRunning(S::GUARD_POINT)) << "idle again: the stance";
    // The calls to finishOrder above were made outside a tick; their events can only be polled
    // after the advance() in this one.
    tick(s);
    const std::vector<Done> d = done();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].status, int(S::SUCCESS));
    EXPECT_EQ(d[1].status, int(S::INTERRUPTED)) << "the one behind the front";
    EXPECT_EQ(d[2].code, 13);
}

TEST_F(ShipOrdersTest, StartFollowsLifeStateAndCategory) {
    const struct {
        int category, lifeState, technology;
        bool dead;
        int running;
        bool maintenance;
    } cases[] = {
        {Ship::FIGHTER, Ship::COMPLETE, Ship::ORGANID, false, S::GUARD_POINT, true},
        {Ship::FIGHTER, Ship::COMPLETE, Ship::ICE, false, S::ICE_HEAL, true},
        {Ship::FIGHTER, Ship::COMPLETE, Ship::ORGANID, true, S::DEAD, false},
        {Ship::FIGHTER, Ship::BEING_CREATED, Ship::ORGANID, false, S::CREATING, false},
        {Ship::FIGHTER, Ship::GROWING, Ship::ORGANID, false, S::EMBRYO, false},
        {Ship::MOTHERSHIP, Ship::COMPLETE, Ship::METAL, false, S::COLLECT_ENERGY, true},
        {Ship::LABORATORY, Ship::COMPLETE, Ship::ORGANID, false, S::FLIGHT_CONTROL, true},
        {Ship::STATION, Ship::COMPLETE, Ship::ORGANID, false, S::FIRE_AT_WILL, true},
    };
    // Each ship is started twice: once inside ship(), then again with the case's fields in place.
    // The second start has to undo the first where they differ, as with the dead ship, which must
    // no longer run MAINTENANCE.
    for (const auto& c : cases) {
        S* s = ship(0, c.category);
        Ship* sh = Ship::of(s->getOwner());
        sh->lifeState = c.lifeState;
        sh->technology = c.technology;
        sh->isDead = c.dead;
        s->start();
        EXPECT_TRUE(s->isActionRunning(c.running)) << c.category << " " << c.lifeState;
        EXPECT_EQ(s->isActionRunning(S::MAINTENANCE), c.maintenance) << c.category << " " << c.lifeState;
        // A mothership has flight control running under the same rule as a laboratory, although
        // its row checks COLLECT_ENERGY: sticky, and out of reach of suspensions.
        if (c.running == S::FLIGHT_CONTROL || c.category == Ship::MOTHERSHIP) {
            EXPECT_TRUE(s->action(S::FLIGHT_CONTROL).sticky);
            EXPECT_FALSE(s->action(S::FLIGHT_CONTROL).suspendable);
        }
    }
}

TEST_F(ShipOrdersTest, PlayingDeadSuspendsAllButLifeSupport) {
    S* s = ship();
    // A move with a waiter is running first, so that playing dead has an order to interrupt.
    order(s, S::MSG_ORDER, 4, 5, point(3, 0, 0));
    tick(s);
    order(s, S::MSG_ORDER, 5, 32);
    tick(s);
    Ship* sh = Ship::of(s->getOwner());
    EXPECT_TRUE(sh->playingDead);
    EXPECT_FALSE(sh->invasion.invadable);
    EXPECT_EQ(sh->invulnerabilityCount, 1);
    EXPECT_TRUE(s->isActionRunning(S::LIFE_SUPPORT));
    EXPECT_TRUE(s->action(S::LIFE_SUPPORT).sticky);
    EXPECT_TRUE(s->isActionRunning(S::PLAY_DEAD));
    EXPECT_FALSE(s->action(S::MAINTENANCE).active) << "every action was stopped";
    EXPECT_EQ(s->action(S::MOVING).suspendCount, 1);
    // The same order mode that the berserk order sets.
    EXPECT_EQ(SavedBehaviour(s).orderMode(), 1);
    const SavedBehaviour saved(s);
    for (int c = 0; c < S::NUM_SUBSYSTEMS; ++c)
        EXPECT_EQ(saved.suspensions(c), 1) << c;
    const std::vector<Done> d = done();
    // The interrupted move is reported before the order that replaced it, which succeeds in the
    // tick it starts.
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].code, 5);
    EXPECT_EQ(d[0].status, int(S::INTERRUPTED));
    EXPECT_EQ(d[1].code, 32);
    EXPECT_EQ(d[1].status, int(S::SUCCESS));
}

TEST_F(ShipOrdersTest, CloningPaysAndGrowsTheCloneFromTheParentsGenes) {
    match->players[0].state = Player::HUMAN;
    Player& p = match->players[0];
    p.bloodAmount = 1000.0f;
    p.maintenanceLimit = 100;
    S* s = ship();
    Ship* sh = Ship::of(s->getOwner());
    sh->baseValue = 300;
    sh->maintenance = 10;
    sh->gestationTime = 12.0f;
    // Gives the parent a gene, so that comparing the gene counts of clone and parent below has
    // something to find.
    sh->genes->addGene(new Gene(ATTRIBUTE_WEAPON, Attribute::getWeaponIndex("laser"), 1));

    // The ship's maintenance is 10 and the limit 5, so the clone does not fit although there is
    // blood enough. A refused order must take no blood.
    p.maintenanceLimit = 5; // no room
    // The argument names the payer; with -1 the price is taken from player 0, who owns the ship.
    order(s, S::MSG_ORDER, -1, 25, {-1});
    tick(s);
    EXPECT_FALSE(sh->cloning);
    EXPECT_FLOAT_EQ(p.bloodAmount, 1000.0f);
    p.maintenanceLimit = 100;
    p.bloodAmount = 100.0f; // too little blood
    order(s, S::MSG_ORDER, -1, 25, {-1});
    tick(s);
    EXPECT_FALSE(sh->cloning);
    EXPECT_FLOAT_EQ(p.bloodAmount, 100.0f);

    p.bloodAmount = 1000.0f;
    order(s, S::MSG_ORDER, -1, 25, {-1});
    tick(s);
    ASSERT_TRUE(sh->cloning);
    EXPECT_FALSE(sh->mayClone);
    EXPECT_FLOAT_EQ(p.bloodAmount, 1000.0f - float(sh->clonePrice));
    Handle h = SavedBehaviour(s).clone();
    Entity* clone = testWorld.world->getEntity(h);
    ASSERT_NE(clone, nullptr);
    Ship* c = Ship::of(clone);
    EXPECT_EQ(clone->getPlayer(), 0);
    EXPECT_EQ(c->parent, s->getOwner()->getHandle());
    EXPECT_EQ(c->lifeState, int(Ship::GROWING));
    EXPECT_FLOAT_EQ(c->hitPoints, 100.0f);
    EXPECT_EQ(c->genes->getSize(), sh->genes->getSize());
    // The timer starts at the gestation time of 12 and the order's own tick already takes off its
    // 0.5, leaving 11.5.
    EXPECT_FLOAT_EQ(sh->cloneTimer, 12.0f - 0.5f) << "the gestation counts from the tick of the order";
    order(s, S::MSG_ORDER, -1, 25, {-1}); // already cloning
    tick(s);
    // The same handle as before: the second order has not replaced the clone that is growing.
    EXPECT_EQ(SavedBehaviour(s).clone(), h);

    // Over the network the payer is the sender's own party or none.
    S* other = ship();
    Ship::of(other->getOwner())
        ->genes->addGene(new Gene(ATTRIBUTE_WEAPON, Attribute::getWeaponIndex("laser"), 1));
    // Player 3 gets blood and room enough, so that neither can be the reason for the refusal.
    match->players[3].state = Player::HUMAN;
    match->players[3].bloodAmount = 1000.0f;
    match->players[3].maintenanceLimit = 100;
    // The order comes from party 0 but names player 3 as the payer.
    order(other, S::MSG_ORDER, -1, 25, {3}, 0);
    tick(other);
    EXPECT_FALSE(Ship::of(other->getOwner())->cloning);
    EXPECT_FLOAT_EQ(match->players[3].bloodAmount, 1000.0f);
}

TEST_F(ShipOrdersTest, TheSameOrdersTwiceGiveTheSameShipsEveryTick) {
    auto run = [&]() {
        // Seeded at the start of each run, so both runs draw the same numbers.
        sim.fw().random->setSeed(5);
        S* a = ship();
        S* b = ship();
        std::vector<std::string> seen;
        for (int t = 0; t < 12; ++t) {
            if (t == 1)
                order(a, S::MSG_ORDER, 1, 12, handle(b->getOwner()));
            if (t == 3)
                order(b, S::MSG_QUEUE_ORDER, -1, 5, point(1, 2, 3));
            if (t == 5)
                order(a, S::MSG_QUEUE_ORDER, 2, 34, {S::SWAT | S::PILOT});
            if (t == 7)
                order(b, S::MSG_ORDER, -1, 43);
            // Both ships think before either list is cleared, and in the same order every time,
            // since they share one random generator.
            for (S* s : {a, b}) {
                s->think();
                std::string row;
                for (int id = 0; id < S::NUM_ACTIONS; ++id)
                    row += char('0' + s->action(id).active + 2 * s->action(id).suspendCount);
                char text[96];
                const SavedBehaviour saved(s);
                // One digit for each action comes first: 1 is active, 2 is inactive and suspended
                // once. The %a format prints floats exactly, so even a difference in the last bit
                // makes the rows unequal.
                std::snprintf(text, sizeof text, " %d %d %a %a %a", s->getQueuedOrder(0)->code,
                              saved.orderMode(), saved.guardOffset(0), saved.guardOffset(2),
                              saved.destination(0));
                seen.push_back(row + text);
            }
            a->getOwner()->clearMessages();
            b->getOwner()->clearMessages();
            sim.fw().messenger->advance();
            ++sim.fw().tickCount;
        }
        return seen;
    };
    const int start = sim.fw().tickCount;
    const std::vector<std::string> first = run();
    // The count is set back because orders are stamped with it. The second run works with new
    // ships, which is why the rows hold no handles.
    sim.fw().tickCount = start;
    EXPECT_EQ(run(), first);
}

TEST_F(ShipOrdersTest, ADockedShipStartsInItsCarriersFreeSlot) {
    S* carrier = ship(0, Ship::MOTHERSHIP);
    Ship* c = Ship::of(carrier->getOwner());
    c->numDockingTags = 2;
    c->dockingTags[0].kind = DockingTag::WAYPOINT;
    c->dockingTags[0].nextIn = 1; // linked: not free
    c->dockingTags[1].kind = DockingTag::WAYPOINT;
    S* s = ship();
    Ship* sh = Ship::of(s->getOwner());
    sh->docking.docked = true;
    // The carrier is recorded by its id alone; start() has to find the entity again from that
    // number.
    sh->docking.dockedIn = carrier->getOwner()->getHandle().getId();
    s->start();
    EXPECT_EQ(sh->docking.state, 1);
    EXPECT_EQ(SavedBehaviour(s).carrierSlot().index, 1);
    // Docked, the script holds no flight model object, while the ship's own field still reads 1.
    EXPECT_EQ(insideOf(s).flightModel, nullptr);
    EXPECT_EQ(sh->flightModel, 1);
    EXPECT_FALSE(s->getOwner()->isDrawable());
    // The link is kept on both sides: the ship knows its slot's index and the slot knows the ship
    // as occupant. Whoever changes one has to change the other.
    EXPECT_EQ(c->dockingTags[1].occupant, s->getOwner()->getHandle());
    EXPECT_FALSE(s->isActionRunning(S::GUARD_POINT)) << "a docked ship takes no stance";

    // A carrier that is gone: the ship starts free.
    S* free = ship();
    Ship::of(free->getOwner())->docking.docked = true;
    // An id that belongs to no entity here.
    Ship::of(free->getOwner())->docking.dockedIn = 99999;
    free->start();
    EXPECT_EQ(SavedBehaviour(free).carrierSlot().index, -1);
    EXPECT_TRUE(free->getOwner()->isDrawable());
}

TEST_F(ShipOrdersTest, ALaboratorySwitchesOffThePartsOfUpgradesNotMade) {
    S* s = ship(0, Ship::LABORATORY);
    Ship* sh = Ship::of(s->getOwner());
    sh->numDockingTags = 3;
    sh->dockingTags[0].activatesOn = DockingTag::GARAGE;
    sh->dockingTags[1].activatesOn = DockingTag::STORAGE;
    // Only the harvest upgrade is made. The GARAGE part goes off, the STORAGE part stays on, and
    // the third tag, which names no upgrade, is left active.
    sh->upgradeFlags = Ship::UPGRADE_LAB_HARVEST;
    s->start();
    EXPECT_FALSE(sh->dockingTags[0].active);
    EXPECT_TRUE(sh->dockingTags[1].active);
    EXPECT_TRUE(sh->dockingTags[2].active);
    const SavedBehaviour saved(s);
    EXPECT_FLOAT_EQ(saved.upgradePrice(0), 0.0f) << "no medium production on a laboratory";
    EXPECT_FLOAT_EQ(saved.upgradePrice(1), 1000.0f);
    EXPECT_FLOAT_EQ(saved.upgradePrice(2), 1000.0f);
}

TEST_F(ShipOrdersTest, CarvingStartsAtAFreeSolidOrAStoneShipInCreation) {
    EntityParams p;
    p.type = 512;
    p.acceptsMessages = true;
    p.specificClass = "Solid";
    // a solid without a definition is one restored from a state
    File state;
    SpecificParams kind;
    kind.stateFile = &state;
    Entity* rock = testWorld.world->createEntity(&p, &kind);
    ASSERT_NE(Solid::of(rock), nullptr);
    S* s = ship();
    S* foreign = ship(2);
    // Sends one carve order, runs the tick and gives back its reports. An empty result means that
    // the order is still running.
    auto carve = [&](Entity* target) {
        // The first 64 words are a name buffer, here "ship" with its end mark, padded with zeros.
        // The target's index and id therefore sit at words 64 and 65, followed by one last word.
        std::vector<int32_t> words(64, 0);
        std::memcpy(words.data(), "ship", 5);
        for (int32_t w : handle(target))
            words.push_back(w);
        words.push_back(0);
        order(s, S::MSG_ORDER, 1, 31, words);
        tick(s);
        return done();
    };
    // The rock already has a carver, a ship of party 2, while the ordered ship is of party 0.
    Solid::of(rock)->carvingShip = foreign->getOwner()->getHandle();
    std::vector<Done> d = carve(rock);
    ASSERT_EQ(d.size(), 1u) << "used by another party";
    EXPECT_EQ(s->getQueuedOrder(0)->code, -1);

    // The foreign ship now serves as the target. It still belongs to party 2; being stone and in
    // creation is enough for the carving to start.
    Ship* stone = Ship::of(foreign->getOwner());
    stone->lifeState = Ship::BEING_CREATED;
    stone->technology = Ship::STONE;
    d = carve(foreign->getOwner());
    EXPECT_TRUE(d.empty());
    EXPECT_EQ(SavedBehaviour(s).carveMode(), 1);
    EXPECT_TRUE(s->isActionRunning(S::PRODUCE_SHIP_FROM_TARGET));
}

TEST_F(ShipOrdersTest, ReceptionRowsOfTheNormalMode) {
    S* other = ship(0);
    const std::vector<int32_t> none = {-1, -1};
    const std::vector<int32_t> them = handle(other->getOwner());
    // What a fresh ship does with one order of a waiter: the order then
    // current, the statuses reported and an action then running (-1 none).
    const struct {
        const char* what;
        int code;
        std::vector<int32_t> args;
        int current;
        // Statuses as plain numbers, 0 being SUCCESS, as for a Stop at rest. An empty list with a
        // current code of -1, as for abort production, is an order that ended without a report.
        std::vector<int> reports;
        int running;
    } rows[] = {
        {"attack", 0, them, 0, {}, S::ATTACK},
        {"attack nothing", 0, none, -1, {0}, -1},
        {"stop at rest", 1, {}, -1, {0}, -1},
        {"move to itself", 3, {}, -1, {1}, -1},
        {"guard location", 13, point(5, 0, 5), 13, {}, S::GUARD_POINT},
        {"hold position", 22, {}, 22, {}, S::HOLD_POSITION},
        {"harvest no ship", 19, none, -1, {0}, -1},
        {"store without blood", 20, {}, -1, {0}, -1},
        {"heal", 21, {1}, -1, {0}, -1},
        {"hold fire", 23, {1}, -1, {0}, -1},
        {"create unit refused", 24, std::vector<int32_t>(64, 0), -1, {1}, -1},
        {"activate a missing weapon", 18, {3, 1}, -1, {1}, -1},
        {"fire a missing special weapon", 17, {3}, -1, {0}, -1},
        {"abort production", 27, {}, -1, {}, -1},
        {"suspend", 34, {S::SWAT}, -1, {0}, -1},
        {"grant immunity", 48, {}, -1, {0}, -1},
        {"invade the uninvadable", 26, none, -1, {0}, -1},
        {"dock at nothing", 28, none, -1, {0}, -1},
        {"go to garage", 30, {}, -1, {}, -1},
        {"berserk", 43, {}, 43, {}, S::BERSERK},
    };
    for (const auto& r : rows) {
        // A new ship for each row, so that no row sees the state that another one left.
        S* s = ship(0);
        std::vector<int32_t> args = r.args;
        // The ship's own handle is not known before it is spawned, so the table leaves this row's
        // arguments empty.
        if (r.code == 3)
            args = handle(s->getOwner());
        order(s, S::MSG_ORDER, 7, r.code, args);
        tick(s);
        std::vector<int> statuses;
        for (const Done& d : done())
            statuses.push_back(d.status);
        EXPECT_EQ(s->getQueuedOrder(0)->code, r.current) << r.what;
        EXPECT_EQ(statuses, r.reports) << r.what;
        if (r.running >= 0) {
            EXPECT_TRUE(s->isActionRunning(r.running)) << r.what;
        }
    }
    S* s = ship(0);
    // Plain orders given in one tick do not cancel each other when each is settled at once: the
    // effects of all three are checked after a single tick.
    order(s, S::MSG_ORDER, -1, 23, {1});
    order(s, S::MSG_ORDER, -1, 27);
    order(s, S::MSG_ORDER, -1, 48);
    tick(s);
    Ship* sh = Ship::of(s->getOwner());
    EXPECT_TRUE(sh->holdFire);
    EXPECT_TRUE(sh->abortProduction);
    EXPECT_EQ(sh->invulnerabilityCount, 1);
    // Takes back the immunity of order 48: the count returns to 0 and the state to -1.
    order(s, S::MSG_ORDER, -1, 49);
    tick(s);
    EXPECT_EQ(sh->invulnerabilityCount, 0);
    EXPECT_EQ(sh->immunityState, -1);
    // With party -1 the change of owner is accepted; the same order sent by a network party is
    // refused, even by the ship's own one.
    order(s, S::MSG_ORDER, -1, 46, {3, 1}); // Obey from this machine
    tick(s);
    EXPECT_EQ(s->getOwner()->getPlayer(), 3);
    EXPECT_FALSE(sh->morphEnabled);
}

// ---- faults ----

TEST_F(ShipOrdersTest, NetworkOrdersOfOtherPartiesAndBrokenOrdersAreRefused) {
    S* s = ship(1);
    // An order from a foreign party is dropped without a word: the waiter gets no FAILED event,
    // unlike with the broken orders below.
    order(s, S::MSG_ORDER, 1, 5, point(1, 1, 1), 2); // another party's machine
    tick(s);
    EXPECT_EQ(s->getQueuedOrder(0)->code, -1);
    EXPECT_TRUE(done().empty());

    order(s, S::MSG_ORDER, -1, 46, {2, 0}, 1); // Obey over the network
    tick(s);
    EXPECT_EQ(s->getOwner()->getPlayer(), 1);

    // Division by zero gives infinity in IEEE floats, a coordinate that a move must turn down.
    const float inf = 1.0f / 0.0f;
    // Two codes outside the range, a point with an infinite coordinate, a weapon number of 60 that
    // is out of range, and a name buffer of 64 words without a zero byte to end it.
    const struct {
        int code;
        std::vector<int32_t> args;
    } broken[] = {
        {50, {}}, {-3, {}}, {5, point(inf, 0, 0)}, {18, {60, 1}}, {24, std::vector<int32_t>(64, 0x41414141)}};
    for (const auto& b : broken) {
        // Sent by the ship's own party, so that only the content can be the reason for the
        // failure.
        order(s, S::MSG_ORDER, 9, b.code, b.args, 1);
        tick(s);
        const std::vector<Done> d = done();
        ASSERT_EQ(d.size(), 1u) << b.code;
        EXPECT_EQ(d[0].status, int(S::FAILED)) << b.code;
        EXPECT_EQ(s->getQueuedOrder(0)->code, -1) << b.code;
    }
    order(s, S::MSG_ORDER, 9, 5, point(1, 1, 1), 1); // its own party: taken
    tick(s);
    EXPECT_EQ(s->getQueuedOrder(0)->code, 5);
}

TEST_F(ShipOrdersTest, FollowingNothingOrItselfEnds) {
    S* s = ship();
    order(s, S::MSG_ORDER, 4, 10, handle(s->getOwner()));
    tick(s);
    std::vector<Done> d = done();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].status, int(S::FAILED));
    EXPECT_EQ(s->getQueuedOrder(0)->code, -1);
    // A handle with which no entity here can be found; it fails just as following itself does.
    order(s, S::MSG_ORDER, 4, 10, {77, 12345});
    tick(s);
    d = done();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].status, int(S::FAILED));
}

TEST_F(ShipOrdersTest, GuardingDrawsItsOffsetXThenZ) {
    S* s = ship();
    S* other = ship();
    Random& r = *sim.fw().random;
    r.setSeed(99);
    // A second generator with the same seed foretells the draws. The order matters for replays: x
    // comes first, then z, and the height offset stays 0 without a draw.
    Random copy(99);
    const float x = copy.genFloat(-1.0f), z = copy.genFloat(-1.0f);
    order(s, S::MSG_ORDER, -1, 12, handle(other->getOwner()));
    tick(s);
    EXPECT_TRUE(s->isActionRunning(S::GUARD_ENTITY));
    // Exactly two floats may be drawn; a third would shift each later draw in the game.
    EXPECT_EQ(r.getUsageF(), 2);
    const SavedBehaviour saved(s);
    EXPECT_EQ(saved.guardOffset(1), 0.0f);
    // Only the sign is compared. A draw of -0.4 with an offset of -20 gives 8 and passes, an
    // offset of 20 gives -8 and fails; the small margin lets a product of zero through.
    EXPECT_GT(saved.guardOffset(0) * x, -1e-6f);
    EXPECT_GT(saved.guardOffset(2) * z, -1e-6f);
}

// ---- the tick ----

TEST_F(ShipOrdersTest, PauseCountFollowsUnitActivity) {
    S* s = ship();
    Messenger* m = sim.fw().messenger;
    // Events carry a whole message's words.
    int32_t off[Message::NUM_PARAMETERS] = {}, on[Message::NUM_PARAMETERS] = {};
    // A first word of 0 raises the pause count and 1 lowers it, so the two off events and one on
    // event below leave 1.
    on[0] = 1;
    m->injectEvent(S::EVENT_UNIT_ACTIVITY, off, sim.fw().tickCount);
    m->injectEvent(S::EVENT_UNIT_ACTIVITY, off, sim.fw().tickCount);
    m->injectEvent(S::EVENT_UNIT_ACTIVITY, on, sim.fw().tickCount);
    order(s, S::MSG_ORDER, -1, 5, point(1, 1, 1));
    tick(s);
    EXPECT_EQ(SavedBehaviour(s).pauseCount(), 1);
    EXPECT_EQ(s->getQueuedOrder(0)->code, -1) << "paused: the order is lost";
    // From a count of 1, two on events would lead to -1; the count stops at 0, so a surplus one
    // cannot cancel a later pause.
    m->injectEvent(S::EVENT_UNIT_ACTIVITY, on, sim.fw().tickCount);
    m->injectEvent(S::EVENT_UNIT_ACTIVITY, on, sim.fw().tickCount);
    tick(s);
    EXPECT_EQ(SavedBehaviour(s).pauseCount(), 0);
}

TEST_F(ShipOrdersTest, TagRequestsGoFirstAndArcadeMessagesLast) {
    S* s = ship();
    Entity* e = s->getOwner();
    // The list holds the newest first among one tick's messages.
    Message* b = order(s, 34, 0, 0);
    Message* a = order(s, 35, 0, 0);
    Message* first = order(s, 99, 0, 0);
    // Calls think() and not tick(), which would clear the very list that is looked at next.
    s->think();
    std::vector<int> types;
    for (Message* m = e->getMessages(); m; m = m->next)
        types.push_back(m->tag ? -m->type : m->type);
    // Before the tick the list reads 99, 35, 34. The 35 moves to the front, the 34 to the end, and
    // one tagged message of each type, shown as a negative number, stands between.
    const std::vector<int> want = {35, 99, -35, -34, 34};
    EXPECT_EQ(types, want);

    // An order and a tag request alone: the last message is not considered.
    S* t = ship();
    order(t, 35, 0, 0);
    order(t, 99, 0, 0);
    t->think();
    types.clear();
    for (Message* m = t->getOwner()->getMessages(); m; m = m->next)
        types.push_back(m->tag ? -m->type : m->type);
    // The 35 is the last message in the list, so it stays behind the 99 and no tagged one is
    // added.
    EXPECT_EQ(types, (std::vector<int>{99, 35}));
    (void)a;
    (void)b;
    (void)first;
}

TEST_F(ShipOrdersTest, ASavedShipGoesOnTickForTickAsTheUnsavedOne) {
    S* s = ship();
    order(s, S::MSG_QUEUE_ORDER, 3, 5, point(1, 2, 3));
    order(s, S::MSG_QUEUE_ORDER, 4, 13, point(7, 8, 9));
    tick(s);
    // Puts something into the saved block that a new ship would not have, so that the counts
    // compared below are not simply zero.
    s->suspendSubsystems(S::SWAT);
    char path[] = "/tmp/vx_shipscript_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // mkstemp opens the file it creates; only the name is wanted, as File opens it again by path.
    close(fd);
    {
        File out(path, File::WRITE, File::TEXT);
        ASSERT_TRUE(s->save(&out));
        // The closing line and one more after it show where the loader stops: it must take the
        // behaviour's own lines and leave this one to be read next.
        out.putLine("\t}");
        out.putLine("after");
    }
    File in(path, File::READ, File::TEXT);
    Entity* twin = testWorld.spawn("ship", 0);
    // Alive as the saved one: a ship of no hit points dies in its first tick.
    Ship::of(twin)->baseHitPoints = 200.0f;
    Ship::of(twin)->maxHitPoints = Ship::of(twin)->hitPoints = 300.0f;
    AIScriptParams p;
    p.entity = twin;
    p.stateFile = &in;
    S* loaded = static_cast<S*>(static_cast<AIScript*>(S::create(&p)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(in.getLine(), "\t}") << "the engine reads the closing line";
    // On a loaded script start() must keep the restored orders, counts and stance instead of
    // setting up a new ship.
    loaded->start();
    EXPECT_EQ(loaded->getNumQueuedOrders(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(loaded->getQueuedOrder(i)->code, s->getQueuedOrder(i)->code);
        EXPECT_EQ(loaded->getQueuedOrder(i)->waiterId, s->getQueuedOrder(i)->waiterId);
        EXPECT_EQ(0, std::memcmp(loaded->getQueuedOrder(i)->args, s->getQueuedOrder(i)->args,
                                 sizeof s->getQueuedOrder(i)->args));
    }
    EXPECT_EQ(SavedBehaviour(loaded).suspensions(2), 1);
    EXPECT_EQ(SavedBehaviour(loaded).stance(), SavedBehaviour(s).stance());
    for (int id = 0; id < S::NUM_ACTIONS; ++id) {
        EXPECT_EQ(loaded->action(id).active, s->action(id).active) << id;
        EXPECT_EQ(loaded->action(id).suspendCount, s->action(id).suspendCount) << id;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(SavedBehaviour(loaded).destination(i), SavedBehaviour(s).destination(i));
    // Both go on alike: the stacked order runs on after the first ends.
    for (int t = 0; t < 4; ++t) {
        // Both ships get the same calls in the same tick: at 1 the first order is ended and the
        // next one started, at 2 another one is queued. Any state left out of the save shows up as
        // a difference from here on.
        for (S* x : {s, loaded}) {
            if (t == 1)
                x->finishOrder(S::SUCCESS, true);
            if (t == 1)
                x->executeOrder(1);
            if (t == 2)
                order(x, S::MSG_QUEUE_ORDER, 9, 22);
            x->think();
            x->getOwner()->clearMessages();
        }
        // Raised once after both have run, so that the two think with the same tick number.
        ++sim.fw().tickCount;
        EXPECT_EQ(loaded->getNumQueuedOrders(), s->getNumQueuedOrders()) << t;
        EXPECT_EQ(loaded->getQueuedOrder(0)->code, s->getQueuedOrder(0)->code) << t;
        for (int id = 0; id < S::NUM_ACTIONS; ++id)
            EXPECT_EQ(loaded->action(id).active, s->action(id).active) << t << " " << id;
        const SavedBehaviour savedLoaded(loaded), savedShip(s);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(savedLoaded.destination(i), savedShip.destination(i)) << t;
    }
    // The script was made by a direct call to create() and not through setAiScript, so the test
    // deletes it.
    delete loaded;
    std::remove(path);

    // A block without our lines starts as a new ship.
    char empty[] = "/tmp/vx_shipscript_XXXXXX";
    const int fd2 = mkstemp(empty);
    ASSERT_GE(fd2, 0);
    ::write(fd2, "\t}\n", 3);
    close(fd2);
    // The file holds only the closing line. Loading must leave that line unread, as the getLine()
    // below expects.
    File in2(empty, File::READ, File::TEXT);
    p.stateFile = &in2;
    S* fresh = static_cast<S*>(static_cast<AIScript*>(S::create(&p)));
    fresh->start();
    EXPECT_TRUE(fresh->action(S::MAINTENANCE).active) << "started as a new ship";
    EXPECT_STREQ(in2.getLine(), "\t}");
    delete fresh;
    std::remove(empty);
}

TEST_F(ShipOrdersTest, ALoadedGhostLivesOutItsLifetime) {
    // A lifetime of 2 at 15 ticks a second makes 30 ticks. 20 run before the save, 9 more make 29
    // with the ghost still there, and the next one ends it. A count that began again at 0 after
    // loading would let it live 20 ticks too long.
    sim.fw().tickLength = 1.0f / 15.0f;
    Entity* e = testWorld.spawn("ship", 0);
    GhostScript g(e, nullptr);
    g.lifetime = 2.0f;
    for (int i = 0; i < 20; ++i)
        g.think();
    char path[] = "/tmp/vx_ghost_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        File out(path, File::WRITE, File::TEXT);
        ASSERT_TRUE(g.save(&out));
        out.putLine("\t}");
    }
    File in(path, File::READ, File::TEXT);
    // Both scripts act on the same entity, but the first one does not think again, so only the
    // loaded count goes on.
    GhostScript loaded(e, nullptr, &in);
    EXPECT_EQ(loaded.tickCount, 20);
    EXPECT_FLOAT_EQ(loaded.lifetime, 2.0f);
    for (int i = 0; i < 9; ++i)
        loaded.think();
    EXPECT_NE(e->getState(), Entity::DEAD);
    loaded.think();
    EXPECT_EQ(e->getState(), Entity::DEAD) << "removed on its 30th tick in all";
    std::remove(path);
}

} // namespace
