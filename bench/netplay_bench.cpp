// The network's cost of a lock-step match: tools/matchrun processes, one a
// player, play 150 ticks of the world "octet" over loopback, idle or with
// one order from every player each tick, straight or with every guest behind
// a relay that delays each datagram 20 ms each way. Counters: the bytes a
// player's transport sends and receives in a tick (its headers included;
// the guests' mean and the host's, whose relay carries everybody's), and
// the turn latency the session adds, from a tick's first try to its release
// (the guests' mean median and the worst 99th percentile, milliseconds).
// Each run is one match; the wall time is the match's.
#include "LossyRelay.h"
#include "NetMatch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace netmatch;

const int TICKS = 150;

void NetMatch(benchmark::State& bs) {
    const int players = int(bs.range(0));
    const bool orders = bs.range(1) != 0;
    const int delayMs = int(bs.range(2));
    // Each configuration its own addresses.
    static int runs = 0;
    Setup setup;
    setup.net = "127.74." + std::to_string(20 + runs++ % 200);
    setup.ticks = TICKS;
    setup.world = "octet";
    setup.computerSlot = 0;
    for (auto _ : bs) {
        std::unique_ptr<RunningChild> relay;
        if (delayMs > 0) {
            setup.via = setup.net + ".200";
            const std::string listen = setup.via, host = setup.net + ".1";
            relay = std::make_unique<RunningChild>([listen, host, delayMs] {
                LossyRelay::Settings s;
                s.delayMs = delayMs;
                LossyRelay r(s);
                if (!r.open(listen, 7000, host, 7000))
                    return 1;
                r.runUntilTold(600000);
                return 0;
            });
        }
        std::vector<Player> list;
        for (int i = 0; i < players; ++i) {
            std::string commands;
            // A move of one of its ships every tick, to and fro.
            for (int t = 0; orders && t < TICKS; ++t)
                commands += move(t, 3 * i, t % 2 ? "400.0" : "-400.0", "200.0");
            list.emplace_back("p" + std::to_string(i), std::vector<std::string>{}, commands);
        }
        const std::vector<Played> out = playMatch(setup, list);
        if (relay) {
            relay->tell('q');
            relay->finish();
        }
        double guestBytes = 0, hostBytes = 0, median = 0, p99 = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            const Played& p = out[i];
            if (p.exitCode != 0 || p.ticks.size() != size_t(TICKS)) {
                bs.SkipWithError(("player " + std::to_string(i) + " failed:\n" + p.output).c_str());
                return;
            }
            double sent = 0, received = 0, m = 0, q = 0;
            const size_t b = p.output.rfind("bytes "), l = p.output.rfind("latency ");
            std::sscanf(p.output.c_str() + b, "bytes %lf %lf", &sent, &received);
            std::sscanf(p.output.c_str() + l, "latency %lf %lf", &m, &q);
            const double perTick = (sent + received) / TICKS;
            if (i == 0) {
                hostBytes = perTick;
            } else {
                guestBytes += perTick / double(players - 1);
                median += m / double(players - 1);
                p99 = std::max(p99, q);
            }
        }
        bs.counters["guest_bytes_tick"] = guestBytes;
        bs.counters["host_bytes_tick"] = hostBytes;
        bs.counters["latency_median_ms"] = median;
        bs.counters["latency_p99_ms"] = p99;
    }
}

} // namespace

BENCHMARK(NetMatch)
    ->ArgNames({"players", "orders", "delay_ms"})
    ->ArgsProduct({{2, 4, 8}, {0, 1}, {0, 20}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
