#!/usr/bin/env bash
# The recorded lock-step digests must hold unoptimised too: builds the engine
# and the two test programs that hold them at -O0 into build-O0/ and runs
# those tests, and so must a computer match's saves, loaded in a fresh
# process. (tools/sanitize.sh checks them built by clang.)
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-O0
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="-O0 -g" -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g" \
  -DVX_BIN_DIR="$PWD/$out/bin" >/dev/null
cmake --build "$out" -j "${JOBS:-$(nproc)}" --target engine_world_tests engine_script_builtins_tests \
  game_strategist_matches_tests
cd "$out"
tests/engine_world_tests --gtest_filter='LockstepTest.*' --gtest_brief=1
tests/engine_script_builtins_tests --gtest_filter='*RecordedState*' --gtest_brief=1
# The save rows are long unoptimised: they run in shards side by side.
shards="${JOBS:-$(nproc)}"
[ "$shards" -gt 8 ] && shards=8
pids=()
for ((i = 0; i < shards; ++i)); do
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i \
    tests/game_strategist_matches_tests --gtest_filter='*ComputerMatchSaves.*' --gtest_brief=1 &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
