/*
 * Checks how a group of entity handles behaves while the entities behind the handles come and go.
 * The group holds handles and not entities, so counting, filtering and measuring have to resolve
 * them in the current world, where a dead member no longer answers. Each test makes entities
 * through the world, adds their handles in a known order and then compares what the group reports
 * with that order.
 */
#include "WorldFixture.h"

#include "foundation/File.h"
#include "world/Filter.h"
#include "world/Group.h"

#include <cstring>

namespace {
class TypeFilter : public Filter {
public:
    explicit TypeFilter(uint32_t mask) : mask(mask) {}
    // One shared bit is enough, so an entity of type SHIP | BEAM passes a SHIP mask. Negation is
    // not looked at here; test gives the plain answer and the turning round happens outside it.
    bool test(Entity* e) override { return (e->getType() & mask) != 0; }
    uint32_t mask;
};

// Orders by player only, so members of one player tie.
int byPlayer(const void* a, const void* b) {
    Handle ha = *static_cast<const Handle*>(a), hb = *static_cast<const Handle*>(b);
    Entity* ea = World::current()->getEntity(ha);
    Entity* eb = World::current()->getEntity(hb);
    // A handle that no longer resolves counts as player -1 and so sorts ahead of player 0.
    return (ea ? ea->getPlayer() : -1) - (eb ? eb->getPlayer() : -1);
}
} // namespace

class GroupTest : public WorldTest {
protected:
    Entity* make(uint32_t type, int player, const float* at = nullptr) {
        EntityParams p = shipParams();
        p.type = type;
        p.player = player;
        p.position = at;
        return world->createEntity(&p, nullptr);
    }
};

TEST_F(GroupTest, SurvivesTheDeathOfItsMembers) {
    Entity* a = make(EntityType::SHIP, 1);
    Entity* b = make(EntityType::PROP, 1);
    Entity* c = make(EntityType::SHIP, 2);
    Group g;
    for (Entity* e : {a, b, c})
        g.add(e->getHandle());
    const Handle hb = b->getHandle();
    tick();
    // The tick after this state change gives b's slot back, which the index check on d below
    // relies on.
    b->setState(Entity::DEAD);
    tick();
    // A new entity in b's old slot is not b.
    Entity* d = make(EntityType::SHIP, 3);
    EXPECT_EQ(d->getHandle().getIndex(), hb.getIndex());
    // The group still holds b's old id. The slot index matches d but the id does not, so the
    // lookup fails instead of answering d.
    EXPECT_EQ(g.getEntity(1), nullptr);
    EXPECT_EQ(g.testFilter(nullptr), 2);
    // Until here the dead handle kept its place. validate drops it and closes the gap, so c moves
    // from position 2 to 1.
    g.validate();
    ASSERT_EQ(g.getSize(), 2);
    EXPECT_TRUE(g.getMember(0).equalTo(a->getHandle().getIndex(), a->getHandle().getId()));
    EXPECT_TRUE(g.getMember(1).equalTo(c->getHandle().getIndex(), c->getHandle().getId()));
    // Asking one past the end answers a dummy handle.
    EXPECT_TRUE(g.getMember(2).isDummy());

    a->setState(Entity::DEAD);
    c->setState(Entity::DEAD);
    tick();
    TypeFilter ships(EntityType::SHIP);
    // Both members are dead: they leave the group but add nothing to the returned count.
    EXPECT_EQ(g.applyFilter(&ships), 0);
    EXPECT_EQ(g.getSize(), 0);
}

TEST_F(GroupTest, FiltersWithAndWithoutNegation) {
    Group g;
    g.add(make(EntityType::SHIP, 1)->getHandle());
    g.add(make(EntityType::PROP, 1)->getHandle());
    g.add(make(EntityType::SHIP | EntityType::BEAM, 1)->getHandle());
    g.add(make(EntityType::REGION, 1)->getHandle());
    TypeFilter ships(EntityType::SHIP);
    EXPECT_EQ(g.testFilter(&ships), 2);
    ships.negate();
    EXPECT_EQ(g.testFilter(&ships), 2);
    Group all;
    // fillGroup searches the whole world, not g. The filter is still negated, so the prop and the
    // region are collected.
    world->fillGroup(&all, &ships);
    ASSERT_EQ(all.getSize(), 2);
    EXPECT_EQ(world->getEntity(all.getMember(0).getId())->getType(), EntityType::PROP);
    EXPECT_EQ(world->getNumEntities(&ships), 2);
    // The negated filter keeps the non-ships and counts the ships it dropped.
    EXPECT_EQ(g.applyFilter(&ships), 2);
    ASSERT_EQ(g.getSize(), 2);
    // Filtering keeps the order of the survivors: the region was fourth and now follows the prop.
    EXPECT_EQ(g.getEntity(1)->getType(), EntityType::REGION);
    ships.negate();
    EXPECT_EQ(g.testFilter(&ships), 0);

    // Iterators filter the same way.
    const int it = world->openIterator(&ships);
    ASSERT_GE(it, 0);
    int n = 0;
    while (Entity* e = world->nextEntity(it)) {
        EXPECT_TRUE(e->getType() & EntityType::SHIP);
        ++n;
    }
    EXPECT_EQ(n, 2);
    world->closeIterator(it);
}

TEST_F(GroupTest, SortIsStableForEqualKeys) {
    Group g;
    const int players[] = {2, 1, 2, 0, 1, 2, 0, 1};
    std::vector<int> ids;
    for (int p : players) {
        Entity* e = make(EntityType::SHIP, p);
        g.add(e->getHandle());
        ids.push_back(e->getHandle().getId());
    }
    // Players 0, 1 and 2 hold the positions 3 6, 1 4 7 and 0 2 5, which is the order expected
    // below.
    g.sort(byPlayer);
    std::vector<int> sorted;
    for (int i = 0; i < g.getSize(); ++i)
        sorted.push_back(g.getMember(i).getId());
    // Within one player the order of adding stays.
    EXPECT_EQ(sorted, (std::vector<int>{ids[3], ids[6], ids[1], ids[4], ids[7], ids[0], ids[2], ids[5]}));
}

TEST_F(GroupTest, BoundingBoxOverResolvingMembers) {
    Group g;
    float min[3] = {9, 9, 9}, max[3], centre[3];
    EXPECT_FALSE(g.calcBoundingBox(1, min, max, centre));
    // With no member to measure, the call answers false and leaves the caller's arrays alone.
    EXPECT_EQ(min[0], 9);
    const float at[3] = {10, 0, 0};
    EntityParams p = shipParams();
    p.position = at;
    p.protoScaling = 5;
    Entity* e = world->createEntity(&p, nullptr);
    ASSERT_EQ(e->getRadius(), 5.0f);
    g.add(e->getHandle());
    // This handle belongs to no entity and must not widen the box, which stays at 10 plus or minus
    // the radius 5 in x.
    g.add(Handle(40, 4000));
    ASSERT_TRUE(g.calcBoundingBox(1, min, max, centre));
    EXPECT_EQ(std::vector<float>(min, min + 3), (std::vector<float>{5, -5, -5}));
    EXPECT_EQ(std::vector<float>(max, max + 3), (std::vector<float>{15, 5, 5}));
    EXPECT_EQ(std::vector<float>(centre, centre + 3), (std::vector<float>{10, 0, 0}));
}

TEST_F(GroupTest, SaveAndLoadRestoreFullHandles) {
    Group g;
    Entity* a = make(EntityType::SHIP, 1);
    Entity* b = make(EntityType::SHIP, 1);
    // b goes in before a, so the ids are written as 1 then 0 and a load that sorted them would be
    // noticed.
    g.add(b->getHandle());
    g.add(a->getHandle());
    {
        // The inner scope ends the life of f before the text is read back.
        File f;
        ASSERT_TRUE(f.open("../group.txt", File::WRITE, File::TEXT));
        g.save(&f, 2);
    }
    EXPECT_EQ(tree.read("group.txt"), "\t\t2\n\t\t1\n\t\t0\n");
    Group back;
    File f;
    ASSERT_TRUE(f.open("../group.txt", File::READ, File::TEXT));
    ASSERT_TRUE(back.load(&f));
    ASSERT_EQ(back.getSize(), 2);
    EXPECT_TRUE(back.isMember(b->getHandle()));
    EXPECT_TRUE(back.getMember(1).equalTo(a->getHandle().getIndex(), a->getHandle().getId()));

    // A short or malformed file leaves the group as it was.
    for (const char* text : {"3\n1\n2\n", "x\n", "2\n1\nfoo\n", "-1\n"}) {
        tree.write("bad.txt", text);
        File bad;
        ASSERT_TRUE(bad.open("../bad.txt", File::READ, File::TEXT));
        // The first and third texts hold good ids before they fail, so load may not touch the
        // group until the whole file has been read.
        EXPECT_FALSE(back.load(&bad)) << text;
        EXPECT_EQ(back.getSize(), 2) << text;
    }
}
