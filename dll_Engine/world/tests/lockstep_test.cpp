#include "LockstepDigest.h"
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

} // namespace

class LockstepTest : public WorldTest {
protected:
    // Runs a seeded match of n entities for ticks ticks; one state digest a
    // tick, and the state itself at tick dumpAt into state.
    std::vector<uint64_t> run(int n, int ticks, int dumpAt = -1, std::string* state = nullptr) {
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
            // One draw a statement: compilers order a call's arguments each
            // their own way.
            float turn[3];
            for (float& t : turn)
                t = r->genFloat(-3.0f);
            const Quaternion q(turn[0], turn[1], turn[2]);
            const char* proto = r->genLong(3) == 0 ? "rock" : "ship";
            const int player = int(r->genLong(8));
            const float scaling = 1.0f + r->genFloat(2.0f);
            world->createEntity(proto, -1, player, at, &q, v, w, scaling, nullptr, nullptr, nullptr);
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
            if (t == dumpAt && state)
                *state = lockstep::dump(world);
            digests.push_back(lockstep::digest(world));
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
    // Run again for a look: the second run's state comes after one more run.
    auto stateAt = [&](int which, int tick) {
        std::string state;
        if (which == 1)
            run(2000, 50);
        run(2000, 50, tick, &state);
        return state;
    };
    lockstep::expectSame(first, second, stateAt);
    // And the same bits as the recorded run, whatever the compiler and its
    // optimisation.
    lockstep::expectRecorded(
        first, std::string(VX_SOURCE_DIR) + "/dll_Engine/world/tests/fixtures/lockstep_digests.txt",
        [&](int tick) { return stateAt(0, tick); });
    // The run exercised the octree and the messages.
    EXPECT_GT(collided, 0);
    EXPECT_GT(Message::recycler.getMaxAlive(), 0);
}
