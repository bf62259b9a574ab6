// Jump gates: definitions and instances both ways, the exit point, slots,
// passages, pauses from unit activity, effects once per target, orders.
#include "SceneryFixture.h"

#include "core/FiredWeaponEffect.h"
#include "entities/JumpGate.h"
#include "foundation/math/Quaternion.h"
#include "core/Ship.h"

#include <cmath>
#include <string>

namespace {

using namespace scenery;

// The lines of a prototype text that come before the gate's own ones; a test appends the flag,
// radius and effect lines to it.
const char* const HEADER = "16384\n1\n1.0\nno\n0\nJumpGate\nnone\nglobal gate\nnone none\n";

class JumpGateTest : public SceneryTest {
protected:
    // The effect indices belong to the class, not to a gate, and a definition read in one test
    // would show up in the next. They are therefore set to -1 both before and after each test.
    JumpGateTest() {
        for (int32_t& i : JumpGate::effectIndices)
            i = -1;
    }
    ~JumpGateTest() override {
        for (int32_t& i : JumpGate::effectIndices)
            i = -1;
    }
    // Spawns a gate from optional instance lines at an optional place. The result is null when the
    // spawn fails, so a test that could meet that has to check it.
    JumpGate* gate(const TextBuffer* in = nullptr, const float* at = nullptr) {
        Entity* e = spawn("jump_gate", in, at);
        return e ? JumpGate::of(e) : nullptr;
    }
    // Sends the event with one word, 1 for on and 0 for off. The gates do not see it at once, so a
    // test has to tick before looking at pauseCount.
    void unitActivity(bool on) {
        const int32_t words[1] = {on ? 1 : 0};
        messenger()->generateEvent(JumpGate::EVENT_UNIT_ACTIVITY, words, false);
    }
};

TEST_F(JumpGateTest, TheDefinitionSetsFlagsRadiusAndTheClassWideEffects) {
    // Getting the prototype is what reads the definition, and with it the class-wide effect
    // indices checked below.
    Entity* proto = world->getPrototype("jump_gate", false);
    ASSERT_NE(proto, nullptr);
    JumpGate* g = JumpGate::of(proto);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->flags, JumpGate::ENABLED | JumpGate::VISIBLE | JumpGate::DRAW_EFFECTS);
    EXPECT_EQ(g->catchRadius, 300);
    const char* const names[] = {"gate/enabled", "gate/disabled", "gate/jump_in", "gate/jump_from"};
    for (int e = 0; e < JumpGate::NUM_EFFECTS; ++e)
        EXPECT_EQ(JumpGate::effectIndices[e], effectIndex(names[e])) << names[e];
    // The comparison above would also pass with -1 on both sides, so one index is checked to be a
    // real one.
    EXPECT_GE(JumpGate::effectIndices[3], 0);

    // no effect lines leave the class-wide indices as they were
    Entity* plain =
        define("plain_gate", std::string(HEADER) +
                                 "Enabled 0\nVisible 1\nClickable 1\nDrawEffects 0\nCatchRadius 20\n"
                                 "EjectGate 1\n0\n");
    ASSERT_NE(plain, nullptr);
    JumpGate* p = JumpGate::of(plain);
    EXPECT_EQ(p->flags, JumpGate::VISIBLE | JumpGate::CLICKABLE | JumpGate::EJECT_GATE);
    // The prototype read first had set this index; a definition with an effect count of 0 must not
    // touch it.
    EXPECT_EQ(JumpGate::effectIndices[1], effectIndex("gate/disabled"));
    // The test disposes of the prototype that define returned, marking it dead before deleting it.
    plain->setState(Entity::DEAD);
    delete plain;

    // a wrong flag line gives no gate; an unknown effect key is skipped and
    // an unknown name is reported and leaves no effect
    authored::shown().clear();
    EXPECT_EQ(define("bad_gate", std::string(HEADER) + "Enabled 1\nVisble 1\n"), nullptr);
    EXPECT_TRUE(shownText("Error loading field: expected Visible, found Visble"));
    Entity* odd =
        define("odd_gate", std::string(HEADER) +
                               "Enabled 1\nVisible 1\nClickable 0\nDrawEffects 1\nCatchRadius 0\n"
                               "EjectGate 0\n2\neff_glow gate/enabled\nEFF_JUMPIN nothing_like_it\n");
    ASSERT_NE(odd, nullptr);
    // The index held gate/jump_in since the first definition. A known key with an unknown name
    // overwrites it with -1 and does not keep the old effect.
    EXPECT_EQ(JumpGate::effectIndices[JumpGate::EFF_JUMP_IN], -1);
    EXPECT_FALSE(authored::shown().empty()) << "the enumeration's message";
    odd->setState(Entity::DEAD);
    delete odd;
}

TEST_F(JumpGateTest, InstanceLinesBothWaysWithTheOptionalLines) {
    struct Case {
        TextBuffer in;
        int result;
        uint32_t flags;
        int radius;
    } cases[] = {
        {lines({"Enabled 0", "Visible 1", "Clickable 1", "DrawEffects 0", "CatchRadius 90", "EjectGate 1"}),
         -1, JumpGate::VISIBLE | JumpGate::CLICKABLE | JumpGate::EJECT_GATE, 90},
        {lines({"Enabled 1", "Visible 0", "Clickable 0", "DrawEffects 1", "CatchRadius 40"}), -1,
         JumpGate::ENABLED | JumpGate::DRAW_EFFECTS, 40},
        {lines({"Enabled 1", "Visible 1", "Clickable 0", "DrawEffects 1", "EjectGate 1"}), -1,
         JumpGate::ENABLED | JumpGate::VISIBLE | JumpGate::DRAW_EFFECTS | JumpGate::EJECT_GATE, 300},
        {lines({"Enabled 1", "Visible 1", "Clickable 1", "DrawEffects 1"}), -1,
         JumpGate::ENABLED | JumpGate::VISIBLE | JumpGate::CLICKABLE | JumpGate::DRAW_EFFECTS, 300},
        // each flag is stored as it is read
        {lines({"Enabled 0", "Visible 0", "Clickable 1", "Draw 1"}), 3,
         JumpGate::CLICKABLE | JumpGate::DRAW_EFFECTS, 300},
        {lines({"Enable 0", "Visible 0"}), 0, JumpGate::ENABLED | JumpGate::VISIBLE | JumpGate::DRAW_EFFECTS,
         300},
        {TextBuffer(), 0, JumpGate::ENABLED | JumpGate::VISIBLE | JumpGate::DRAW_EFFECTS, 300},
    };
    JumpGate* proto = JumpGate::of(world->getPrototype("jump_gate", false));
    for (Case& c : cases) {
        // A bare clone on the prototype's entity, without a spawn, so the test has to delete it
        // itself.
        JumpGate* g = static_cast<JumpGate*>(proto->clone(proto->getEntity()));
        EXPECT_EQ(g->initInstance(&c.in), c.result);
        EXPECT_EQ(g->flags, c.flags) << c.result;
        EXPECT_EQ(g->catchRadius, c.radius);
        if (c.result == -1) {
            TextBuffer out;
            g->formInstanceParams(&out);
            // All six lines are written, even for a gate whose own text left out the optional
            // ones.
            ASSERT_EQ(out.getNumLines(), 6);
            EXPECT_EQ(std::string(out.getLine(4)), "CatchRadius " + std::to_string(c.radius));
            JumpGate* again = static_cast<JumpGate*>(proto->clone(proto->getEntity()));
            // Wiped first, because a clone starts with the prototype's values and some of them
            // would match without being read.
            again->flags = 0;
            again->catchRadius = 0;
            EXPECT_EQ(again->initInstance(&out), -1);
            EXPECT_EQ(again->flags, c.flags);
            EXPECT_EQ(again->catchRadius, c.radius);
            delete again;
        }
        delete g;
    }
    // No buffer at all is accepted, unlike an empty one, which fails at its first line.
    EXPECT_EQ(proto->initInstance(nullptr), -1);
}

TEST_F(JumpGateTest, TheExitPointLiesAheadAndNearMeansWithin300OfIt) {
    const float at[3] = {100.0f, 0.0f, 50.0f};
    for (bool eject : {false, true}) {
        JumpGate* g = gate(nullptr, at);
        ASSERT_NE(g, nullptr);
        g->setEjectGate(eject);
        // A new gate has not worked out its exit point yet; the flag says so until an update has
        // run.
        EXPECT_TRUE(g->isExitPointStale());
        const float* p = g->getExitPoint();
        // An eject gate puts its exit point farther out, 600 instead of 250. An unturned gate
        // looks along z, so x stays 100 and z becomes 650 or 300.
        const float ahead = eject ? 600.0f : 250.0f;
        EXPECT_FLOAT_EQ(p[0], 100.0f);
        EXPECT_FLOAT_EQ(p[2], 50.0f + ahead);
        tick();
        EXPECT_FALSE(g->isExitPointStale());
        // The ship is moved sideways from the exit point, so d is its whole distance. 299 and 301
        // stand on either side of the limit, and 300 itself still counts as near.
        for (float d : {299.0f, 300.0f, 301.0f}) {
            const float there[3] = {100.0f + d, 0.0f, 50.0f + ahead};
            Entity* ship = spawn("dart", nullptr, there, 1.0f, 0);
            EXPECT_EQ(g->isShipNear(ship), d <= 300.0f) << d << (eject ? " eject" : "");
        }
        EXPECT_FALSE(g->isShipNear(nullptr));
    }
    // a turned gate looks along its own z axis
    const Quaternion half(std::cos(0.78539816f), 0.0f, std::sin(0.78539816f), 0.0f);
    Entity* turned =
        world->createEntity("jump_gate", -1, -1, at, &half, nullptr, nullptr, 1.0f, "", nullptr, nullptr);
    const float* p = JumpGate::of(turned)->getExitPoint();
    // The 250 now lie along x instead of z. The absolute value leaves open to which side the
    // quarter turn leads.
    EXPECT_NEAR(std::fabs(p[0] - 100.0f), 250.0f, 0.01f);
    EXPECT_NEAR(p[2], 50.0f, 0.01f);
}

TEST_F(JumpGateTest, SlotsPassagesAndTheJumpOnTheShip) {
    JumpGate* g = gate();
    Entity* a = spawn("dart", nullptr, nullptr, 1.0f, 0);
    Entity* b = spawn("dart", nullptr, nullptr, 1.0f, 0);
    const Handle ha = a->getHandle(), hb = b->getHandle();
    EXPECT_TRUE(g->isSlotFree(0));
    EXPECT_TRUE(g->occupySlot(0, ha));
    // Taking a slot does not push out the ship that holds it; the call reports failure and the
    // slot stays with the first ship.
    EXPECT_FALSE(g->occupySlot(0, hb)) << "a taken slot";
    EXPECT_EQ(g->passageSlots[0], ha);
    g->freeSlot(0, hb);
    EXPECT_EQ(g->passageSlots[0], ha) << "another ship's handle frees nothing";
    EXPECT_TRUE(g->occupySlot(1, hb));
    // Frees by ship instead of by slot number: a's slot 0 opens and b's slot 1 stays taken.
    g->freeSlots(ha);
    EXPECT_TRUE(g->isSlotFree(0));
    EXPECT_FALSE(g->isSlotFree(1));
    // No ship took slot 2, so an index can be refused without being occupied.
    EXPECT_FALSE(g->isSlotFree(2));
    // a dead ship loses its slot at the next update
    Ship::of(b)->isDead = true;
    // A dead ship is refused at once, while its slot is given back by the gate's next update.
    EXPECT_FALSE(g->canShipJump(b));
    tick();
    EXPECT_TRUE(g->isSlotFree(1));
    EXPECT_TRUE(g->canShipJump(a));
    EXPECT_FALSE(g->canShipJump(nullptr));
    // The gate's own entity is not a ship, so it may not jump either.
    EXPECT_FALSE(g->canShipJump(g->getEntity()));

    g->addPassedShip(ha);
    EXPECT_TRUE(g->hasShipPassed(ha));
    EXPECT_FALSE(g->hasShipPassed(hb));
    EXPECT_EQ(g->getPassedShips().getSize(), 1);

    Ship* s = Ship::of(a);
    // Set to a known start, since beginJump and cancelJump count up and down from whatever is
    // there.
    s->invulnerabilityCount = 0;
    // While a ship jumps it accepts no modifier marks, is not available and has one more reason to
    // be invulnerable. cancelJump undoes all three, with -1 as the value that accepts every mark.
    g->beginJump(a);
    EXPECT_EQ(s->modifierMarks.accepted, 0);
    EXPECT_FALSE(s->isAvailable);
    EXPECT_EQ(s->invulnerabilityCount, 1);
    g->cancelJump(a);
    EXPECT_EQ(s->modifierMarks.accepted, -1);
    EXPECT_TRUE(s->isAvailable);
    EXPECT_EQ(s->invulnerabilityCount, 0);
    g->cancelJump(a);
    EXPECT_EQ(s->invulnerabilityCount, 0) << "never below 0";
    // Both calls must simply return when there is no ship.
    g->beginJump(nullptr);
    g->cancelJump(nullptr);
}

TEST_F(JumpGateTest, UnitActivityPausesTheGate) {
    JumpGate* g = gate();
    // Off adds a pause and on takes one away, so off, off, on leaves 2 - 1 = 1. The order matters:
    // an on that came first would find nothing to take away.
    unitActivity(false);
    unitActivity(false);
    unitActivity(true);
    tick(); // the events are due the tick after
    EXPECT_FALSE(g->isExitPointStale());
    // Used as a marker: an update that runs would clear it, so if it stays set the gate did
    // nothing.
    g->exitPointStale = true;
    tick();
    EXPECT_EQ(g->pauseCount, 1);
    tick();
    EXPECT_TRUE(g->isExitPointStale()) << "a paused gate does nothing";
    unitActivity(true);
    // One more on than there are pauses. The count goes from 1 to 0 and the second on must leave
    // it there.
    unitActivity(true);
    // Two ticks, because the events are due in the second one.
    tick(2);
    EXPECT_EQ(g->pauseCount, 0) << "on with nothing paused stays at 0";
    EXPECT_FALSE(g->isExitPointStale());
}

TEST_F(JumpGateTest, EachEffectStartsOncePerTargetAndTheGateFreesItsRecords) {
    // Loaded before the count is taken, so that records used while reading the prototype cannot
    // upset the comparison.
    world->getPrototype("jump_gate", false);
    const int before = FiredWeaponEffect::recycler.getAlive();
    JumpGate* g = gate();
    Entity* ship = spawn("dart", nullptr, nullptr, 1.0f, 0);
    tick();
    EXPECT_EQ(g->enabledStarts, 1);
    EXPECT_EQ(g->effects[JumpGate::EFF_ENABLED].running.size(), 1u);
    tick(3);
    EXPECT_EQ(g->enabledStarts, 1) << "the enabled effect starts on the first enabled tick only";
    g->setEnabled(false);
    // Two ticks with the gate disabled and still one start, as with the enabled effect above.
    tick(2);
    EXPECT_EQ(g->disabledStarts, 1);
    EXPECT_EQ(g->effects[JumpGate::EFF_DISABLED].running.size(), 1u);
    const Handle h = ship->getHandle();
    g->startEffect(JumpGate::EFF_JUMP_IN, &h, -1, nullptr);
    // The second call finds a running record for the same handle and starts nothing.
    g->startEffect(JumpGate::EFF_JUMP_IN, &h, -1, nullptr);
    EXPECT_EQ(g->effects[JumpGate::EFF_JUMP_IN].running.size(), 1u) << "once for this target";
    // For a gate's records the mask holds the number of the effect, not a set of event bits.
    EXPECT_EQ(g->effects[JumpGate::EFF_JUMP_IN].running[0]->eventMask, int(JumpGate::EFF_JUMP_IN));
    g->startEffect(JumpGate::EFF_JUMP_IN, nullptr, -1, nullptr);
    EXPECT_EQ(g->effects[JumpGate::EFF_JUMP_IN].running.size(), 2u) << "and once for the gate";
    // One enabled, one disabled and two jump-in records. The enabled one is still held although
    // the gate was disabled since.
    EXPECT_EQ(FiredWeaponEffect::recycler.getAlive(), before + 4);
    // Fetched first, as the gate must not be used any more once its entity has died in the tick
    // below.
    Entity* e = g->getEntity();
    e->setState(Entity::DEAD);
    tick();
    EXPECT_EQ(FiredWeaponEffect::recycler.getAlive(), before) << "a gate gives its records back";
}

TEST_F(JumpGateTest, OrdersLeaveAsLocalMessagesForTheNextTick) {
    JumpGate* g = gate();
    Entity* ship = spawn("dart", nullptr, nullptr, 1.0f, 0);
    // Works out the exit point before the orders are sent, since the departure order carries its
    // coordinates.
    g->getExitPoint();
    g->sendDepartureOrder(ship, -1, false);
    // The last argument asks for a queued order, and the 7 comes back as parameters[0]. That lets
    // the loop below tell this order from the plain one.
    g->sendDepartureOrder(ship, 7, true);
    g->sendArrivalOrder(ship, -1, g->getEntity()->getHandle());
    int seen = 0;
    for (Message* m = ship->getMessages(); m; m = m->next) {
        EXPECT_EQ(m->tickNo, sim.fw().getTickCount() + 1);
        EXPECT_TRUE(m->sender.isDummy());
        // The gate's handle travels as two integers, in parameters 2 and 3, and is put together
        // again here.
        const Handle target(m->parameters[2].getInt(), m->parameters[3].getInt());
        EXPECT_EQ(target, g->getEntity()->getHandle());
        // The branch goes by the order's number and not by its place in the list, so the test does
        // not depend on the order of the messages.
        if (m->parameters[1].getInt() == JumpGate::ORDER_JUMP_FROM_GATE) {
            EXPECT_EQ(m->type,
                      m->parameters[0].getInt() == 7 ? JumpGate::MSG_QUEUE_ORDER : JumpGate::MSG_ORDER);
            EXPECT_FLOAT_EQ(m->parameters[6].getFloat(), g->exitPoint[2]);
            EXPECT_EQ(m->parameters[7].getInt(), 0);
        } else {
            EXPECT_EQ(m->parameters[1].getInt(), JumpGate::ORDER_MOVE_TO_ENTITY_EXCLUSIVE);
            EXPECT_EQ(m->type, JumpGate::MSG_ORDER);
            EXPECT_EQ(m->parameters[4].getInt(), 0);
        }
        ++seen;
    }
    // The checks sit inside the loop and would pass on an empty list; the count makes sure that
    // all three orders were there.
    EXPECT_EQ(seen, 3);
}

} // namespace
