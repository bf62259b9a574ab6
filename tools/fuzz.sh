#!/usr/bin/env bash
# Builds every fuzz target (fuzz/*_fuzz.cpp) with clang, libFuzzer and the
# address and undefined-behaviour checks into build-fuzz/, then runs them side
# by side, one a core (FUZZ_JOBS, else the number of cores), each for the
# given seconds (default 60) from its seeds in fuzz/corpus/<name>/.
# Fails on any crash, leak, undefined operation, timeout or broken property;
# the input that caused it is printed and kept in build-fuzz/findings/<name>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
bash tools/install-deps.sh
out=build-fuzz
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVX_FUZZ=ON \
  -DVX_BIN_DIR="$PWD/$out/bin" >/dev/null
cmake --build "$out" -j "${JOBS:-$(nproc)}" --target vx_fuzz
export VX_MSGBOX_HEADLESS=1
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
export seconds root="$PWD/$out" seeds="$PWD/fuzz/corpus"
rm -f "$out"/*.failed

# One target: its log in build-fuzz/<name>.log, a <name>.failed mark when it
# found something. Paths are absolute: the targets work in a scratch folder
# of their own.
run_target() {
  local program="$1" name
  name="$(basename "$program" _fuzz)"
  local corpus="$root/corpus/$name" findings="$root/findings/$name"
  mkdir -p "$corpus" "$findings"
  local extra=()
  if [ -d "$seeds/$name" ]; then extra=("$seeds/$name"); fi
  if ! "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "${extra[@]}" >"$root/$name.log" 2>&1; then
    touch "$root/$name.failed"
  fi
}
export -f run_target

jobs="${FUZZ_JOBS:-$(nproc)}"
echo "== $seconds s a target, $jobs at a time"
ls "$out"/fuzz/*_fuzz | xargs -P "$jobs" -I{} bash -c 'run_target "$1"' _ {}

status=0
for program in "$out"/fuzz/*_fuzz; do
  name="$(basename "$program" _fuzz)"
  runs="$(grep -E "stat::number_of_executed_units" "$out/$name.log" | tail -n 1 | awk '{print $2}')"
  echo "== $name: ${runs:-?} executions"
  if [ -e "$out/$name.failed" ]; then
    status=1
    tail -n 60 "$out/$name.log"
    for input in "$out/findings/$name"/*; do
      [ -f "$input" ] || continue
      echo "-- input $input:"
      od -c "$input" | head -n 40
    done
  fi
done
exit $status
