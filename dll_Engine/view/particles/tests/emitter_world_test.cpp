/*
 * Checks the parts of a burst that depend on entities: inherited velocity, tags as sources, sizes
 * relative to the parent, and the death of particles bound to a removed source. The fixture adds a
 * ship prototype to the world, and each test spawns ships, loads a definition and puts the ships'
 * handles into the burst's params before the first tick. The burst looks entities up through these
 * handles, so a removed ship is simply no longer found.
 */
#include "BurstOwner.h"
#include "world/tests/WorldFixture.h"

#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"

#include <cmath>
#include <set>
#include <string>

namespace {

// Bursts around real entities: a parent and a target ship of the world.
class BurstWorldTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        addPrototype("ship", shipParams());
    }
    void TearDown() override {
        // Fixture members are destroyed only after TearDown, so without this the particles would
        // outlast the base class's own teardown.
        owner.clear();
        WorldTest::TearDown();
    }

    void define(BurstOwner& o, const std::string& text) {
        tree.write("data/burst.txt", text);
        ASSERT_GE(o.load("../data/burst.txt"), 0);
    }
    Entity* ship(const char* name, const float* at, const float* velocity) {
        Entity* e = spawn("ship", name, at, velocity);
        // ASSERT_NE can't be used in a function that returns a value, so a failed spawn is
        // reported here but null is still returned.
        EXPECT_NE(e, nullptr);
        return e;
    }
    // A tag link to tag (0 or 1) of the ship's bone in the given set.
    static void link(Entity* e, int tag, int set, bool enabled = true) {
        TagLink l;
        l.tag = e->getBody()->getBone(0)->getTag(tag);
        l.tagSet = set;
        l.enabled = enabled ? 1 : 0;
        ASSERT_TRUE(e->addTagLink(l));
    }

    BurstOwner owner;
};

} // namespace

TEST_F(BurstWorldTest, InheritVelocityWeighsParentTargetAndNothing) {
    const float at[3] = {0, 0, 0}, far[3] = {50, 0, 0};
    const float parentV[3] = {3, 0, 0}, targetV[3] = {0, 6, 0};
    Entity* parent = ship("parent", at, parentV);
    Entity* target = ship("target", far, targetV);
    struct Case {
        const char* weights;
        float vx, vy;
    };
    // The digits are weights: hundreds for the parent, tens for the target, ones for standing
    // still. 210 gives (2 x 3) / 3 = 2 on x and (1 x 6) / 3 = 2 on y. With 0 the weights add up to
    // nothing, and the result must be zero, not a division by it.
    for (Case c : {Case{"100", 3, 0}, Case{"10", 0, 6}, Case{"1", 0, 0}, Case{"111", 1, 2}, Case{"0", 0, 0},
                   Case{"210", 2, 2}}) {
        BurstOwner o;
        define(o,
               std::string("spawnTime 0\nspawnFreq 1\nsrcLocation 0\ninheritVelocity ") + c.weights + "\n");
        o.burst.params.parent = parent->getHandle();
        o.burst.params.target = target->getHandle();
        o.tick();
        ASSERT_EQ(o.particles.size(), 1u) << c.weights;
        const float* v = o.particles[0]->spawnState.velocity;
        EXPECT_NEAR(v[0], c.vx, 1e-5f) << c.weights;
        EXPECT_NEAR(v[1], c.vy, 1e-5f) << c.weights;
        EXPECT_TRUE(std::isfinite(v[2])) << c.weights;
    }
}

TEST_F(BurstWorldTest, TagSourcesSpawnFromActiveTagsOfTheWantedKind) {
    const float at[3] = {10, 0, 0};
    Entity* parent = ship("parent", at, nullptr);
    link(parent, 0, 0);
    link(parent, 1, 5);
    link(parent, 1, 0);
    link(parent, 0, 0, false);
    link(parent, 0, 0);
    define(owner, "spawnTime 0\nspawnFreq 2\nsrcLocation 6\ntagsType 0\n");
    owner.burst.params.parent = parent->getHandle();
    owner.tick();
    // All five links count as sources, although link 1 is in another set and link 3 is disabled. A
    // source index is the index of its link, so the active ones keep 0, 2 and 4 and aren't
    // renumbered.
    EXPECT_EQ(owner.burst.sourceCount, 5);
    std::multiset<int> sources;
    for (const ParticleInfo& info : owner.infos)
        sources.insert(info.sourceIndex);
    EXPECT_EQ(sources, (std::multiset<int>{0, 0, 2, 2, 4, 4}));
    // Each starts at its tag: the front tag is 1 ahead of the ship on x, the back one 3 behind.
    for (const Particle* p : owner.particles) {
        const float expectedX = p->sourceIndex == 2 ? 10 - 3 : 10 + 1;
        EXPECT_NEAR(p->spawnState.position[0], expectedX, 1e-4f) << p->sourceIndex;
    }
}

TEST_F(BurstWorldTest, SourcesStopAtTheDelaysTable) {
    const float at[3] = {0, 0, 0};
    Entity* parent = ship("parent", at, nullptr);
    // Fills every link the entity can hold, with one particle due per active link, so the particle
    // count shows where the sources are cut off.
    for (int i = 0; i < Entity::MAX_TAG_LINKS; ++i)
        link(parent, i % 2, 0);
    define(owner, "spawnTime 0\nspawnFreq 1\nsrcLocation 6\n");
    owner.burst.params.parent = parent->getHandle();
    owner.tick();
    EXPECT_LE(owner.burst.sourceCount, Burst::MAX_SOURCES);
    EXPECT_EQ(owner.particles.size(), (size_t)Burst::MAX_SOURCES);
    std::set<int> sources;
    for (const ParticleInfo& info : owner.infos)
        sources.insert(info.sourceIndex);
    // The set is sorted, so its last element is the highest source index used; it must still have
    // an entry in the delays table.
    EXPECT_EQ(*sources.rbegin(), Burst::MAX_SOURCES - 1);
}

TEST_F(BurstWorldTest, PointBoundParticleOfARemovedSourceDies) {
    const float at[3] = {0, 0, 0};
    Entity* parent = ship("parent", at, nullptr);
    define(owner, "spawnTime 0\nspawnFreq 2\nsrcLocation 0\ntranslationMethod 2\nspawnDistance 1 0\n"
                  "lifetime 100 0\n");
    owner.burst.params.parent = parent->getHandle();
    owner.tick();
    owner.tick();
    ASSERT_EQ(owner.particles.size(), 2u);
    for (const Particle* p : owner.particles)
        EXPECT_TRUE(p->alive);
    // The entity leaves the world at the next world tick. From then on the test goes by the handle
    // and no longer touches the parent pointer.
    parent->setState(Entity::DEAD);
    tick();
    ASSERT_EQ(world->getEntity(owner.burst.params.parent), nullptr);
    // KEEP_ALL holds the particles in the list so that alive can be read; with a lifetime of 100
    // s, age can't be the cause.
    owner.tick(Burst::KEEP_ALL);
    for (const Particle* p : owner.particles)
        EXPECT_FALSE(p->alive);
    // With orphans killed the owner loses them at the next update.
    EXPECT_EQ(owner.tick(Burst::REMOVE_DYING, true), 2);
    EXPECT_TRUE(owner.particles.empty());
}

TEST_F(BurstWorldTest, RelativeSizesScaleByTheParentsRadius) {
    const float at[3] = {0, 0, 0};
    Entity* parent = spawn("ship", "parent", at, nullptr, 2.0f);
    ASSERT_NE(parent, nullptr);
    const float r = parent->getRadius();
    ASSERT_GT(r, 0.0f);
    struct Case {
        const char* power;
        float factor;
    };
    // The size is multiplied by the radius raised to sizeRelPower, so power 0 leaves 1.5 as it is.
    for (Case c : {Case{"1", r}, Case{"0", 1.0f}, Case{"2", r * r}}) {
        BurstOwner o;
        define(o, std::string(
                      "spawnTime 0\nspawnFreq 1\nsrcLocation 0\nsize 1.5 0\nsizeRelative 1\nsizeRelPower ") +
                      c.power + "\n");
        o.burst.params.parent = parent->getHandle();
        o.tick();
        ASSERT_EQ(o.particles.size(), 1u);
        EXPECT_NEAR(o.particles[0]->spawnState.size, 1.5f * c.factor, 1e-4f) << c.power;
    }
}
