// One turn of a computer party: the tick's bookkeeping (handleEvents), the
// goals' reconciliation with the party's ships, the planning and the
// distribution of the free ships (Strategist::think on its turn), for N own ships and 40 goals that ask for
// strength, so ships are released and handed out again on every turn.
// Counters: the median and the 99th percentile of one turn in milliseconds.
#include "BenchWorld.h"
#include "Measured.h"

#include "foundation/Random.h"
#include "framework/ObjectFactory.h"
#include "platform/Time.h"
#include "script/Type.h"
#include "scriptlib/GameClasses.h"
#include "core/GameState.h"
#include "core/Ship.h"
#include "strategist/Goals.h"
#include "strategist/Strategist.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/SpecificParams.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

struct Party {
    vxbench::BenchWorld bench;
    GameState* match = nullptr;
    Strategist* strategist = nullptr;
    std::vector<std::pair<Entity*, float>> ships;

    explicit Party(int n) {
        registerGameClasses();
        Type::init();
        match = new GameState;
        bench.fw->engineState = match;
        static EntityParams unit;
        unit.type = EntityType::SHIP;
        unit.acceptsMessages = true;
        unit.specificClass = "Ship";
        unit.bodyPath = "../data/bodies/ship";
        World::catalog.count = [] { return 1; };
        World::catalog.name = [](int) { return "unit"; };
        World::catalog.create = [](World* w, int, const char*) { return w->createPrototype(&unit, nullptr); };
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                match->players[a].attitude[b] = a == b ? Player::FRIENDLY : Player::HOSTILE;
        Random* r = bench.fw->random;
        auto add = [&](int party, int category, float strength) {
            float at[3];
            r->genVec(-8000.0f, at);
            at[1] = 0.0f;
            Entity* e = bench.world->createEntity("unit", -1, party, at, nullptr, nullptr, nullptr, 1.0f,
                                                  nullptr, nullptr, nullptr);
            Ship::of(e)->category = category;
            match->players[party].shipsList.add(e->getHandle());
            match->ships->add(e->getHandle());
            ships.push_back({e, strength});
        };
        for (int i = 0; i < n; ++i)
            add(1,
                i % 50 == 0   ? Ship::STATION
                : i % 25 == 1 ? Ship::MOTHERSHIP
                              : Ship::FIGHTER,
                1.0f + r->genFloat(20.0f));
        for (int i = 0; i < n / 4; ++i)
            add(2, Ship::FIGHTER, 1.0f + r->genFloat(20.0f));
        EntityParams p;
        p.type = EntityType::COMPUTER_AI;
        p.aiScriptClass = "Strategist";
        p.player = 1;
        SpecificParams none;
        Entity* controller = bench.world->createEntity(&p, &none);
        strategist = static_cast<Strategist*>(controller->getAIScript());
        bench.fw->tickCount = 0;
        keepStrengths();
        strategist->start();
        // Forty goals in all, each asking for a share of the fleet.
        float total = 0.0f;
        for (const auto& s : ships)
            total += s.second;
        while (strategist->goals.size() < 40) {
            DestroyPartyGoal* g = new DestroyPartyGoal(strategist, 2);
            g->priority = g->basePriority = r->genFloat(1.0f);
            g->minResources = total / 30.0f * (0.5f + r->genFloat(1.0f));
            g->engagement = float(strategist->goals.size() % 3) * 0.5f;
            strategist->appendGoal(g);
        }
    }
    ~Party() {
        bench.fw->engineState = nullptr;
        delete match;
        Type::shutdown();
    }
    // The ships' strengths hold for the turn's tick.
    void keepStrengths() {
        for (auto& s : ships) {
            Ship* sh = Ship::of(s.first);
            sh->strength = s.second;
            sh->strengthTick = bench.fw->tickCount;
        }
    }
    // The Strategist's whole tick on its turn: the bookkeeping, the goals'
    // reconciliation and registration, the planning and the distribution
    // (the goals' own steps do nothing yet).
    void turn() {
        strategist->instanceIndex = bench.fw->tickCount % Strategist::NUM_TURNS;
        strategist->think();
    }
};

void StrategistTurn(benchmark::State& state) {
    const int n = int(state.range(0));
    Party party(n);
    std::vector<double> turns;
    for (auto _ : state) {
        party.bench.fw->tickCount += 16;
        party.keepStrengths();
        const double start = platform::monotonicSeconds();
        vxbench::measure(n, [&] { party.turn(); });
        const double seconds = platform::monotonicSeconds() - start;
        state.SetIterationTime(seconds);
        turns.push_back(seconds);
    }
    std::sort(turns.begin(), turns.end());
    if (!turns.empty()) {
        state.counters["median_ms"] = turns[turns.size() / 2] * 1000.0;
        state.counters["p99_ms"] = turns[std::min(turns.size() - 1, turns.size() * 99 / 100)] * 1000.0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

} // namespace

BENCHMARK(StrategistTurn)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
