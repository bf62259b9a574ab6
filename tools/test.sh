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
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure -j "$jobs" "$@"
fi
exec ctest --test-dir build --output-on-failure -j "$jobs" "$@"
