// Events through the reactor against calling their handlers directly: a Lua
// handler against a lua_pcall of the same function from C, native handlers
// against a plain loop over the same functions. "Run" times ExecuteAll alone
// (the events are posted untimed); "PostAndRun" includes posting.
#include "Measured.h"

#include "lua/EventReactor.h"
#include "lua/LuaScript.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

// Each benchmark below handles this many events per iteration and reports iterations times EVENTS
// as its items, so the time per item compares directly between the reactor, the pcall and the
// plain loop.
const int EVENTS = 1000;
const int NATIVE_HANDLERS = 4;
// Shared by the native handlers and not reset between benchmarks. One pass of 1000 events adds 0 +
// 1 + ... + 999 = 499500 per handler, so four handlers add 1998000.
long total = 0;

void add(const std::vector<EventData>& args, void*) {
    total += (int)args[0];
}
void add2(const std::vector<EventData>& args, void*) {
    total += (int)args[0];
}
void add3(const std::vector<EventData>& args, void*) {
    total += (int)args[0];
}
void add4(const std::vector<EventData>& args, void*) {
    total += (int)args[0];
}
// NativeLoop and withHandlers walk this same table, so both sides call the same functions in the
// same order. Four separate functions give four different pointers instead of one repeated.
EventReactor::Handler const HANDLERS[NATIVE_HANDLERS] = {add, add2, add3, add4};

// Defines onEv afresh with its sum n at 0. Callers run it before they fetch the Lua state or
// register "onEv", so both refer to the script defined here.
void setUpLua() {
    GlobalScript.Reset(true);
    GlobalScript.DoString("n = 0\nfunction onEv(x) n = n + x end\n");
}

void reset() {
    gEventReactor.unregisterAll();
    gEventReactor.ClearAll();
}

void LuaDirectPcall(benchmark::State& state) {
    setUpLua();
    lua_State* L = GlobalScript.GetState();
    for (auto _ : state)
        vxbench::measure(EVENTS, [&] {
            for (int i = 0; i < EVENTS; ++i) {
                // The function goes on the stack first and its argument second. A successful
                // lua_pcall pops both and keeps no result, so the stack is level again for the
                // next event.
                lua_getglobal(L, "onEv");
                lua_pushnumber(L, i);
                lua_pcall(L, 1, 0, 0);
            }
        });
    state.SetItemsProcessed(state.iterations() * EVENTS);
}

void timedRun(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < EVENTS; ++i)
            gEventReactor.postEvent("ev", i);
        // The clock starts only after the posting loop. The time reaches the library through
        // SetIterationTime, so a benchmark that uses timedRun has to be registered with
        // UseManualTime.
        const auto start = std::chrono::steady_clock::now();
        vxbench::measure(EVENTS, [] { gEventReactor.ExecuteAll(); });
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * EVENTS);
}

void postAndRun(benchmark::State& state) {
    for (auto _ : state)
        vxbench::measure(EVENTS, [] {
            for (int i = 0; i < EVENTS; ++i)
                gEventReactor.postEvent("ev", i);
            gEventReactor.ExecuteAll();
        });
    state.SetItemsProcessed(state.iterations() * EVENTS);
}

// Registers the handlers (one Lua handler, or the native ones), runs the
// events and takes the handlers away again.
void withHandlers(benchmark::State& state, bool lua, void (*run)(benchmark::State&)) {
    if (lua)
        setUpLua();
    // The reactor is global: clearing it first keeps earlier handlers and events out of this
    // measurement, and the reset at the end does the same for the next one.
    reset();
    if (lua)
        gEventReactor.registerHandler("ev", "onEv");
    else
        for (EventReactor::Handler h : HANDLERS)
            gEventReactor.registerHandler("ev", h, nullptr);
    // The first run compiles the handler's call.
    for (int i = 0; i < EVENTS; ++i)
        gEventReactor.postEvent("ev", i);
    gEventReactor.ExecuteAll();
    run(state);
    reset();
}

void EventsLua_Run(benchmark::State& state) {
    withHandlers(state, true, timedRun);
}

void EventsLua_PostAndRun(benchmark::State& state) {
    withHandlers(state, true, postAndRun);
}

void NativeLoop(benchmark::State& state) {
    // Built once outside the timing and reused; the handlers read only the first element.
    std::vector<EventData> args(7);
    for (auto _ : state)
        vxbench::measure(EVENTS, [&] {
            for (int i = 0; i < EVENTS; ++i) {
                args[0] = i;
                for (EventReactor::Handler h : HANDLERS)
                    h(args, nullptr);
            }
        });
    // Makes the sum observable, so the compiler cannot drop the handlers' work.
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * EVENTS);
}

void EventsNative_Run(benchmark::State& state) {
    withHandlers(state, false, timedRun);
}

void EventsNative_PostAndRun(benchmark::State& state) {
    withHandlers(state, false, postAndRun);
}

} // namespace

BENCHMARK(LuaDirectPcall)->Unit(benchmark::kMicrosecond);
BENCHMARK(EventsLua_Run)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(EventsLua_PostAndRun)->Unit(benchmark::kMicrosecond);
BENCHMARK(NativeLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(EventsNative_Run)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(EventsNative_PostAndRun)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
