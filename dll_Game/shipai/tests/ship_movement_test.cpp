// Pursuit, braking and the movement orders carried to their end, flown in
// the collision regime.
#include "ShipCombatFixture.h"
#include "SavedBehaviour.h"
#include "foundation/FloatBits.h"

#include "world/Message.h"
#include "world/Messenger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using S = ShipScript;

// Adds to the combat fixture a way to send orders as messages and to measure speed and distance.
// The play area is set up in the constructor, before a test body places its first ship.
class ShipMovementTest : public ShipCombatTest {
protected:
    ShipMovementTest() { withPlayArea(); }

    // Word 0 is the waiter, fixed at 1 here, and word 1 the order code. Arguments start at word 2,
    // so args may hold at most NUM_PARAMETERS - 2 entries; words not given stay zero.
    void order(S* s, int code, std::vector<int32_t> args = {}) {
        Message::Parameter words[Message::NUM_PARAMETERS] = {};
        words[0].setInt(1);
        words[1].setInt(code);
        for (std::size_t i = 0; i < args.size(); ++i)
            words[2 + i].setInt(args[i]);
        of(s)->receiveMessage(new Message(Handle(), S::MSG_ORDER, sim.fw().tickCount, words, 0));
    }
    // Message words are integers, so a float argument travels as its bit pattern and not as a
    // rounded number.
    static int32_t f(float v) { return FloatBits::signedOf(v); }
    static std::vector<int32_t> handle(S* s) {
        return {of(s)->getHandle().getIndex(), of(s)->getHandle().getId()};
    }
    static float speed(S* s) {
        float v[3] = {};
        of(s)->getVelocity(v, TickPhysicsObject::NEXT);
        return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }
    static float gap(S* a, S* b) { return of(a)->distanceTo(of(b)); }
};

// Gives -1 both for a null front entry and for an idle ship, whose front entry itself carries the
// code -1.
int currentCode(S* s) {
    return s->getQueuedOrder(0) ? s->getQueuedOrder(0)->code : -1;
}

TEST_F(ShipMovementTest, HaltingBrakesBelowATenthAndChaseReachesItsBand) {
    const float at[3] = {0, 0, 0}, moving[3] = {0, 0, 60};
    S* s = unit(0, at, {}, moving);
    s->switchOn(S::HALTING, false);
    int ticks = 0;
    // The cap of 600 ticks turns a ship that never halts into a failed expectation instead of an
    // endless loop.
    while (!SavedBehaviour(s).halted() && ticks < 600) {
        tick();
        ++ticks;
    }
    EXPECT_TRUE(SavedBehaviour(s).halted());
    EXPECT_LT(speed(s), 0.1f);
    s->switchOff(S::HALTING, true);
    EXPECT_TRUE(SavedBehaviour(s).steerStopped());
    EXPECT_FALSE(SavedBehaviour(s).halted());

    const float there[3] = {400, 0, 0};
    S* t = unit(0, there);
    s->setTarget(of(t)->getHandle());
    // The band of 40 to 80 is written into the saved form of the queued entry and loaded back. The
    // calls below must go to the script that loadInto returns, hence the assignment to s.
    s = SavedBehaviour(s).setEntryBand(SavedBehaviour::QUEUED, 40.0f, 80.0f).loadInto(of(s));
    s->switchOn(S::CHASE, false);
    for (int i = 0; i < 1500 && SavedBehaviour(s).targetState() != 4; ++i)
        tick();
    EXPECT_EQ(SavedBehaviour(s).targetState(), 4);
    const float d = gap(s, t);
    EXPECT_GT(d, 30.0f);
    // The far limit is the band's 80 plus both avoidance radii and 60 of slack: with radii of 10
    // each, it would be 160.
    EXPECT_LT(d, 80.0f + of(s)->getAvoidanceRadius() + of(t)->getAvoidanceRadius() + 60.0f);
}

TEST_F(ShipMovementTest, MoveAndStopOrdersEnd) {
    const float at[3] = {0, 0, 0};
    S* s = unit(0, at);
    order(s, 5, {f(300), f(0), f(0)});
    // The order is only taken up by a tick. Without this one the code would still read -1 and the
    // loop below would end before it began.
    tick();
    EXPECT_EQ(currentCode(s), 5);
    int i = 0;
    for (; i < 1500 && currentCode(s) == 5; ++i) {
        tick();
    }
    EXPECT_EQ(currentCode(s), -1) << "the move ends at its point";
    float p[3];
    position(s, p);
    EXPECT_LT(std::fabs(p[0] - 300.0f), 80.0f) << "at its arrival spot";

    // A stop ends once the ship is halted; at rest in its first tick, the
    // exclusive one a tick later.
    order(s, 1);
    tick();
    for (int j = 0; j < 900 && currentCode(s) == 1; ++j)
        tick();
    EXPECT_EQ(currentCode(s), -1);
    EXPECT_LT(speed(s), 0.1f);
    order(s, 1);
    tick();
    EXPECT_EQ(currentCode(s), -1);
    order(s, 2);
    tick();
    EXPECT_EQ(currentCode(s), 2);
    tick();
    EXPECT_EQ(currentCode(s), -1);
}

TEST_F(ShipMovementTest, AFormationMoveFliesToItsPointNotTheOrigin) {
    const float at[3] = {200, 0, 200};
    S* s = unit(0, at);
    order(s, 7, {f(500), f(0), f(200)});
    tick();
    EXPECT_EQ(SavedBehaviour(s).formationPoint(0), 500.0f);
    EXPECT_EQ(SavedBehaviour(s).formationAnchor(2), 200.0f);
    for (int i = 0; i < 1500 && currentCode(s) == 7; ++i) {
        tick();
    }
    EXPECT_EQ(currentCode(s), -1);
    float p[3];
    position(s, p);
    // Only x and z count here, height is ignored: a miss of 3 in x and 4 in z is a distance of 5
    // and passes.
    EXPECT_LT(std::hypot(p[0] - 500.0f, p[2] - 200.0f), 9.0f);
}

TEST_F(ShipMovementTest, ATargetDyingEndsMoveToEntityAndFollow) {
    const float at[3] = {0, 0, 0}, there[3] = {300, 0, 0};
    for (int code : {3, 10}) {
        S* s = unit(0, at);
        S* t = unit(0, there);
        order(s, code, handle(t));
        tick(5);
        EXPECT_EQ(currentCode(s), code);
        EXPECT_TRUE(s->isActionRunning(S::CHASE));
        of(t)->setState(Entity::DEAD);
        tick(2);
        EXPECT_EQ(currentCode(s), -1) << code;
        // The next pass places a new ship at the same point, so this one is ended first.
        of(s)->setState(Entity::DEAD);
        tick();
    }
}

TEST_F(ShipMovementTest, AFastTargetDoesNotEndTheChase) {
    const float at[3] = {0, 0, 0}, there[3] = {60, 0, 0};
    S* s = unit(0, at);
    S* t = unit(0, there);
    order(s, 3, handle(t));
    tick();
    for (int i = 0; i < 60; ++i) {
        // the target keeps running off at speed
        if (Thrust_Heading* th = dynamic_cast<Thrust_Heading*>(of(t)->getPhysicsScript())) {
            // The point lies far out along x, away from the chaser that started at the origin, and
            // is set again in each tick.
            const MMath::MVector3 ahead(1000, 0, 0);
            th->setTargetPoint(&ahead);
            th->thrust(1.0f, nullptr);
        }
        tick();
        // Only ticks in which the chaser is in state 4 while the target still moves faster than 2
        // are checked; being in reach alone must not end the order.
        if (SavedBehaviour(s).targetState() == 4 && speed(t) > 2.0f) {
            EXPECT_EQ(currentCode(s), 3);
        }
    }
}

} // namespace
