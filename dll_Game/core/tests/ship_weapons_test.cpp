/*
 * Checks how a ship fires, pays for its shots, turns its turrets and runs its tag effects, in a
 * small battle with one armed ship facing an unarmed one. fireWeapon() either refuses and leaves
 * heat, blood and hit points alone, or charges them and starts the cooldown. The tests put a
 * weapon's block into the state they need, fire, and read the ship back. Later tests cover the
 * strength estimate and the digest that must notice a change in any ship's weapon fields.
 */
#include "../../entities/tests/BattleFixture.h"

#include "core/ExactState.h"
#include "core/Weapon.h"
#include "graphics/GraphicsObject.h"
#include "graphics/body/Body.h"
#include "graphics/body/Tag.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "interface/MGuiInfoCollector.h"
#include "core/Announcement.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

class ShipWeaponsTest : public BattleFixture {
protected:
    // The shooter has four weapons at level 1 and stands at the origin; the target has none and
    // stands 300 away along x. One tick has to pass before the weapon records and blocks are used.
    ShipWeaponsTest() {
        const float a[3] = {0, 0, 0}, b[3] = {300, 0, 0};
        const int all[4] = {1, 1, 1, 1};
        shooter = battle.spawn(0, a, all);
        target = battle.spawn(1, b, nullptr);
        ticks(1);
    }
    Handle handle(Ship* s) { return s->getEntity()->getHandle(); }
    // The numbers 0 to 3 are the battle's own; battle.weapon() turns them into the index in the
    // weapon table that the ship's arrays use.
    Weapon& block(int weapon) { return shooter->weaponBlocks.edit(battle.weapon(weapon)); }
    // Shoots at the usual target unless another is given. The point stays at 300 on x in both
    // cases.
    bool fire(int weapon, Ship* at = nullptr) {
        const float point[3] = {300, 0, 0};
        return shooter->fireWeapon(battle.weapon(weapon), -1, -1, nullptr, handle(at ? at : target), point);
    }
    Ship* shooter = nullptr;
    Ship* target = nullptr;
};

TEST_F(ShipWeaponsTest, ARefusalChangesNothing) {
    struct Case {
        const char* what;
        int weapon;
        float heat;
        float workTime;
        bool shotAlive;
        float heating;
    };
    // The last two rows sit on either side of the limit: 95 + 10 = 105 is refused, 89 + 10 = 99
    // fits.
    const Case cases[] = {{"a live shot", 0, 0, 0, true, 0},
                          {"a cooldown running", 0, 0, 0.5f, false, 0},
                          {"too hot: heat 95, heating 10", 2, 95, 0, false, 10},
                          {"hot, but heating fits", 2, 89, 0, false, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Weapon& b = block(c.weapon);
        // Any living entity in workTarget counts as a shot still under way, so the target ship
        // itself can play that part.
        b.workTarget = c.shotAlive ? handle(target) : Handle();
        b.workTime = c.workTime;
        b.fields[Weapon::HEATING].real.value = c.heating;
        shooter->heat = c.heat;
        shooter->moveSpecific(); // a new tick: nothing fired yet
        const bool fits = !c.shotAlive && c.workTime == 0 && c.heat + c.heating < 100.0f;
        EXPECT_EQ(fire(c.weapon), fits);
        // The attempt is noted even when it was refused, which is why moveSpecific() has to clear
        // the mark before the next case.
        EXPECT_TRUE(shooter->hasFiredThisTick());
        if (!fits) {
            EXPECT_FLOAT_EQ(shooter->heat, c.heat);
        }
        b.workTarget = Handle();
    }
    // a weapon the ship does not have
    shooter->weaponRecords[battle.weapon(3)].runningWeapon = -1;
    EXPECT_FALSE(fire(3));
    // An index beyond the weapon table has to be turned down before it is used on the ship's
    // arrays.
    EXPECT_FALSE(shooter->fireWeapon(99, -1, -1, nullptr, handle(target), nullptr));
}

TEST_F(ShipWeaponsTest, EachBloodTypePaysFromWhereItMay) {
    struct Case {
        const char* what;
        // Type 1 pays with blood, type 2 with hit points, type 3 with blood first and hit points
        // for the rest. Hit points may be spent down to half the base, and what is left must stay
        // above it: 300 - 100 = 200 is refused. In the last row 20 blood and the 30 hit points
        // above half make exactly 50, which is refused too.
        int type;
        float cost, blood, hitPoints;
        bool fires;
        float bloodAfter, hitPointsAfter;
    };
    // base 400: half 200
    const Case cases[] = {{"blood: enough", 1, 50, 60, 400, true, 10, 400},
                          {"blood: too little", 1, 50, 40, 400, false, 40, 400},
                          {"hit points above half", 2, 50, 0, 300, true, 0, 250},
                          {"hit points: exactly the cost above half", 2, 100, 0, 300, false, 0, 300},
                          {"blood first, then hit points", 3, 50, 30, 300, true, 0, 280},
                          {"both too little", 3, 50, 20, 230, false, 20, 230}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Weapon& b = block(0);
        // Clears what the shot of an earlier row left behind, so that the cost alone decides.
        b.workTime = 0;
        b.workTarget = Handle();
        b.fields[Weapon::BLOOD_COST_TYPE].flags = c.type;
        b.fields[Weapon::BLOOD_COST].real.value = c.cost;
        shooter->additionalBlood = c.blood;
        shooter->hitPoints = c.hitPoints;
        EXPECT_EQ(fire(0), c.fires);
        EXPECT_FLOAT_EQ(shooter->additionalBlood, c.bloodAfter);
        EXPECT_FLOAT_EQ(shooter->hitPoints, c.hitPointsAfter);
    }
}

TEST_F(ShipWeaponsTest, CooldownAndHeatStartWithTheShot) {
    // the swarmer: cooldown 3 s, fire and forget
    ASSERT_TRUE(fire(3));
    EXPECT_FLOAT_EQ(block(3).workTime, 3.0f);
    // Nothing is kept in workTarget for a shot that is fired and forgotten, so the cooldown is
    // what holds back the next one.
    EXPECT_TRUE(block(3).workTarget.isDummy());
    EXPECT_FLOAT_EQ(shooter->secondsSinceRevealed(), 0.0f);
    // 3 s are 45 ticks at 15 a second: after 43 the weapon still refuses, after 46 it fires.
    ticks(43);
    EXPECT_FALSE(fire(3));
    ticks(3);
    EXPECT_TRUE(fire(3));
    // the beam heats by 5 and keeps its shot
    shooter->heat = 0.0f;
    ASSERT_TRUE(fire(2));
    EXPECT_FLOAT_EQ(shooter->heat, 5.0f);
    EXPECT_FALSE(block(2).workTarget.isDummy());
    EXPECT_NE(battle.world->getEntity(block(2).workTarget), nullptr);
}

TEST_F(ShipWeaponsTest, AnArtilleryShotFromAfarIsAnnouncedToItsTarget) {
    // The announcement is meant for the player who is hit, so the target's party has to be the
    // active one.
    battle.match->activePlayer = 1;
    // The gene's 2 levels add to the 1 the ship was spawned with.
    shooter->genes->addGene(new Gene(ATTRIBUTE_WEAPON, battle.weapon(1), 2)); // orber, level 3
    shooter->updateAttributes(true);
    shooter->update();
    ASSERT_GE(shooter->weaponRecords[battle.weapon(1)].level, 3.0f);
    struct Case {
        float distance;
        bool announced;
    };
    for (Case c : {Case{400, false}, Case{600, true}}) {
        SCOPED_TRACE(c.distance);
        const float at[3] = {c.distance, 0, 0};
        Ship* far = battle.spawn(1, at, nullptr);
        ticks(1);
        // The first distance has already used the weapon; without this its cooldown would refuse
        // the second shot.
        block(1).workTime = 0;
        block(1).workTarget = Handle();
        const int before = int(MsGUI::MGuiInfoCollector::Instance()->GetProjectiles().size());
        const int id = battle.match->announcements[0].id;
        ASSERT_TRUE(fire(1, far));
        // A new announcement appears at index 0 with an id of its own, so a changed id there means
        // one was made. The projectile list grows along with it.
        EXPECT_EQ(battle.match->announcements[0].id != id, c.announced);
        EXPECT_EQ(int(MsGUI::MGuiInfoCollector::Instance()->GetProjectiles().size()) - before,
                  c.announced ? 1 : 0);
        if (c.announced) {
            EXPECT_EQ(std::string(battle.match->announcements[0].text), "Incoming Orber!");
        }
    }
}

TEST_F(ShipWeaponsTest, StrengthOfAComputerShipWithoutWeapons) {
    // 100 hit points, armour 1 (factor 0.9), heat 0: a = 10, h = 0.5, d = 1
    target->hitPoints = 100.0f;
    target->abilityRecords[Attribute::ARMOR].effectiveValue = 1.0f;
    ASSERT_FLOAT_EQ(target->calcArmorFactor(), 0.9f);
    const float expected = 5.0f;
    EXPECT_FLOAT_EQ(target->getStrength(), expected);
    // cached within the tick
    target->hitPoints = 50.0f;
    // The estimate is kept until the tick count changes, so the new hit points do not show yet.
    EXPECT_FLOAT_EQ(target->getStrength(), expected);
    ++sim.fw().tickCount;
    // Half the hit points give a quarter of the strength, 5 / 4 = 1.25.
    EXPECT_FLOAT_EQ(target->getStrength(), 1.25f);
    target->category = Ship::LABORATORY;
    ++sim.fw().tickCount;
    EXPECT_FLOAT_EQ(target->getStrength(), 1.0f);
    // four weapons of level 1 add 100 each, less half their cooldowns (1, 2,
    // 2, 3) and heating (5)
    EXPECT_FLOAT_EQ(shooter->getStrength(), 400.0f - 4.0f - 2.5f);
    EXPECT_FLOAT_EQ(Ship::firepowerEstimate(battle.weapon(0), 1.0f), 0.0f); // a carrier only
}

} // namespace

namespace {

// Gives the shooter one turret built by hand, on a tag at bone 0 that is not turned. Its yaw may
// go from -1 to 1 and its pitch from -0.5 to 0.5, in radians, and the pitch rests at 0.25.
class TurretTest : public ShipWeaponsTest {
protected:
    TurretTest() {
        Body* body = shooter->getEntity()->getBody();
        tag.reset(new Tag(0, body->getBone(0), nullptr, nullptr, ""));
        object = GraphicsObject::create();
        TurretTag& t = shooter->turrets[0];
        t.tag = tag.get();
        t.object = object;
        t.thetaMin = -1.0f;
        t.thetaMax = 1.0f;
        t.phiMin = -0.5f;
        t.phiMax = 0.5f;
        t.restAngle = 0.25f;
        shooter->numTurrets = 1;
    }
    // The ship outlives this part of the fixture, so the turret is taken off it before the object
    // and the tag it points to are destroyed.
    ~TurretTest() override {
        shooter->numTurrets = 0;
        delete object;
    }
    std::unique_ptr<Tag> tag;
    GraphicsObject* object = nullptr;
};

TEST_F(TurretTest, TurretsTurnWithinTheirLimitsAtTheirRate) {
    TurretTag& t = shooter->turrets[0];
    // A turret turns by 0.5 radians a second, about 0.033 in one tick.
    const float dt = 1.0f / 15.0f, step = 0.5f * dt;
    struct Case {
        const char* what;
        float at[3];
        float yaw, pitch; // where the turret settles
    };
    // Yaw is measured from z towards x: 300 by 300 is 45 degrees, or 0.785. The other two targets
    // lie beyond a limit, where the turret stops: a height of 900 over a distance of 300 would
    // need a pitch of about 1.25.
    const Case cases[] = {{"ahead and to the side", {300, 0, 300}, 0.785398f, 0.0f},
                          {"behind: the yaw limit", {-100, 0, -300}, -1.0f, 0.0f},
                          {"high up: the pitch limit", {0.001f, 900, 300}, 0.0f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ship* aim = battle.spawn(1, c.at, nullptr);
        ticks(2);
        t.target = handle(aim);
        t.yaw = t.pitch = 0.0f;
        // One call from zero must not pass the rate; the factor leaves room for rounding.
        shooter->aimTurrets(dt);
        EXPECT_LE(std::fabs(t.yaw), step * 1.0001f);
        EXPECT_LE(std::fabs(t.pitch), step * 1.0001f);
        // 200 steps allow for about 6.7 radians, more than the whole range of either angle.
        for (int i = 0; i < 200; ++i)
            shooter->aimTurrets(dt);
        EXPECT_NEAR(t.yaw, c.yaw, 1e-3f);
        EXPECT_NEAR(t.pitch, c.pitch, 1e-3f);
    }
    // without a target: back to rest
    t.target = Handle();
    for (int i = 0; i < 200; ++i)
        shooter->aimTurrets(dt);
    EXPECT_NEAR(t.yaw, 0.0f, 1e-6f);
    EXPECT_NEAR(t.pitch, 0.25f, 1e-6f);
}

TEST_F(TurretTest, ATargetStraightAboveOrOnTheTurnedAxisLeavesNoAngleNaN) {
    TurretTag& t = shooter->turrets[0];
    const float above[3] = {0, 500, 0};
    // With no horizontal distance there is no direction to take a yaw from, so both angles are
    // expected to stay as they were.
    Ship* aim = battle.spawn(1, above, nullptr);
    ticks(2);
    t.target = handle(aim);
    t.yaw = 0.3f;
    t.pitch = 0.2f;
    shooter->aimTurrets(1.0f / 15.0f);
    EXPECT_FLOAT_EQ(t.yaw, 0.3f);
    EXPECT_FLOAT_EQ(t.pitch, 0.2f);
    // a turned tag and a target on its forward axis: the ratios are 1 up to
    // the rounding of the turn
    const float turn[4] = {0.9238795f, 0.0f, 0.3826834f, 0.0f}; // 45 degrees about y
    Body* body = shooter->getEntity()->getBody();
    tag.reset(new Tag(0, body->getBone(0), nullptr, turn, ""));
    // reset() has destroyed the old tag, so the turret must get the new pointer before it aims
    // again.
    t.tag = tag.get();
    const float diagonal[3] = {700.0f, 0, 700.0f};
    Ship* along = battle.spawn(1, diagonal, nullptr);
    ticks(2);
    t.target = handle(along);
    // Starting away from zero shows that the turret really turns: 30 steps cover about 1 radian,
    // well over the 0.1 needed.
    t.yaw = t.pitch = 0.1f;
    for (int i = 0; i < 30; ++i)
        shooter->aimTurrets(1.0f / 15.0f);
    EXPECT_FALSE(std::isnan(t.yaw));
    EXPECT_FALSE(std::isnan(t.pitch));
    EXPECT_NEAR(t.yaw, 0.0f, 1e-3f);
    EXPECT_NEAR(t.pitch, 0.0f, 1e-3f);
}

TEST_F(ShipWeaponsTest, TagEffectsStartOnceAndStop) {
    Type* effects = Type::getType(Attribute::EFFECT_DEFINITION_TYPE_ID);
    const int k = 2;
    shooter->tagEffects[k] = effects->elements[effects->elements.findIndex("weapon/orb", false)].value;
    shooter->startTagEffects(k, nullptr, handle(target), 0.0f, nullptr);
    // The second start finds the effect running and adds no second record.
    shooter->startTagEffects(k, nullptr, handle(target), 0.0f, nullptr);
    ASSERT_EQ(shooter->tagEffectRecords[k].size(), 1u);
    EXPECT_TRUE(shooter->tagEffectRecords[k][0].active);
    EXPECT_EQ(shooter->tagEffectRecords[k][0].target, handle(target));
    EXPECT_TRUE(shooter->tagEffectsRunning(k));
    // an event without an effect starts nothing
    shooter->startTagEffects(3, nullptr, Handle(), 0.0f, nullptr);
    EXPECT_FALSE(shooter->tagEffectsRunning(3));
    // A kind of -1 stops the effects of all kinds.
    shooter->stopTagEffects(-1);
    EXPECT_FALSE(shooter->tagEffectsRunning(k));
    // and it may start again
    shooter->startTagEffects(k, nullptr, Handle(), 0.0f, nullptr);
    ASSERT_EQ(shooter->tagEffectRecords[k].size(), 1u);
    EXPECT_EQ(shooter->tagEffectRecords[k][0].target, handle(shooter));
    shooter->stopTagEffects(k);
    EXPECT_TRUE(shooter->tagEffectRecords[k].empty());
}

// Ships of one kind level a weapon alike, and the digest hashes such a
// block once; one ship's field still changes it, and its value back gives
// the digest back.
TEST_F(ShipWeaponsTest, TheDigestCoversEachShipsWeaponFieldsWhereShipsAreAlike) {
    const float c[3] = {0, 300, 0};
    const int all[4] = {1, 1, 1, 1};
    // The twin has the same party and weapon levels as the shooter, so their blocks are alike.
    Ship* twin = battle.spawn(0, c, all);
    ticks(1);
    const int w = battle.weapon(0);
    ASSERT_TRUE(shooter->weaponBlocks[w].valid);
    ASSERT_TRUE(twin->weaponBlocks[w].valid);
    const uint64_t before = ExactState::digest();
    // Taking the digest must not change it, or the comparisons below would mean nothing.
    EXPECT_EQ(ExactState::digest(), before);
    // Both ships are changed in turn, because hashing a shared block once could hide a difference
    // in either of them.
    for (Ship* s : {shooter, twin}) {
        for (int f : {int(Weapon::WEAPON_TYPE), int(Weapon::COOLDOWN), int(Weapon::EFFECT_ON_DAMAGE)}) {
            SCOPED_TRACE(f);
            Field& field = s->weaponBlocks.edit(w).fields[f];
            const Field kept = field;
            field.range.valueMax += 1.0f;
            EXPECT_NE(ExactState::digest(), before);
            // The saved range is copied back rather than 1 subtracted, so the value returns to the
            // very same bits.
            field.range = kept.range;
            EXPECT_EQ(ExactState::digest(), before);
        }
    }
}

} // namespace
