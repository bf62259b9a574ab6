#!/usr/bin/env bash
# Installs what is missing, configures and builds everything into build/ and bin/.
set -euo pipefail
cd "$(dirname "$0")/.."
# One build at a time in a checkout: two players started at once on one
# machine (tools/run.sh --bind) would otherwise build into the same tree.
mkdir -p build
exec 9>build/.build-lock
flock 9
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build build -j "${JOBS:-$(nproc)}"
