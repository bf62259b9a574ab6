#!/usr/bin/env bash
# Builds everything and starts the game from its run tree (bin/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
if [ ! -x bin/vextral ] || [ ! -f bin/game.so ]; then
  echo "The launcher (bin/vextral) and the game module (bin/game.so) are not built yet:" >&2
  echo "this checkout holds the engine only, so there is no game to start." >&2
  exit 1
fi
cd bin
exec ./vextral "$@"
