// The simulation's own transcendental functions against the C library's:
// nanoseconds a call over 1024 arguments in the range the simulation uses
// (angles of a few turns, cosines in [-1, 1], ratios of coordinates), and
// the counter "ratio" of ours to the library's time for the same function.
#include "foundation/math/Transcendental.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

const int N = 1024;

template <class T> std::vector<T> arguments(double lo, double hi) {
    std::vector<T> v(N);
    uint64_t s = 0x9e3779b97f4a7c15ull;
    for (T& x : v) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        x = T(lo + (hi - lo) * double(s >> 11) * 0x1p-53);
    }
    return v;
}

// Processor seconds a call of f over the arguments (a shared machine's
// other work does not count), measured outside the benchmark's own timing so
// that each benchmark can report the ratio too.
template <class T, class F> double secondsPerCall(const std::vector<T>& v, F f, int rounds) {
    const std::clock_t start = std::clock();
    T sum = 0;
    for (int r = 0; r < rounds; ++r)
        for (T x : v)
            sum += f(x);
    benchmark::DoNotOptimize(sum);
    return double(std::clock() - start) / CLOCKS_PER_SEC / (double(rounds) * N);
}

template <class T, class Ours, class Lib>
void compare(benchmark::State& state, double lo, double hi, Ours ours, Lib lib) {
    const std::vector<T> v = arguments<T>(lo, hi);
    const bool mine = state.range(0) == 0;
    for (auto _ : state) {
        T sum = 0;
        for (T x : v)
            sum += mine ? ours(x) : lib(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * N);
    const double a = secondsPerCall(v, ours, 2000), b = secondsPerCall(v, lib, 2000);
    state.counters["ns"] = (mine ? a : b) * 1e9;
    state.counters["ratio"] = a / b;
}

} // namespace

// The library's functions through a volatile pointer, so that the compiler
// neither expands nor folds them.
#define VX_FLOAT(NAME, F, LO, HI)                                                                            \
    void NAME(benchmark::State& state) {                                                                     \
        float (*volatile lib)(float) = ::F##f;                                                               \
        compare<float>(                                                                                      \
            state, LO, HI, [](float x) { return MMath::F(x); }, [lib](float x) { return lib(x); });          \
    }                                                                                                        \
    BENCHMARK(NAME)->ArgName("libc")->Arg(0)->Arg(1)
#define VX_DOUBLE(NAME, F, LO, HI)                                                                           \
    void NAME(benchmark::State& state) {                                                                     \
        double (*volatile lib)(double) = ::F;                                                                \
        compare<double>(                                                                                     \
            state, LO, HI, [](double x) { return MMath::F(x); }, [lib](double x) { return lib(x); });        \
    }                                                                                                        \
    BENCHMARK(NAME)->ArgName("libc")->Arg(0)->Arg(1)

VX_FLOAT(SinFloat, sin, -10.0, 10.0);
VX_FLOAT(CosFloat, cos, -10.0, 10.0);
VX_FLOAT(TanFloat, tan, -1.5, 1.5);
VX_FLOAT(AsinFloat, asin, -1.0, 1.0);
VX_FLOAT(AcosFloat, acos, -1.0, 1.0);
VX_FLOAT(AtanFloat, atan, -50.0, 50.0);
VX_FLOAT(Log10Float, log10, 1.0, 34.0);
VX_FLOAT(CbrtFloat, cbrt, 0.01, 1000.0);
VX_DOUBLE(SinDouble, sin, -10.0, 10.0);
VX_DOUBLE(CosDouble, cos, -10.0, 10.0);
VX_DOUBLE(AcosDouble, acos, -1.0, 1.0);

void Atan2Float(benchmark::State& state) {
    float (*volatile lib)(float, float) = ::atan2f;
    compare<float>(
        state, -3.0, 3.0, [](float x) { return MMath::atan2(x, 1.0f - x); },
        [lib](float x) { return lib(x, 1.0f - x); });
}
BENCHMARK(Atan2Float)->ArgName("libc")->Arg(0)->Arg(1);

BENCHMARK_MAIN();
