#include "WorldFixture.h"

#include "foundation/Random.h"
#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MOcTree.h"
#include "graphics/body/Body.h"
#include "graphics/physics/PhysicsObject.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "world/Message.h"

#include <cstring>

using namespace MCore::MCollision;

namespace {
// A kind whose state depends on everything order-sensitive: the skins its
// detail skin overlaps in the octree, and the messages it receives, which
// turn its velocity.
class Drifter : public SpecificEntity {
public:
    explicit Drifter(Entity* e) : SpecificEntity(e) {}
    SpecificEntity* clone(Entity* e) override { return new Drifter(e); }
    bool saveState(File*) override { return true; }
    static void* create(void* p) { return new Drifter(static_cast<SpecificParams*>(p)->entity); }

    void detect() override {
        MOcTree* tree = World::current()->GetCollisionTree();
        // A quarter of them look around, as the kinds that aim do.
        if (!tree || !entity->getDetailSkin() || entity->getHandle().getId() % 4 != 0)
            return;
        Drifter* self = this;
        order = 0;
        tree->ForAllSkinsOverlap(
            entity->getDetailSkin(),
            [](MCore::MSmartPtr<MCollisionSkin> skin, void* user) {
                Drifter* d = static_cast<Drifter*>(user);
                // Order matters: a running mix of the owners' ids.
                d->order = d->order * 31 + uint32_t(skin->GetOwnerHandle().getId());
            },
            self, CS_DETAIL);
        entity->setCollided(int(order & 0x7fffffff));
    }

    void update() override {
        Random* r = Framework::framework->random;
        // Steer by the messages due now, then tell a random neighbour.
        float turn = 0;
        for (Message* m = entity->getMessages(); m; m = m->next)
            if (m->tickNo <= Framework::framework->tickCount)
                turn += m->parameters[0].getFloat();
        TickPhysicsObject* po = entity->getBody()->getPhysicsObject(0);
        PhysicsObject* cur = po->getRecord(1);
        cur->velocity[0] += turn;
        cur->velocity[2] -= turn * 0.5f;
        if (r->genLong(4) == 0) {
            Message::Parameter p[Message::NUM_PARAMETERS] = {};
            p[0].setFloat(r->genFloat(-1.0f));
            if (Entity* e = World::current()->getEntity(int(r->genLong(World::current()->getFreeId()))))
                Framework::framework->messenger->send(entity->getHandle(), e->getHandle(), 3, 1, p, -1);
        }
    }

    uint32_t order = 0;
};

uint64_t mix(uint64_t h, uint32_t v) {
    return (h ^ v) * 1099511628211ull;
}

uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
} // namespace

class LockstepTest : public WorldTest {
protected:
    // Runs a seeded match of n entities for ticks ticks; one state digest a tick.
    std::vector<uint64_t> run(int n, int ticks) {
        resetWorld();
        fw->random->setSeed(Framework::RANDOM_SEED);
        Random* r = fw->random;

        EntityParams area = shipParams(Entity::NOT_COLLIDABLE);
        area.specificClass = nullptr;
        area.aiScriptClass = nullptr;
        area.protoScaling = 1000;
        world->SetGamePlayArea(world->createEntity(&area, nullptr));

        auto spawnOne = [&]() {
            float at[3], v[3], w[3];
            r->genVec(-800.0f, at);
            at[1] *= 0.5f;
            r->genVec(-40.0f, v);
            r->genVec(-0.5f, w);
            const Quaternion q(r->genFloat(-3.0f), r->genFloat(-3.0f), r->genFloat(-3.0f));
            const char* proto = r->genLong(3) == 0 ? "rock" : "ship";
            world->createEntity(proto, -1, int(r->genLong(8)), at, &q, v, w, 1.0f + r->genFloat(2.0f),
                                nullptr, nullptr, nullptr);
        };
        for (int i = 0; i < n; ++i)
            spawnOne();

        std::vector<uint64_t> digests;
        for (int t = 0; t < ticks; ++t) {
            // A few die and a few are born every tick.
            for (int k = 0; k < 3; ++k) {
                if (Entity* e = world->getEntity(int(r->genLong(world->getFreeId())));
                    e && e->hasBody() && e->getSpecific())
                    e->setState(Entity::DEAD);
                spawnOne();
            }
            world->update(0.0);
            tick();
            uint64_t h = 1469598103934665603ull;
            h = mix(h, uint32_t(world->getCount()));
            const int it = world->openIterator(nullptr);
            while (Entity* e = world->nextEntity(it)) {
                float p[3];
                e->getPosition(p, 1);
                h = mix(h, uint32_t(e->getHandle().getId()));
                for (float c : p)
                    h = mix(h, bits(c));
                if (const Quaternion* q = e->getOrientation(1))
                    h = mix(mix(mix(mix(h, bits(q->w)), bits(q->x)), bits(q->y)), bits(q->z));
                h = mix(h, uint32_t(e->hasCollided()));
                h = mix(h, uint32_t(e->getMessageCount()));
            }
            world->closeIterator(it);
            digests.push_back(h);
        }
        return digests;
    }
};

TEST_F(LockstepTest, SameSeedSameStateEveryTick) {
    ObjectFactory::instance()->registerClass("Drifter", "SpecificEntity", &Drifter::create);
    EntityParams ship = shipParams(Entity::SPHERE);
    ship.specificClass = "Drifter";
    ship.aiScriptClass = nullptr;
    addPrototype("ship", ship);
    EntityParams rock = ship;
    rock.type = EntityType::SOLID;
    rock.collisionType = Entity::ELLIPSOID;
    addPrototype("rock", rock);

    const std::vector<uint64_t> first = run(2000, 50);
    const int collided = [&] {
        int n = 0;
        for (int i = 0; i < world->getSlotCount(); ++i)
            if (Entity* e = world->getEntity(i); e && e->hasCollided())
                ++n;
        return n;
    }();
    const std::vector<uint64_t> second = run(2000, 50);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t t = 0; t < first.size(); ++t)
        ASSERT_EQ(first[t], second[t]) << "tick " << t;
    // The run exercised the octree and the messages.
    EXPECT_GT(collided, 0);
    EXPECT_GT(Message::recycler.getMaxAlive(), 0);
}
