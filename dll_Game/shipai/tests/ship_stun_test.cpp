// A stunned ship holds its fire until the modifier lets it go.
#include "ShipCombatFixture.h"

#include "core/AIReply.h"
#include "core/AIRequest.h"

#include <gtest/gtest.h>

namespace {

using S = ShipScript;

class ShipStunTest : public ShipCombatTest {
protected:
    ShipStunTest() { withPlayArea(); }
    // Passes a bare request code straight to the script and returns whether it was accepted; the
    // reply is dropped.
    bool ask(S* s, int code) {
        AIRequest r(Handle(), code);
        AIReply reply;
        return s->handleRequest(&r, &reply);
    }
    int now() { return sim.fw().tickCount; }
};

TEST_F(ShipStunTest, AStunnedShipHoldsItsFireUntilReleased) {
    const float at[3] = {0, 0, 0}, close[3] = {0, 0, 150};
    S* s = unit(0, at, {laser()});
    Ship* sh = shipOf(s);
    sh->weaponTags.resize(std::size_t(1));
    sh->weaponTags[0] = WeaponTag();
    sh->weaponTags[0].category = 0;
    sh->weaponTags[0].carrier = 1;
    S* enemy = unit(1, close);
    s->setTarget(of(enemy)->getHandle());
    ASSERT_TRUE(ask(s, S::MSG_STUN));
    // Read after the stun, so any shot during the next three ticks would change it.
    const int before = sh->lastFireTick;
    s->switchOn(S::EXPLICIT_ATTACK, false);
    tick(3);
    EXPECT_EQ(sh->lastFireTick, before) << "stunned";
    ASSERT_TRUE(ask(s, S::MSG_REGAIN_CONTROL_OF_SELF));
    // Target and attack are given again, so the test does not depend on either order outlasting
    // the stun.
    s->setTarget(of(enemy)->getHandle());
    s->switchOn(S::EXPLICIT_ATTACK, false);
    tick(2);
    // A shot in either of the two ticks since the release is enough.
    EXPECT_GE(sh->lastFireTick, now() - 2) << "released, it fires";
}

} // namespace
