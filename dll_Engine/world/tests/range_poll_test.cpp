#include "WorldFixture.h"

#include "world/Group.h"
#include "world/Message.h"

class RangePollTest : public WorldTest {
protected:
    Entity* at(float x, uint32_t type = EntityType::SHIP) {
        EntityParams p = shipParams();
        p.type = type;
        const float pos[3] = {x, 0, 0};
        p.position = pos;
        return world->createEntity(&p, nullptr);
    }
    // The handles the last poll reported.
    std::vector<int> reported() {
        std::vector<int> ids;
        const Collection<Message*>& r = fw->messenger->getEventCollection();
        // The data is the handle: index, then id.
        for (int i = 0; i < r.getSize(); ++i)
            ids.push_back(r[i]->parameters[1].getInt());
        return ids;
    }
};

TEST_F(RangePollTest, EnteredAndLeftAgainstThePreviousPoll) {
    Entity* self = at(0);
    Entity* near = at(5);
    Entity* prop = at(6, EntityType::PROP);
    Entity* far = at(50);
    SpecificEntity::RangeQuery q{int(EntityType::SHIP), 10.0f};
    Group previous;
    EXPECT_EQ(self->pollEvent(81, &q, &previous), 1);
    EXPECT_EQ(reported(), (std::vector<int>{near->getHandle().getId()}));
    EXPECT_TRUE(previous.isMember(near->getHandle()));
    // Nothing new the second time.
    EXPECT_EQ(self->pollEvent(81, &q, &previous), 0);

    q.typeMask = int(EntityType::SHIP | EntityType::PROP);
    EXPECT_EQ(self->pollEvent(81, &q, &previous), 1);
    EXPECT_EQ(reported(), (std::vector<int>{prop->getHandle().getId()}));

    // One leaves by moving out of range, one by dying: only the first is reported.
    q.radius = 5.5f;
    prop->setState(Entity::DEAD);
    tick();
    q.radius = 4.0f;
    EXPECT_EQ(self->pollEvent(82, &q, &previous), 1);
    EXPECT_EQ(reported(), (std::vector<int>{near->getHandle().getId()}));
    EXPECT_EQ(previous.getSize(), 0);
    (void)far;

    // Other ids are not the default kind's business.
    for (int id : {0, 80, 83, 84})
        EXPECT_EQ(self->pollEvent(id, &q, &previous), 0) << id;
}
