// The steering on test ships. Collision regime: arriving and stopping in
// the band, passing an obstacle on the positive side and keeping that side,
// the tangents of an elongated obstacle, a surrounded ship heading straight
// on, braking to a stop, the sectors table and the saved steering lines.
// Plain regime: arriving and holding, the arrival thrust, the match's
// obstacle records on the way and on the target.
#include "FlightFixture.h"

#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MEllipsoid.h"
#include "foundation/collision/MOcTree.h"
#include "foundation/collision/MSphere.h"
#include "core/GameState.h"
#include "graphics/Effect.h"
#include "shipai/ObstacleGrid.h"
#include "shipai/ShipScript.h"
#include "shipai/tests/SavedBehaviour.h"
#include "core/Ship.h"
#include "world/TickDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using MMath::MQuat;
using MMath::MVector3;

// Units with a behaviour, and rocks; without a play area (the plain regime).
class SteeringWorld : public FlightTest {
protected:
    void SetUp() override {
        FlightTest::SetUp();
        ObjectFactory::instance()->registerClass("Ship", "SpecificEntity", Ship::create);
        ObjectFactory::instance()->registerClass("ShipScript", "AIScript", ShipScript::create);
        EntityParams unit = shipParams();
        unit.specificClass = "Ship";
        unit.aiScriptClass = "ShipScript";
        addPrototype("unit", unit);
        EntityParams rock = shipParams();
        rock.type = EntityType::SOLID;
        rock.specificClass = nullptr;
        rock.aiScriptClass = nullptr;
        addPrototype("rock", rock);
    }
    ShipScript* unit(const MVector3& at, const MVector3& velocity = MVector3()) {
        // Steered by hand: the ship is made without a stance.
        const char* stance = ShipScript::defaultStanceName;
        ShipScript::defaultStanceName = "holdFire";
        Entity* e = spawn("unit", "", at.Ptr(), velocity.Ptr());
        ShipScript::defaultStanceName = stance;
        EXPECT_NE(e, nullptr);
        EXPECT_TRUE(e->setPhysicsScript(0, "Thrust_Heading", nullptr));
        ShipScript* s = ShipScript::of(e);
        EXPECT_NE(s, nullptr);
        Ship* ship = Ship::of(e);
        EXPECT_NE(ship, nullptr);
        if (ship) {
            // Alive: the behaviour's body rules would take a ship of no hit points apart.
            ship->baseHitPoints = 200.0f;
            ship->maxHitPoints = ship->hitPoints = 300.0f;
        }
        return s;
    }
    Entity* rock(const MVector3& at, float size) { return spawn("rock", "", at.Ptr(), nullptr, size); }
    static Entity* of(ShipScript* s) { return s->getEntity(); }
    // The band the steering keeps, as a loaded block gives it.
    static ShipScript* withBand(ShipScript* s, float nearDistance, float farDistance) {
        return SavedBehaviour(s).band(nearDistance, farDistance).loadInto(of(s));
    }
    static MVector3 position(ShipScript* s) { return MVector3(record(of(s), 1)->position); }
    static MVector3 velocity(ShipScript* s) { return MVector3(record(of(s), 1)->velocity); }
    static float flatDistance(const MVector3& a, const MVector3& b) {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
    }
};

class SteeringTest : public SteeringWorld {
protected:
    void SetUp() override {
        SteeringWorld::SetUp();
        withPlayArea();
    }
};

TEST_F(SteeringTest, SignedAnglesAndTheSectorsTable) {
    const float z[3] = {0, 0, 1}, x[3] = {1, 0, 0}, mx[3] = {-1, 0, 0};
    EXPECT_FLOAT_EQ(ShipScript::signedYawAngle(z, x), 1.5707964f);
    EXPECT_FLOAT_EQ(ShipScript::signedYawAngle(z, mx), -1.5707964f);
    EXPECT_EQ(ShipScript::signedYawAngle(z, z), 0.0f);
    // An idle ship's avoidance leaves the table empty.
    ShipScript* s = unit(MVector3());
    float target[3] = {0, 0, 100}, speed = 0, direction[3];
    EXPECT_FALSE(s->avoidObstacles(target, &speed, direction));
    for (float angle : {0.0f, 3.1f, -3.1f, 6.5f})
        EXPECT_TRUE(ShipScript::isHeadingFree(angle)) << angle;
}

TEST_F(SteeringTest, AShipArrivesAndStopsInItsBand) {
    struct Case {
        MVector3 goal;
        float nearDistance, farDistance;
    } cases[] = {{{0, 0, 300}, 20, 40}, {{-250, 0, 120}, 0, 10}, {{100, 30, -100}, 50, 80}};
    for (const Case& c : cases) {
        ShipScript* s = unit(MVector3());
        s = withBand(s, c.nearDistance, c.farDistance);
        for (int i = 0; i < 900; ++i) {
            s->steerTo(c.goal.Ptr(), nullptr, nullptr, true);
            TickDriver::tick();
        }
        const float d = flatDistance(position(s), c.goal);
        EXPECT_GT(d, c.nearDistance - 2.0f) << c.goal.x;
        EXPECT_LT(d, c.farDistance + 2.0f) << c.goal.x;
        EXPECT_LT(velocity(s).Length(), 1.0f) << c.goal.x;
        EXPECT_NEAR(position(s).y, c.goal.y, 2.0f) << "the height controller";
        EXPECT_TRUE(SavedBehaviour(s).inRange());
        of(s)->setState(Entity::DEAD);
        TickDriver::tick();
    }
}

TEST_F(SteeringTest, ShipsSentToOnePointParkOnDifferentSpots) {
    const MVector3 goal(0, 0, 400);
    ShipScript* ships[3] = {unit(MVector3(-30, 0, 0)), unit(MVector3(0, 0, 0)), unit(MVector3(30, 0, 0))};
    for (ShipScript*& s : ships)
        s = withBand(s, 20, 40);
    for (int i = 0; i < 900; ++i) {
        for (ShipScript* s : ships)
            s->steerTo(goal.Ptr(), nullptr, nullptr, true);
        TickDriver::tick();
    }
    MVector3 spots[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ExactBehaviour(ships[i]).heldSpot(spots[i].Ptr())) << i;
        EXPECT_LT(velocity(ships[i]).Length(), 1.0f) << i;
        EXPECT_LT(flatDistance(position(ships[i]), spots[i]), 10.0f) << "on its spot " << i;
        const float ring = flatDistance(spots[i], goal);
        EXPECT_GT(ring, 18.0f) << i;
        EXPECT_LT(ring, 60.0f) << i;
    }
    const float apart = 2.0f * of(ships[0])->getAvoidanceRadius();
    EXPECT_GE(flatDistance(spots[0], spots[1]), apart);
    EXPECT_GE(flatDistance(spots[0], spots[2]), apart);
    EXPECT_GE(flatDistance(spots[1], spots[2]), apart);
}

TEST_F(SteeringTest, AnEscortIsFollowedAtItsPace) {
    ShipScript* lead = unit(MVector3(0, 0, 100), MVector3(0, 0, 15));
    ShipScript* follower = unit(MVector3(-40, 0, 0));
    follower = withBand(follower, 20, 60);
    Ship::of(of(follower))->escort = of(lead)->getHandle();
    Thrust_Heading* leadModel = model<Thrust_Heading>(of(lead));
    for (int i = 0; i < 600; ++i) {
        // The lead keeps its pace; the follower steers to it with its velocity.
        leadModel->setDesiredSpeed(15.0f - velocity(lead).Length());
        leadModel->thrust(15.0f * 0.01f * 15.0f, nullptr);
        const MVector3 at = position(lead), pace = velocity(lead);
        follower->steerTo(at.Ptr(), pace.Ptr(), nullptr, true);
        TickDriver::tick();
    }
    const float gap = flatDistance(position(follower), position(lead));
    EXPECT_LT(gap, 60.0f + 30.0f) << "kept up";
    EXPECT_GT(velocity(follower).Length(), 5.0f) << "still moving with it";
}

TEST_F(SteeringTest, AnObstacleAheadIsPassedOnThePositiveSideAndTheSideKept) {
    rock(MVector3(0, 0, 150), 30.0f);
    ShipScript* s = unit(MVector3(), MVector3(0, 0, 20));
    TickDriver::tick();
    TickDriver::tick();
    float target[3] = {0, 0, 600}, speed = 0, direction[3];
    ASSERT_TRUE(s->avoidObstacles(target, &speed, direction));
    EXPECT_GT(SavedBehaviour(s).avoidTurn(), 0);
    EXPECT_FALSE(ShipScript::isHeadingFree(0.0f));
    const float ahead[3] = {0, 0, 1};
    EXPECT_GT(ShipScript::signedYawAngle(ahead, direction), 0.0f);
    EXPECT_GE(speed, 20.0f);
    // With the side set, only that side is searched.
    s = SavedBehaviour(s).set("steering", 1, -1).loadInto(of(s));
    float again[3] = {0, 0, 600};
    ASSERT_TRUE(s->avoidObstacles(again, &speed, direction));
    EXPECT_LT(SavedBehaviour(s).avoidTurn(), 0);

    // Flying on, the ship goes round the rock and reaches the far side.
    s = SavedBehaviour(s).set("steering", 1, 0).band(0, 10).loadInto(of(s));
    const MVector3 goal(0, 0, 600);
    float closest = 1e9f;
    for (int i = 0; i < 600; ++i) {
        s->steerTo(goal.Ptr(), nullptr, nullptr, true);
        TickDriver::tick();
        const float d = flatDistance(position(s), MVector3(0, 0, 150));
        closest = d < closest ? d : closest;
    }
    EXPECT_GT(closest, 30.0f) << "never through the rock";
    EXPECT_LT(flatDistance(position(s), goal), 30.0f);
}

TEST_F(SteeringTest, AnObstacleInTheShipsExclusionFilterIsFlownThrough) {
    Entity* r = rock(MVector3(0, 0, 150), 30.0f);
    ShipScript* s = unit(MVector3(), MVector3(0, 0, 20));
    TickDriver::tick();
    TickDriver::tick();
    Ship::of(of(s))->exclusionFilter.add(r->getHandle());
    float target[3] = {0, 0, 600}, speed = 0, direction[3];
    EXPECT_FALSE(s->avoidObstacles(target, &speed, direction)) << "nothing else in the way";
    EXPECT_TRUE(ShipScript::isHeadingFree(0.0f));
    Ship::of(of(s))->exclusionFilter.remove(r->getHandle());
    EXPECT_TRUE(s->avoidObstacles(target, &speed, direction)) << "seen again";
}

TEST_F(SteeringTest, TheEnginesGlowUnderThrustAndIdleAtRest) {
    ShipScript* s = unit(MVector3());
    Ship* ship = Ship::of(of(s));
    s = withBand(s, 0, 10);
    const MVector3 goal(0, 0, 500);
    for (int i = 0; i < 30; ++i) {
        s->steerTo(goal.Ptr(), nullptr, nullptr, true);
        TickDriver::tick();
    }
    ASSERT_GT(velocity(s).Length(), 3.0f);
    EXPECT_EQ(SavedBehaviour(s).engineLevel(), 2);
    EXPECT_EQ(ship->steering.engineLevel, int(Effect::ENGINE_THRUST));
    for (int i = 0; i < 300 && velocity(s).Length() > 0.0f; ++i) {
        s->steerHalt();
        TickDriver::tick();
    }
    s->steerHalt();
    EXPECT_EQ(SavedBehaviour(s).engineLevel(), 1) << "a ship at rest";
    EXPECT_EQ(ship->steering.engineLevel, int(Effect::ENGINE_IDLE));
}

TEST_F(SteeringTest, ASurroundedShipHeadsStraightOn) {
    for (int i = 0; i < 12; ++i) {
        const float a = float(i) * 3.14159265f / 6.0f;
        rock(MVector3(60.0f * std::sin(a), 0, 60.0f * std::cos(a)), 25.0f);
    }
    ShipScript* s = unit(MVector3(), MVector3(0, 0, 5));
    // New entities enter the collision tree with their first move.
    TickDriver::tick();
    TickDriver::tick();
    float target[3] = {0, 0, 900}, speed = 0, direction[3];
    EXPECT_FALSE(s->avoidObstacles(target, &speed, direction));
    for (int d = -179; d < 180; d += 7)
        EXPECT_FALSE(ShipScript::isHeadingFree(float(d) * 3.14159265f / 180.0f)) << d;
    EXPECT_EQ(target[2], 900.0f) << "the target stays";
}

TEST_F(SteeringTest, HaltBrakesWithTheFullSpeedUntilStopped) {
    ShipScript* s = unit(MVector3(), MVector3(12, 0, 5));
    TickDriver::tick();
    Thrust_Heading* m = model<Thrust_Heading>(of(s));
    for (int i = 0; i < 200 && velocity(s).Length() > 0.0f; ++i) {
        const MVector3 v(record(of(s), 2)->velocity);
        s->steerHalt();
        EXPECT_EQ(SavedBehaviour(s).braking(), 1);
        const MVector3 pushed = m->thrustAccumulator;
        EXPECT_NEAR(pushed.Length(), v.Length(), 1e-3f) << i;
        EXPECT_LT(pushed.Dot(v), 0.0f);
        TickDriver::tick();
    }
    EXPECT_EQ(velocity(s), MVector3()) << "stopped";
}

TEST_F(SteeringTest, SteeringLinesReadBack) {
    ShipScript* s = unit(MVector3());
    // Steered a while, its controllers hold samples.
    const MVector3 goal(0, 40, 300);
    for (int i = 0; i < 5; ++i) {
        s->steerTo(goal.Ptr(), nullptr, nullptr, true);
        TickDriver::tick();
    }
    s->steerTo(goal.Ptr(), nullptr, nullptr, true);
    ASSERT_GT(SavedBehaviour(s).word("steerPidA", 2), 0);
    ASSERT_GT(SavedBehaviour(s).word("steerPidB", 2), 0);
    s = SavedBehaviour(s)
            .set("steering", 1, -35)
            .set("steering", 0, 1)
            .setReal("steering", 4, 12.5f)
            .set("steering", 6, 0)
            .setReal("ownVelocity", 2, 7.0f)
            .setReal("lastSteerPoint", 0, 99.0f)
            .loadInto(of(s));
    // The six steering lines, each once in the block.
    for (const char* key :
         {"steerPidA", "steerPidB", "lastSteerPoint", "ownPosition", "ownVelocity", "steering"})
        EXPECT_EQ(SavedBehaviour(s).count(key), 1u) << key;
    // Another ship reads them; a line of no key it knows is passed over.
    ShipScript* t = unit(MVector3(10, 0, 0));
    t = SavedBehaviour(s).add("unknown", {1}).loadInto(of(t));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(SavedBehaviour(t).avoidTurn(), -35);
    EXPECT_EQ(SavedBehaviour(t).braking(), 1);
    EXPECT_EQ(SavedBehaviour(t).stopDistance(), 12.5f);
    EXPECT_FALSE(SavedBehaviour(t).holdPositionFlag());
    EXPECT_EQ(SavedBehaviour(t).ownVelocity(2), 7.0f);
    EXPECT_EQ(SavedBehaviour(t).lastSteerPoint(0), 99.0f);
    for (const char* pid : {"steerPidA", "steerPidB"})
        for (std::size_t i = 0; i < 24; ++i)
            EXPECT_EQ(SavedBehaviour(t).word(pid, i), SavedBehaviour(s).word(pid, i)) << pid << " " << i;
}

TEST_F(SteeringTest, AnElongatedObstacleBlocksItsOwnOutline) {
    // A long, thin obstacle 200 ahead, first along the path, then turned
    // across it: a circle round its longer axis would block 25 degrees
    // either side in both cases.
    struct Case {
        MQuat turn;
        bool free15;
    } cases[] = {{MQuat(), true}, {MQuat(0.0f, 0.70710677f, 0.0f, 0.70710677f), false}};
    for (const Case& c : cases) {
        Entity* owner = rock(MVector3(0, 0, 200), 1.0f);
        MCore::MSmartPtr<MCore::MCollision::MCollisionSkin> skin(
            new MCore::MCollision::MCollisionSkin(owner->getHandle(), MCore::MCollision::CS_DETAIL));
        skin->AddChild(new MCore::MCollision::MEllipsoid(MVector3(6, 10, 80)));
        skin->SetTransform(c.turn, MVector3(0, 0, 200));
        skin->Update();
        world->GetCollisionTree()->AddBody(skin);
        ShipScript* s = unit(MVector3(), MVector3(0, 0, 20));
        TickDriver::tick();
        TickDriver::tick();
        float target[3] = {0, 0, 600}, speed = 0, direction[3];
        s->avoidObstacles(target, &speed, direction);
        EXPECT_FALSE(ShipScript::isHeadingFree(0.0f));
        EXPECT_EQ(ShipScript::isHeadingFree(15.0f * 3.14159265f / 180.0f), c.free15) << c.turn.y;
        EXPECT_EQ(ShipScript::isHeadingFree(-15.0f * 3.14159265f / 180.0f), c.free15) << c.turn.y;
        EXPECT_TRUE(ShipScript::isHeadingFree(40.0f * 3.14159265f / 180.0f));
        world->GetCollisionTree()->RemoveBody(skin);
        owner->setState(Entity::DEAD);
        of(s)->setState(Entity::DEAD);
        TickDriver::tick();
    }
}

// The skins a sphere query of the tree reports of ships' and solids' bodies,
// and those the shared grid reports, each by key.
std::vector<uint32_t> treeAnswer(MCore::MCollision::MOcTree* tree, const MCore::MCollision::MSphere& probe) {
    std::vector<uint32_t> keys;
    tree->ForAllSkinsOverlap(
        &probe,
        [](MCore::MSmartPtr<MCore::MCollision::MCollisionSkin> skin, void* user) {
            Entity* owner = skin->GetOwner();
            if (owner && (owner->getType() & (EntityType::SHIP | EntityType::SOLID)))
                static_cast<std::vector<uint32_t>*>(user)->push_back(skin->GetKey());
        },
        &keys, MCore::MCollision::CS_DETAIL);
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::vector<uint32_t> gridAnswer(ObstacleGrid& grid, MCore::MCollision::MOcTree* tree,
                                 const MCore::MCollision::MSphere& probe, bool& answered) {
    std::vector<uint32_t> keys;
    answered = grid.forOverlapping(
        tree, probe,
        [](MCore::MCollision::MCollisionSkin* skin, Entity* owner, void* user) {
            EXPECT_EQ(owner, skin->GetOwner());
            static_cast<std::vector<uint32_t>*>(user)->push_back(skin->GetKey());
        },
        &keys);
    std::sort(keys.begin(), keys.end());
    return keys;
}

TEST_F(SteeringTest, TheSharedObstacleGridAnswersAsTheTree) {
    // A crowd of ships and rocks of many sizes over the play area and past
    // its edge, an extra body skin of a rock's own, and probes of every
    // size anywhere: the grid reports the tree's skins, and is made again
    // only after a body skin moved, entered or left.
    uint32_t seed = 12345;
    auto next = [&seed](float span) {
        seed = seed * 1664525u + 1013904223u;
        return (float(seed >> 8) / float(1 << 24) * 2.0f - 1.0f) * span;
    };
    std::vector<ShipScript*> ships;
    std::vector<Entity*> rocks;
    for (int i = 0; i < 120; ++i)
        ships.push_back(unit(MVector3(next(5400), next(40), next(5400)), MVector3(next(30), 0, next(30))));
    for (int i = 0; i < 30; ++i)
        rocks.push_back(rock(MVector3(next(5200), next(200), next(5200)), 1.0f + std::fabs(next(60))));
    // Rocks across the area's edge, met by probes from outside it: the tree
    // reports only what its cells meet.
    rocks.push_back(rock(MVector3(4990, 0, 0), 50.0f));
    rocks.push_back(rock(MVector3(0, 0, -4985), 40.0f));
    Entity* owner = rocks[0];
    MCore::MSmartPtr<MCore::MCollision::MCollisionSkin> extra(
        new MCore::MCollision::MCollisionSkin(owner->getHandle(), MCore::MCollision::CS_DETAIL));
    extra->AddChild(new MCore::MCollision::MEllipsoid(MVector3(6, 10, 80)));
    extra->SetTransform(MQuat(), MVector3(100, 0, -200));
    extra->Update();
    MCore::MCollision::MOcTree* tree = world->GetCollisionTree();
    tree->AddBody(extra);
    TickDriver::tick();
    TickDriver::tick();

    ObstacleGrid grid;
    // A query's shape takes no key, as the steering's own.
    MCore::MSmartPtr<MCore::MCollision::MSphere> held(
        MCore::MCollision::MOcTree::NewScratch<MCore::MCollision::MSphere>(1.0f));
    MCore::MCollision::MSphere& probe = *held;
    auto compareAll = [&](const char* when) {
        int reported = 0;
        const MVector3 edges[] = {{5030, 0, 0}, {5012, 0, 30}, {0, 0, -5020}, {25, 10, -5010}};
        for (int i = 0; i < 300; ++i) {
            const float radii[] = {0.5f, 40.0f, 500.0f, 1500.0f, 12000.0f};
            probe.SetRadius(radii[i % 5]);
            probe.SetTransform(MQuat(), MVector3(next(6500), next(300), next(6500)));
            if (i < 16) {
                probe.SetRadius(5.0f + 5.0f * float(i / 4));
                probe.SetTransform(MQuat(), edges[i % 4]);
            }
            bool answered = false;
            const std::vector<uint32_t> fromGrid = gridAnswer(grid, tree, probe, answered);
            ASSERT_TRUE(answered) << when;
            const std::vector<uint32_t> fromTree = treeAnswer(tree, probe);
            EXPECT_EQ(fromGrid, fromTree) << when << " probe " << i;
            reported += int(fromTree.size());
        }
        EXPECT_GT(reported, 300) << when;
    };
    compareAll("at rest");
    EXPECT_EQ(grid.builds(), 1);
    // The ships fly on: the next tick's look-ups see them where they are.
    TickDriver::tick();
    compareAll("after a tick");
    EXPECT_EQ(grid.builds(), 2);
    // A rock taken out and the extra skin moved by hand.
    rocks[1]->setState(Entity::DEAD);
    TickDriver::tick();
    extra->SetTransform(MQuat(), MVector3(-3000, 0, 2500));
    extra->Update();
    tree->AddBody(extra);
    compareAll("after a removal and a move");
    tree->RemoveBody(extra);
    compareAll("after the extra skin left");
    // Probes that are not numbers are left to the tree.
    probe.SetTransform(MQuat(), MVector3(std::nanf(""), 0, 0));
    bool answered = true;
    gridAnswer(grid, tree, probe, answered);
    EXPECT_FALSE(answered);
    for (ShipScript* s : ships)
        of(s)->setState(Entity::DEAD);
    TickDriver::tick();
}

// The plain regime, with a match state for the obstacle records.
class PlainSteeringTest : public SteeringWorld {
protected:
    void SetUp() override {
        SteeringWorld::SetUp();
        state = new GameState();
        fw->engineState = state;
        ASSERT_FALSE(world->IsCollisionInfoAvailable());
    }
    void TearDown() override {
        fw->engineState = nullptr;
        delete state;
        SteeringWorld::TearDown();
    }
    static MovingSphere record(int32_t id, const MVector3& at, float radius) {
        MovingSphere m = {id, radius, {at.x, at.y, at.z}, {0.0f, 0.0f, 0.0f}};
        return m;
    }
    // Steers for ticks and gives the ship's closest approach to a point.
    float fly(ShipScript* s, const MVector3& goal, int ticks, const MVector3& watched) {
        float closest = 1e9f;
        for (int i = 0; i < ticks; ++i) {
            s->steerTo(goal.Ptr(), nullptr, nullptr, true);
            TickDriver::tick();
            closest = std::min(closest, (position(s) - watched).Length());
        }
        return closest;
    }
    GameState* state = nullptr;
};

TEST_F(PlainSteeringTest, AShipArrivesAndHoldsInItsBand) {
    struct Case {
        MVector3 goal;
        float nearDistance, farDistance;
    } cases[] = {{{0, 0, 300}, 20, 40}, {{-200, 0, 150}, 0, 10}};
    for (const Case& c : cases) {
        ShipScript* s = unit(MVector3());
        s = withBand(s, c.nearDistance, c.farDistance);
        fly(s, c.goal, 900, c.goal);
        const float d = (position(s) - c.goal).Length();
        EXPECT_GT(d, c.nearDistance - 2.0f) << c.goal.x;
        EXPECT_LT(d, c.farDistance + 2.0f) << c.goal.x;
        EXPECT_LT(velocity(s).Length(), 2.0f) << c.goal.x;
        EXPECT_TRUE(SavedBehaviour(s).inRange());
        of(s)->setState(Entity::DEAD);
        TickDriver::tick();
    }
}

TEST_F(PlainSteeringTest, ArrivalThrustAcceleratesBrakesAndCancelsDrift) {
    struct Case {
        MVector3 velocity;
        MVector3 off;
        MVector3 along;
        float across; // the size of the push against the drift
    } cases[] = {
        {{0, 0, 0}, {0, 0, 100}, {0, 0, 1}, 0.0f},    // at rest far off: go
        {{0, 0, 60}, {0, 0, 20}, {0, 0, -1}, 0.0f},   // too fast to stop: brake
        {{10, 0, 0}, {0, 0, 100}, {0, 0, 1}, 30.0f},  // drifting: the full push
        {{0.5f, 0, 0}, {0, 0, 100}, {0, 0, 1}, 15.0f} // a small drift: a share of it
    };
    for (const Case& c : cases) {
        ShipScript* s = unit(MVector3(), c.velocity);
        float along[3], across[3];
        s->arrivalThrust(c.off.Ptr(), nullptr, c.off.Length(), nullptr, 20.0f, along, across);
        EXPECT_EQ(MVector3(along), c.along) << c.velocity.x << " " << c.velocity.z;
        EXPECT_NEAR(MVector3(across).Length(), c.across, 1e-4f) << c.velocity.x;
        if (c.across > 0.0f) {
            EXPECT_LT(across[0], 0.0f) << "against the drift";
        }
        of(s)->setState(Entity::DEAD);
    }
}

TEST_F(PlainSteeringTest, ARockOnThePathIsPassedBySide) {
    // The match lists every ship and solid of the tick as a record.
    const MVector3 rockAt(0, 0, 200);
    Entity* r = rock(rockAt, 30.0f);
    ShipScript* s = unit(MVector3(), MVector3(0, 0, 20));
    TickDriver::tick();
    auto listed = [&](Entity* e) {
        return std::any_of(state->movingSpheres.begin(), state->movingSpheres.end(),
                           [&](const MovingSphere& m) { return m.id == e->getHandle().getId(); });
    };
    ASSERT_TRUE(listed(r));
    ASSERT_TRUE(listed(of(s))) << "its own record is there, and skipped";
    const float radius = r->getRadius();
    float avoid[3], face[3] = {0, 0, 600};
    const MVector3 goal(0, 0, 600);
    s = withBand(s, 0, 10);
    const float closest = fly(s, goal, 900, rockAt);
    EXPECT_GT(closest, radius) << "never into the rock";
    EXPECT_LT((position(s) - goal).Length(), 30.0f) << "and on to the goal";
    // Standing in front of it, heading straight at it: a sideways way out.
    ShipScript* t = unit(MVector3(0, 0, 200 - radius - 30.0f), MVector3(0, 0, 40));
    TickDriver::tick();
    ASSERT_TRUE(t->predictCollision(goal.Ptr(), avoid, face));
    EXPECT_GT(std::fabs(avoid[0]), 0.5f);
    EXPECT_EQ(avoid[2], 0.0f);
}

TEST_F(PlainSteeringTest, APartyRecordOnTheTargetHoldsTheShipShort) {
    ShipScript* s = unit(MVector3());
    const MVector3 goal(0, 0, 300);
    state->players[1].state = Player::COMPUTER;
    state->players[1].forbiddenSpheres.push_back(record(of(s)->getHandle().getId() + 500, goal, 40.0f));
    s = withBand(s, 0, 10);
    const float closest = fly(s, goal, 900, goal);
    EXPECT_TRUE(SavedBehaviour(s).stopRaisedByPrediction());
    EXPECT_GT(SavedBehaviour(s).stopDistance(), 40.0f);
    EXPECT_GT(closest, 40.0f) << "never onto the occupied target";
    EXPECT_LT(velocity(s).Length(), 2.0f) << "holding";
    // A new target point drops the hold.
    const MVector3 elsewhere(300, 0, 300);
    s->steerTo(elsewhere.Ptr(), nullptr, nullptr, true);
    EXPECT_FALSE(SavedBehaviour(s).stopRaisedByPrediction());
}

} // namespace
