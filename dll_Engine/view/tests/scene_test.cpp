/*
 * Drives the scene through display, setLights, displayEntity and its spatial queries, and checks
 * what reaches the recording renderer, the visible list and the entities' message queues. A frame
 * gathers candidates by realm and player, sorts them by depth, marks the culled ones and hands the
 * rest to the renderer. The visible list is static and refilled by display, so it is read right
 * after the call it belongs to. Tests tell entities apart by their positions, often by a distinct
 * x.
 */
#include "SceneFixture.h"

#include "graphics/body/Body.h"
#include "world/EntityType.h"
#include "world/Group.h"
#include "world/Message.h"

#include <cmath>

namespace {
// The entity each drawn object belongs to, by its x position.
std::vector<float> drawnX(const std::vector<GraphicsObject*>& drawn, World* world) {
    // The result follows the order of drawn, so comparing it checks the drawing order as well. An
    // object that no entity owns adds nothing and shows up as a missing number.
    std::vector<float> xs;
    for (GraphicsObject* o : drawn) {
        // The whole world is walked again for each drawn object; the iterator is closed after the
        // walk, before the next one opens.
        const int it = world->openIterator(nullptr);
        while (Entity* e = world->nextEntity(it)) {
            Body* b = e->getBody();
            for (int i = 0; b && i < b->getNumGraphObjs(); ++i)
                if (b->getGraphicsObject(i) == o) {
                    // Reached only for entities with a body, since the loop condition tests b
                    // first.
                    float p[3];
                    e->getPosition(p, 1);
                    xs.push_back(p[0]);
                }
        }
        world->closeIterator(it);
    }
    return xs;
}
} // namespace

TEST_F(SceneTest, CullsOutsideTheViewAndDrawsNearestFirst) {
    // The x values 1 to 6 serve as labels in the expected draw list; z decides depth and culling.
    Entity* far = make(EntityType::SHIP, 1, 0, -500);
    Entity* near = make(EntityType::SHIP, 2, 0, -50);
    Entity* behind = make(EntityType::SHIP, 3, 0, 200);
    Entity* character = make(EntityType::CHARACTER, 4, 0, 100);
    Entity* prop = make(EntityType::PROP, 5, 0, 150);
    Entity* edge =
        make(EntityType::SHIP, 6, 0, -1001.3f); // centre past the far plane, sphere still crossing it
    ASSERT_TRUE(far && near && behind && character && prop && edge);
    ASSERT_EQ(near->getBody()->getNumGraphObjs(), 1);

    // Player -1 turns off the visibility test, and false asks for the world's lights, not the
    // background's.
    scene->display(0, &camera, false, -1, 640, 480);
    EXPECT_EQ(renderer.camera, &camera);
    const std::vector<PVS>& list = Scene3DSpace::visibleList();
    // Culled entities stay in the list with their flag set, so the size is 6 although only four
    // are drawn.
    ASSERT_EQ(list.size(), 6u);
    for (const PVS& pvs : list) {
        const bool expectCulled = pvs.entity == behind || pvs.entity == prop;
        EXPECT_EQ(pvs.culled, expectCulled) << pvs.position[0];
    }
    // Sorted by camera depth, largest z (nearest along -z) first.
    EXPECT_EQ(list.front().entity, behind);
    EXPECT_EQ(list.back().entity, edge);
    // The character is drawn although behind; the prop is tested by its own bounds.
    EXPECT_EQ(drawnX(renderer.drawn, world), (std::vector<float>{4, 2, 1, 6}));
    // Display marks the character's object as not cullable, which is why it is drawn at z = 100,
    // outside the view box.
    EXPECT_FALSE(character->getBody()->getGraphicsObject(0)->isCullable());
    EXPECT_TRUE(near->getBody()->getGraphicsObject(0)->isCullable());
}

TEST_F(SceneTest, EntriesCarryTheInterpolatedPoseAndScale) {
    EntityParams p = shipParams();
    p.aiScriptClass = nullptr;
    p.protoScaling = 2.0f;
    p.realm = 0;
    const float pos[3] = {3, 4, -20};
    const float turn[4] = {1.5707964f, 0, 1, 0};
    Quaternion q;
    q.fromAngleAndAxis(turn);
    p.position = pos;
    p.orientation = &q;
    Entity* e = world->createEntity(&p, nullptr);
    ASSERT_NE(e, nullptr);
    // The scale of an entry is the product of prototype and instance scaling: 2 * 1.5 = 3.
    e->setInstScaling(1.5f);
    scene->display(0, &camera, false, -1, 640, 480);
    ASSERT_EQ(Scene3DSpace::visibleList().size(), 1u);
    const PVS& pvs = Scene3DSpace::visibleList()[0];
    EXPECT_EQ(pvs.position[1], 4.0f);
    // The orientation is the quaternion w, x, y, z.
    EXPECT_NEAR(pvs.orientation[0], q.getW(), 1e-6f);
    // A quarter turn about y leaves the x and z parts zero and makes w and y about 0.7071, so a
    // shifted component order would put a zero here or at index 0.
    EXPECT_NEAR(pvs.orientation[2], q.getY(), 1e-6f);
    EXPECT_FLOAT_EQ(pvs.scale, 3.0f);
}

TEST_F(SceneTest, RealmAndPlayerVisibilityChooseTheCandidates) {
    Entity* seen = make(EntityType::SHIP, 0, 0, -20);
    Entity* hidden = make(EntityType::SHIP, 1, 0, -20);
    Entity* otherRealm = make(EntityType::SHIP, 2, 0, -20, 1);
    Entity* undrawable = make(EntityType::SHIP, 3, 0, -20);
    // Visibility is set for player 2 only. In realm 0 that hides the second ship from player 2,
    // while the ship in realm 1 is listed despite its 0.
    seen->setVisibility(2, 1.0f);
    hidden->setVisibility(2, 0.0f);
    otherRealm->setVisibility(2, 0.0f);
    // An entity that is not drawable never becomes a candidate, not even with player -1.
    undrawable->setDrawable(false);

    struct Case {
        int realm, player;
        std::vector<Entity*> expected;
    } cases[] = {
        {0, -1, {seen, hidden}}, {0, 2, {seen}}, {1, 2, {otherRealm}}, // no visibility test outside realm 0
    };
    for (const Case& c : cases) {
        scene->display(c.realm, &camera, false, c.player, 640, 480);
        std::vector<Entity*> got;
        for (const PVS& pvs : Scene3DSpace::visibleList())
            got.push_back(pvs.entity);
        // The vectors are compared in order, and the two ships share z = -20, so entries of equal
        // depth must also keep the order in which the ships were created.
        EXPECT_EQ(got, c.expected) << c.realm << " " << c.player;
    }
}

TEST_F(SceneTest, LightsComeFromLightEntitiesOfTheRealmAtMostThree) {
    Entity* lights[4];
    // Four lights for three slots: slots 0 to 2 take the first three created, recognised by x = 10
    // * i, and the fourth is dropped.
    for (int i = 0; i < 4; ++i) {
        lights[i] = make(EntityType::LIGHT, float(10 * i), 0, -10, 0, "LightEntity");
        ASSERT_NE(LightEntity::of(lights[i]), nullptr);
    }
    // A light of another realm; its x of 99 must not turn up in a slot.
    make(EntityType::LIGHT, 99, 0, 0, 1, "LightEntity");
    LightEntity& v = *LightEntity::of(lights[0]);
    v.color[0] = 0.5f;
    v.color[1] = 1.0f;
    v.color[2] = 0.25f;
    v.diffuseIntensity = 2.0f;
    v.specularIntensity = 0.5f;
    v.ambientIntensity = 0.1f;
    v.constantAttenuation = 3.0f;
    v.linearAttenuation = 5.0f;
    v.quadraticAttenuation = 10.0f;
    v.spotAngle = 30.0f;
    v.castsShadows = true;

    scene->setLights(0);
    ASSERT_EQ(renderer.lights.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(renderer.lights[std::size_t(i)].first, i);
        EXPECT_EQ(renderer.lights[std::size_t(i)].second.position[0], float(10 * i));
        EXPECT_EQ(renderer.lights[std::size_t(i)].second.position[3], 1.0f);
    }
    // Colour times intensity, channel by channel: diffuse red 0.5 * 2 = 1, diffuse blue 0.25 * 2 =
    // 0.5, specular green 1 * 0.5 = 0.5, ambient red 0.5 * 0.1 = 0.05.
    const Light& l = renderer.lights[0].second;
    EXPECT_FLOAT_EQ(l.diffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(l.diffuse[2], 0.5f);
    EXPECT_FLOAT_EQ(l.specular[1], 0.5f);
    EXPECT_FLOAT_EQ(l.ambient[0], 0.05f);
    EXPECT_EQ(l.ambient[3], 1.0f);
    // The constant attenuation stays as the light's record default.
    EXPECT_EQ(l.constantAttenuation, 1.0f);
    // The entity's attenuations are scaled down on the way to the light: 5 becomes 5 * 0.0001 and
    // 10 becomes 10 * 0.0000001.
    EXPECT_FLOAT_EQ(l.linearAttenuation, 0.0005f);
    EXPECT_FLOAT_EQ(l.quadraticAttenuation, 0.000001f);
    EXPECT_EQ(l.spotAngle, 30.0f);
    EXPECT_TRUE(l.castsShadows);
    // Direction: +z turned by the identity.
    EXPECT_EQ(l.direction[2], 1.0f);

    // With the background's lights the world's are not used.
    renderer.lights.clear();
    // No background is set, so there are no lights to send from there either, and the list cleared
    // above stays empty.
    scene->display(0, &camera, true, -1, 640, 480);
    EXPECT_TRUE(renderer.lights.empty());
}

TEST_F(SceneTest, NearestEntityAndEntitiesInRadius) {
    Entity* self = make(EntityType::SHIP, 0, 0, 0);
    // The entity asked about is never its own nearest neighbour, so a lone ship gets null.
    EXPECT_EQ(scene->nearestEntityTo(self, nullptr), nullptr);
    Entity* a = make(EntityType::SHIP, 5, 0, 0);
    Entity* b = make(EntityType::SHIP, -5, 0, 0); // as near: the first found wins
    Entity* c = make(EntityType::SHIP, 0, 0, 20);
    EXPECT_EQ(scene->nearestEntityTo(self, nullptr), a);
    // No tick follows, so the dead entity is still in the world; the nearest search skips it by
    // its state.
    a->setState(Entity::DEAD);
    EXPECT_EQ(scene->nearestEntityTo(self, nullptr), b);
    EXPECT_EQ(scene->nearestEntityTo(nullptr, nullptr), nullptr);

    Group g;
    float centre[3] = {0, 0, 0};
    // The boundary is inside.
    EXPECT_EQ(scene->entitiesInRadius(&g, centre, 5.0f, nullptr), 3);
    // The three counted are self, b and the dead a: unlike the nearest search, the radius query
    // does not look at the state. The ship at distance 20 joins only with the larger radius below.
    EXPECT_FALSE(g.isMember(c->getHandle()));
    Group all;
    EXPECT_EQ(scene->entitiesInRadius(&all, centre, 20.0f, nullptr), 4);
    EXPECT_EQ(scene->castRay(self, centre, centre), nullptr);
}

TEST_F(SceneTest, CollisionsSendTheDirectionAndJustTouchingIsNoCollision) {
    Entity* e = make(EntityType::SHIP, 0, 0, 0);
    // The distance of 2 equals the sum of the radii; a collision needs it to be smaller.
    Entity* touching = make(EntityType::SHIP, 2, 0, 0); // radii 1 + 1
    Entity* overlapping = make(EntityType::SHIP, 0, 1.5f, 0);
    Entity* coincident = make(EntityType::SHIP, 0, 0, 0);
    // It would overlap at a distance of 0.5, but entities of different realms do not collide.
    Entity* otherRealm = make(EntityType::SHIP, 0, 0.5f, 0, 1);
    ASSERT_TRUE(touching && overlapping && coincident && otherRealm);
    take();
    // Hits are reported through messages to e, one for each entity it overlaps; the return value
    // is 0 even with two hits.
    EXPECT_EQ(scene->testCollision(e), 0);
    std::vector<std::pair<int, std::vector<float>>> got;
    for (Message* m = e->getMessages(); m; m = m->next)
        got.push_back(
            {m->sender.getId(),
             {m->parameters[0].getFloat(), m->parameters[1].getFloat(), m->parameters[2].getFloat()}});
    ASSERT_EQ(got.size(), 2u);
    // The direction points from the other entity towards e and has length 1: (0, -1.5, 0) / 1.5 =
    // (0, -1, 0). Coincident centres leave a zero vector that cannot be normalised, hence the
    // fixed one.
    const std::pair<int, std::vector<float>> expected[2] = {
        {overlapping->getHandle().getId(), {0, -1, 0}},
        // Coincident centres get a defined direction.
        {coincident->getHandle().getId(), {0, 1, 0}},
    };
    // Messages are matched by the sender's id, so the order in which the hits were found does not
    // matter.
    for (const auto& x : expected) {
        bool found = false;
        for (const auto& y : got)
            found = found || (y.first == x.first && y.second == x.second);
        EXPECT_TRUE(found) << x.first;
    }
    for (Message* m = e->getMessages(); m; m = m->next)
        EXPECT_EQ(m->type, 0);
}

TEST_F(SceneTest, PreviewOfOneEntityLightsItFromFrontAndBack) {
    // Without an entity the preview returns before it sets up any light.
    scene->displayEntity(nullptr, 30, 10, 0, 0, 200, 100, 1.0f);
    EXPECT_TRUE(renderer.lights.empty());
    Entity* e = make(EntityType::SHIP, 0, 0, 0);
    scene->displayEntity(e, 30, 10, 0, 0, 200, 100, 0.5f);
    // The two lights face each other along z at 500 and -500; the checked channels of the rear one
    // are zero.
    ASSERT_EQ(renderer.lights.size(), 2u);
    const Light& front = renderer.lights[0].second;
    const Light& back = renderer.lights[1].second;
    EXPECT_EQ(renderer.lights[0].first, 0);
    EXPECT_EQ(front.position[2], 500.0f);
    EXPECT_EQ(front.diffuse[0], 1.0f);
    EXPECT_EQ(front.specular[1], 0.5f);
    EXPECT_EQ(renderer.lights[1].first, 1);
    EXPECT_EQ(back.position[2], -500.0f);
    EXPECT_EQ(back.diffuse[2], 0.0f);
    EXPECT_EQ(back.specular[0], 0.0f);
    // Every graphics object of the body, through the renderer's mode 4.
    ASSERT_EQ(renderer.withMode.size(), 1u);
    EXPECT_EQ(renderer.withMode[0].first, 4);
    EXPECT_EQ(renderer.withMode[0].second, e->getBody()->getGraphicsObject(0));
    // The preview goes around the normal scene drawing call, so the culling list plays no part in
    // it.
    EXPECT_TRUE(renderer.drawn.empty());
}
