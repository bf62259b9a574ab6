#include "BattleFixture.h"

#include "entities/Beam.h"
#include "entities/CarrierBurst.h"
#include "entities/Projectile.h"

namespace {

class ShotTest : public BattleFixture {};

TEST_F(ShotTest, ABoltFliesToItsTargetAndItsHitDamagesIt) {
    const float a[3] = {0, 0, 0}, b[3] = {300, 0, 0};
    const int bolter[4] = {1, 0, 0, 0};
    Ship* shooter = battle.spawn(0, a, bolter);
    Ship* target = battle.spawn(1, b, nullptr);
    ticks(1);
    const float point[3] = {300, 0, 0};
    ASSERT_TRUE(
        shooter->fireWeapon(battle.weapon(0), -1, -1, nullptr, target->getEntity()->getHandle(), point));
    float before = target->hitPoints;
    ticks(20);
    EXPECT_LT(target->hitPoints, before);
}

} // namespace
