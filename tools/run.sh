#!/usr/bin/env bash
# Builds everything and starts the game from its run tree (bin/).
#
#   tools/run.sh [--online] [--bind ADDRESS] [game arguments...]
#
# Without --online the game runs offline: single and local-network play
# need no service. With --online a persistent online service (XMPP,
# PostgreSQL, nginx, STUN and our lobby component, tools/online/stack.sh)
# starts in the user's data folder (~/.local/share/vextral/service), the
# game plays on it and the service stops when the game ends; accounts and
# profiles stay for the next time.
#
# With --bind the game's network binds that loopback or local address only
# and plays from a run tree of its own, players/ADDRESS/ (its own log,
# saves and profiles, the checkout's data and worlds), so that two players
# start on one machine, e.g. "tools/run.sh --bind 127.0.0.1" and
# "tools/run.sh --bind 127.0.0.2" in two terminals.
set -euo pipefail
cd "$(dirname "$0")/.."
online=0
if [ "${1:-}" = "--online" ]; then
  online=1
  shift
fi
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
if [ "$online" = 1 ]; then
  service="${XDG_DATA_HOME:-$HOME/.local/share}/vextral/service"
  # A second player on one machine shares the service the first one started.
  if ! bash tools/online/stack.sh status --dir "$service" >/dev/null 2>&1; then
    # A player's service lives as long as the game: the stack's safety net
    # of a few minutes is for test stacks (0 turns it off).
    VEXTRAL_STACK_LIFETIME=0 bash tools/online/stack.sh start --dir "$service" --persist
    # The game runs from another folder: the stop names the script in full.
    stack="$(pwd)/tools/online/stack.sh"
    trap 'bash "$stack" stop --dir "$service" >/dev/null' EXIT
  fi
  set -a
  . "$service/env"
  set +a
fi
if [ -z "$bind" ]; then
  cd bin
  if [ "$online" = 1 ]; then
    ./vextral "$@"
    exit $?
  fi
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
if [ "$online" = 1 ]; then
  XDG_CONFIG_HOME="$top/$tree/config" ./vextral "$@"
  exit $?
fi
XDG_CONFIG_HOME="$top/$tree/config" exec ./vextral "$@"
