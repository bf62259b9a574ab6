// One tick of N ships in the collision regime, each steering to a point of
// a shared cluster of goals among asteroids: steerTo with its obstacle
// avoidance for every ship, then the world's tick that advances their
// flight models. The ships stand at the density of a crowded battle (4000
// on a 4000 x 4000 square, the area grows with the crowd). Counters: the
// median and the 99th percentile of one tick in milliseconds, and ships per
// millisecond of the whole tick, and the steering part alone.
#include "Measured.h"
#include "foundation/FloatBits.h"
#include "RunTree.h"

#include "foundation/Random.h"
#include "framework/Framework.h"
#include "framework/ObjectFactory.h"
#include "platform/Time.h"
#include "shipai/FlightModels.h"
#include "shipai/ShipScript.h"
#include "shipai/tests/ShipScriptInside.h"
#include "core/Ship.h"
#include "graphics/physics/TickPhysicsObject.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/TickDriver.h"
#include "world/World.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Battle {
    RunTree tree;
    Framework* fw = nullptr;
    World* world = nullptr;
    EntityParams unit, rock;
    std::vector<ShipScript*> ships;
    std::vector<MMath::MVector3> goals;

    explicit Battle(int n) {
        tree.write("data/Demo.cfg", "rtProfiling = false\n");
        tree.write("data/bodies/ship/ship.body", "ship.skel\nship.phys\nnone\nnone\nnone\n");
        tree.write("data/bodies/ship/ship.skel", "1\nbone\n0\n-1\n-1\n0 0 0 1 0 0 0 1 1 1\n0\n}\n");
        tree.write("data/bodies/ship/ship.phys", "1\nphysicsSector\n0\n0\n1\n0\n}\n0\n");
        fw = new Framework("../data/Demo.cfg");
        world = new World();
        fw->world = world;
        world->init();
        ObjectFactory* f = ObjectFactory::instance();
        f->registerClass("Ship", "SpecificEntity", Ship::create);
        f->registerClass("ShipScript", "AIScript", ShipScript::create);
        f->registerClass("Thrust_Heading", "PhysicsScript", Thrust_Heading::create);
        unit.type = EntityType::SHIP;
        unit.collisionType = Entity::SPHERE;
        unit.acceptsMessages = true;
        unit.specificClass = "Ship";
        unit.aiScriptClass = "ShipScript";
        unit.bodyPath = "../data/bodies/ship";
        rock = unit;
        rock.type = EntityType::SOLID;
        rock.specificClass = nullptr;
        rock.aiScriptClass = nullptr;
        rock.acceptsMessages = false;
        static Battle* self;
        self = this;
        World::catalog.count = [] { return 2; };
        World::catalog.name = [](int i) { return i == 0 ? "unit" : "rock"; };
        World::catalog.create = [](World* w, int i, const char*) {
            return w->createPrototype(i == 0 ? &self->unit : &self->rock, nullptr);
        };

        const float half = 2000.0f * std::sqrt(float(n) / 4000.0f);
        EntityParams area;
        area.bodyPath = "../data/bodies/ship";
        area.protoScaling = half + 200;
        world->SetGamePlayArea(world->createEntity(&area, nullptr));
        Random* r = fw->random;
        // Asteroids, one for every 20 ships.
        for (int i = 0; i < n / 20; ++i) {
            float at[3];
            r->genVec(-half, at);
            at[1] = 0.0f;
            world->createEntity("rock", -1, -1, at, nullptr, nullptr, nullptr, 10.0f + r->genFloat(20.0f),
                                nullptr, nullptr, nullptr);
        }
        // Sixteen goals near the middle.
        for (int i = 0; i < 16; ++i) {
            float g[3];
            r->genVec(-half * 0.15f, g);
            goals.emplace_back(g[0], 0.0f, g[2]);
        }
        for (int i = 0; i < n; ++i) {
            float at[3], v[3];
            r->genVec(-half, at);
            at[1] *= 0.1f;
            r->genVec(-20.0f, v);
            v[1] = 0.0f;
            Entity* e = world->createEntity("unit", -1, i % 4, at, nullptr, v, nullptr,
                                            1.0f + r->genFloat(1.0f), nullptr, nullptr, nullptr);
            e->setPhysicsScript(0, "Thrust_Heading", nullptr);
            Ship* s = Ship::of(e);
            s->baseHitPoints = 200.0f;
            s->maxHitPoints = s->hitPoints = 300.0f;
            s->steering.speed = float(i % 5);
            ShipScript* script = ShipScript::of(e);
            insideOf(script).flight.nearDistance = 0.0f;
            insideOf(script).flight.farDistance = 40.0f;
            ships.push_back(script);
        }
        tick();
        tick();
    }

    ~Battle() {
        fw->world = nullptr;
        delete world;
        delete fw;
        World::catalog = World::PrototypeCatalog();
    }

    void steer() {
        for (std::size_t i = 0; i < ships.size(); ++i)
            ships[i]->steerTo(goals[i % goals.size()].Ptr(), nullptr, nullptr, true);
    }
    void tick() {
        steer();
        TickDriver::update(1.0 / 120);
        TickDriver::tick();
    }
};

void SteeringTick(benchmark::State& state) {
    const int n = int(state.range(0));
    Battle battle(n);
    for (int i = 0; i < 3; ++i)
        battle.tick();
    // The steering of every ship is the counted work; the world's tick
    // that follows (the flight models' advance among the rest of the
    // engine's step) is timed beside it.
    std::vector<double> ticks, steering;
    for (auto _ : state) {
        const double start = platform::monotonicSeconds();
        vxbench::measure(n, [&] { battle.steer(); });
        const double steered = platform::monotonicSeconds();
        TickDriver::update(1.0 / 120);
        TickDriver::tick();
        const double seconds = platform::monotonicSeconds() - start;
        state.SetIterationTime(seconds);
        ticks.push_back(seconds);
        steering.push_back(steered - start);
    }
    // A digest of where the ships ended: a faster form of the steering
    // must leave it unchanged.
    uint32_t digest = 2166136261u;
    for (ShipScript* s : battle.ships) {
        float at[3];
        s->getOwner()->getPosition(at, TickPhysicsObject::NEXT);
        for (float f : at)
            digest = (digest ^ FloatBits::of(f)) * 16777619u;
    }
    state.counters["positions_digest"] = double(digest % 1000000u);
    std::sort(ticks.begin(), ticks.end());
    std::sort(steering.begin(), steering.end());
    if (!ticks.empty()) {
        auto p99 = [](const std::vector<double>& v) {
            return v[std::min(v.size() - 1, v.size() * 99 / 100)];
        };
        state.counters["median_ms"] = ticks[ticks.size() / 2] * 1000.0;
        state.counters["p99_ms"] = p99(ticks) * 1000.0;
        state.counters["steer_median_ms"] = steering[steering.size() / 2] * 1000.0;
        state.counters["steer_p99_ms"] = p99(steering) * 1000.0;
        state.counters["ships_per_ms"] = n / (ticks[ticks.size() / 2] * 1000.0);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

} // namespace

BENCHMARK(SteeringTick)->Arg(1000)->Arg(4000)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
