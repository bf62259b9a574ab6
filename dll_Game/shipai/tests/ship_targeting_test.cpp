// The target a ship keeps, its range bands, the line of fire of a mount,
// the top speed and the long-range record.
#include "ShipCombatFixture.h"
#include "SavedBehaviour.h"

#include "foundation/File.h"
#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MEllipsoid.h"
#include "graphics/Bounds.h"
#include "world/SpecificParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using S = ShipScript;

TEST_F(ShipCombatTest, RangeBandsOfEveryMode) {
    const float here[3] = {0, 0, 0}, there[3] = {100, 0, 0};
    S* s = unit(0, here, {laser()});
    S* bare = unit(0, here);
    S* enemy = unit(1, there);
    const float own = of(s)->getAvoidanceRadius(), other = of(enemy)->getAvoidanceRadius();
    const float c = S::clearance(of(s), of(enemy));
    const float laserMax = shipOf(s)->weaponBlocks.edit(laser()).value(Weapon::MAX_RANGE);
    s->setTarget(of(enemy)->getHandle());
    ASSERT_EQ(SavedBehaviour(s).targetState(), 2);
    struct Row {
        int mode;
        float nearR, farR;
    } rows[] = {{0, 0, 0},
                {1, c, c + 50},
                {2, std::max(own, c), own + laserMax},
                {3, 0, laserMax},
                {7, 0, c + 200},
                {8, 0, 3 * other + own},
                {10, 0, 3 * other + own},
                {11, 1, other + 100},
                {12, shipOf(s)->weaponRange, shipOf(s)->weaponRange},
                {13, 0, c + 200},
                {14, 0, 200},
                {15, 1, own + 70},
                {16, c, c}};
    for (const Row& r : rows) {
        S::OrderEntry e;
        s->computeRange(r.mode, &e, true);
        EXPECT_FLOAT_EQ(e.nearRange, r.nearR) << r.mode;
        EXPECT_FLOAT_EQ(e.farRange, r.farR) << r.mode;
    }
    // One weapon by the order's index: 4 and 6; a bad index leaves the band.
    S::OrderEntry e;
    int32_t index = laser();
    std::memcpy(e.args, &index, 4);
    s->computeRange(4, &e, true);
    EXPECT_FLOAT_EQ(e.nearRange, 0.0f);
    EXPECT_FLOAT_EQ(e.farRange, laserMax);
    s->computeRange(6, &e, true);
    EXPECT_FLOAT_EQ(e.farRange, laserMax - (other + own));
    for (int32_t bad : {-1, 55, 1000000}) {
        S::OrderEntry kept;
        kept.nearRange = 7.0f;
        kept.farRange = 9.0f;
        std::memcpy(kept.args, &bad, 4);
        s->computeRange(4, &kept, true);
        s->computeRange(6, &kept, true);
        EXPECT_EQ(kept.nearRange, 7.0f) << bad;
        EXPECT_EQ(kept.farRange, 9.0f) << bad;
    }
    // Without weapons the attack band uses 0 and 300.
    bare->setTarget(of(enemy)->getHandle());
    S::OrderEntry b;
    bare->computeRange(2, &b, true);
    EXPECT_FLOAT_EQ(b.farRange, own + 300.0f);
    // Modes needing a target do nothing without one.
    s->setTarget(Handle::dummy());
    S::OrderEntry none;
    none.nearRange = 3.0f;
    none.farRange = 4.0f;
    for (int mode : {1, 2, 4, 7, 8, 10, 11, 13, 16})
        s->computeRange(mode, &none, true);
    EXPECT_EQ(none.nearRange, 3.0f);
    EXPECT_EQ(none.farRange, 4.0f);
    s->computeRange(14, &none, true);
    EXPECT_EQ(none.farRange, 200.0f);
    // The collision world: attack and weapon bands by clearance and 200.
    withPlayArea();
    s->setTarget(of(enemy)->getHandle());
    s->computeRange(2, &e, true);
    EXPECT_FLOAT_EQ(e.nearRange, c);
    EXPECT_FLOAT_EQ(e.farRange, c + 200.0f);
    s->computeRange(3, &e, true);
    EXPECT_FLOAT_EQ(e.nearRange, 0.0f);
    EXPECT_FLOAT_EQ(e.farRange, 200.0f);
}

TEST_F(ShipCombatTest, ClearanceOfShipsAndOfAStation) {
    const float a[3] = {0, 0, 0}, b[3] = {50, 0, 0};
    S* s = unit(0, a);
    S* t = unit(1, b);
    auto skinRadius = [](Entity* e) {
        const MMath::MVector3 r = e->getCoarseSkin()->Ellipsoid()->GetRadius();
        return std::max(r.x, r.z);
    };
    ASSERT_TRUE(of(s)->getCoarseSkin() && of(s)->getCoarseSkin()->Ellipsoid());
    EXPECT_FLOAT_EQ(S::clearance(of(s), of(t)), skinRadius(of(s)) + skinRadius(of(t))) << "both with skins";
    Entity* buoy =
        world->createEntity("buoy", -1, 1, b, nullptr, nullptr, nullptr, 1.0f, "", nullptr, nullptr);
    ASSERT_NE(buoy, nullptr);
    ASSERT_EQ(buoy->getCoarseSkin(), nullptr);
    const float ra = of(s)->getAvoidanceRadius();
    EXPECT_FLOAT_EQ(S::clearance(of(s), buoy), (ra + buoy->getAvoidanceRadius()) * 1.25f * 1.05f)
        << "no skin";
    Ship::of(buoy)->category = Ship::STATION;
    // A station's size is the smaller half extent of its bounds; a body
    // without a graphics object has none and keeps its avoidance radius.
    const Bounds* bounds = buoy->getBounds();
    const float half = bounds
                           ? std::min(bounds->max[0] - bounds->min[0], bounds->max[2] - bounds->min[2]) / 2.0f
                           : buoy->getAvoidanceRadius();
    EXPECT_FLOAT_EQ(S::clearance(of(s), buoy), (ra + half) * 1.25f * 1.05f) << "a station";
}

TEST_F(ShipCombatTest, AimingByRangeAndArc) {
    const float at[3] = {0, 0, 0};
    S* s = unit(0, at, {laser()});
    Ship* sh = shipOf(s);
    sh->weaponTags.resize(std::size_t(1));
    const float maxRange = sh->weaponBlocks.edit(laser()).value(Weapon::MAX_RANGE);
    const float r = of(s)->getAvoidanceRadius();
    float direction[3];
    int reason = -1;
    struct Row {
        int technology;
        float angle, distance;
        bool ok;
        int reason;
        bool turned;
    } rows[] = {
        {Ship::ORGANID, 0, 100, true, -1, false},  {Ship::ORGANID, 5, 100, true, -1, false},
        {Ship::ORGANID, 10, 100, false, 1, false}, {Ship::METAL, 10, 100, true, -1, false},
        {Ship::METAL, 30, 100, false, 1, false},   {Ship::ORGANID, 0, maxRange + r + 10, false, 0, false},
    };
    for (const Row& row : rows) {
        sh->technology = row.technology;
        const float rad = row.angle * 3.14159265f / 180.0f;
        const float point[3] = {row.distance * std::sin(rad), 0, row.distance * std::cos(rad)};
        EXPECT_EQ(s->canAim(laser(), 0, point, nullptr, true, direction, &reason), row.ok)
            << row.technology << " " << row.angle;
        EXPECT_EQ(reason, row.reason) << row.angle;
    }
    // A station reaches 1.5 times as far and four times the deviation.
    Weapon& block = sh->weaponBlocks.edit(laser());
    block.fields[Weapon::ALLOWED_TARGET_DEVIATION].real.value = 5.0f;
    block.fields[Weapon::ALLOWED_TARGET_DEVIATION].real.base = 5.0f;
    const float dev = block.value(Weapon::ALLOWED_TARGET_DEVIATION);
    sh->technology = Ship::ORGANID;
    const float at12[3] = {100 * std::sin(12 * 3.14159265f / 180), 0, 100 * std::cos(12 * 3.14159265f / 180)};
    EXPECT_EQ(s->canAim(laser(), 0, at12, nullptr, true, direction, &reason), 12.0f < dev + 7.0f);
    s = SavedBehaviour(s).setReal("targeting", 9, 4.0f).setReal("targeting", 8, 1.5f).loadInto(of(s));
    EXPECT_EQ(s->canAim(laser(), 0, at12, nullptr, true, direction, &reason), 12.0f < 4 * dev + 7.0f);
    if (12.0f < 4 * dev + 7.0f) {
        // forward turned by 7 degrees toward the point
        EXPECT_NEAR(std::acos(direction[2]) * 180 / 3.14159265f, 7.0f, 0.01f);
    }
    const float far[3] = {0, 0, maxRange * 1.4f};
    EXPECT_TRUE(s->canAim(laser(), 0, far, nullptr, false, direction, &reason));
    EXPECT_FALSE(s->canAim(laser(), 1, far, nullptr, false, direction, &reason)) << "no such mount";
}

TEST_F(ShipCombatTest, ATargetIsLostForEachReasonAndACarcassKept) {
    const float a[3] = {0, 0, 0}, b[3] = {100, 0, 0};
    S* s = unit(0, a);
    enum { DEAD, FRIENDLIER, INVADED, INVISIBLE, GONE };
    for (int why : {DEAD, FRIENDLIER, INVADED, INVISIBLE, GONE}) {
        S* t = unit(1, b);
        s->setTarget(of(t)->getHandle());
        shipOf(s)->rememberedEnemy = of(t)->getHandle();
        ASSERT_TRUE(s->validateTarget()) << why;
        switch (why) {
        case DEAD:
            shipOf(t)->isDead = true;
            break;
        case FRIENDLIER:
            match->players[0].attitude[1] = Player::NEUTRAL;
            break;
        case INVADED:
            shipOf(t)->invasion.beingInvaded = true;
            break;
        case INVISIBLE:
            of(t)->setVisibility(0, 0.0f);
            break;
        case GONE:
            of(t)->setState(Entity::DEAD);
            break;
        }
        EXPECT_FALSE(s->validateTarget()) << why;
        EXPECT_EQ(SavedBehaviour(s).targetState(), 3) << why;
        EXPECT_TRUE(SavedBehaviour(s).target().isDummy()) << why;
        EXPECT_TRUE(shipOf(s)->rememberedEnemy.isDummy()) << why;
        match->players[0].attitude[1] = Player::HOSTILE;
    }
    S* carcass = unit(1, b);
    shipOf(carcass)->isDead = true;
    s->setTarget(of(carcass)->getHandle());
    EXPECT_EQ(SavedBehaviour(s).targetWasDead(), 1);
    EXPECT_TRUE(s->validateTarget()) << "a carcass chosen dead is kept";
    S* created = unit(1, b);
    shipOf(created)->lifeState = Ship::BEING_CREATED;
    of(created)->setVisibility(0, 0.0f);
    s->setTarget(of(created)->getHandle());
    EXPECT_TRUE(s->validateTarget()) << "a ship in creation is kept unseen";
    EXPECT_EQ(SavedBehaviour(s).slotTarget(), of(created)->getHandle()) << "the slots aim at the target";
}

TEST_F(ShipCombatTest, TopSpeedClampsAndReturns) {
    const float a[3] = {0, 0, 0};
    S* s = unit(0, a);
    for (float v : {-20.0f, -8.0f, 0.0f, 3.0f}) {
        s->setSpeedLimit(v);
        EXPECT_TRUE(SavedBehaviour(s).slowMove());
        EXPECT_FLOAT_EQ(s->getMaxSpeed(), 10.0f * std::max(v, -8.0f) + 80.0f) << v;
    }
    shipOf(s)->steering.speed = 2.0f;
    s->updateMaxSpeed();
    EXPECT_FALSE(SavedBehaviour(s).slowMove());
    EXPECT_FLOAT_EQ(s->getMaxSpeed(), 100.0f);
}

TEST_F(ShipCombatTest, LongRangeHitsAccumulateOnlyForKnownPartiesAndWeapons) {
    const int longbow = addWeapon("zlongbow", "Longbow", {{"weaponType", "2"}, {"carrierType", "1"}});
    ASSERT_GE(longbow, 0);
    const float a[3] = {0, 0, 0}, far[3] = {600, 0, 0}, close[3] = {100, 0, 0};
    S* s = unit(0, a);
    S* shooter = unit(1, far);
    S* near = unit(1, close);
    Player::LongRangeRecord& r = match->players[0].longRangeAttacks[1];
    s->noteLongRangeHit(of(near), longbow, 5.0f);
    EXPECT_EQ(r.accumulated, 0.0f) << "too close";
    s->noteLongRangeHit(of(shooter), laser(), 5.0f);
    EXPECT_EQ(r.accumulated, 0.0f) << "not a long-range weapon";
    for (int bad : {-1, 55, 100000})
        s->noteLongRangeHit(of(shooter), bad, 5.0f);
    EXPECT_EQ(r.accumulated, 0.0f);
    s->noteLongRangeHit(of(shooter), longbow, 0.5f);
    EXPECT_FLOAT_EQ(r.accumulated, 0.5f);
    s->noteLongRangeHit(of(shooter), longbow, 0.7f);
    EXPECT_FLOAT_EQ(r.accumulated, 1.0f);
    EXPECT_TRUE(r.noticed);
    EXPECT_EQ(r.attacker, of(shooter)->getHandle());
    Entity* stranger =
        world->createEntity("unit", -1, 300, far, nullptr, nullptr, nullptr, 1.0f, "", nullptr, nullptr);
    if (stranger)
        s->noteLongRangeHit(stranger, longbow, 1.0f); // a party outside 0..255 notes nothing
}

} // namespace

namespace {

TEST_F(ShipCombatTest, ALoadedShipKeepsItsTargetBandTimersAndGuardPhase) {
    const float a[3] = {0, 0, 0}, b[3] = {0, 0, 100};
    ShipScript* s = unit(0, a, {laser()});
    ShipScript* t = unit(1, b);
    s->setTarget(of(t)->getHandle());
    s = SavedBehaviour(s)
            .band(12.5f, 77.25f)
            .set("combat", 5, 3)
            .setReal("combat", 6, 0.4f)
            .setReal("combat", 2, 6.5f)
            .setReal("targeting", 13, 2.0f)
            .setReal("combatPoints", 0, 500.0f)
            .set("combat", 15, 4)
            .setHandle("combatHandles", 4, of(t)->getHandle())
            .loadInto(of(s));
    const std::string path = "combat_block.txt";
    {
        File out(("../" + path).c_str(), File::WRITE, File::TEXT);
        ASSERT_TRUE(s->save(&out));
        out.putLine("\t}");
    }
    File in(("../" + path).c_str(), File::READ, File::TEXT);
    Entity* twin =
        world->createEntity("unit", -1, 0, a, nullptr, nullptr, nullptr, 1.0f, "", nullptr, nullptr);
    AIScriptParams p;
    p.entity = twin;
    p.stateFile = &in;
    ShipScript* loaded = static_cast<ShipScript*>(static_cast<AIScript*>(ShipScript::create(&p)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(SavedBehaviour(loaded).target().getId(), SavedBehaviour(s).target().getId());
    EXPECT_EQ(SavedBehaviour(loaded).targetState(), SavedBehaviour(s).targetState());
    EXPECT_EQ(SavedBehaviour(loaded).nearDistance(), 12.5f);
    EXPECT_EQ(SavedBehaviour(loaded).farDistance(), 77.25f);
    EXPECT_EQ(SavedBehaviour(loaded).targetClearance(), SavedBehaviour(s).targetClearance());
    EXPECT_GT(SavedBehaviour(s).targetClearance(), 0.0f);
    EXPECT_EQ(SavedBehaviour(loaded).targetAttitude(), SavedBehaviour(s).targetAttitude());
    EXPECT_EQ(SavedBehaviour(loaded).guardPhase(), 3);
    EXPECT_EQ(SavedBehaviour(loaded).guardTimer(), 0.4f);
    EXPECT_EQ(SavedBehaviour(loaded).fireAtWillTimer(), 6.5f);
    EXPECT_EQ(SavedBehaviour(loaded).berserkTimer(), 2.0f);
    EXPECT_EQ(SavedBehaviour(loaded).formationPoint(0), 500.0f);
    EXPECT_EQ(SavedBehaviour(loaded).specialSlot(), 4);
    EXPECT_EQ(loaded->lastAttacker().getId(), of(t)->getHandle().getId());
    delete loaded;
}

} // namespace
