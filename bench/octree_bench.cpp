// Octree ticks at scale: every skin moves, is entered again and asks one
// sphere query ahead of it, as ship steering does. "density" keeps the skins
// per unit of area constant (the play area grows with the crowd, about half
// a hit per query); "area" keeps the game's 10000 x 10000 play area.
// Items are skins, so items per second compare per-skin costs across sizes.
#include "Measured.h"

#include "foundation/Random.h"
#include "foundation/collision/MCollisionEnv.h"
#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MOcTree.h"
#include "foundation/collision/MSphere.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using namespace MCore;
using namespace MCore::MCollision;
using MMath::MQuat;
using MMath::MVector3;

namespace {

// Read by the captureless lambdas that Crowd installs, hence at namespace scope. It only ever
// rises, also from one benchmark to the next, so no two ticks share a number.
int tick = 0;
MOcTree* world = nullptr;

// Called back for each skin a query finds. user must point to a long, as the hits of query() do.
void counted(MSmartPtr<MCollisionSkin>, void* user) {
    ++*static_cast<long*>(user);
}

// One crowd may live at a time, since its tree is published through world. The fixed seed gives
// equal sizes the same skins and velocities, so the octree and grid benchmarks ask about the same
// scene.
struct Crowd {
    std::unique_ptr<MOcTree> tree;
    std::vector<MSmartPtr<MCollisionSkin>> skins;
    std::vector<MVector3> velocity;
    float side;
    Random random{7813};

    Crowd(int n, bool constantDensity) {
        MCollisionEnv::tickCount = [] { return tick; };
        MCollisionEnv::worldOcTree = [] { return world; };
        MCollisionEnv::resolveOwner = [](const Handle&) { return (Entity*)nullptr; };
        // 4000 skins on a 20000-unit square.
        side = constantDensity ? 20000.0f * std::sqrt((float)n / 4000.0f) : 10000.0f;
        MOcTree::ResetUniqueIDs();
        tree.reset(
            new MOcTree(MSmartPtr<MBox>(new MBox(MVector3(0, -1000, 0), MVector3(side, 1000, side))), 3));
        // Set before the first skin exists, so that the hook already returns this tree while skins
        // are updated and added.
        world = tree.get();
        for (int i = 0; i < n; ++i) {
            MSmartPtr<MCollisionSkin> s(new MCollisionSkin(Handle(i, i), CS_COARSE));
            s->AddChild(new MSphere(10 + random.genFloat(40)));
            s->SetTransform(MQuat(),
                            MVector3(random.genFloat(side), random.genFloat(-200), random.genFloat(side)));
            s->Update();
            tree->AddBody(s);
            skins.push_back(s);
            float v[3];
            random.genVec(-8, v);
            // The vertical part is dropped: skins keep their starting height, and move() has to
            // bound x and z only.
            velocity.push_back(MVector3(v[0], 0, v[2]));
        }
    }
    // Skins leave the tree while it is still alive and published; only then is the pointer
    // cleared.
    ~Crowd() {
        for (auto& s : skins)
            tree->RemoveBody(s);
        world = nullptr;
    }

    void move(size_t i) {
        MCollisionSkin* s = skins[i].get();
        MVector3 p = s->GetPosition() + velocity[i];
        // Bounce off the area's sides.
        for (int a : {0, 2}) {
            if (p[a] < 0 || p[a] > side) {
                // With a side of 10000, a skin at 9997 moving by 5 reaches 10002, is put back to
                // 10000 and heads for 9995 on the next tick. The clamp keeps every centre within
                // the area.
                velocity[i][a] = -velocity[i][a];
                p[a] = std::fmin(std::fmax(p[a], 0.0f), side);
            }
        }
        s->SetTransform(MQuat(), p);
        s->Update();
    }

    // Looks ten ticks ahead along the current velocity, which move() may just have reversed. The
    // probe is shared, so its transform is overwritten by each query. The asking skin is not
    // excluded from the hits.
    long query(size_t i, MSphere& probe) {
        const MCollisionSkin* s = skins[i].get();
        probe.SetTransform(MQuat(), s->GetPosition() + velocity[i] * 10.0f);
        long hits = 0;
        tree->ForAllSkinsOverlap(&probe, counted, &hits, 3);
        return hits;
    }
};

void tickBench(benchmark::State& state, bool constantDensity, bool reenter, bool queries) {
    Crowd crowd((int)state.range(0), constantDensity);
    MSphere probe(100);
    long hits = 0, asked = 0;
    auto oneTick = [&] {
        ++tick;
        // Each skin finishes its move, re-entry and query before the next begins, so a query meets
        // lower-numbered skins at their new places and the others at their old ones.
        for (size_t i = 0; i < crowd.skins.size(); ++i) {
            if (reenter) {
                // Re-entered right after its update, as the world does.
                crowd.move(i);
                crowd.tree->AddUpdatedBody(crowd.skins[i]);
            }
            if (queries) {
                hits += crowd.query(i, probe);
                ++asked;
            }
        }
    };
    // The first ticks still grow the index's lists.
    for (int i = 0; i < 2; ++i)
        oneTick();
    // Drops the warm-up's counts, so that the ratio below covers measured ticks only.
    hits = asked = 0;
    for (auto _ : state)
        vxbench::measure((long long)crowd.skins.size(), oneTick);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Without queries asked stays 0, and the division is skipped.
    if (asked)
        state.counters["hits/query"] = (double)hits / (double)asked;
}

// The yardstick of the queries: a plain uniform grid over copies of the same
// skins' spheres (contiguous, 256-unit cells as the leaves' columns), asked
// the same sphere queries, each skin tested once by a stamp.
void GridQueries_Density(benchmark::State& state) {
    Crowd crowd((int)state.range(0), true);
    const float CELL = 256.0f;
    // For 4000 skins 20000 / 256 is 78.125, so 80 columns a side and 6400 cells.
    const int side = (int)std::ceil(crowd.side / CELL) + 1;
    struct Ball {
        MVector3 at;
        float radius;
    };
    std::vector<Ball> balls;
    std::vector<std::vector<uint32_t>> cells((size_t)side * side);
    // Positions outside the grid fall into the edge columns. Balls and queries are clamped alike,
    // so an overlap beyond the edge is still found.
    auto column = [&](float v) { return std::min(side - 1, std::max(0, (int)std::floor(v / CELL))); };
    for (const MSmartPtr<MCollisionSkin>& s : crowd.skins) {
        const MSphere* sp = s->Sphere();
        const Ball b{sp->GetPosition(), std::fabs(sp->GetRadius())};
        // A ball is listed in every cell its bounding square touches: centre 250 with radius 20
        // spans 230 to 270, columns 0 and 1. The index stored is the one push_back gives it
        // afterwards, so that call must follow the loops.
        for (int z = column(b.at.z - b.radius); z <= column(b.at.z + b.radius); ++z)
            for (int x = column(b.at.x - b.radius); x <= column(b.at.x + b.radius); ++x)
                cells[(size_t)z * side + x].push_back((uint32_t)balls.size());
        balls.push_back(b);
    }
    std::vector<uint32_t> seen(balls.size(), 0);
    // Raised before each query, so the first uses 1 and the zeros in seen mean not yet tested.
    uint32_t stamp = 0;
    long hits = 0;
    auto oneTick = [&] {
        for (size_t i = 0; i < balls.size(); ++i) {
            const MVector3 c = crowd.skins[i]->GetPosition() + crowd.velocity[i] * 10.0f;
            const float r = 100.0f;
            ++stamp;
            for (int z = column(c.z - r); z <= column(c.z + r); ++z)
                for (int x = column(c.x - r); x <= column(c.x + r); ++x)
                    for (uint32_t k : cells[(size_t)z * side + x]) {
                        if (seen[k] == stamp)
                            continue;
                        seen[k] = stamp;
                        const float rr = r + balls[k].radius;
                        // Cells ignore height, but this test is in three dimensions. Radii 100 and
                        // 30 give 16900, so a distance of 120 (14400) is a hit; touching counts
                        // too.
                        hits += rr * rr >= (c - balls[k].at).LengthSqr() ? 1 : 0;
                    }
        }
    };
    oneTick();
    hits = 0;
    for (auto _ : state)
        vxbench::measure((long long)balls.size(), oneTick);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Takes one run of oneTick per iteration for granted, unlike tickBench, which counts its
    // queries.
    state.counters["hits/query"] = (double)hits / (double)(state.iterations() * state.range(0));
}

void OcTreeTick_Density(benchmark::State& s) {
    tickBench(s, true, true, true);
}
// Skins stay where the constructor put them, as in the grid benchmark, which makes these two
// directly comparable.
void OcTreeQueries_Density(benchmark::State& s) {
    tickBench(s, true, false, true);
}
void OcTreeReentry_Density(benchmark::State& s) {
    tickBench(s, true, true, false);
}
// The crowd thickens as it grows: 64000 skins stand 64 times as dense as 1000.
void OcTreeTick_FixedArea(benchmark::State& s) {
    tickBench(s, false, true, true);
}

} // namespace

BENCHMARK(OcTreeTick_Density)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);
BENCHMARK(OcTreeQueries_Density)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);
BENCHMARK(OcTreeReentry_Density)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);
BENCHMARK(GridQueries_Density)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);
BENCHMARK(OcTreeTick_FixedArea)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
