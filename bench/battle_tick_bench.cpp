// One tick of a battle at scale: N ships at constant density in two hostile
// parties and a third one, each with gene-given weapons of every carrier
// kind (ray-mode bolts, sphere-mode orbs, beams and carrier bursts; orbs
// slow and beams blind what they hit), a tenth of them spreading a gene-given
// aura to the ships around them every tick, headless
// with the memory renderer and the world's octree. The driver (not game
// code) keeps each ship's nearest hostile ship in range as its target and
// fires through the ship's fireWeapon with the weapon the best-gene queries
// choose; ships that die are replaced, so N stay alive. A tick is the
// driver's firing, the world's update and flush, the advance and the
// messenger's. Counters: the median and the 99th percentile of one tick in
// milliseconds, the cost per ship, and the fewest ships alive at the start of
// a measured tick (the driver replaces the dead before it fires).
#include "Measured.h"
#include "SimFramework.h"

#include "entities/tests/BattleDriver.h"
#include "graphics/memory/MemoryRenderer.h"
#include "platform/Time.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// About 20 ships within a ship's search range: the square grows with N.
float halfSide(int n) {
    return 0.5f * std::sqrt(float(n) * 3.14159265f * BattleDriver::RANGE * BattleDriver::RANGE / 20.0f);
}

void BattleTick(benchmark::State& state) {
    const int n = int(state.range(0));
    SimFramework sim;
    sim.fw().tickLength = 1.0f / 15.0f;
    // No one watches.
    sim.fw().presentation = false;
    std::unique_ptr<MemoryRenderer> renderer(new MemoryRenderer());
    const float half = halfSide(n);
    BattleWorld battle(sim.tree(), sim.fw(), true, half + 400.0f, true);
    BattleDriver driver(battle, n, half);
    // The first seconds fill the sky with shots and grow the pools a steady
    // tick reuses.
    for (int i = 0; i < 90; ++i)
        driver.tick();
    std::vector<double> ticks;
    const int shotsBefore = driver.shots;
    int fewestAlive = n;
    for (auto _ : state) {
        fewestAlive = std::min(fewestAlive, driver.aliveShips());
        const double start = platform::monotonicSeconds();
        vxbench::measure(n, [&] { driver.tick(); });
        const double seconds = platform::monotonicSeconds() - start;
        state.SetIterationTime(seconds);
        ticks.push_back(seconds);
    }
    std::sort(ticks.begin(), ticks.end());
    if (!ticks.empty()) {
        state.counters["median_ms"] = ticks[ticks.size() / 2] * 1000.0;
        state.counters["p99_ms"] = ticks[std::min(ticks.size() - 1, ticks.size() * 99 / 100)] * 1000.0;
        state.counters["us_per_ship"] = ticks[ticks.size() / 2] * 1e6 / n;
        state.counters["shots_per_tick"] = double(driver.shots - shotsBefore) / double(ticks.size());
        state.counters["entities"] = battle.world->getCount();
        state.counters["alive_fewest"] = fewestAlive;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

} // namespace

BENCHMARK(BattleTick)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
