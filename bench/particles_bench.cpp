// N particle emitters running three seconds of ticks (45 at 1/15 s): each
// an endless burst of 30 particles a second that live one second, fired in
// random directions with spread speeds, sizes, spins and fades, as the
// game's weapon and engine effects are. Every tick the owner rotates the
// particles' states, the burst moves them (looks included) and removes the
// expired ones, then spawns. Steady state is about 30 particles an emitter,
// so the work per particle should stay flat as N grows. Counter:
// particles_per_ms, particle updates (spawns included) per millisecond.
#include "BurstOwner.h"
#include "SimFramework.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

const char* const DEFINITION =
    "spawnTime -1\nspawnFreq 30\nsrcLocation 2\nfireDirection 1\nfireSpeed 8 3\n"
    "fireAngle 10 5\nsize 1 0.3\nscaling 0.5 0.2\nlifetime 1 0.2\nstartAngle 0 180\n"
    "rotSpeed 2 1\nfullOpacity 1 0\nfadeInMoment 0.1 0\nfullOpacityMoment 0.2 0\n"
    "fadeOutMoment 0.7 0\nfading 1 0\ntexNumFrames 4\ntexNumVariants 2\n";

void ParticleEmitters(benchmark::State& state) {
    SimFramework sim;
    sim.tree().write("data/emitter.txt", DEFINITION);
    const int n = (int)state.range(0);
    long updates = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<BurstOwner>> emitters;
        for (int i = 0; i < n; ++i) {
            emitters.emplace_back(new BurstOwner());
            emitters.back()->load("../data/emitter.txt");
            emitters.back()->burst.params.parentPoint[0] = (float)i;
        }
        state.ResumeTiming();
        for (int t = 0; t < 45; ++t)
            for (auto& e : emitters) {
                updates += (long)e->particles.size();
                e->tick();
                updates += e->spawnedLastTick;
            }
        state.PauseTiming();
        emitters.clear();
        state.ResumeTiming();
    }
    state.counters["particles_per_ms"] =
        benchmark::Counter((double)updates / 1000.0, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(ParticleEmitters)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
