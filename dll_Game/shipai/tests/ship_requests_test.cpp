// The modifiers' requests to the ship's behaviour: each is taken and
// recorded, the tag question refused, and a stunned ship holds its fire
// until it is released.
#include "ShipCombatFixture.h"

#include "ships/AIReply.h"
#include "ships/AIRequest.h"

#include <gtest/gtest.h>

namespace {

using S = ShipScript;

class ShipRequestsTest : public ShipCombatTest {
protected:
    ShipRequestsTest() { withPlayArea(); }
    bool ask(S* s, int code) {
        AIRequest r(Handle(), code);
        AIReply reply;
        return s->handleRequest(&r, &reply);
    }
    int now() { return sim.fw().tickCount; }
};

TEST_F(ShipRequestsTest, EachRequestIsTakenAndRecordedButTheTagQuestion) {
    const float at[3] = {0, 0, 0};
    S* s = unit(0, at, {laser()});
    EXPECT_FALSE(s->handleRequest(nullptr, nullptr));
    EXPECT_TRUE(ask(s, 39));
    EXPECT_TRUE(s->requested.stunned);
    EXPECT_TRUE(ask(s, 40));
    EXPECT_FALSE(s->requested.stunned);
    EXPECT_TRUE(ask(s, 41));
    EXPECT_TRUE(s->requested.berserk);
    EXPECT_TRUE(ask(s, 42));
    EXPECT_FALSE(s->requested.berserk);
    EXPECT_TRUE(ask(s, 38));
    EXPECT_EQ(s->requested.resurrectTick, now());
    EXPECT_TRUE(ask(s, 44));
    EXPECT_EQ(s->requested.relocateTick, now());
    EXPECT_FALSE(ask(s, S::MSG_GIVE_ME_TAG));
    EXPECT_FALSE(ask(s, 18));
}

TEST_F(ShipRequestsTest, AStunnedShipHoldsItsFireUntilReleased) {
    const float at[3] = {0, 0, 0}, close[3] = {0, 0, 150};
    S* s = unit(0, at, {laser()});
    Ship* sh = shipOf(s);
    sh->numWeaponTags = 1;
    sh->weaponTags[0] = WeaponTag();
    sh->weaponTags[0].category = 0;
    sh->weaponTags[0].carrier = 1;
    S* enemy = unit(1, close);
    s->setTarget(of(enemy)->getHandle());
    s->targetState = 4;
    ASSERT_TRUE(ask(s, 39));
    const int before = sh->lastFireTick;
    s->switchOn(S::EXPLICIT_ATTACK, false);
    tick(3);
    EXPECT_EQ(sh->lastFireTick, before) << "stunned";
    ASSERT_TRUE(ask(s, 40));
    tick(2);
    EXPECT_GE(sh->lastFireTick, now() - 2) << "released, it fires";
}

} // namespace
