/*
 * Fires beams and projectiles at a waiting ship and checks their states, their damage and their
 * removal. Some tests fire a real weapon and let the whole battle tick; others make a shot by
 * hand, send it messages and call its update() directly, moving the clock themselves. In both,
 * messages are the link: a collision or a kill order sent to a shot takes effect in its next
 * update, and a hit shows up as a damage message at the ship. Shots are set up from shared
 * prototypes, so a field changed there has to be changed before the shot is made.
 */
#include "BattleFixture.h"

#include "entities/Beam.h"
#include "entities/CarrierBurst.h"
#include "entities/Projectile.h"
#include "graphics/body/Body.h"
#include "graphics/physics/PhysicsObject.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "view/particles/Burst.h"
#include "world/Messenger.h"

#include <string>

namespace {

// Sets up three ships at rest: the shooter at the origin, an enemy 300 away along x, and a ship of
// the shooter's own side 300 away along z, out of the line of fire.
class ShotTest : public BattleFixture {
protected:
    explicit ShotTest(bool octree = true) : BattleFixture(nullptr, octree) {
        const float a[3] = {0, 0, 0}, b[3] = {300, 0, 0}, c[3] = {0, 0, 300};
        const int all[4] = {1, 1, 1, 1};
        shooter = battle.spawn(0, a, all);
        target = battle.spawn(1, b, nullptr);
        friendShip = battle.spawn(0, c, nullptr);
        // One tick lets the world take in the new ships before a test uses them.
        ticks(1);
    }
    Handle handle(Ship* s) { return s->getEntity()->getHandle(); }
    // Fires at the target's handle and at the point where it stands. The result tells whether the
    // weapon fired at all, so callers assert it before they wait for a hit.
    bool fire(int weapon) {
        const float point[3] = {300, 0, 0};
        return shooter->fireWeapon(battle.weapon(weapon), -1, -1, nullptr, handle(target), point);
    }
    // Counts the damage messages the target gets over n ticks.
    int hitsOver(int n) {
        // Steps tick by tick and looks for a message of the current tick, so it counts ticks with
        // a hit: two messages in the same tick would count once.
        int hits = 0;
        for (int i = 0; i < n; ++i) {
            ticks(1);
            hits += firstMessage(target->getEntity(), WeaponEffectParams::MSG_TAKE_DAMAGE, 0) != nullptr;
        }
        return hits;
    }
    // Returns the prototype itself, not a copy, so a change to its fields shows in the shots made
    // from it afterwards.
    template <class T> T* prototype(const char* name) {
        return dynamic_cast<T*>(battle.world->getPrototype(name, false)->getSpecific());
    }
    // A shot made and launched by hand, owned by the shooter and aimed at the target.
    template <class T> T* shot(const char* name) {
        Entity* e = battle.world->createEntity(name, -1, 0, nullptr, nullptr, nullptr, nullptr, 1.0f, nullptr,
                                               nullptr, nullptr);
        T* s = dynamic_cast<T*>(e->getSpecific());
        CarriedParams c;
        c.level = 1.0f;
        c.owner = handle(shooter);
        c.parent = handle(shooter);
        c.target = handle(target);
        s->launch(c, nullptr, nullptr, nullptr);
        return s;
    }
    // Sends the shot a collision message in a ship's name, so a hit can be tested without the two
    // having to meet. It is handled in the shot's next update.
    void collide(Entity* shot, Ship* from) {
        Message::Parameter at[Message::NUM_PARAMETERS] = {};
        for (int i = 0; i < 3; ++i)
            at[i].setFloat(1.0f);
        sim.fw().messenger->send(handle(from), shot->getHandle(), 0, 0, at, -1);
    }
    Ship* shooter = nullptr;
    Ship* target = nullptr;
    Ship* friendShip = nullptr;
};

// The same ships with the octree turned off, which makes shots find their targets by going through
// the entities.
class ShotWithoutOctree : public ShotTest {
protected:
    ShotWithoutOctree() : ShotTest(false) {}
};

TEST_F(ShotTest, BoltsAndOrbsHitTheirTargetThroughTheOctree) {
    for (int weapon : {0, 1}) {
        SCOPED_TRACE(weapon);
        // Read anew for each weapon, since the target keeps the damage from the one before.
        float before = target->hitPoints;
        ASSERT_TRUE(fire(weapon));
        ticks(20);
        EXPECT_LT(target->hitPoints, before);
    }
}

TEST_F(ShotWithoutOctree, ABoltHitsItsTargetByVisitingTheEntities) {
    float before = target->hitPoints;
    ASSERT_TRUE(fire(0));
    ticks(20);
    EXPECT_LT(target->hitPoints, before);
}

TEST_F(ShotTest, ABeamHitsEverySecondTickAtFifteenTicksASecondOrOnceWithFireOnce) {
    for (bool once : {false, true}) {
        SCOPED_TRACE(once);
        prototype<Beam>("ray")->fields[Beam::FIRE_ONCE].yesNo = once;
        // Both rounds use the same ship, so the weapon's work time and the heat left by the first
        // are cleared; either could keep the second shot from firing.
        shooter->weaponBlocks.edit(battle.weapon(2)).workTime = 0.0f;
        shooter->heat = 0.0f;
        ASSERT_TRUE(fire(2));
        Entity* beam = find(shooter->weaponBlocks.edit(battle.weapon(2)).workTarget);
        ASSERT_NE(beam, nullptr);
        // admitted, prepared, born, then grown to the target (300 at 2000 a
        // second) in three ticks
        ticks(6);
        EXPECT_EQ(dynamic_cast<Beam*>(beam->getSpecific())->state, Beam::ACTIVE);
        // The beam hits in every second tick, so ten ticks give 5 hits; with FIRE_ONCE the first
        // is the last.
        EXPECT_EQ(hitsOver(10), once ? 1 : 5);
        EXPECT_NEAR(dynamic_cast<Beam*>(beam->getSpecific())->value(Beam::LENGTH), 300.0f, 0.01f);
        ticks(30); // its lifetime of 1.5 s ends it
        EXPECT_EQ(find(beam->getHandle()), nullptr);
    }
}

TEST_F(ShotTest, ABeamWithoutLengtheningIsActiveAtFullLengthAtOnce) {
    prototype<Beam>("ray")->fields[Beam::LENGHTEN_SPEED].real.base = 0.0f;
    Beam* beam = shot<Beam>("ray");
    ticks(1);
    // Cleared by hand, so that the true expected below can come from nothing but the update.
    beam->getEntity()->setMoving(false);
    beam->update(); // start: prepare
    EXPECT_EQ(beam->state, Beam::PREPARING);
    EXPECT_TRUE(beam->getEntity()->isMoving()) << "a shot marks itself moving every tick";
    ++sim.fw().tickCount;
    // The age is pushed forward to end the preparation, so the next update brings the birth
    // without waiting for it.
    beam->record.age = 0.2f;
    beam->update(); // born: straight to active
    EXPECT_EQ(beam->state, Beam::ACTIVE);
    beam->update();
    EXPECT_NEAR(beam->value(Beam::LENGTH), 300.0f, 0.01f);
}

TEST_F(ShotTest, ADyingBeamShrinksAndIsRemoved) {
    Beam* beam = shot<Beam>("ray");
    ticks(1);
    // State and length are set directly to begin with a fully grown beam, skipping preparation and
    // growth.
    beam->state = Beam::ACTIVE;
    beam->fields[Beam::LENGTH].real.value = 300.0f;
    sim.fw().messenger->send(Handle(), beam->getEntity()->getHandle(), WeaponEffectParams::MSG_DIE, 0,
                             nullptr, -1);
    beam->update();
    EXPECT_EQ(beam->state, Beam::DYING);
    Handle h = beam->getEntity()->getHandle();
    // 2000 a second at 15 ticks: 133 a tick, from the tick it died
    EXPECT_NEAR(beam->value(Beam::LENGTH), 300.0f - 2000.0f / 15.0f, 0.01f);
    beam->update();
    // The lengths run 300, 166.7, 33.3, and the next step would go below zero. The four ticks that
    // follow are thus enough for the beam to vanish and be removed.
    EXPECT_NEAR(beam->value(Beam::LENGTH), 300.0f - 2.0f * 2000.0f / 15.0f, 0.01f);
    ticks(4);
    EXPECT_EQ(find(h), nullptr);
}

TEST_F(ShotTest, AProjectileReportsEachHitByWhomItMet) {
    struct Case {
        const char* what;
        bool left;
        int from; // 0 shooter, 1 target, 2 friend
        bool damaged;
    };
    const Case cases[] = {{"the owner before it left", false, 0, false},
                          {"the owner after it left: hit_self", true, 0, false},
                          {"an enemy: hit_enemy", false, 1, true},
                          {"a friend: hit_friend", false, 2, true}};
    Ship* ships[3] = {shooter, target, friendShip};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Projectile* bolt = shot<Projectile>("bolt");
        // Moves past the ticks of the bolt's making, in which collisions are not yet acted on.
        sim.fw().tickCount += 2;
        bolt->leftOwner = c.left;
        collide(bolt->getEntity(), ships[c.from]);
        bolt->update();
        Entity* hit = ships[c.from]->getEntity();
        EXPECT_EQ(firstMessage(hit, WeaponEffectParams::MSG_TAKE_DAMAGE) != nullptr, c.damaged);
        // a bolt dies on a hit that counts
        EXPECT_EQ(bolt->state == Projectile::DEAD, c.left || c.from != 0);
    }
}

TEST_F(ShotTest, AProjectileThatLivesOnHitsOnceWithinItsCycle) {
    Projectile* orb = shot<Projectile>("orb");
    int hits = 0;
    for (int i = 0; i < 12; ++i) {
        sim.fw().tickCount += 1;
        // A collision is sent in each tick, so the orb's own cycle is what limits the hits: 0.5 s
        // is 7.5 ticks, which makes a hit possible again after 8.
        collide(orb->getEntity(), target);
        orb->update();
        hits += firstMessage(target->getEntity(), WeaponEffectParams::MSG_TAKE_DAMAGE) != nullptr;
    }
    // the first at once, then one every 0.5 s: ticks 0 and 8 of twelve... less the two of birth
    EXPECT_EQ(hits, 2);
    EXPECT_EQ(orb->state, Projectile::FLYING);
}

TEST_F(ShotTest, AProjectileKilledByAMessageStaysUntilItsEffectsEnd) {
    Projectile* bolt = shot<Projectile>("bolt");
    Handle h = bolt->getEntity()->getHandle();
    ticks(2);
    float at[3];
    bolt->getEntity()->getPosition(at, 2);
    sim.fw().messenger->send(Handle(), h, WeaponEffectParams::MSG_DIE, 0, nullptr, -1);
    bolt->update();
    EXPECT_EQ(bolt->state, Projectile::DEAD);
    EXPECT_FALSE(bolt->getEntity()->isCollidable());
    // A dead bolt stays where it was killed while its effects finish, so this call must leave the
    // position unchanged.
    bolt->moveSpecific();
    float still[3];
    bolt->getEntity()->getPosition(still, 2);
    EXPECT_FLOAT_EQ(still[0], at[0]);
    ticks(1);
    EXPECT_EQ(find(h), nullptr);
}

TEST_F(ShotTest, AProjectileHomingOnAPointDiesThereWithHitPoint) {
    Projectile* bolt = shot<Projectile>("bolt");
    ticks(2);
    // a shot made by hand has no emitter's particle: this one lives on
    bolt->state = Projectile::FLYING;
    bolt->particle.alive = true;
    bolt->record.lifetime = 0.0f;
    bolt->particle.translationMethod = Particle::HOMING;
    bolt->particle.dstLocation = Burst::TARGET_POINT;
    const float point[3] = {50, 0, 0};
    for (int i = 0; i < 3; ++i)
        bolt->particle.params.targetPoint[i] = point[i];
    struct Case {
        float x;
        bool dies;
    };
    // The point is at x = 50. From 48 the bolt is 2 away and flies on; from 49.5 it is half a unit
    // away and dies. Both cases share one bolt, so the one it survives has to come first.
    for (Case c : {Case{48.0f, false}, Case{49.5f, true}}) {
        SCOPED_TRACE(c.x);
        ParticleState at = *bolt->particle.next;
        at.position[0] = c.x;
        at.position[1] = at.position[2] = 0.0f;
        const float zero[3] = {0, 0, 0};
        const Quaternion still;
        // The position is written straight into the physics record that the update reads, so the
        // bolt needn't fly there.
        bolt->getEntity()->getBody()->getPhysicsObject(0)->getRecord(2)->set(at.position, zero, &still, zero,
                                                                             1.0f);
        ++sim.fw().tickCount;
        bolt->update();
        EXPECT_EQ(bolt->state == Projectile::DEAD, c.dies);
    }
    // The hit is recorded at the target point itself, not at 49.5 where the bolt was.
    EXPECT_FLOAT_EQ(bolt->hitPoint[0], 50.0f);
}

// The collision is waiting before the first update, yet that update only brings the bolt to
// FLYING: no damage is dealt and the bolt survives.
TEST_F(ShotTest, OnlyBirthFiresInTheTicksOfItsMaking) {
    Projectile* bolt = shot<Projectile>("bolt");
    collide(bolt->getEntity(), target);
    bolt->update();
    EXPECT_EQ(bolt->state, Projectile::FLYING);
    EXPECT_EQ(firstMessage(target->getEntity(), WeaponEffectParams::MSG_TAKE_DAMAGE), nullptr);
}

TEST_F(ShotTest, ShotsCollectTheModifiersOfWhatTheyCarry) {
    Projectile* bolt = prototype<Projectile>("bolt");
    int count = 0, indices[10];
    bolt->collectModifiers(&count, indices, 10);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(bolt->parseEvent("HIT_ENEMY"), Projectile::HIT_ENEMY);
    EXPECT_EQ(prototype<Beam>("ray")->parseEvent("prepare"), Beam::PREPARE);
    // A beam has no such event, and an unknown name gives 0 instead of an error.
    EXPECT_EQ(prototype<Beam>("ray")->parseEvent("hit_point"), 0);
}

} // namespace
