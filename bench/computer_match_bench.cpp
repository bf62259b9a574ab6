// The computer parties' match headless, as the runner plays it (no one
// watches: the presentation is off), with the world's fleets replaced by N
// generated ships: split evenly between the computer parties, in the world's
// mix of ship kinds, placed on a fixed grid about each party's fleet, so
// every run of one N is the same match. Before each tick a ship that died is
// replaced at its place in the grid, so N ships stay alive; each benchmark
// reports the fewest and the mean alive at the measured ticks.
//   ComputerMatchRate/N/T: match ticks a second over T ticks from tick 100,
//   and the resident memory a ship takes at tick 100 (KB); fewer ticks at
//   4,000 ships, so the run ends in minutes.
//   ComputerMatchTicks/N/T: the median, 99th percentile and worst tick (ms)
//   over T ticks of N live ships.
//   ExactDigest/N: the digest of the exact state, which every tick's checksum
//   computes, at tick 100 of N ships: the median and fewest ms of 200, each
//   after other work has left the caches.
//   MatchSaveLoad/N: the save at tick 100 of N ships, its folder's bytes,
//   and its load (the world hosted again from the save).
// VX_BENCH_TICKS sets another count of measured ticks than T; the world is "duel"
// (VX_BENCH_WORLD names another). The measured ticks are the counted work of
// the instruction mode, a ship's tick its item.
#include "MatchHost.h"
#include "Measured.h"
#include "MatchTree.h"
#include "RunTree.h"

#include "platform/Time.h"
#include "core/ExactState.h"
#include "core/GameState.h"
#include "session/MatchRunner.h"
#include "core/Player.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/World.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* worldName() {
    const char* w = std::getenv("VX_BENCH_WORLD");
    return w && *w ? w : "duel";
}

// The resident memory of this process in bytes (0 where it cannot be read).
double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    if (!(statm >> pages >> resident))
        return 0;
    return resident * 4096.0;
}

bool alive(Entity* e) {
    Ship* s = e ? Ship::of(e) : nullptr;
    return s && !s->isDead && e->getState() != Entity::DEAD;
}

// The computer parties' fleets, replaced by n generated ships of the same
// kinds; a ship that dies is replaced at its place in its fleet's grid, so
// the match keeps n ships alive.
struct Fleets {
    struct Fleet {
        int party;
        float centre[3];
        std::vector<Handle> ships;
    };
    std::vector<Fleet> fleets;
    std::vector<std::string> kinds;
    int side = 1;
    int replaced = 0;

    // The number of ships made.
    int replace(int n) {
        GameState* gs = GameState::current();
        World* w = World::current();
        if (!gs || !w)
            return 0;
        for (int p = 0; p < GameState::MAX_PARTIES; ++p) {
            Player& player = gs->players[p];
            if (player.state != Player::COMPUTER || player.shipsList.getSize() == 0)
                continue;
            Fleet f{p, {0.0f, 0.0f, 0.0f}, {}};
            int counted = 0;
            for (int i = 0; i < player.shipsList.getSize(); ++i) {
                Handle h = player.shipsList[i];
                Entity* e = w->getEntity(h);
                Ship* s = e ? Ship::of(e) : nullptr;
                if (!s || s->category == Ship::STATION)
                    continue;
                float at[3];
                e->getPosition(at, 0);
                for (int k = 0; k < 3; ++k)
                    f.centre[k] += at[k];
                ++counted;
                const std::string kind = e->getProtoName() ? e->getProtoName() : "";
                if (!kind.empty() && std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
                    kinds.push_back(kind);
                e->setState(Entity::DEAD);
            }
            if (counted == 0)
                continue;
            for (float& c : f.centre)
                c /= float(counted);
            fleets.push_back(f);
        }
        if (fleets.empty() || kinds.empty())
            return 0;
        std::sort(kinds.begin(), kinds.end());
        const int perFleet = n / int(fleets.size());
        side = int(std::ceil(std::sqrt(double(perFleet))));
        int made = 0;
        for (Fleet& f : fleets) {
            f.ships.resize(std::size_t(perFleet));
            for (int i = 0; i < perFleet; ++i)
                made += make(f, i);
        }
        return made;
    }

    int make(Fleet& f, int i) {
        World* w = World::current();
        const float at[3] = {f.centre[0] + 40.0f * float(i % side - side / 2), 0.0f,
                             f.centre[2] + 40.0f * float(i / side - side / 2)};
        const std::string& kind = kinds[std::size_t(i) % kinds.size()];
        Entity* e = w->createEntity(kind.c_str(), -1, f.party, at, nullptr, nullptr, nullptr, 1.0f, "",
                                    nullptr, nullptr);
        f.ships[std::size_t(i)] = e ? e->getHandle() : Handle();
        return e ? 1 : 0;
    }

    // Ships alive now.
    int alive() {
        World* w = World::current();
        int n = 0;
        for (Fleet& f : fleets)
            for (Handle& h : f.ships)
                n += !h.isDummy() && ::alive(w->getEntity(h));
        return n;
    }

    // The dead replaced; the ships alive before.
    int keep() {
        World* w = World::current();
        int n = 0;
        for (Fleet& f : fleets)
            for (std::size_t i = 0; i < f.ships.size(); ++i) {
                if (!f.ships[i].isDummy() && ::alive(w->getEntity(f.ships[i]))) {
                    ++n;
                    continue;
                }
                replaced += make(f, int(i));
            }
        return n;
    }
};

struct Match {
    RunTree tree;
    MatchHost host;
    std::unique_ptr<MatchRunner> runner;
    Fleets fleets;
    std::string error;
    int ships = 0;
    double bytesBefore = 0;

    explicit Match(int n) {
        prepareMatchTree(VX_SOURCE_DIR, tree.root());
        if (!host.open() || !host.host(worldName())) {
            error = host.error();
            return;
        }
        runner.reset(new MatchRunner(host.game()));
        // The computer players take their places at tick 5.
        runner->run(20);
        bytesBefore = residentBytes();
        ships = fleets.replace(n);
        if (ships == 0)
            error = "no computer fleet to replace";
    }

    // Plays to tick 100, keeping the ships alive; the bytes a ship takes then.
    double warmUp() {
        while (runner->tick() < 100) {
            fleets.keep();
            runner->step();
        }
        return ships > 0 ? (residentBytes() - bytesBefore) / double(ships) : 0.0;
    }
};

// The ships alive at each measured tick: the fewest and the mean.
struct AliveCount {
    int fewest = 1 << 30;
    double sum = 0;
    int ticks = 0;
    void add(int n) {
        fewest = std::min(fewest, n);
        sum += n;
        ++ticks;
    }
    void report(benchmark::State& bs) const {
        bs.counters["alive_fewest"] = ticks ? fewest : 0;
        bs.counters["alive_mean"] = ticks ? sum / ticks : 0.0;
    }
};

// n ticks of the match, each timed alone after the dead were replaced.
std::vector<double> play(Match& m, int n, AliveCount& alive) {
    std::vector<double> steps;
    for (int i = 0; i < n; ++i) {
        alive.add(m.fleets.keep());
        const double s0 = platform::monotonicSeconds();
        m.runner->step();
        steps.push_back(platform::monotonicSeconds() - s0);
    }
    return steps;
}

int tickCount(int64_t otherwise) {
    const char* given = std::getenv("VX_BENCH_TICKS");
    return given && std::atoi(given) > 0 ? std::atoi(given) : int(otherwise);
}

// Whether the match was made; if not, the benchmark is skipped with its error.
bool made(benchmark::State& bs, const Match& m) {
    if (m.error.empty())
        return true;
    bs.SkipWithError(m.error.c_str());
    return false;
}

// The timed steps' sum, as the iteration's time.
double iterationTime(benchmark::State& bs, const std::vector<double>& steps) {
    double t = 0;
    for (double s : steps)
        t += s;
    bs.SetIterationTime(t);
    return t;
}

// Plays and times ticks of the warmed-up match of n ships (each step's time
// into steps), counts the ships alive and reports what both benchmarks of
// play show; the total time.
double measurePlay(benchmark::State& bs, Match& m, int n, int ticks, std::vector<double>& steps) {
    AliveCount alive;
    vxbench::measure((long long)n * ticks, [&] { steps = play(m, ticks, alive); });
    const double t = iterationTime(bs, steps);
    bs.counters["ships"] = m.ships;
    alive.report(bs);
    return t;
}

void ComputerMatchRate(benchmark::State& bs) {
    const int n = int(bs.range(0));
    for (auto _ : bs) {
        Match m(n);
        if (!made(bs, m))
            return;
        const double bytes = m.warmUp();
        const int ticks = tickCount(bs.range(1));
        std::vector<double> steps;
        const double t = measurePlay(bs, m, n, ticks, steps);
        bs.counters["replaced"] = m.fleets.replaced;
        bs.counters["ticks_per_s"] = ticks / t;
        bs.counters["times_real_time"] = ticks / t / 15.0;
        bs.counters["us_per_ship_tick"] = t * 1e6 / ticks / n;
        bs.counters["kb_per_ship"] = bytes / 1024.0;
    }
}

void ComputerMatchTicks(benchmark::State& bs) {
    const int n = int(bs.range(0));
    for (auto _ : bs) {
        Match m(n);
        if (!made(bs, m))
            return;
        m.warmUp();
        std::vector<double> steps;
        measurePlay(bs, m, n, tickCount(bs.range(1)), steps);
        std::sort(steps.begin(), steps.end());
        bs.counters["median_ms"] = steps[steps.size() / 2] * 1e3;
        bs.counters["p99_ms"] = steps[steps.size() * 99 / 100] * 1e3;
        bs.counters["worst_ms"] = steps.back() * 1e3;
    }
}

void ExactDigest(benchmark::State& bs) {
    const int n = int(bs.range(0));
    for (auto _ : bs) {
        Match m(n);
        if (!made(bs, m))
            return;
        m.warmUp();
        std::vector<double> each;
        uint64_t digest = 0;
        std::vector<char> other(std::size_t(64) << 20, 1);
        for (int i = 0; i < 200; ++i) {
            // The tick's other work leaves little of the state in the caches.
            for (std::size_t k = 0; k < other.size(); k += 64)
                other[k] = char(other[k] + 1);
            const double s0 = platform::monotonicSeconds();
            vxbench::measure(n, [&] { digest ^= ExactState::digest(); });
            each.push_back(platform::monotonicSeconds() - s0);
        }
        benchmark::DoNotOptimize(digest);
        iterationTime(bs, each);
        std::sort(each.begin(), each.end());
        bs.counters["ships"] = m.ships;
        bs.counters["alive"] = m.fleets.alive();
        bs.counters["median_ms"] = each[each.size() / 2] * 1e3;
        bs.counters["min_ms"] = each[0] * 1e3;
    }
}

void MatchSaveLoad(benchmark::State& bs) {
    const int n = int(bs.range(0));
    for (auto _ : bs) {
        Match m(n);
        if (!made(bs, m))
            return;
        while (m.runner->tick() < 100)
            m.runner->step();
        const double t0 = platform::monotonicSeconds();
        const std::string folder = m.runner->save("bench");
        const double saved = platform::monotonicSeconds() - t0;
        if (folder.empty()) {
            bs.SkipWithError("the save failed");
            return;
        }
        uint64_t bytes = 0;
        std::error_code ec;
        for (const auto& f : std::filesystem::recursive_directory_iterator("../save/0/" + folder, ec))
            if (f.is_regular_file())
                bytes += f.file_size();
        const double t1 = platform::monotonicSeconds();
        const bool loaded = m.runner->load(folder.c_str());
        const double load = platform::monotonicSeconds() - t1;
        if (!loaded) {
            bs.SkipWithError("the load failed");
            return;
        }
        bs.SetIterationTime(saved + load);
        bs.counters["ships"] = m.ships;
        bs.counters["save_s"] = saved;
        bs.counters["load_s"] = load;
        bs.counters["folder_kb"] = double(bytes) / 1024.0;
    }
}

} // namespace

BENCHMARK(ExactDigest)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MatchSaveLoad)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK(ComputerMatchRate)
    ->Args({500, 3000})
    ->Args({1000, 3000})
    ->Args({2000, 1000})
    ->Args({4000, 300})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(ComputerMatchTicks)->Args({4000, 300})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
