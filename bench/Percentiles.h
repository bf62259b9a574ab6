// The median and the 99th percentile of a benchmark's iteration times, as
// counters in milliseconds and per item in microseconds.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vxbench {

inline void percentiles(benchmark::State& bs, std::vector<double>& seconds, int items, const char* item) {
    if (seconds.empty() || items <= 0)
        return;
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    const double p99 = seconds[std::min(seconds.size() - 1, seconds.size() * 99 / 100)];
    bs.counters["median_ms"] = median * 1000.0;
    bs.counters["p99_ms"] = p99 * 1000.0;
    bs.counters[std::string("median_us_per_") + item] = median * 1e6 / items;
    bs.counters[std::string("p99_us_per_") + item] = p99 * 1e6 / items;
}

} // namespace vxbench
