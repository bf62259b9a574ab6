#!/usr/bin/env bash
# The online service on loopback: prosody (XMPP), PostgreSQL, nginx (static
# files), coturn (STUN) and vextral-lobbyd, each from a configuration written
# into the stack's folder, on a block of free ports of 127.0.0.1 (and
# 127.0.0.2 for STUN's second address; VEXTRAL_STACK_HOST and
# VEXTRAL_STACK_HOST2 name others, as in a test's network namespace).
#
#   stack.sh start|stop|status --dir D [--persist] [--lobbyd PATH] [--test-matches]
#   stack.sh stop-lobbyd|start-lobbyd --dir D [--lobbyd PATH]
#
# stop-lobbyd and start-lobbyd restart the component alone while the servers
# stay up. start writes D/env (the addresses the game and the tests read) and stops
# again, naming the daemon and its log, when one does not come up within 20
# seconds. stop ends only the processes start recorded in D/pids. Run as
# root, every daemon runs as its own unprivileged user. Without --persist a
# start begins from an empty folder; with it the stored accounts and data of
# an earlier start stay (the ports are picked again). --test-matches lets
# the game's one-off test snapshots count for the ranking (test stacks only).
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
HOST=${VEXTRAL_STACK_HOST:-127.0.0.1}
HOST2=${VEXTRAL_STACK_HOST2:-127.0.0.2}
DOMAIN=vextral.test
READY_SECONDS=20
# The ports the game's service settings default to (xmpp, component, http,
# database, stun, stun's other port).
PERSIST_BASE=47220
# A safety net: no daemon of a stack outlives this many seconds (0: no limit,
# as for the service tools/run.sh starts for a player).
LIFETIME=${VEXTRAL_STACK_LIFETIME:-900}

cmd="${1:-}"
shift || true
DIR=""
PERSIST=0
LOBBYD="${VEXTRAL_LOBBYD:-}"
TEST_MATCHES=0
while [ $# -gt 0 ]; do
  case "$1" in
    --dir) DIR="$2"; shift 2 ;;
    --persist) PERSIST=1; shift ;;
    --lobbyd) LOBBYD="$2"; shift 2 ;;
    --test-matches) TEST_MATCHES=1; shift ;;
    *) echo "stack.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
if [ -z "$cmd" ] || [ -z "$DIR" ]; then
  echo "usage: stack.sh start|stop|status --dir D [--persist] [--lobbyd PATH]" >&2
  exit 2
fi
mkdir -p "$DIR"
DIR="$(cd "$DIR" && pwd)"
PIDS="$DIR/pids"

is_root() { [ "$(id -u)" -eq 0 ]; }

# Runs a command as the daemon's user when root (the command is exec'd, so
# the recorded PID is the daemon's own supervisor).
as_user() {
  local user="$1"; shift
  if is_root; then
    setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups --reset-env -- "$@"
  else
    "$@"
  fi
}

own() { # user path...
  local user="$1"; shift
  if is_root; then chown -R "$user:$(id -g "$user")" "$@"; fi
}

ensure_user() {
  local user="$1"
  if is_root && ! id -u "$user" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
  fi
}

# Prints N consecutive ports free for TCP and UDP on both addresses.
free_block() {
  python3 - "$1" "$HOST" "$HOST2" <<'EOF'
import random, socket, sys
n = int(sys.argv[1]); hosts = sys.argv[2:]
def free(port):
    for h in hosts:
        for kind in (socket.SOCK_STREAM, socket.SOCK_DGRAM):
            s = socket.socket(socket.AF_INET, kind)
            try:
                s.bind((h, port))
            except OSError:
                return False
            finally:
                s.close()
    return True
# Below the kernel's ephemeral range: a port the kernel hands to some
# connection between this check and the daemon's bind would stop the start.
low = 32768
try:
    low = int(open("/proc/sys/net/ipv4/ip_local_port_range").read().split()[0])
except (OSError, ValueError, IndexError):
    pass
top = max(low, 12000)
for _ in range(200):
    base = random.randrange(10000, top - n)
    if all(free(p) for p in range(base, base + n)):
        print(base); sys.exit(0)
sys.exit(1)
EOF
}

# A STUN binding request answered within half a second.
stun_up() {
  python3 - "$1" "$2" <<'PY'
import os, socket, struct, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.settimeout(0.5)
tid = os.urandom(12)
s.sendto(struct.pack("!HHI", 1, 0, 0x2112A442) + tid, (sys.argv[1], int(sys.argv[2])))
try:
    data = s.recv(2048)
except OSError:
    sys.exit(1)
sys.exit(0 if data[8:20] == tid else 1)
PY
}

port_free() {
  python3 - "$1" "$HOST" "$HOST2" <<'PY'
import socket, sys
port = int(sys.argv[1])
for h in sys.argv[2:]:
    for kind in (socket.SOCK_STREAM, socket.SOCK_DGRAM):
        s = socket.socket(socket.AF_INET, kind)
        try:
            s.bind((h, port))
        except OSError:
            sys.exit(1)
        finally:
            s.close()
PY
}

free_block_at() {
  local p
  for p in $(seq "$1" $(($1 + 7))); do port_free "$p" || return 1; done
}

tcp_up() { (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null; }

record() { echo "$1 $2" >>"$PIDS"; }

# Starts a daemon in the background under the safety time-out.
launch() { # name user log command...
  local name="$1" user="$2" log="$3"; shift 3
  local exe
  exe="$(command -v "$1")"
  shift
  set -- "$exe" "$@"
  local drop=()
  if is_root; then drop=(setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups --reset-env --); fi
  timeout --kill-after=5 "$LIFETIME" "${drop[@]}" "$@" >>"$log" 2>&1 </dev/null &
  record "$name" "$!"
}

# The folder of /tmp of a start that was not persistent.
remove_run() {
  if [ -f "$DIR/run" ] && [ -f "$DIR/run.temporary" ]; then
    local run
    run="$(cat "$DIR/run")"
    case "$run" in /tmp/vextral-stack.*) rm -rf "$run" ;; esac
    rm -f "$DIR/run" "$DIR/run.temporary"
  fi
}

stop_all() {
  [ -f "$PIDS" ] || return 0
  local name pid
  # The last started goes first: lobbyd before the servers it uses.
  tac "$PIDS" | while read -r name pid; do
    if kill -0 "$pid" 2>/dev/null; then kill -TERM "$pid" 2>/dev/null || true; fi
  done
  for _ in $(seq 1 100); do
    local alive=0
    while read -r name pid; do kill -0 "$pid" 2>/dev/null && alive=1; done <"$PIDS"
    [ "$alive" = 0 ] && break
    sleep 0.1
  done
  while read -r name pid; do kill -KILL "$pid" 2>/dev/null || true; done <"$PIDS"
  rm -f "$PIDS"
}

fail() { # daemon log
  echo "stack.sh: $1 did not come up within ${READY_SECONDS}s; see $2" >&2
  [ -f "$2" ] && tail -5 "$2" >&2
  stop_all
  exit 1
}

wait_for() { # daemon log test...
  local name="$1" log="$2"; shift 2
  local n=$((READY_SECONDS * 10))
  local pid
  pid="$(awk -v n="$name" '$1 == n { p = $2 } END { print p }' "$PIDS" 2>/dev/null)"
  for _ in $(seq 1 "$n"); do
    if "$@"; then return 0; fi
    # A daemon that has ended will not come up.
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  fail "$name" "$log"
}

fill() { # template out
  sed -e "s|@DIR@|$RUN|g" -e "s|@HOST@|$HOST|g" -e "s|@HOST2@|$HOST2|g" -e "s|@DOMAIN@|$DOMAIN|g" \
    -e "s|@XMPP_PORT@|$XMPP_PORT|g" -e "s|@COMPONENT_PORT@|$COMPONENT_PORT|g" \
    -e "s|@HTTP_PORT@|$HTTP_PORT|g" -e "s|@STUN_PORT@|$STUN_PORT|g" -e "s|@STUN_ALT_PORT@|$STUN_ALT_PORT|g" \
    -e "s|@PG_PORT@|$PG_PORT|g" -e "s|@PG_PASSWORD@|$PG_PASSWORD|g" \
    -e "s|@COMPONENT_SECRET@|$COMPONENT_SECRET|g" -e "s|@TEST_MATCHES@|$TEST_MATCHES|g" \
    -e "s|@TURN_SECRET@|$TURN_SECRET|g" \
    "$HERE/templates/$1" >"$2"
}

secret() { head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n'; }

running() {
  [ -f "$PIDS" ] || return 1
  local name pid
  while read -r name pid; do kill -0 "$pid" 2>/dev/null || return 1; done <"$PIDS"
  return 0
}

start() {
  if running; then echo "stack.sh: already running in $DIR" >&2; exit 1; fi
  rm -f "$PIDS"
  if [ "$PERSIST" = 0 ]; then
    remove_run
    find "$DIR" -mindepth 1 -delete
  fi
  [ -n "$LOBBYD" ] || LOBBYD="$ROOT/build/server/lobbyd/vextral-lobbyd"
  if [ ! -x "$LOBBYD" ]; then echo "stack.sh: no lobbyd at $LOBBYD (build first)" >&2; exit 1; fi
  for tool in prosody turnserver nginx python3 setpriv; do
    command -v "$tool" >/dev/null || { echo "stack.sh: $tool is missing (tools/install-deps.sh)" >&2; exit 1; }
  done
  local pgbin
  pgbin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
  [ -x "$pgbin/postgres" ] || { echo "stack.sh: PostgreSQL is missing (tools/install-deps.sh)" >&2; exit 1; }

  local base
  if [ -n "${VEXTRAL_STACK_BASE:-}" ]; then
    # A block asked for: each of its ports must be free.
    base="$VEXTRAL_STACK_BASE"
    local p
    for p in $(seq "$base" $((base + 7))); do
      if ! port_free "$p"; then echo "stack.sh: port $p is taken" >&2; exit 1; fi
    done
  elif [ "$PERSIST" = 1 ] && free_block_at "$PERSIST_BASE"; then
    # The persistent stack keeps the ports the game's settings default to.
    base="$PERSIST_BASE"
  else
    base="$(free_block 8)" || { echo "stack.sh: no free block of ports" >&2; exit 1; }
  fi
  XMPP_PORT=$base COMPONENT_PORT=$((base + 1)) HTTP_PORT=$((base + 2)) PG_PORT=$((base + 3))
  STUN_PORT=$((base + 4)) STUN_ALT_PORT=$((base + 5))
  # Secrets of an earlier persistent start are kept with its data.
  if [ -f "$DIR/secrets" ]; then . "$DIR/secrets"; else
    PG_PASSWORD="$(secret)" COMPONENT_SECRET="$(secret)"
    (umask 077; printf 'PG_PASSWORD=%s\nCOMPONENT_SECRET=%s\n' "$PG_PASSWORD" "$COMPONENT_SECRET" >"$DIR/secrets")
  fi
  # The relay's secret, shared by coturn and lobbyd, which makes each
  # session's credentials of it; kept with the others.
  if [ -z "${TURN_SECRET:-}" ]; then
    TURN_SECRET="$(secret)"
    (umask 077; printf 'TURN_SECRET=%s\n' "$TURN_SECRET" >>"$DIR/secrets")
  fi
  # The daemons' users must reach their files: when they cannot reach the
  # folder (a home folder), the files live in a folder of /tmp of its own.
  RUN="$DIR"
  if is_root && ! setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$DIR" 2>/dev/null; then
    if [ -f "$DIR/run" ] && [ -d "$(cat "$DIR/run")" ]; then
      RUN="$(cat "$DIR/run")"
    else
      RUN="$(mktemp -d /tmp/vextral-stack.XXXXXX)"
      echo "$RUN" >"$DIR/run"
    fi
    if [ "$PERSIST" = 0 ]; then touch "$DIR/run.temporary"; fi
  fi
  chmod 755 "$RUN"
  # The component's program, where its user reaches it.
  if is_root; then
    mkdir -p "$RUN/lobbyd"
    cp "$LOBBYD" "$RUN/lobbyd/vextral-lobbyd"
    LOBBYD="$RUN/lobbyd/vextral-lobbyd"
  fi
  mkdir -p "$RUN/prosody/data" "$RUN/nginx/tmp" "$RUN/coturn" "$RUN/lobbyd" "$RUN/www/vextral/patch" "$RUN/pgsock"
  [ -f "$RUN/www/vextral/available" ] || echo 1 >"$RUN/www/vextral/available"
  [ -f "$RUN/www/vextral/web/top100.csv" ] || { mkdir -p "$RUN/www/vextral/web"; : >"$RUN/www/vextral/web/top100.csv"; }
  # The ranking page: lobbyd writes it whole and renames it into place.
  mkdir -p "$RUN/www/helmora/web"
  [ -f "$RUN/www/helmora/web/top100.csv" ] || : >"$RUN/www/helmora/web/top100.csv"
  fill prosody.cfg.lua "$RUN/prosody/prosody.cfg.lua"
  fill nginx.conf "$RUN/nginx/nginx.conf"
  (umask 077; fill turnserver.conf "$RUN/coturn/turnserver.conf")
  (umask 077; fill lobbyd.conf "$RUN/lobbyd/lobbyd.conf")
  ensure_user vextral-lobbyd
  own prosody "$RUN/prosody"
  own www-data "$RUN/nginx"
  own turnserver "$RUN/coturn"
  own vextral-lobbyd "$RUN/lobbyd"
  chmod -R a+rX "$RUN/www"
  own vextral-lobbyd "$RUN/www/helmora/web"
  own postgres "$RUN/pgsock"

  # PostgreSQL: a cluster of our own with a password-only user for lobbyd.
  local pglog="$RUN/pg.log"
  if [ ! -f "$RUN/pg/PG_VERSION" ]; then
    mkdir -p "$RUN/pg"
    own postgres "$RUN/pg"
    chmod 700 "$RUN/pg"
    (umask 077; echo "$PG_PASSWORD" >"$RUN/pgpw")
    own postgres "$RUN/pgpw"
    as_user postgres "$pgbin/initdb" -D "$RUN/pg" -U vextral --pwfile="$RUN/pgpw" --auth-local=scram-sha-256 \
      --auth-host=scram-sha-256 -E UTF8 >"$pglog" 2>&1 || fail postgresql "$pglog"
    rm -f "$RUN/pgpw"
    # initdb lets in loopback only; another address of the stack is let in with the password too.
    if [ "$HOST" != 127.0.0.1 ]; then
      echo "host all all $HOST/32 scram-sha-256" >>"$RUN/pg/pg_hba.conf"
    fi
  fi
  : >>"$pglog"; own postgres "$pglog"
  launch postgresql postgres "$pglog" "$pgbin/postgres" -D "$RUN/pg" -h "$HOST" -p "$PG_PORT" \
    -k "$RUN/pgsock" -c listen_addresses="$HOST"
  wait_for postgresql "$pglog" "$pgbin/pg_isready" -q -h "$HOST" -p "$PG_PORT"
  local psql=("$pgbin/psql" -q -X -v ON_ERROR_STOP=1 -h "$HOST" -p "$PG_PORT" -U vextral)
  if ! PGPASSWORD="$PG_PASSWORD" "${psql[@]}" -d postgres -tAc "select 1 from pg_database where datname='vextral'" | grep -q 1; then
    PGPASSWORD="$PG_PASSWORD" "${psql[@]}" -d postgres -c "create database vextral" >>"$pglog" 2>&1 || fail postgresql "$pglog"
  fi
  PGPASSWORD="$PG_PASSWORD" "${psql[@]}" -d vextral -f "$ROOT/server/lobbyd/schema.sql" >>"$pglog" 2>&1 ||
    fail postgresql "$pglog"

  local plog="$RUN/prosody/prosody.out"
  launch prosody prosody "$plog" prosody -F --config "$RUN/prosody/prosody.cfg.lua"
  wait_for prosody "$plog" tcp_up "$HOST" "$XMPP_PORT"
  wait_for prosody "$plog" tcp_up "$HOST" "$COMPONENT_PORT"

  local nlog="$RUN/nginx/error.log"
  launch nginx www-data "$RUN/nginx/nginx.out" nginx -e "$nlog" -p "$RUN/nginx" \
    -c "$RUN/nginx/nginx.conf" -g "daemon off;"
  wait_for nginx "$nlog" tcp_up "$HOST" "$HTTP_PORT"

  local tlog="$RUN/coturn/turnserver.log"
  launch coturn turnserver "$RUN/coturn/turnserver.out" turnserver -c "$RUN/coturn/turnserver.conf" \
    --no-stdout-log
  wait_for coturn "$tlog" stun_up "$HOST" "$STUN_PORT"

  local llog="$RUN/lobbyd/lobbyd.log"
  : >>"$llog"; own vextral-lobbyd "$llog"
  launch lobbyd vextral-lobbyd "$llog" "$LOBBYD" --config "$RUN/lobbyd/lobbyd.conf"
  wait_for lobbyd "$llog" grep -q "lobbyd: ready" "$llog"

  cat >"$DIR/env" <<EOF
VEXTRAL_XMPP_HOST=$HOST
VEXTRAL_XMPP_PORT=$XMPP_PORT
VEXTRAL_XMPP_DOMAIN=$DOMAIN
VEXTRAL_XMPP_ANONYMOUS=anon.$DOMAIN
VEXTRAL_LOBBY_JID=lobby.$DOMAIN
VEXTRAL_HTTP=http://$HOST:$HTTP_PORT
VEXTRAL_STUN=$HOST:$STUN_PORT
VEXTRAL_STUN2=$HOST2:$STUN_PORT
VEXTRAL_WWW=$RUN/www
EOF
  echo "stack.sh: up in $DIR (xmpp $XMPP_PORT, http $HTTP_PORT, stun $STUN_PORT)"
}

# The component alone: its recorded process ends, or a new one starts in the
# running stack's folder and is ready when its log says so once more.
stop_lobbyd() {
  [ -f "$PIDS" ] || { echo "stack.sh: no stack in $DIR" >&2; exit 1; }
  local pid
  pid="$(awk '$1 == "lobbyd" { p = $2 } END { print p }' "$PIDS")"
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  awk '$1 != "lobbyd"' "$PIDS" >"$PIDS.new" && mv "$PIDS.new" "$PIDS"
  echo "lobbyd stopped"
}

ready_again() { [ "$(grep -c "lobbyd: ready" "$1" || true)" -gt "$2" ]; }

start_lobbyd() {
  [ -f "$PIDS" ] || { echo "stack.sh: no stack in $DIR" >&2; exit 1; }
  RUN="$DIR"
  if [ -f "$DIR/run" ]; then RUN="$(cat "$DIR/run")"; fi
  if is_root && [ -x "$RUN/lobbyd/vextral-lobbyd" ]; then LOBBYD="$RUN/lobbyd/vextral-lobbyd"; fi
  [ -n "$LOBBYD" ] || LOBBYD="$ROOT/build/server/lobbyd/vextral-lobbyd"
  local llog="$RUN/lobbyd/lobbyd.log" before
  before="$(grep -c "lobbyd: ready" "$llog" || true)"
  launch lobbyd vextral-lobbyd "$llog" "$LOBBYD" --config "$RUN/lobbyd/lobbyd.conf"
  wait_for lobbyd "$llog" ready_again "$llog" "$before"
  echo "lobbyd started"
}

status() {
  if [ ! -f "$PIDS" ]; then echo "stopped"; return 1; fi
  local name pid bad=0
  while read -r name pid; do
    if kill -0 "$pid" 2>/dev/null; then echo "$name running ($pid)"; else echo "$name stopped"; bad=1; fi
  done <"$PIDS"
  return $bad
}

case "$cmd" in
  start) start ;;
  stop) stop_all; rm -f "$DIR/env"; remove_run; echo "stopped" ;;
  status) status ;;
  stop-lobbyd) stop_lobbyd ;;
  start-lobbyd) start_lobbyd ;;
  *) echo "stack.sh: unknown command $cmd" >&2; exit 2 ;;
esac
