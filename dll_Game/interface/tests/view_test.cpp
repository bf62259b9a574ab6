// The visible objects of a pass, their projection, the cursor ray and the
// ground under it, and the picking of units and projectiles.
#include "ViewFixture.h"

#include "foundation/collision/MRay.h"
#include "foundation/math/MVector4.h"
#include "core/Player.h"
#include "core/Ship.h"

#include <gtest/gtest.h>

using namespace MsGUI;
using MMath::MVector3;

namespace {

float distanceToRay(const MVector3& p, const MCore::MCollision::MRay& ray) {
    const MVector3 v = p - ray.origin;
    return (v - ray.direction * v.Dot(ray.direction)).Length();
}

class VisibleTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        // Looking from the south, above, at the origin.
        place(MVector3(0, 600, 900), MVector3(0, -600, -900));
        party(0, Player::HUMAN);
        party(1, Player::COMPUTER);
        party(2, Player::COMPUTER);
        party(3, Player::HUMAN);
        for (int p = 0; p < 4; ++p)
            state->players[p].color = p;
        state->colors[1][0] = 0.5f;
        state->players[0].attitude[1] = Player::HOSTILE;
        state->players[0].attitude[2] = Player::FRIENDLY;
        state->players[0].attitude[3] = Player::NEUTRAL;
    }
    const MGuiObjectInfo* record(Entity* e) {
        auto it = gui->GetVisibleObjects().find(e->getHandle());
        return it == gui->GetVisibleObjects().end() ? nullptr : &it->second;
    }
};

TEST_F(VisibleTest, APassRecordsWhatTheLocalPartySeesWithRelationAndClass) {
    ASSERT_GT(areaRadius, 1000.0f);
    // The pass takes the local party from the match.
    state->activePlayer = 0;
    Entity* own = seenShip(0, 0, 0, 300);
    Entity* enemy = seenShip(1, 100, 0, 0);
    Entity* station = seenShip(2, -100, 0, 0, Ship::STATION);
    Entity* mother = seenShip(3, 0, 0, -100, Ship::MOTHERSHIP);
    const float at[3] = {200, 0, 0};
    Entity* planet = spawn("solid", 1, at);
    Entity* shot = spawn("shot", 1, at);
    Entity* stray = seenShip(-1, 0, 0, 50);
    Entity* behind = seenShip(1, 0, 600, 950);
    Entity* edge = seenShip(1, 1000, 0, 0);
    Entity* hidden = seenShip(1, 50, 0, 50);
    tick();
    seeAll();
    hidden->setVisibility(0, 0.0f);
    gui->Update();

    struct Case {
        Entity* e;
        int relation, objectClass, onScreen;
    } cases[] = {{own, 8, 1, 1},    {enemy, 1, 1, 1},  {station, 4, 4, 1},
                 {mother, 2, 2, 1}, {planet, 1, 8, 1}, {behind, 1, 1, 0}};
    for (const Case& c : cases) {
        const MGuiObjectInfo* r = record(c.e);
        ASSERT_NE(r, nullptr) << c.relation << "/" << c.objectClass;
        EXPECT_EQ(r->relation, c.relation) << c.objectClass;
        EXPECT_EQ(r->objectClass, c.objectClass) << c.relation;
        EXPECT_EQ(r->onScreen, c.onScreen) << c.relation << "/" << c.objectClass;
    }
    for (Entity* e : {shot, stray, edge, hidden})
        EXPECT_EQ(record(e), nullptr);
    EXPECT_FLOAT_EQ(record(enemy)->colour[0], 0.5f) << "the owner's colour";
    EXPECT_FLOAT_EQ(record(enemy)->colour[3], 1.0f);
    EXPECT_EQ(shipOf(own)->lastSeenOnScreenTick, fw->tickCount) << "the own ship was seen close";
    EXPECT_EQ(shipOf(enemy)->lastSeenOnScreenTick, 0);
    EXPECT_EQ(gui->GetVisibleObjects().count(Handle()), 1u) << "the camera's record";
    EXPECT_EQ(gui->GetMiniMapInfo().stationObjects.size(), 1u);

    // Without a local party every foreign object is hostile and seen.
    state->activePlayer = -1;
    gui->Update();
    EXPECT_EQ(record(own)->relation, 1);
    EXPECT_EQ(record(station)->relation, 1);
    ASSERT_NE(record(hidden), nullptr);

    unsigned bits = 0;
    state->activePlayer = 0;
    gui->Update();
    gui->FillGroupStructure(groupOf({own, enemy, station, shot}), bits);
    EXPECT_EQ(bits, 8u | 1u | 4u);
}

TEST_F(VisibleTest, AProjectedPointCastBackLiesOnTheRayAndOnTheGround) {
    const MRectangle screen(0, 0, 1280, 1024);
    for (const MVector3& p : {MVector3(0, 0, 0), MVector3(300, 0, -200), MVector3(-250, 80, 400)}) {
        MGuiObjectInfo r;
        r.position = p;
        ASSERT_EQ(gui->ProjectGameObjectToScreen(camera(), r, &screen), 1);
        EXPECT_GT(r.screen[0], 0.0f);
        EXPECT_LT(r.screen[0], 1280.0f);
        MCore::MCollision::MRay ray;
        ASSERT_EQ(gui->CalculateCursorRay(r.screen[0], r.screen[1], ray), 1);
        EXPECT_LT(distanceToRay(p, ray), 0.05f) << p.x << " " << p.y << " " << p.z;
        EXPECT_GT((p - ray.origin).Dot(ray.direction), 0.0f) << "ahead of the camera, not behind";
    }
    MGuiObjectInfo centre;
    centre.position = MVector3(0, 0, 0);
    gui->ProjectGameObjectToScreen(camera(), centre, &screen);
    EXPECT_NEAR(centre.screen[0], 640.0f, 0.01f);
    EXPECT_NEAR(centre.screen[1], 512.0f, 0.01f);
    int inside = 0;
    const MMath::MVector4 ground = gui->GetIntersectionPoint(MPoint(640, 512), inside);
    EXPECT_EQ(inside, 1);
    EXPECT_LT(MVector3(ground.x, ground.y, ground.z).Length(), 2.0f);

    // The look-at axis is the ray through the screen's centre.
    MVector3 axis;
    gui->GetGameCameraLookAt(axis);
    MCore::MCollision::MRay middle;
    gui->CalculateCursorRay(640.0f, 512.0f, middle);
    EXPECT_LT((axis - middle.direction).Length(), 1e-4f);
    EXPECT_LT(axis.y, 0.0f) << "down at the ground, as the camera draws";
    EXPECT_FLOAT_EQ(gui->GetGameCameraFOV(), 70.0f);

    MGuiObjectInfo back;
    back.position = MVector3(0, 600, 1500);
    EXPECT_EQ(gui->ProjectGameObjectToScreen(camera(), back, &screen), 0);
    EXPECT_FLOAT_EQ(back.screen[0], -1.0f);
    EXPECT_EQ(gui->ProjectGameObjectToScreen(camera(), back, nullptr), 0);

    // Looking above the horizon: no ground.
    place(MVector3(0, 600, 900), MVector3(0, 1, -1));
    const MMath::MVector4 sky = gui->GetIntersectionPoint(MPoint(640, 512), inside);
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(MVector3(sky.x, sky.y, sky.z), MVector3(0, 0, 0));
}

TEST_F(VisibleTest, ClicksAndDragsPickUnitsAndProjectiles) {
    Entity* own = seenShip(0, 0, 0, 0);
    Entity* enemy = seenShip(1, 300, 0, 0);
    Entity* behind = seenShip(1, 0, 600, 950);
    const float at[3] = {-300, 0, 0};
    Entity* shot = spawn("shot", 1, at);
    const float rockAt[3] = {0, 0, -400};
    Entity* rock = spawn("solid", -1, rockAt, 10.0f);
    // Live after one tick, in the octree after the next.
    tick(2);
    seeAll();
    gui->Update();
    const MRectangle screen(0, 0, 1280, 1024);
    MGuiObjectInfo rockRecord;
    rockRecord.position = MVector3(rockAt);
    gui->ProjectGameObjectToScreen(camera(), rockRecord, &screen);
    Group hitRock;
    gui->GetObjectInSelection(MRectangle(int(rockRecord.screen[0]), 1024 - int(rockRecord.screen[1]), 1, 1),
                              hitRock);
    ASSERT_EQ(hitRock.getSize(), 1) << "nobody's planet has no record: only its skin is hit";
    EXPECT_EQ(hitRock.getMember(0), rock->getHandle());
    const MGuiObjectInfo ownAt = gui->GetVisibleObjects().at(own->getHandle());
    const MGuiObjectInfo enemyAt = gui->GetVisibleObjects().at(enemy->getHandle());

    Group dragged;
    gui->GetObjectInSelection(MRectangle(0, 0, 1280, 1024), dragged);
    EXPECT_TRUE(dragged.isMember(own->getHandle()));
    EXPECT_TRUE(dragged.isMember(enemy->getHandle()));
    EXPECT_FALSE(dragged.isMember(behind->getHandle())) << "not on screen";
    EXPECT_FALSE(dragged.isMember(Handle())) << "the camera's record lies at distance 0";

    // A click on a unit's skin picks it through the octree.
    Group clicked;
    const int gx = int(enemyAt.screen[0]), gy = 1024 - int(enemyAt.screen[1]);
    gui->GetObjectInSelection(MRectangle(gx, gy, 3, 3), clicked);
    ASSERT_EQ(clicked.getSize(), 1);
    EXPECT_EQ(clicked.getMember(0), enemy->getHandle());

    // A click beside the units, inside a square of 50: the records' rule.
    Group near;
    const int nx = int(ownAt.screen[0]) + 20, ny = 1024 - int(ownAt.screen[1]) - 20;
    gui->GetObjectInSelection(MRectangle(nx, ny, 3, 3), near);
    ASSERT_EQ(near.getSize(), 1);
    EXPECT_EQ(near.getMember(0), own->getHandle());

    Group shots;
    gui->GetProjectileInSelection(MRectangle(0, 0, 1280, 1024), shots);
    ASSERT_EQ(shots.getSize(), 1);
    EXPECT_EQ(shots.getMember(0), shot->getHandle());
    Group none;
    gui->GetProjectileInSelection(MRectangle(1200, 0, 80, 80), none);
    EXPECT_TRUE(none.isEmpty());
}

} // namespace
