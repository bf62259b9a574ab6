#!/usr/bin/env bash
# Runs every test program of a folder whole, in one process each, several at
# once; prints the log of each one that fails. Usage: run-whole.sh DIR [JOBS]
set -uo pipefail
dir="$1"
jobs="${2:-$(nproc)}"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
export VX_MSGBOX_HEADLESS=1
# Each program starts a virtual display of its own when it needs one
# (VirtualDisplay::require), so GL programs running side by side never share
# a screen.
unset DISPLAY
# Programs run from their folder's parent, where ctest runs them.
cd "$dir/.."
base="$(basename "$dir")"
find "$base" -maxdepth 1 -type f -name '*_tests' -perm -u+x -printf '%f\n' | sort |
  xargs -P "$jobs" -I{} bash -c '"$1/$2" --gtest_brief=1 >"$3/$2.log" 2>&1 || echo "$2" >>"$3/failed"' _ "$base" {} "$logs"
if [ -s "$logs/failed" ]; then
  while read -r t; do
    echo "==== $t (run whole) failed:"
    tail -n 60 "$logs/$t.log"
  done <"$logs/failed"
  exit 1
fi
echo "every test program passed run whole"
