#!/usr/bin/env bash
# The stack script's cases: start, status, a second start, a standby lobbyd
# taking over, the component restarted alone, stop, status after the stop,
# and a start on a port already taken.
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
STACK="$HERE/../stack.sh"
LOBBYD="${1:?usage: stack_test.sh LOBBYD}"
DIR="$(mktemp -d /tmp/vx-stack-test.XXXXXX)"
failures=0
holder=""
cleanup() {
  bash "$STACK" stop --dir "$DIR" >/dev/null 2>&1
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  rm -rf "$DIR"
}
trap cleanup EXIT

# case: command, expected exit (0 or 1), text the output must hold
check() {
  local name="$1" expect="$2" want="$3"; shift 3
  local out rc
  out="$("$@" 2>&1)"; rc=$?
  [ "$rc" -ne 0 ] && rc=1
  if [ "$rc" != "$expect" ] || ! grep -q -- "$want" <<<"$out"; then
    echo "FAIL $name: exit $rc, output: $out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

check "start" 0 "stack.sh: up in" bash "$STACK" start --dir "$DIR" --lobbyd "$LOBBYD"
check "status" 0 "lobbyd running" bash "$STACK" status --dir "$DIR"
check "env written" 0 "VEXTRAL_XMPP_PORT=" cat "$DIR/env"
check "second start refused" 1 "already running" bash "$STACK" start --dir "$DIR" --lobbyd "$LOBBYD"
# A standby lobbyd waits while the stack's holds the component, and takes
# over when it goes.
RUN="$DIR"; [ -f "$DIR/run" ] && RUN="$(cat "$DIR/run")"
drop=(); [ "$(id -u)" -eq 0 ] && drop=(setpriv --reuid=vextral-lobbyd --regid="$(id -g vextral-lobbyd)" --clear-groups --)
standby_log="$DIR/standby.log"
"${drop[@]}" timeout 120 "$LOBBYD" --config "$RUN/lobbyd/lobbyd.conf" --standby >"$standby_log" 2>&1 &
standby=$!
waitlog() { for _ in $(seq 1 100); do grep -q "$1" "$standby_log" && return 0; sleep 0.1; done; return 1; }
check "standby waits" 0 "" waitlog "standing by"
check "standby not ready yet" 1 "" grep -q "lobbyd: ready" "$standby_log"
kill "$(awk '$1 == "lobbyd" {print $2}' "$DIR/pids")"
check "standby takes over" 0 "" waitlog "lobbyd: ready"
kill "$standby"; wait "$standby" 2>/dev/null
# The component alone, stopped and started while the servers stay up.
check "component started again" 0 "lobbyd started" bash "$STACK" start-lobbyd --dir "$DIR" --lobbyd "$LOBBYD"
check "component stopped alone" 0 "lobbyd stopped" bash "$STACK" stop-lobbyd --dir "$DIR"
check "the servers stay" 0 "prosody running" bash "$STACK" status --dir "$DIR"
check "component started once more" 0 "lobbyd started" bash "$STACK" start-lobbyd --dir "$DIR" --lobbyd "$LOBBYD"
check "stop" 0 "stopped" bash "$STACK" stop --dir "$DIR"
check "status after stop" 1 "stopped" bash "$STACK" status --dir "$DIR"
# A taken port: something listens on the block asked for.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -c 'import socket,sys,time; s=socket.socket(); s.bind(("127.0.0.1",int(sys.argv[1]))); s.listen(); time.sleep(60)' "$((port + 2))" &
holder=$!
for _ in $(seq 1 50); do (exec 3<>"/dev/tcp/127.0.0.1/$((port + 2))") 2>/dev/null && break; sleep 0.1; done
# Another test may hold a port of the same block meanwhile: any taken port
# of the block is a right refusal.
check "port taken" 1 "is taken" env VEXTRAL_STACK_BASE="$port" bash "$STACK" start --dir "$DIR" --lobbyd "$LOBBYD"
check "nothing left running" 1 "stopped" bash "$STACK" status --dir "$DIR"
check "a daemon that does not come up" 1 "lobbyd did not come up.*lobbyd.log" bash "$STACK" start --dir "$DIR" --lobbyd /bin/false
check "the rest stopped" 1 "stopped" bash "$STACK" status --dir "$DIR"
check "bad command" 1 "usage" bash "$STACK" start
exit $failures
