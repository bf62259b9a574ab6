/*
 * Checks collision between entities: how skins follow their body, how scaling is limited, how
 * radii come from tag links, and what collidesWith answers. The collidesWith tests run one tick,
 * which only turns new entities live, and then flushMove, which gives them a next state. A moving
 * point is judged on the path between its current and next position, so the velocities in the
 * tables matter as much as the places. One tick is 1/15 s, which makes a velocity of 300 a step of
 * 20.
 */
#include "WorldFixture.h"

#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MOcTree.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"

#include <cmath>

using namespace MCore::MCollision;

// Spawning goes by prototype name, so place registers a prototype of its own for each entity. The
// first tick after place leaves the entity where it was put; only the move after that uses vx.
class CollisionTest : public WorldTest {
protected:
    // A live entity of that collision type at x with velocity vx, its next
    // state computed (the move phase of its first live tick).
    Entity* place(int collisionType, float x, float vx = 0, float y = 0) {
        EntityParams p = shipParams(collisionType);
        p.type = EntityType::PROP;
        const float at[3] = {x, y, 0}, v[3] = {vx, 0, 0};
        p.position = at;
        p.velocity = v;
        // The name comes from the list's length before the push, giving p0, p1 and so on, so no
        // two calls in a test share one.
        prototypes().push_back({"p" + std::to_string(prototypes().size()), p});
        return spawn(prototypes().back().name.c_str(), nullptr, at, v);
    }

    // Links tags 0 to count - 1 of the first bone, all in tag set 0. Calls add up: one with 1 and
    // then one with 2 leave three links, two of them to tag 0.
    void addTagLinks(Entity* e, int count) {
        Bone* bone = e->getBody()->getBone(0);
        for (int i = 0; i < count; ++i) {
            TagLink link;
            link.tag = bone->getTag(i);
            link.tagSet = 0;
            ASSERT_TRUE(e->addTagLink(link));
        }
    }
};

TEST_F(CollisionTest, SkinsAreBuiltAtSpawnAndFollowTheBody) {
    EntityParams ship = shipParams(Entity::SPHERE);
    addPrototype("ship", ship);
    EntityParams shot = shipParams(Entity::MOVING_POINT);
    addPrototype("shot", shot);
    const float at[3] = {0, 0, 0}, v[3] = {30, 0, 15};
    const float big[3] = {0, 0, 0};
    EntityParams area = shipParams(Entity::NOT_COLLIDABLE);
    area.position = big;
    area.protoScaling = 1000;
    // The play area is set before the ship and the shot are spawned, and the assert makes sure
    // that collision info is available by then.
    world->SetGamePlayArea(world->createEntity(&area, nullptr));
    ASSERT_TRUE(world->IsCollisionInfoAvailable());

    Entity* e = spawn("ship", "a", at, v);
    Entity* s = spawn("shot", "s", at, v);
    // A moving point gets no skins, unlike the sphere below.
    EXPECT_EQ(s->getDetailSkin(), nullptr);
    EXPECT_EQ(s->getCoarseSkin(), nullptr);
    ASSERT_NE(e->getDetailSkin(), nullptr);
    ASSERT_NE(e->getCoarseSkin(), nullptr);
    EXPECT_EQ(e->getDetailSkin()->GetOwnerHandle().getId(), e->getHandle().getId());
    EXPECT_EQ(e->getDetailSkin()->GetCSType(), CS_DETAIL);
    EXPECT_EQ(e->getCoarseSkin()->GetCSType(), CS_COARSE);
    for (int t = 0; t < 4; ++t) {
        tick();
        float p[3];
        e->getPosition(p, 1);
        for (MCollisionSkin* skin : {e->getDetailSkin(), e->getCoarseSkin()})
            for (int i = 0; i < 3; ++i)
                EXPECT_FLOAT_EQ(skin->GetPosition()[i], p[i]) << "tick " << t;
    }
    float p[3];
    e->getPosition(p, 1);
    // Four ticks give three moves, since the first only turns the entity live: 3 x 30/15 = 6 along
    // x and 3 x 15/15 = 3 along z.
    EXPECT_NEAR(p[0], 6, 1e-4);
    EXPECT_NEAR(p[2], 3, 1e-4);
    // Moved skins are in the world's octree.
    EXPECT_EQ(e->getDetailSkin()->treeID, world->GetCollisionTree()->GetOcTreeID());
    EXPECT_EQ(e->getCoarseSkin()->treeID, world->GetCollisionTree()->GetOcTreeID());
    // A dead entity leaves the octree.
    MCore::MSmartPtr<MCollisionSkin> kept(e->getDetailSkin());
    e->setState(Entity::DEAD);
    tick();
    // Tree id 0 means that the skin is in no octree. The smart pointer is there so that the skin
    // can still be read once its entity has died.
    EXPECT_EQ(kept->treeID, 0u);
}

TEST_F(CollisionTest, ScalingKeepsItsLimits) {
    addPrototype("ship", shipParams());
    const float at[3] = {0, 0, 0};
    Entity* e = spawn("ship", "a", at, nullptr, 2.0f);
    EXPECT_FLOAT_EQ(e->getRadius(), 2.0f);
    // The stored scalings give 2 x 1 = 2, which scale multiplies by the factor. Radius and detail
    // skin go no lower than 0.01 and the coarse skin no lower than 35. Factor -3 gives -6, raised
    // to 0.01, while factor 25 gives 50 and passes both limits.
    struct Case {
        float factor;
        float radius;
        float detail;
        float coarse;
    } cases[] = {
        {1.0f, 2.0f, 2.0f, 35.0f},
        {0.0f, 0.01f, 0.01f, 35.0f},
        {-3.0f, 0.01f, 0.01f, 35.0f},
        {25.0f, 50.0f, 50.0f, 50.0f},
    };
    for (const Case& c : cases) {
        // Each call starts from the stored scalings and not from the last result: 25 gives 50
        // right after -3 gave 0.01.
        e->scale(c.factor);
        EXPECT_FLOAT_EQ(e->getRadius(), c.radius) << c.factor;
        EXPECT_FLOAT_EQ(e->getDetailSkin()->GetScale().x, c.detail) << c.factor;
        EXPECT_FLOAT_EQ(e->getCoarseSkin()->GetScale().x, c.coarse) << c.factor;
        float next[3];
        e->getBody()->getBone(0)->getNextScale(next);
        EXPECT_FLOAT_EQ(next[1], std::max(2.0f * c.factor, 0.01f)) << c.factor;
        // scale leaves the stored scalings alone.
        EXPECT_FLOAT_EQ(e->getInstScaling(), 2.0f);
        EXPECT_FLOAT_EQ(e->getProtoScaling(), 1.0f);
    }
    // A new stored scaling drops the last factor of 25: 2 x 3 = 6, which is below the coarse
    // limit, so that skin returns to 35.
    e->setProtoScaling(3.0f);
    EXPECT_FLOAT_EQ(e->getRadius(), 6.0f);
    EXPECT_FLOAT_EQ(e->getDetailSkin()->GetScale().x, 6.0f);
    EXPECT_FLOAT_EQ(e->getCoarseSkin()->GetScale().x, 35.0f);
}

TEST_F(CollisionTest, TagRadiiFollowTheMatchingTagLinks) {
    EntityParams p = shipParams();
    p.realm = 0; // the kind's tag set
    Entity* e = world->createEntity(&p, nullptr);
    addTagLinks(e, 1);
    e->setInstScaling(2.0f);
    // One matching link gives no tag radius, shown as -1, and nothing is added for it to the
    // common radius.
    EXPECT_FLOAT_EQ(e->getTagCollisionRadius(), -1.0f);
    EXPECT_FLOAT_EQ(e->getCommonTagCollisonRadius(), 2.0f); // |1| x 2

    addTagLinks(e, 2);            // tags 0 and 1: three links
    e->getTagLink(1)->tagSet = 5; // another set: does not count
    // The same scaling is set again after the links were edited, and the radii are read only then.
    e->setInstScaling(2.0f);
    // Two of the three links still match, to tags 0 and 1. That makes r about 0.659 and the common
    // radius about 7.32. The 3 is the largest coordinate of the tag at (-3, 2, 0), not its
    // distance from the origin, which is about 3.61.
    const float r = std::cbrt(8.0f / (14.0f * 2));
    EXPECT_FLOAT_EQ(e->getTagCollisionRadius(), r);
    EXPECT_FLOAT_EQ(e->getCommonTagCollisonRadius(), 2.0f * 3 + 2 * r);
}

TEST_F(CollisionTest, CollisionDecisionTable) {
    // As the row names show, type 0 is not collidable, 1 a sphere, 2 a moving point and 3 an
    // ellipsoid. Every radius is 1, so spheres 1.5 apart touch and those 2.5 apart do not. From
    // -10, velocity 300 ends at 10, beyond the target, while 60 ends at -6, short of it.
    struct Case {
        const char* what;
        int thisType;
        float thisX, thisV;
        int otherType;
        float otherX, otherV, otherY;
        bool hit;
    } cases[] = {
        {"spheres overlap", 1, 0, 0, 1, 1.5f, 0, 0, true},
        {"spheres apart", 1, 0, 0, 1, 2.5f, 0, 0, false},
        {"sphere and ellipsoid by spheres", 1, 0, 0, 3, 1.9f, 0, 0, true},
        {"ellipsoid and sphere", 3, 0, 0, 1, 1.9f, 0, 0, true},
        {"not collidable this", 0, 0, 0, 1, 0.5f, 0, 0, false},
        {"not collidable other", 1, 0, 0, 0, 0.5f, 0, 0, false},
        {"two moving points", 2, 0, 0, 2, 0, 0, 0, false},
        {"point passes through sphere", 1, 0, 0, 2, -10, 300, 0, true},
        {"point passes beside sphere", 1, 0, 0, 2, -10, 300, 5, false},
        {"slow point inside sphere", 1, 0, 0, 2, 0.2f, 0, 0, true},
        {"slow point outside sphere", 1, 0, 0, 2, 1.2f, 0, 0, false},
        {"this point through sphere", 2, -10, 300, 1, 0, 0, 0, true},
        {"this point short of sphere", 2, -10, 60, 1, 0, 0, 0, false},
        {"point through ellipsoid skin", 2, -10, 300, 3, 0, 0, 0, true},
        {"point beside ellipsoid skin", 2, -10, 300, 3, 0, 0, 3, false},
        {"ellipsoid against point", 3, 0, 0, 2, -10, 300, 0, true},
    };
    for (const Case& c : cases) {
        Entity* a = place(c.thisType, c.thisX, c.thisV);
        Entity* b = place(c.otherType, c.otherX, c.otherV, c.otherY);
        tick();
        world->flushMove();
        float hit[3] = {99, 99, 99};
        EXPECT_EQ(a->collidesWith(b, hit), c.hit) << c.what;
        // The hit point is optional; passing null must not change the answer.
        EXPECT_EQ(a->collidesWith(b, nullptr), c.hit) << c.what;
        // Both are marked dead and ticked away, so that the next row starts without them.
        a->setState(Entity::DEAD);
        b->setState(Entity::DEAD);
        world->flush();
        tick();
    }
}

TEST_F(CollisionTest, HitPointsAndCollidableFlag) {
    Entity* shot = place(2, -10, 300);
    Entity* target = place(3, 0);
    Entity* ball = place(1, 20);
    tick();
    world->flushMove();
    float hit[3];
    ASSERT_TRUE(shot->collidesWith(target, hit));
    // The skin's surface facing the shot.
    EXPECT_NEAR(hit[0], -1, 1e-3);
    EXPECT_NEAR(hit[1], 0, 1e-3);
    ASSERT_FALSE(ball->collidesWith(target, hit));
    // Without a hit the point is this entity's next position.
    EXPECT_FLOAT_EQ(hit[0], 20);
    // The same pair hit above, so only the flag can turn the answer to false.
    target->setCollidable(false);
    EXPECT_FALSE(shot->collidesWith(target, hit));
    EXPECT_FALSE(target->isCollidable());
}

TEST_F(CollisionTest, PointAgainstTagsOfASkinlessEntity) {
    // Made from parameters, so without skins: tag collision decides.
    EntityParams p = shipParams(Entity::ELLIPSOID);
    p.realm = 0;
    Entity* target = world->createEntity(&p, nullptr);
    ASSERT_EQ(target->getDetailSkin(), nullptr);
    addTagLinks(target, 2);
    target->setInstScaling(1.0f);
    ASSERT_GT(target->getTagCollisionRadius(), 0.0f);
    // Each shot falls from y = 2 to y = -3 in its step, as -75/15 = -5. At x = 1 it crosses the
    // tag at (1, 0, 0), at x = -3 it starts on the tag at (-3, 2, 0), and x = -1 is 2 away from
    // both.
    struct Case {
        float x;
        bool hit;
    } cases[] = {{1.0f, true}, {-3.0f, true}, {-1.0f, false}, {10.0f, false}};
    for (const Case& c : cases) {
        EntityParams s = shipParams(Entity::MOVING_POINT);
        const float at[3] = {c.x, 2, 0}, v[3] = {0, -75, 0};
        s.position = at;
        s.velocity = v;
        Entity* shot = world->createEntity(&s, nullptr);
        tick();
        world->flushMove();
        float hit[3];
        EXPECT_EQ(shot->collidesWith(target, hit), c.hit) << c.x;
        if (c.hit) {
            EXPECT_NEAR(hit[0], c.x, 0.5f) << c.x;
        }
        shot->setState(Entity::DEAD);
        world->flush();
        tick();
    }
}
