#!/usr/bin/env bash
# Builds the benchmarks of bench/ in Release (into build-bench/) and runs them.
#   tools/bench.sh [benchmark options]
#     runs every program with a benchmark its filter matches; the options go
#     to each (for example --benchmark_filter=OcTree).
#   tools/bench.sh --instructions [benchmark options]
#     runs the world, battle, octree, script, event and interface benchmarks one by one under
#     valgrind (callgrind, a 1 MB last-level cache) and prints instructions
#     and last-level misses per item (entity, skin, script, event, ship) of the
#     counted work only: figures that compare across machines however loaded.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=time
if [ "${1:-}" = "--instructions" ]; then
  mode=instructions
  shift
fi
bash tools/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_BENCH=ON >/dev/null
programs=(build-bench/bench/*_bench)
targets=()
if [ "$mode" = instructions ]; then
  programs=(build-bench/bench/world_tick_bench build-bench/bench/battle_tick_bench build-bench/bench/octree_bench
    build-bench/bench/script_tick_bench build-bench/bench/events_bench build-bench/bench/interface_tick_bench
    build-bench/bench/interface_frame_bench)
  for b in "${programs[@]}"; do targets+=("$(basename "$b")"); done
else
  targets=(vx_bench)
fi
cmake --build build-bench -j "${JOBS:-4}" --target "${targets[@]}"
echo "cores: $(nproc)"

# The benchmarks of program $1 that the options match, one a line.
matching() {
  local b=$1
  shift
  "$b" --benchmark_list_tests=true "$@" 2>/dev/null | grep -v '^Failed to match' || true
}

status=0
if [ "$mode" = time ]; then
  for b in "${programs[@]}"; do
    [ -n "$(matching "$b" "$@")" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_min_time=0.2 "$@" || status=1
  done
  exit $status
fi

command -v valgrind >/dev/null || {
  echo "bench.sh: --instructions needs valgrind" >&2
  exit 1
}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%-40s %14s %14s %14s\n' benchmark instr/item LL-miss/item items
for b in "${programs[@]}"; do
  # Options other than the filter go to each run.
  filter=()
  rest=()
  for a in "$@"; do
    case "$a" in
    --benchmark_filter=*) filter=("$a") ;;
    *) rest+=("$a") ;;
    esac
  done
  while read -r name; do
    [ -n "$name" ] || continue
    # Whole name: WorldTick/1000 must not take WorldTick/16000 too.
    exact="^$(printf '%s' "$name" | sed 's/[][\\.*^$()+?{}|]/\\&/g')\$"
    if ! valgrind --tool=callgrind --collect-atstart=no --toggle-collect='vxbench::measuredCall*' \
      --cache-sim=yes --LL=1048576,16,64 --callgrind-out-file="$out/cg" \
      "$b" --benchmark_filter="$exact" --benchmark_min_time=0.01 "${rest[@]}" >"$out/log" 2>&1; then
      echo "$name: failed" >&2
      tail -20 "$out/log" >&2
      status=1
      continue
    fi
    items=$(sed -n 's/^measured items: //p' "$out/log" | tail -1)
    # Totals in the order of the "events:" line.
    read -r -a events < <(sed -n 's/^events: //p' "$out/cg")
    read -r -a totals < <(sed -n 's/^totals: //p;s/^summary: //p' "$out/cg" | tail -1)
    ir=0
    ll=0
    for i in "${!events[@]}"; do
      case "${events[$i]}" in
      Ir) ir=${totals[$i]:-0} ;;
      ILmr | DLmr | DLmw) ll=$((ll + ${totals[$i]:-0})) ;;
      esac
    done
    if [ -z "$items" ] || [ "$items" = 0 ]; then
      echo "$name: no counted work" >&2
      status=1
      continue
    fi
    awk -v n="$name" -v ir="$ir" -v ll="$ll" -v it="$items" \
      'BEGIN { printf "%-40s %14.1f %14.2f %14d\n", n, ir / it, ll / it, it }'
  done < <(matching "$b" "${filter[@]}")
done
exit $status
