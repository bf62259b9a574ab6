#!/usr/bin/env bash
# Builds every fuzz target (fuzz/*_fuzz.cpp) with clang, libFuzzer and the
# address and undefined-behaviour checks into build-fuzz/, then runs each for
# the given seconds (default 60) from its seeds in fuzz/corpus/<name>/.
# Fails on the first crash, leak, undefined operation or timeout; the input
# that caused it is printed and kept in build-fuzz/findings/<name>/.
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
status=0
for program in "$out"/fuzz/*_fuzz; do
  name="$(basename "$program" _fuzz)"
  # Absolute paths: the targets work in a scratch folder of their own.
  corpus="$PWD/$out/corpus/$name"
  findings="$PWD/$out/findings/$name"
  mkdir -p "$corpus" "$findings"
  seeds=()
  if [ -d "fuzz/corpus/$name" ]; then seeds=("$PWD/fuzz/corpus/$name"); fi
  echo "== $name: $seconds s"
  if ! "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" >"$out/$name.log" 2>&1; then
    status=1
    tail -n 60 "$out/$name.log"
    for input in "$findings"/*; do
      [ -f "$input" ] || continue
      echo "-- input $input:"
      od -c "$input" | head -n 40
    done
  fi
  grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "$out/$name.log" | tail -n 2 || true
done
exit $status
