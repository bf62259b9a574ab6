#!/usr/bin/env bash
# Builds the benchmarks of bench/ in Release (into build-bench/) and runs them;
# arguments go to every benchmark program (for example --benchmark_filter=Octree).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_BENCH=ON >/dev/null
cmake --build build-bench -j4 --target vx_bench
echo "cores: $(nproc)"
status=0
for b in build-bench/bench/*_bench; do
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 "$@" || status=1
done
exit $status
