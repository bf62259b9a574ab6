// One tick of a hosted match of the world "first", headless, as the
// lock-step tests and tools/matchrun play it: the game flow's play step (the
// tick's flush, the checksum over the world, the world's and the match
// state's advance over its 256 parties, the messenger). The match is built
// by the match host and driven by the match runner. Counter: the median of
// one tick in microseconds.
#include "MatchHost.h"
#include "RunTree.h"

#include "platform/Time.h"
#include "session/MatchRunner.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void MatchTick(benchmark::State& bs) {
    RunTree tree;
    const fs::path source(VX_SOURCE_DIR);
    fs::copy(source / "worlds", tree.path("worlds"), fs::copy_options::recursive);
    for (const char* d : {"factions", "texts", "objects"})
        fs::copy(source / "data" / d, tree.path(std::string("data/") + d), fs::copy_options::recursive);
    for (const char* f : {"Demo.cfg", "playerColors.txt"})
        fs::copy_file(source / "data" / f, tree.path(std::string("data/") + f));
    MatchHost host;
    if (!host.open() || !host.host("first")) {
        bs.SkipWithError(host.error().c_str());
        return;
    }
    MatchRunner runner(host.game());
    // Past the parties' set-up of the first ticks.
    runner.run(10);
    std::vector<double> steps;
    for (auto _ : bs) {
        const double t0 = platform::monotonicSeconds();
        runner.step();
        const double t = platform::monotonicSeconds() - t0;
        bs.SetIterationTime(t);
        steps.push_back(t);
    }
    std::sort(steps.begin(), steps.end());
    if (!steps.empty())
        bs.counters["median_us"] = steps[steps.size() / 2] * 1e6;
    bs.SetItemsProcessed(int64_t(bs.iterations()));
}

} // namespace

BENCHMARK(MatchTick)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
