// Docking flown in the collision regime: at an attachment point, into a
// bay, through a linked entrance, by the ship's own tags; the launch that
// comes before a move, a launch whose carrier dies, jump gates, a carrier
// holding still, and blood taken from a carcass and stored.
#include "ShipCombatFixture.h"

#include "entities/JumpGate.h"
#include "foundation/MSmartPtr.h"
#include "graphics/body/Bone.h"
#include "ships/AIRequest.h"
#include "ships/DNA.h"
#include "ships/Gene.h"
#include "strategist/Strategist.h"
#include "world/Message.h"
#include "world/Messenger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using S = ShipScript;

enum {
    DOCK_ORDER = 28,
    MOVE_ORDER = 5,
    LAUNCHING_ORDER = 45,
    JUMP_TO_GATE_ORDER = 8,
    JUMP_FROM_GATE_ORDER = 9
};

class ShipDockingTest : public ShipCombatTest {
protected:
    ShipDockingTest() {
        ObjectFactory::instance()->registerClass("Speed_Heading", "PhysicsScript", Speed_Heading::create);
        withPlayArea();
        for (int p = 0; p < 2; ++p)
            match->players[p].state = Player::HUMAN;
    }

    void order(S* s, int code, std::vector<int32_t> args = {}) {
        Message::Parameter words[Message::NUM_PARAMETERS] = {};
        words[0].setInt(-1);
        words[1].setInt(code);
        for (std::size_t i = 0; i < args.size(); ++i)
            words[2 + i].setInt(args[i]);
        of(s)->receiveMessage(new Message(Handle(), S::MSG_ORDER, sim.fw().tickCount, words, 0));
    }
    static int32_t f(float v) {
        int32_t b;
        std::memcpy(&b, &v, 4);
        return b;
    }
    static std::vector<int32_t> handle(Entity* e) {
        return {e->getHandle().getIndex(), e->getHandle().getId()};
    }
    static Tag* bodyTag(Entity* e, int i) { return e->getBody()->getBones()[0]->getTag(i); }
    // A carrier whose first body tag is one slot of that kind and place.
    S* carrier(const float* at, int category, int location, int kind = DockingTag::DOCKING) {
        S* c = unit(0, at);
        Ship* cs = shipOf(c);
        cs->category = category;
        cs->numDockingTags = 1;
        cs->dockingTags[0] = DockingTag();
        cs->dockingTags[0].tag = bodyTag(of(c), 0);
        cs->dockingTags[0].kind = kind;
        cs->dockingTags[0].location = location;
        cs->hasDockingPlaces = kind == DockingTag::DOCKING;
        cs->hasHarvestingPlaces = kind == DockingTag::HARVESTING;
        return c;
    }
    // Ticks until the condition holds; false after the limit.
    template <class F> bool until(F done, int limit = 3000) {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            tick();
        }
        return done();
    }
    int code(S* s) { return s->getQueuedOrder(0) ? s->getQueuedOrder(0)->code : -1; }
};

TEST_F(ShipDockingTest, AShipDocksAtAnAttachmentPointHiddenAndAttached) {
    const float at[3] = {0, 0, 0}, away[3] = {150, 0, 0};
    S* c = carrier(at, Ship::MOTHERSHIP, DockingTag::INNER);
    S* s = unit(0, away);
    Ship* sh = shipOf(s);
    order(s, DOCK_ORDER, handle(of(c)));
    ASSERT_TRUE(until([&] { return sh->dockState == 1; })) << "phase " << s->dockingPhase;
    EXPECT_TRUE(sh->docked);
    EXPECT_EQ(sh->flightModel, 1);
    EXPECT_EQ(s->flightModel, nullptr);
    EXPECT_FALSE(of(s)->isDrawable());
    EXPECT_FALSE(of(s)->isCollidable());
    EXPECT_EQ(s->dockingPhase, 5);
    EXPECT_TRUE(shipOf(c)->dockedShips.isMember(of(s)->getHandle())) << "request 18 reached the carrier";
    EXPECT_FALSE(shipOf(c)->attachedShips.isMember(of(s)->getHandle()));
    EXPECT_EQ(shipOf(c)->dockingTags[0].occupant, of(s)->getHandle());
    EXPECT_EQ(s->carrierSlot.index, 0);

    // A move order launches first; the move runs once the ship is out.
    const float there[3] = {-300, 0, 200};
    order(s, MOVE_ORDER, {f(there[0]), f(there[1]), f(there[2])});
    tick(2);
    EXPECT_TRUE(s->action(S::LAUNCHING).active);
    EXPECT_EQ(s->pendingAction, int(S::MOVING));
    ASSERT_TRUE(until([&] { return !s->action(S::LAUNCHING).active; })) << "launch phase " << s->launchPhase;
    EXPECT_TRUE(of(s)->isDrawable());
    EXPECT_FALSE(sh->docked);
    EXPECT_FALSE(shipOf(c)->dockedShips.isMember(of(s)->getHandle()));
    EXPECT_TRUE(shipOf(c)->dockingTags[0].occupant.isDummy()) << "the slot is free again";
    ASSERT_TRUE(until([&] { return code(s) == -1; }));
    float p[3];
    position(s, p);
    EXPECT_LT(std::hypot(p[0] - there[0], p[2] - there[2]), 80.0f) << "the move ran after the launch";
}

TEST_F(ShipDockingTest, AShipFliesIntoABayThroughALinkedEntrance) {
    const float at[3] = {0, 0, 0}, away[3] = {0, 0, 200};
    S* c = carrier(at, Ship::MOTHERSHIP, DockingTag::OUTER, DockingTag::WAYPOINT);
    Ship* cs = shipOf(c);
    // The entrance leads on to the bay.
    cs->numDockingTags = 2;
    cs->dockingTags[0].nextIn = 1;
    cs->dockingTags[1].tag = bodyTag(of(c), 1);
    cs->dockingTags[1].kind = DockingTag::DOCKING;
    cs->dockingTags[1].location = DockingTag::OUTER;
    cs->dockingTags[1].nextOut = 0;
    cs->hasDockingPlaces = true;
    S* s = unit(0, away);
    Ship* sh = shipOf(s);
    // The permission names the entrance.
    s->setTarget(of(c)->getHandle());
    s->dockSlotKind = -1;
    s->dockRequestType = -1;
    s->switchOn(S::DOCKING, false);
    tick();
    s->bindSlot(s->dockSlot, 0, of(c)->getHandle(), false);
    s->setPendingRequest(S::MSG_REQUEST_DOCKING_PERMISSION, of(c)->getHandle());
    s->pendingRequest.granted = true;
    ASSERT_TRUE(until([&] { return sh->dockState == 1; })) << "phase " << s->dockingPhase;
    EXPECT_EQ(s->carrierSlot.index, 1) << "on from the entrance into the bay";
    EXPECT_TRUE(cs->dockingTags[0].occupant.isDummy()) << "the entrance is left";
    EXPECT_EQ(cs->dockingTags[1].occupant, of(s)->getHandle());
    EXPECT_FALSE(sh->docked) << "inside a bay the ship stays in sight";
    EXPECT_TRUE(of(s)->isDrawable());
    EXPECT_EQ(s->dockingPhase, 5);
    EXPECT_EQ(sh->flightModel, 2);
    EXPECT_TRUE(cs->dockedShips.isMember(of(s)->getHandle()));
}

TEST_F(ShipDockingTest, ARefusedHarvestWaitsInPhaseZero) {
    const float at[3] = {0, 0, 0}, away[3] = {100, 0, 0};
    S* worker = unit(1, at);
    shipOf(worker)->category = Ship::RESERVOIR;
    shipOf(worker)->blood = 0.0f;
    S* s = unit(0, away);
    s->setTarget(of(worker)->getHandle());
    s->dockRequestType = S::MSG_REQUEST_HARVESTING_PERMISSION;
    s->dockSlotKind = -1;
    s->switchOn(S::DOCKING, false);
    tick(30);
    EXPECT_EQ(s->dockingPhase, 0);
    EXPECT_TRUE(s->pendingRequest.refused);
    EXPECT_FALSE(s->pendingRequest.granted);
    EXPECT_EQ(shipOf(s)->dockState, 5);
}

TEST_F(ShipDockingTest, ALaunchWhoseCarrierDiesEndsFree) {
    const float at[3] = {0, 0, 0}, away[3] = {150, 0, 0};
    S* c = carrier(at, Ship::MOTHERSHIP, DockingTag::INNER);
    S* s = unit(0, away);
    Ship* sh = shipOf(s);
    order(s, DOCK_ORDER, handle(of(c)));
    ASSERT_TRUE(until([&] { return sh->dockState == 1; }));
    order(s, MOVE_ORDER, {f(-200.0f), f(0.0f), f(0.0f)});
    tick();
    ASSERT_TRUE(s->action(S::LAUNCHING).active);
    ASSERT_EQ(s->launchPhase, 2) << "still asking the carrier";
    of(c)->setState(Entity::DEAD);
    ASSERT_TRUE(until([&] { return !s->action(S::LAUNCHING).active; }, 5));
    tick();
    EXPECT_EQ(sh->dockState, 5) << "free at once";
    EXPECT_EQ(sh->flightModel, 0);
    EXPECT_NE(s->flightModel, nullptr);
    EXPECT_TRUE(of(s)->isDrawable());
    EXPECT_TRUE(s->action(S::MOVING).active) << "the move goes on";
}

TEST_F(ShipDockingTest, TheSameDockingTwiceGivesTheSameTicks) {
    auto run = [&]() {
        const float at[3] = {0, 0, 0}, away[3] = {120, 0, 60};
        S* c = carrier(at, Ship::MOTHERSHIP, DockingTag::INNER);
        S* s = unit(0, away);
        order(s, DOCK_ORDER, handle(of(c)));
        std::vector<std::string> seen;
        for (int i = 0; i < 400; ++i) {
            tick();
            float p[3];
            position(s, p);
            char line[128];
            std::snprintf(line, sizeof line, "%d %d %a %a %a", s->dockingPhase, shipOf(s)->dockState, p[0],
                          p[1], p[2]);
            seen.push_back(line);
        }
        of(c)->setState(Entity::DEAD);
        of(s)->setState(Entity::DEAD);
        tick(2);
        return seen;
    };
    const std::vector<std::string> first = run();
    EXPECT_EQ(run(), first);
}

} // namespace
