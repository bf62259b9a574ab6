// The computer parties' match headless, as the runner plays it, with the
// world's fleets replaced by N generated ships: split evenly between the
// computer parties, in the world's mix of ship kinds, placed on a fixed grid
// about each party's fleet, so every run of one N is the same match.
//   ComputerMatchRate/N: match ticks a second over ticks 100 to 3,100.
//   ComputerMatchTicks/N: the median, 99th percentile and worst tick (ms)
//   over 1,000 ticks of N live ships (VX_BENCH_TICKS sets another count).
//   MatchSaveLoad/N: the save at tick 100 of N ships, its folder's bytes,
//   and its load (the world hosted again from the save).
// The world is "duel" (VX_BENCH_WORLD names another).
#include "MatchHost.h"
#include "MatchTree.h"
#include "RunTree.h"

#include "platform/Time.h"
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
#include <memory>
#include <string>
#include <vector>

namespace {

const char* worldName() {
    const char* w = std::getenv("VX_BENCH_WORLD");
    return w && *w ? w : "duel";
}

// The computer parties' ships, replaced by n of the same kinds; the number
// of ships made.
int replaceFleets(int n) {
    GameState* gs = GameState::current();
    World* w = World::current();
    if (!gs || !w)
        return 0;
    struct Fleet {
        int party;
        float centre[3];
    };
    std::vector<Fleet> fleets;
    std::vector<std::string> kinds;
    for (int p = 0; p < GameState::MAX_PARTIES; ++p) {
        Player& player = gs->players[p];
        if (player.state != Player::COMPUTER || player.shipsList.getSize() == 0)
            continue;
        Fleet f{p, {0.0f, 0.0f, 0.0f}};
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
    int made = 0;
    const int perFleet = n / int(fleets.size());
    const int side = int(std::ceil(std::sqrt(double(perFleet))));
    for (const Fleet& f : fleets)
        for (int i = 0; i < perFleet; ++i) {
            const float at[3] = {f.centre[0] + 40.0f * float(i % side - side / 2), 0.0f,
                                 f.centre[2] + 40.0f * float(i / side - side / 2)};
            const std::string& kind = kinds[std::size_t(i) % kinds.size()];
            if (w->createEntity(kind.c_str(), -1, f.party, at, nullptr, nullptr, nullptr, 1.0f, "", nullptr,
                                nullptr))
                ++made;
        }
    return made;
}

struct Match {
    RunTree tree;
    MatchHost host;
    std::unique_ptr<MatchRunner> runner;
    std::string error;
    int ships = 0;

    explicit Match(int n) {
        prepareMatchTree(VX_SOURCE_DIR, tree.root());
        if (!host.open() || !host.host(worldName())) {
            error = host.error();
            return;
        }
        runner.reset(new MatchRunner(host.game()));
        // The computer players take their places at tick 5.
        runner->run(20);
        ships = replaceFleets(n);
        if (ships == 0)
            error = "no computer fleet to replace";
    }
};

void ComputerMatchRate(benchmark::State& bs) {
    const int n = int(bs.range(0));
    for (auto _ : bs) {
        Match m(n);
        if (!m.error.empty()) {
            bs.SkipWithError(m.error.c_str());
            return;
        }
        while (m.runner->tick() < 100)
            m.runner->step();
        const double t0 = platform::monotonicSeconds();
        while (m.runner->tick() < 3100)
            m.runner->step();
        const double t = platform::monotonicSeconds() - t0;
        bs.SetIterationTime(t);
        bs.counters["ships"] = m.ships;
        bs.counters["ticks_per_s"] = 3000.0 / t;
        bs.counters["times_real_time"] = 3000.0 / t / 15.0;
    }
}

void ComputerMatchTicks(benchmark::State& bs) {
    const int n = int(bs.range(0));
    for (auto _ : bs) {
        Match m(n);
        if (!m.error.empty()) {
            bs.SkipWithError(m.error.c_str());
            return;
        }
        while (m.runner->tick() < 100)
            m.runner->step();
        const char* given = std::getenv("VX_BENCH_TICKS");
        const int ticks = given && std::atoi(given) > 0 ? std::atoi(given) : 1000;
        std::vector<double> steps;
        const double t0 = platform::monotonicSeconds();
        for (int i = 0; i < ticks; ++i) {
            const double s0 = platform::monotonicSeconds();
            m.runner->step();
            steps.push_back(platform::monotonicSeconds() - s0);
        }
        bs.SetIterationTime(platform::monotonicSeconds() - t0);
        std::sort(steps.begin(), steps.end());
        bs.counters["ships"] = m.ships;
        bs.counters["median_ms"] = steps[steps.size() / 2] * 1e3;
        bs.counters["p99_ms"] = steps[steps.size() * 99 / 100] * 1e3;
        bs.counters["worst_ms"] = steps.back() * 1e3;
    }
}

void MatchSaveLoad(benchmark::State& bs) {
    const int n = int(bs.range(0));
    for (auto _ : bs) {
        Match m(n);
        if (!m.error.empty()) {
            bs.SkipWithError(m.error.c_str());
            return;
        }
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

BENCHMARK(MatchSaveLoad)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK(ComputerMatchRate)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(ComputerMatchTicks)->Arg(4000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
