// One step of the match state on a headless world of N entities: 200 of
// them are ships that see (25 in each of eight parties, two pairs of them
// allied), the rest wrecks and shots spread over the same area. The
// visibility pass costs viewers times entities, so with the viewers fixed
// it should grow linearly with N. Counters: the median and the 99th
// percentile of one GameState::advance in milliseconds.
#include "HeadlessMatch.h"
#include "Measured.h"

#include "foundation/Random.h"
#include "framework/Framework.h"
#include "platform/Time.h"
#include "scriptlib/GameClasses.h"
#include "core/GameState.h"
#include "core/Attribute.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/TickDriver.h"
#include "world/World.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const int VIEWERS = 200;
const int PARTIES = 8;

struct Match : vxbench::HeadlessMatch {
    explicit Match(int n) : HeadlessMatch(PARTIES) {
        for (int p : {0, 2})
            state->players[p].attitude[p + 1] = state->players[p + 1].attitude[p] = Player::FRIENDLY;
        // The same density at every N: 4,000 entities on a 4,000 square.
        const float half = 2000.0f * std::sqrt(float(n) / 4000.0f);
        Random* r = fw->random;
        for (int i = 0; i < n; ++i) {
            float at[3];
            r->genVec(-half, at);
            at[1] *= 0.1f;
            const bool viewer = i < VIEWERS;
            const bool wreck = !viewer && i % 2 == 0;
            Entity* e =
                world->createEntity(viewer || wreck ? "ship" : "shot", -1, i % PARTIES, at, nullptr, nullptr,
                                    nullptr, 1.0f + r->genFloat(1.0f), nullptr, nullptr, nullptr);
            if (Ship* s = Ship::of(e)) {
                s->isDead = wreck;
                s->setAbility(Attribute::PERCEPTION, 20.0f + r->genFloat(20.0f));
            }
        }
        tick();
    }
};

void MatchAdvance(benchmark::State& bs) {
    const int n = int(bs.range(0));
    Match match(n);
    for (int i = 0; i < 3; ++i)
        match.tick();
    std::vector<double> steps;
    for (auto _ : bs) {
        const double start = platform::monotonicSeconds();
        vxbench::measure(n, [&] { match.state->advance(); });
        const double seconds = platform::monotonicSeconds() - start;
        bs.SetIterationTime(seconds);
        steps.push_back(seconds);
    }
    std::sort(steps.begin(), steps.end());
    if (!steps.empty()) {
        bs.counters["median_ms"] = steps[steps.size() / 2] * 1000.0;
        bs.counters["p99_ms"] = steps[std::min(steps.size() - 1, steps.size() * 99 / 100)] * 1000.0;
        bs.counters["viewers"] = double(match.state->viewers.size());
    }
    bs.SetItemsProcessed(int64_t(bs.iterations()) * n);
}

} // namespace

BENCHMARK(MatchAdvance)->Arg(1000)->Arg(4000)->Arg(16000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
