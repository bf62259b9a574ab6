#!/usr/bin/env bash
# Builds everything and runs every test. Tests that need pixels open their
# window on a virtual X display when there is no real one.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
bash tools/tests/check-layers_test.sh
bash tools/check-layers.sh
bash tools/check-format.sh
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
jobs="${JOBS:-$(nproc)}"
run() {
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  else
    "$@"
  fi
}
status=0
# Every test runs once: one that passes only on a second try has found a fault.
run ctest --test-dir build --output-on-failure -j "$jobs" "$@" || status=1
# ctest runs each test in a process of its own, which hides what one test
# leaves behind for the next: every test program also runs whole, once.
if [ $# -eq 0 ]; then
  run bash tools/run-whole.sh build/tests "$jobs" || status=1
  # The recorded lock-step digests, built unoptimised.
  bash tools/lockstep-O0.sh || status=1
fi
exit $status
