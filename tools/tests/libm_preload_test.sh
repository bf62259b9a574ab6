#!/usr/bin/env bash
# The simulation owes nothing to the C library's mathematics: under a libm
# whose transcendental functions differ in the last bit (the LD_PRELOAD shim
# of testsupport/libmshim), the recorded lock-step digests hold and a
# computer match plays every tick to the same checksum as without it.
# Usage: libm_preload_test.sh SHIM WORLD_TESTS BUILTINS_TESTS MATCHRUN SOURCE_DIR
set -euo pipefail
shim=$1 world_tests=$2 builtins_tests=$3 matchrun=$4 source=$5
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The shim must change what the C library gives, or the test proves nothing.
probe='import math; print(math.sin(0.5).hex(), math.acos(0.3).hex(), math.atan2(1.0, 3.0).hex())'
plain=$(python3 -c "$probe")
shimmed=$(LD_PRELOAD="$shim" python3 -c "$probe")
if [ "$plain" = "$shimmed" ]; then
  echo "FAILED: the shim leaves the C library's results as they are ($plain)"
  exit 1
fi

# A sanitizer's runtime need not come first: the shim holds none.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0"
echo "== recorded digests under the shim"
LD_PRELOAD="$shim" "$world_tests" --gtest_filter='LockstepTest.*' --gtest_brief=1
LD_PRELOAD="$shim" "$builtins_tests" --gtest_filter='*RecordedState*' --gtest_brief=1

echo "== a computer match with and without the shim"
# The run tree of a match of our own ships (as the computer match tests copy it).
tree="$work/tree"
mkdir -p "$tree/bin" "$tree/data/resources"
cp -r "$source/worlds" "$tree/worlds"
for d in factions texts objects; do cp -r "$source/data/$d" "$tree/data/$d"; done
cp -r "$source/data/resources/bodies" "$tree/data/resources/bodies"
cp "$source/data/Demo.cfg" "$source/data/playerColors.txt" "$tree/data/"
"$matchrun" --computer --root "$tree" --world duel --ticks 3000 >"$work/plain.txt" 2>"$work/plain.log"
LD_PRELOAD="$shim" "$matchrun" --computer --root "$tree" --world duel --ticks 3000 >"$work/shimmed.txt" 2>"$work/shimmed.log"
grep -q '^end digest' "$work/plain.txt" || {
  echo "FAILED: the match gave no end digest"
  tail -5 "$work/plain.txt"
  exit 1
}
if ! cmp -s "$work/plain.txt" "$work/shimmed.txt"; then
  echo "FAILED: the computer match differs under the shim; first difference:"
  diff "$work/plain.txt" "$work/shimmed.txt" | head -4
  exit 1
fi
echo "libm_preload_test: every digest holds under the shim ($(grep '^end digest' "$work/plain.txt"))"
