// One world tick with N trigger scripts running. Each script waits a tick
// (a latent Delay), adds to its counter (an expression action), branches on
// it (If over IntLesser of IntSum) and calls an instant function (Log)
// before it waits again, so every tick runs a wait's update, three
// start-ups and five function calls per script. The cost per script should
// stay flat as N grows. Counters: the median and the 99th percentile of one
// tick in milliseconds, and microseconds per script.
#include "Measured.h"
#include "RunTree.h"
#include "ScriptTestHandlers.h"
#include "ScriptTypeStandIns.h"

#include "framework/Framework.h"
#include "platform/MessageBox.h"
#include "platform/Time.h"
#include "script/Event.h"
#include "script/Func.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "foundation/TextBuffer.h"
#include "world/Entity.h"
#include "world/EntityParams.h"
#include "world/EntityType.h"
#include "world/TickDriver.h"
#include "world/World.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const SCRIPT = "variables\nv:\n\tInt 0 1 count\n\t0\nend\nactions\n"
                           "act wait\n\t0\n\t1\n\t-1\n\t-1\n\t-1\n\tnone\n"
                           "f:\n\tDelay(\n\t\tc:\n\t\t\t0.066667\n\t)\nend\n"
                           "act count\n\t1\n\t2\n\t-1\n\t-1\n\t1\n\tlocal\n"
                           "f:\n\tIntSum(\n\t\tl:\n\t\t\t1 //count\n\t\tc:\n\t\t\t1\n\t)\nend\n"
                           "act branch\n\t2\n\t3\n\t0\n\t-1\n\t-1\n\tnone\n"
                           "f:\n\tIf(\n\t\tf:\n\t\t\tIntLesser(\n\t\t\t\tf:\n\t\t\t\t\tIntSum(\n"
                           "\t\t\t\t\t\tl:\n\t\t\t\t\t\t\t1 //count\n\t\t\t\t\t\tc:\n\t\t\t\t\t\t\t0\n"
                           "\t\t\t\t\t)\n\t\t\t\tc:\n\t\t\t\t\t1000000000\n\t\t\t)\n\t)\nend\n"
                           "act say\n\t3\n\t-1\n\t-1\n\t-1\n\t-1\n\tnone\n"
                           "f:\n\tLog(\n\t\tc:\n\t\t\t\"tick\"\n\t)\nend\n"
                           // The loop's way in: a script of cycles alone never starts.
                           "act start\n\t4\n\t0\n\t-1\n\t-1\n\t-1\n\tnone\n"
                           "f:\n\tLog(\n\t\tc:\n\t\t\t\"start\"\n\t)\nend\n";

int quietBox(const char*, const char*, int) {
    return IDOK;
}

struct Match {
    RunTree tree;
    Framework* fw = nullptr;
    World* world = nullptr;
    std::vector<std::string> said;

    explicit Match(int n) {
        tree.write("data/Demo.cfg", "rtProfiling = false\n");
        tree.write("worlds/w/sequences/loop.seq", SCRIPT);
        platform::setMessageBoxHandler(quietBox);
        fw = new Framework("../data/Demo.cfg");
        std::snprintf(fw->worldFolder, sizeof fw->worldFolder, "%s", "../worlds/w");
        registerScriptTypeStandIns();
        Type::init();
        Func::init();
        bindEngineFuncsRecordingLog(&said);
        Event::init();
        Sequence::registerClass();
        world = new World();
        fw->world = world;
        world->init();
        useSequencePrototype();
        const char* lines[] = {"0", "loop.seq"};
        TextBuffer params;
        params.setLines(lines, 2);
        const float at[3] = {0, 0, 0};
        for (int i = 0; i < n; ++i)
            world->createEntity("sequence", -1, 0, at, nullptr, nullptr, nullptr, 1.0f, nullptr, &params,
                                nullptr);
        // New, then started: from here on every tick is the loop's.
        tick();
        tick();
    }

    ~Match() {
        fw->world = nullptr;
        delete world;
        World::catalog = World::PrototypeCatalog();
        Event::shutdown();
        Func::shutdown();
        Type::shutdown();
        delete fw;
        platform::setMessageBoxHandler(nullptr);
    }

    void tick() {
        TickDriver::update(1.0 / 120);
        TickDriver::tick();
    }
};

void ScriptTick(benchmark::State& state) {
    const int n = int(state.range(0));
    Match match(n);
    // Every script says its line once a tick: a check that all of them run.
    match.said.clear();
    for (int i = 0; i < 10; ++i)
        match.tick();
    state.counters["lines_per_tick"] = double(match.said.size()) / 10;
    std::vector<double> ticks;
    for (auto _ : state) {
        const double start = platform::monotonicSeconds();
        vxbench::measure(n, [&] { match.tick(); });
        const double seconds = platform::monotonicSeconds() - start;
        match.said.clear();
        state.SetIterationTime(seconds);
        ticks.push_back(seconds);
    }
    std::sort(ticks.begin(), ticks.end());
    if (!ticks.empty()) {
        state.counters["median_ms"] = ticks[ticks.size() / 2] * 1000.0;
        state.counters["p99_ms"] = ticks[std::min(ticks.size() - 1, ticks.size() * 99 / 100)] * 1000.0;
        state.counters["us_per_script"] = ticks[ticks.size() / 2] * 1e6 / n;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

} // namespace

BENCHMARK(ScriptTick)->Arg(250)->Arg(1000)->Arg(4000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
