#!/usr/bin/env bash
# Builds everything and starts the game from its run tree (bin/).
#
#   tools/run.sh [--bind ADDRESS] [game arguments...]
#
# With --bind the game's network binds that loopback or local address only
# and plays from a run tree of its own, players/ADDRESS/ (its own log,
# saves and profiles, the checkout's data and worlds), so that two players
# start on one machine, e.g. "tools/run.sh --bind 127.0.0.1" and
# "tools/run.sh --bind 127.0.0.2" in two terminals.
set -euo pipefail
cd "$(dirname "$0")/.."
bind=""
if [ "${1:-}" = "--bind" ]; then
  if [ $# -lt 2 ]; then
    echo "tools/run.sh: --bind wants an address, e.g. 127.0.0.2" >&2
    exit 2
  fi
  bind="$2"
  shift 2
  # The address names a folder and goes into a configuration file: only a
  # dotted IPv4 address is taken.
  if ! [[ "$bind" =~ ^[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}$ ]]; then
    echo "tools/run.sh: --bind wants a dotted IPv4 address, not '$bind'" >&2
    exit 2
  fi
fi
bash tools/build.sh
if [ ! -x bin/vextral ] || [ ! -f bin/game.so ]; then
  echo "The launcher (bin/vextral) and the game module (bin/game.so) are not built yet:" >&2
  echo "this checkout holds the engine only, so there is no game to start." >&2
  exit 1
fi
if [ -z "$bind" ]; then
  cd bin
  exec ./vextral "$@"
fi
top="$(pwd)"
tree="players/$bind"
mkdir -p "$tree/bin" "$tree/config"
for link in data worlds; do
  ln -sfn "$top/$link" "$tree/$link"
done
# The launcher loads the game module beside its real file; the plugins are
# looked up in the working folder.
ln -sfn "$top/bin/vextral" "$tree/bin/vextral"
ln -sfn "$top/bin/plugins" "$tree/bin/plugins"
{
  cat data/Demo.cfg
  echo ""
  echo "; --- this player's address (tools/run.sh --bind) ---"
  echo "netBindAddress      = \"$bind\""
} >"$tree/bin/Game.cfg"
cd "$tree/bin"
XDG_CONFIG_HOME="$top/$tree/config" exec ./vextral "$@"
