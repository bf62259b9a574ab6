// One world tick at scale: N ships with their skins in the octree, each
// moving by the default motion, one in eight looking for skins near it, and
// a few of them sending a local message every tick. A
// tick is what the game loop runs: the frame's update, the tick's flush,
// the world's advance and the messenger's. The ships keep a constant
// density (the play area grows with the crowd), so the per-ship cost should
// stay flat as N grows. Counters: the median and the 99th percentile of one
// tick in milliseconds.
#include "BenchWorld.h"
#include "Measured.h"

#include "foundation/Random.h"
#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MOcTree.h"
#include "foundation/collision/MSphere.h"
#include "framework/Framework.h"
#include "framework/ObjectFactory.h"
#include "platform/Time.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/Message.h"
#include "world/Messenger.h"
#include "world/SpecificEntity.h"
#include "world/SpecificParams.h"
#include "world/TickDriver.h"
#include "world/World.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace MCore;
using namespace MCore::MCollision;

namespace {

// Whom the flyers write to.
std::vector<Handle> ships;

class Flyer : public SpecificEntity {
public:
    explicit Flyer(Entity* e) : SpecificEntity(e) {}
    SpecificEntity* clone(Entity* e) override { return new Flyer(e); }
    bool saveState(File*) override { return true; }
    static void* create(void* p) { return new Flyer(static_cast<SpecificParams*>(p)->entity); }

    // One in eight looks around each tick, as the aiming kinds do.
    void detect() override {
        MOcTree* tree = World::current()->GetCollisionTree();
        if (!tree || entity->getHandle().getId() % 8 != 0)
            return;
        float p[3];
        entity->getPosition(p, 2);
        MSphere ahead(60.0f);
        ahead.SetTransform(MMath::MQuat(), MMath::MVector3(p));
        long hits = 0;
        tree->ForAllSkinsOverlap(
            &ahead, [](MSmartPtr<MCollisionSkin>, void* user) { ++*static_cast<long*>(user); }, &hits,
            CS_COARSE);
        entity->setCollided(int(hits));
    }

    void update() override {
        Random* r = Framework::framework->random;
        if (r->genLong(50) != 0)
            return;
        Message::Parameter words[Message::NUM_PARAMETERS] = {};
        words[0].setInt(entity->hasCollided());
        Handle to = ships[std::size_t(r->genLong(int(ships.size())))];
        Framework::framework->messenger->send(entity->getHandle(), to, 3, 1, words, -1);
    }
};

struct Match : vxbench::BenchWorld {
    EntityParams ship;

    explicit Match(int n) {
        ObjectFactory::instance()->registerClass("Flyer", "SpecificEntity", &Flyer::create);
        ship.type = EntityType::SHIP;
        ship.collisionType = Entity::SPHERE;
        ship.acceptsMessages = true;
        ship.specificClass = "Flyer";
        ship.bodyPath = "../data/bodies/ship";
        static Match* self;
        self = this;
        World::catalog.count = [] { return 1; };
        World::catalog.name = [](int) { return "ship"; };
        World::catalog.create = [](World* w, int, const char*) {
            return w->createPrototype(&self->ship, nullptr);
        };

        // 4000 ships on a 4000 x 4000 square.
        const float half = 2000.0f * std::sqrt(float(n) / 4000.0f);
        EntityParams area;
        area.bodyPath = "../data/bodies/ship";
        area.protoScaling = half + 200;
        world->SetGamePlayArea(world->createEntity(&area, nullptr));
        Random* r = fw->random;
        for (int i = 0; i < n; ++i) {
            float at[3], v[3];
            r->genVec(-half, at);
            at[1] *= 0.1f;
            r->genVec(-20.0f, v);
            Entity* e = world->createEntity("ship", -1, 1, at, nullptr, v, nullptr, 1.0f + r->genFloat(1.0f),
                                            nullptr, nullptr, nullptr);
            ships.push_back(e->getHandle());
        }
        tick();
    }

    ~Match() { ships.clear(); }
};

void WorldTick(benchmark::State& state) {
    const int n = int(state.range(0));
    Match match(n);
    // The first ticks still grow the pools and caches a steady tick reuses.
    for (int i = 0; i < 3; ++i)
        match.tick();
    std::vector<double> ticks;
    for (auto _ : state) {
        const double start = platform::monotonicSeconds();
        vxbench::measure(n, [&] { match.tick(); });
        const double seconds = platform::monotonicSeconds() - start;
        state.SetIterationTime(seconds);
        ticks.push_back(seconds);
    }
    std::sort(ticks.begin(), ticks.end());
    if (!ticks.empty()) {
        state.counters["median_ms"] = ticks[ticks.size() / 2] * 1000.0;
        state.counters["p99_ms"] = ticks[std::min(ticks.size() - 1, ticks.size() * 99 / 100)] * 1000.0;
        state.counters["us_per_entity"] = ticks[ticks.size() / 2] * 1e6 / n;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

} // namespace

BENCHMARK(WorldTick)->Arg(1000)->Arg(4000)->Arg(16000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
