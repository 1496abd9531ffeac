#!/usr/bin/env bash
# The player's way out against a slow report server: the boot gives up and
# the player ends at once (no linger), yet it waits for its "stage_failed"
# report until the server accepted it (the 2000 ms bound itself is tested in
# ShutdownTest).
#   PlayerExitEndToEnd.sh <player> <devserver> <content folder> <assets folder>
set -euo pipefail
PLAYER=$1 DEVSERVER=$2 CONTENT=$3 ASSETS=$4
WORK=$(mktemp -d)
SERVER_PID=""
cleanup() {
  if [ -n "$SERVER_PID" ]; then kill -TERM "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; echo "--- player"; cat "$WORK/player.log" || true; echo "--- backend"; cat "$WORK/server.log" || true; exit 1; }
expect() { grep -qF -- "$2" "$WORK/$1.log" || fail "no \"$2\" in the $1 output"; }

# run <report delay ms>: a give-up boot (every version request fails) on a
# fresh data folder against a backend that answers reports that late.
run() {
  rm -rf "$WORK/data" "$WORK/port"
  "$DEVSERVER" --content "$CONTENT" --port 0 --port-file "$WORK/port" \
    --fail-version 10 --report-delay-ms "$1" > "$WORK/server.log" 2>&1 &
  SERVER_PID=$!
  for _ in $(seq 1 100); do [ -s "$WORK/port" ] && break; sleep 0.05; done
  [ -s "$WORK/port" ] || fail "the backend did not start"
  local url="http://127.0.0.1:$(tr -d '[:space:]' < "$WORK/port")"
  set +e
  "$PLAYER" --content-url "$url" --report-url "$url" --sdk-url "$url" --data "$WORK/data" \
    --assets "$ASSETS" --network wifi --time-scale 50 --linger-ms 0 --max-seconds 60 \
    > "$WORK/player.log" 2>&1
  PLAYER_EXIT=$?
  set -e
  kill -TERM "$SERVER_PID"; wait "$SERVER_PID" || true; SERVER_PID=""
}

run 800
[ "$PLAYER_EXIT" -eq 1 ] || fail "slow report: exit $PLAYER_EXIT"
expect player "[player] the boot stopped on the splash screen"
expect player "[player] waiting for 1 request(s) on their way"
expect server "report prod: type=stage_failed stage=request_package_version"
if grep -qF "still on their way" "$WORK/player.log"; then fail "the 800 ms report was not waited for"; fi

echo "PASS"
