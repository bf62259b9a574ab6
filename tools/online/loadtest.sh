#!/usr/bin/env bash
# The online service under load on this machine: a stack of its own in a
# temporary folder, the load tool against it, the stack stopped again.
#
#   tools/online/loadtest.sh [--clients 200] [--seconds 30] [--rate 1]
#
# Its figures are a measurement, for the notes; the online tests run a
# short one that fails only on errors.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build}"
DIR="$(mktemp -d /tmp/vx-loadtest.XXXXXX)"
trap 'bash "$HERE/stack.sh" stop --dir "$DIR" >/dev/null 2>&1; rm -rf "$DIR"' EXIT
cmake --build "$BUILD" --target loadtest vextral-lobbyd >/dev/null
bash "$HERE/stack.sh" start --dir "$DIR" --lobbyd "$BUILD/server/lobbyd/vextral-lobbyd"
"$BUILD/tools/loadtest" --env "$DIR/env" --pids "$DIR/pids" "$@"
